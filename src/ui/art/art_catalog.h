// The window's pictures: where each one sits, how large it is, and the screens built from them.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace fu {

/// @brief One picture of the artwork, placed in window pixels (96 per inch).
struct ArtPicture {
    std::string_view name;  ///< control name; the file is ":/art/<lower-case name>.svg"
    int left;
    int top;
    int width;
    int height;
};

/// Image1 .. Image19 in painting order, then the window icon (not placed in the window).
inline constexpr std::array<ArtPicture, 20> kArtPictures{{
    {"Image1", 0, 0, 640, 480},     {"Image2", 0, 0, 640, 480},     {"Image3", 0, 0, 640, 480},
    {"Image4", 0, 0, 640, 480},     {"Image5", 0, 0, 640, 480},     {"Image6", 0, 0, 640, 480},
    {"Image7", 0, 0, 640, 480},     {"Image8", 0, 0, 640, 480},     {"Image9", 0, 0, 640, 480},
    {"Image10", 0, 0, 640, 480},    {"Image11", 0, 0, 640, 480},    {"Image12", 0, 0, 640, 480},
    {"Image13", 104, 424, 449, 38}, {"Image14", 0, 415, 640, 36},   {"Image15", 160, 420, 366, 43},
    {"Image16", 200, 395, 242, 55}, {"Image17", 232, 407, 184, 55}, {"Image18", 0, 0, 640, 480},
    {"Image19", 0, 0, 640, 480},    {"Icon", 0, 0, 32, 32},
}};

/// The window's own widgets, which lie above every picture.
struct ArtWidgetRect {
    int left;
    int top;
    int width;
    int height;
};
inline constexpr ArtWidgetRect kUpdateButtonRect{8, 424, 75, 25};
inline constexpr ArtWidgetRect kProgressBarRect{128, 384, 481, 17};

/// @brief One screen as the window shows it: a screen picture, an optional strip and widgets.
struct ArtScreen {
    std::string_view name;     ///< file-name stem of the composite
    std::string_view picture;  ///< screen picture over Image1, or empty
    std::string_view strip;    ///< status strip, or empty
    bool showsButton;
    int progressPercent;  ///< progress bar fill; negative when the bar is hidden
};

inline constexpr std::array<ArtScreen, 14> kArtScreens{{
    {"no-device-1", "Image2", "", false, -1},
    {"no-device-2", "Image3", "", false, -1},
    {"no-device-3", "Image4", "", false, -1},
    {"no-device-4", "Image5", "", false, -1},
    {"application-mode", "Image18", "", false, -1},
    {"bootloader-ready", "Image6", "Image14", true, -1},
    {"updating-1", "Image7", "Image15", false, 20},
    {"updating-2", "Image8", "Image15", false, 45},
    {"updating-3", "Image9", "Image15", false, 70},
    {"updating-4", "Image10", "Image15", false, 95},
    {"success", "Image11", "Image16", false, -1},
    {"failure", "Image12", "Image17", false, -1},
    {"plug-in-strip", "", "Image13", false, -1},
    {"background", "", "", false, -1},
}};

}  // namespace fu
