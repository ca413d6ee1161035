/*
 * Computes top-left corners for a window and for a panel beside it, from plain rectangles and
 * without shared state. Both functions prefer a spot where the whole frame fits and otherwise pull
 * a fallback spot into the area with MovedInside.
 */
#include "placement/window_placement.h"

#include <algorithm>

namespace fu {
namespace {

// As near `at` as keeps the frame inside `area`; the top-left corner wins when it cannot all fit.
PixelPoint MovedInside(PixelSize frame, PixelPoint at, const PixelRect& area) {
    // The outer max is applied last, so left wins: a frame 1200 wide in an area from 0 to 1000
    // gives min(x, -200), then 0.
    const int x = std::max(area.left, std::min(at.x, area.Right() - frame.width));
    const int y = std::max(area.top, std::min(at.y, area.Bottom() - frame.height));
    return {x, y};
}

}  // namespace

PixelPoint WindowPosition(PixelSize frame, PixelPoint designed,
                          const std::optional<PixelRect>& designedArea,
                          const std::optional<PixelRect>& cursorArea) {
    if (designedArea && designedArea->Contains(designed, frame)) return designed;
    if (!cursorArea) return designed;
    const PixelPoint centred{cursorArea->left + (cursorArea->width - frame.width) / 2,
                             cursorArea->top + (cursorArea->height - frame.height) / 2};
    return MovedInside(frame, centred, *cursorArea);
}

PixelPoint PanelPosition(PixelSize panel, const PixelRect& windowFrame, const PixelRect& area,
                         int gap) {
    const PixelPoint right{windowFrame.Right() + gap, windowFrame.top};
    const PixelPoint candidates[] = {
        right,
        {windowFrame.left - gap - panel.width, windowFrame.top},
        {windowFrame.left, windowFrame.Bottom() + gap},
    };
    for (const PixelPoint& at : candidates) {
        if (area.Contains(at, panel)) return at;
    }
    // With an area 0 to 1000, a window ending at 900, gap 10 and a panel 300 wide, x moves from
    // 910 to 700.
    return MovedInside(panel, right, area);
}

}  // namespace fu
