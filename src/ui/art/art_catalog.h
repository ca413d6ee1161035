// The window's pictures: where each one sits, how large it is, and the screens built from them.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "ui/window_layout.h"

namespace fu {

/// @brief One picture of the artwork, placed in window pixels (96 per inch).
struct ArtPicture {
    std::string_view name;  ///< control name; the file is ":/art/<lower-case name>.svg"
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

/// Image1 .. Image19 in painting order, placed as the window places them, then the window icon
/// (not placed in the window).
inline constexpr std::array<ArtPicture, LayoutPictureCount + 1> kArtPictures = [] {
    constexpr std::array<std::string_view, LayoutPictureCount> names{
        "Image1",  "Image2",  "Image3",  "Image4",  "Image5",  "Image6",  "Image7",
        "Image8",  "Image9",  "Image10", "Image11", "Image12", "Image13", "Image14",
        "Image15", "Image16", "Image17", "Image18", "Image19"};
    std::array<ArtPicture, LayoutPictureCount + 1> pictures{};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const LayoutRect& r = PictureRects[i];
        pictures[i] = {names[i], r.left, r.top, r.width, r.height};
    }
    pictures.back() = {"Icon", 0, 0, 32, 32};
    return pictures;
}();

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
