// @brief The window's design: every picture's place, size and meaning, and the timers' intervals.
#pragma once

#include <QColor>
#include <QRect>
#include <array>
#include <chrono>

namespace fu {

enum class PictureGroup { Background, Screen, Strip };

/// One picture control of the design. The control is named "Image" + number.
struct PictureDesign {
    int number;
    PictureGroup group;
    QRect geometry;
    /// What a screen reader says for it: the picture's message, shared by frames of one screen.
    const char* accessibleName;
    /// What this very picture shows.
    const char* accessibleDescription;
};

inline constexpr int PictureCount = 19;
extern const std::array<PictureDesign, PictureCount> PictureDesigns;

inline constexpr QSize ClientSize{640, 480};
inline constexpr QPoint DesignedPosition{542, 315};
inline constexpr QRect Button3Geometry{8, 424, 75, 25};
inline constexpr QRect ProgressBar1Geometry{128, 384, 481, 17};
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
    std::chrono::milliseconds resultPause{4000};  // the thread is blocked this long

    /// Every interval divided by `divisor`, keeping their order and ratios.
    FormTimings ScaledDown(int divisor) const;
};

}  // namespace fu
