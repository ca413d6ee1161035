// @brief The window's layout as designed: every picture's and widget's place, in window pixels.
#pragma once

// One table for the window, the art renderer and the art tests, free of Qt so that all three
// read the same numbers.

#include <array>

namespace fu {

struct LayoutRect {
    int left;
    int top;
    int width;
    int height;
};

inline constexpr LayoutRect FullWindowRect{0, 0, 640, 480};

inline constexpr int LayoutPictureCount = 19;
/// Image1 .. Image19, in painting order (index 0 is Image1).
inline constexpr std::array<LayoutRect, LayoutPictureCount> PictureRects{{
    FullWindowRect,      FullWindowRect,      FullWindowRect,       // Image1 .. 3
    FullWindowRect,      FullWindowRect,      FullWindowRect,       // Image4 .. 6
    FullWindowRect,      FullWindowRect,      FullWindowRect,       // Image7 .. 9
    FullWindowRect,      FullWindowRect,      FullWindowRect,       // Image10 .. 12
    {104, 424, 449, 38}, {0, 415, 640, 36},   {160, 420, 366, 43},  // Image13 .. 15
    {200, 395, 242, 55}, {232, 407, 184, 55},                       // Image16, 17
    FullWindowRect,      FullWindowRect,                            // Image18, 19
}};

/// The window's own widgets, which lie above every picture.
inline constexpr LayoutRect Button3Rect{8, 424, 75, 25};
inline constexpr LayoutRect ProgressBar1Rect{128, 384, 481, 17};

}  // namespace fu
