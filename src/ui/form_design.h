// @brief The window's design: every picture's place, size and meaning, and the timers' intervals.
#pragma once

#include <QColor>
#include <QRect>
#include <array>
#include <chrono>

#include "ui/window_layout.h"

namespace fu {

enum class PictureGroup { Background, Screen, Strip };

/// One picture control of the design. The control is named "Image" + number; its place is
/// PictureRects[number - 1].
struct PictureDesign {
    int number;
    PictureGroup group;
    QRect geometry;
    /// What a screen reader says for it: the picture's message, shared by frames of one screen.
    const char* accessibleName;
    /// What this very picture shows.
    const char* accessibleDescription;
};

inline constexpr int PictureCount = LayoutPictureCount;
extern const std::array<PictureDesign, PictureCount> PictureDesigns;

constexpr QRect ToQRect(LayoutRect rect) {
    return QRect(rect.left, rect.top, rect.width, rect.height);
}

inline constexpr QSize ClientSize{FullWindowRect.width, FullWindowRect.height};
inline constexpr QPoint DesignedPosition{542, 315};
inline constexpr QRect Button3Geometry = ToQRect(Button3Rect);
inline constexpr QRect ProgressBar1Geometry = ToQRect(ProgressBar1Rect);
inline constexpr int ProgressBar1Max = 550;
/// The VCL's clCream.
inline constexpr QColor CreamColour{0xFF, 0xFB, 0xF0};
/// "MS Sans Serif" at height -11: 11-pixel characters.
inline constexpr int DesignedFontPixelSize = 11;

/// Every interval the window runs on. The product uses the designed values; tests scale them.
struct FormTimings {
    std::chrono::milliseconds timer1Interval{200};  // as designed, until an animation sets one
    std::chrono::milliseconds noDeviceFrame{500};
    std::chrono::milliseconds applicationFrame{200};
    std::chrono::milliseconds timer2Interval{4000};
    std::chrono::milliseconds timer3Interval{5000};
    std::chrono::milliseconds resultPause{4000};  // the result stays up, acting on nothing
    // Before the transfer keeps the window's thread busy, a screen reader's turn to take in
    // "Updating": it asks the window many questions per screen, each answered only between
    // chunks once the transfer runs (2 s late, measured with Orca 43).
    std::chrono::milliseconds readerTurn{500};

    /// Every interval divided by `divisor`, keeping their order and ratios.
    FormTimings ScaledDown(int divisor) const;
};

}  // namespace fu
