// @brief The updater window's child controls by their names in the design table, with the IDs
// Win32 needs; other programs (tests, probes) find them by these names.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "design/design_table.h"

namespace fu {

/// A control of the updater window: its name in the design table and its ID.
struct NamedControl {
    std::string_view name;
    int id;
};

/// The picture at `index` in PictureDesigns (the background has no control of its own).
inline constexpr int FirstPictureId = 1000;
inline constexpr int PictureControlId(std::size_t index) {
    return FirstPictureId + static_cast<int>(index);
}

/// Every control of the updater window, the IDs given from the design table's names: the Update
/// button, the bar and the failure line, then each picture but the background.
inline constexpr std::array<NamedControl, 3 + PictureDesigns.size() - 1> NamedControls = [] {
    std::array<NamedControl, 3 + PictureDesigns.size() - 1> controls{};
    controls[0] = {UpdateButtonDesign.name, 1};
    controls[1] = {ProgressBarDesign.name, 2};
    controls[2] = {FailureLineDesign.name, 3};
    for (std::size_t i = 1; i < PictureDesigns.size(); ++i) {
        controls[2 + i] = {PictureDesigns[i].name, PictureControlId(i)};
    }
    return controls;
}();

/// The ID of the control named `name`; 0 when there is none.
constexpr int ControlId(std::string_view name) {
    for (const NamedControl& control : NamedControls) {
        if (control.name == name) return control.id;
    }
    return 0;
}

/// The name of the control `id`; empty when there is none.
constexpr std::string_view ControlName(int id) {
    for (const NamedControl& control : NamedControls) {
        if (control.id == id) return control.name;
    }
    return {};
}

inline constexpr int UpdateButtonId = ControlId(UpdateButtonDesign.name);
inline constexpr int ProgressBarId = ControlId(ProgressBarDesign.name);
inline constexpr int FailureLineId = ControlId(FailureLineDesign.name);

/// The updater window's class, which other programs look for.
inline constexpr const wchar_t* UpdaterWindowClass = L"FirmwareUpdaterWindow";

}  // namespace fu
