/*
 * Works out where a window and its panel open, from sizes and screen areas alone. The functions
 * try a preferred place first and use MovedInside when the result could leave the area.
 * WindowAndPanelPositions starts from PanelPosition's answer and moves the window only when that
 * panel would cover it.
 */
#include "placement/window_placement.h"

#include <algorithm>

namespace fu {
namespace {

// As near `at` as keeps the frame inside `area`; the top-left corner wins when it cannot all fit.
PixelPoint MovedInside(PixelSize frame, PixelPoint at, const PixelRect& area) {
    // max comes last so that the left edge wins: in an area from 0 to 100, a frame 120 wide gives
    // at most -20 from min, then 0.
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
    // For a frame larger than the area the offset is negative, which MovedInside then corrects.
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
    return MovedInside(panel, right, area);
}

WindowAndPanel WindowAndPanelPositions(PixelSize panel, const PixelRect& windowFrame,
                                       const PixelRect& area, int gap) {
    const PixelPoint window{windowFrame.left, windowFrame.top};
    const PixelPoint alone = PanelPosition(panel, windowFrame, area, gap);
    // With a gap of zero or more, PanelPosition's three candidates lie clear of the window, so an
    // overlap means it used its last resort.
    if (!windowFrame.Overlaps(alone, panel)) return {window, alone};
    if (windowFrame.width + gap + panel.width <= area.width && panel.height <= area.height) {
        // In an area 0 to 1000 wide, a window 600 wide at 300 with a 300 panel and a gap of 10
        // moves to 90, and the panel lies at 700.
        const int left = std::max(
            area.left, std::min(window.x, area.Right() - panel.width - gap - windowFrame.width));
        const PixelPoint beside{left + windowFrame.width + gap, window.y};
        return {{left, window.y}, MovedInside(panel, beside, area)};
    }
    if (windowFrame.height + gap + panel.height <= area.height && panel.width <= area.width) {
        const int top = std::max(
            area.top, std::min(window.y, area.Bottom() - panel.height - gap - windowFrame.height));
        const PixelPoint below{window.x, top + windowFrame.height + gap};
        return {{window.x, top}, MovedInside(panel, below, area)};
    }
    return {window, alone};
}

}  // namespace fu
