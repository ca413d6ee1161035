// @brief The updater window's child control IDs, which other programs (tests, probes) read.
#pragma once

#include <cstddef>

namespace fu {

inline constexpr int UpdateButtonId = 1;
inline constexpr int ProgressBarId = 2;
inline constexpr int FailureLineId = 3;
/// The picture at `index` in PictureDesigns (the background has no control of its own).
inline constexpr int FirstPictureId = 1000;
inline constexpr int PictureControlId(std::size_t index) {
    return FirstPictureId + static_cast<int>(index);
}

/// The updater window's class, which other programs look for.
inline constexpr const wchar_t* UpdaterWindowClass = L"FirmwareUpdaterWindow";

}  // namespace fu
