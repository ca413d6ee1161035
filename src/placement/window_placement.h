// @brief Where a window and a panel beside it open on a screen: pure geometry, no toolkit.
#pragma once

#include <optional>

namespace fu {

struct PixelPoint {
    int x = 0;
    int y = 0;
    bool operator==(const PixelPoint&) const = default;
};

struct PixelSize {
    int width = 0;
    int height = 0;
};

/// A rectangle of the desktop; right and bottom lie just outside it.
struct PixelRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    int Right() const { return left + width; }
    int Bottom() const { return top + height; }
    bool Contains(PixelPoint at, PixelSize size) const {
        return at.x >= left && at.y >= top && at.x + size.width <= Right() &&
               at.y + size.height <= Bottom();
    }
    bool Contains(PixelPoint at) const { return Contains(at, {1, 1}); }
    bool Overlaps(PixelPoint at, PixelSize size) const {
        return at.x < Right() && left < at.x + size.width && at.y < Bottom() &&
               top < at.y + size.height;
    }
};

/// The top-left corner of a window's frame of `frame` size. `designed` when the whole frame lies
/// there inside `designedArea` (the available area of the screen that holds `designed`; none when
/// no screen does); otherwise centred in `cursorArea` (the available area of the screen that holds
/// the cursor), its top-left corner kept inside that area even when the frame is larger.
/// `designed` when there is no `cursorArea` either.
PixelPoint WindowPosition(PixelSize frame, PixelPoint designed,
                          const std::optional<PixelRect>& designedArea,
                          const std::optional<PixelRect>& cursorArea);

/// The top-left corner of a panel's frame of `panel` size opened next to `windowFrame`, `gap`
/// pixels apart: to its right, else to its left, else below it, whichever first lies wholly inside
/// `area`. Where none does, the place to the right moved just far enough to lie inside `area`
/// (over the window's right-hand side, away from its Update button).
PixelPoint PanelPosition(PixelSize panel, const PixelRect& windowFrame, const PixelRect& area,
                         int gap);

/// Where a window and its panel open together.
struct WindowAndPanel {
    PixelPoint window;
    PixelPoint panel;
    bool operator==(const WindowAndPanel&) const = default;
};

/// As PanelPosition, for a window that may move to make room: where the panel would cover part
/// of `windowFrame` but the two fit side by side inside `area` (else one above the other), the
/// window moves left (else up) just far enough for the panel to lie beside (else below) it. Where
/// they fit neither way, the window stays and the panel lies over its right-hand side.
WindowAndPanel WindowAndPanelPositions(PixelSize panel, const PixelRect& windowFrame,
                                       const PixelRect& area, int gap);

}  // namespace fu
