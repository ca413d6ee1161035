// @brief Which of the window's picture controls a screen shows: plain data, no platform.
#pragma once

#include <array>

#include "design/design_table.h"
#include "flow/screen.h"

namespace fu {

/// Indexed as PictureDesigns; the background is always drawn and has no control.
struct ScreenControls {
    std::array<bool, PictureDesigns.size()> pictures{};
};

/// The scene's frame and the strip of `screen`, nothing else.
ScreenControls VisibleControls(const Screen& screen);

/// Above 96 dpi the pictures drawn at twice the size, scaled down where the DPI is lower.
inline int ArtScaleForDpi(int dpi) {
    return dpi > 96 ? 2 : 1;
}

}  // namespace fu
