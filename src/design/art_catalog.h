// The window's pictures as the art tools see them: where each one sits, how large it is, and the
// screens built from them, all read from the design table.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "design/design_table.h"

namespace fu {

/// @brief One picture of the artwork, placed in window pixels (96 per inch).
struct ArtPicture {
    std::string_view name;  ///< the file is ":/art/<name>.svg"
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

/// The Windows build's "not allowed" picture: there another program holding the receiver, not
/// the account's rights, keeps it from being opened. It stands where the design's one stands.
inline constexpr std::string_view WindowsNotAllowedFile = "not-allowed-windows";

/// Every picture in painting order, placed as the window places them, then the Windows "not
/// allowed" picture and the window icon (not placed in the window).
inline constexpr std::array<ArtPicture, PictureDesigns.size() + 2> kArtPictures = [] {
    std::array<ArtPicture, PictureDesigns.size() + 2> pictures{};
    for (std::size_t i = 0; i < PictureDesigns.size(); ++i) {
        const LayoutRect& r = PictureDesigns[i].place;
        pictures[i] = {PictureDesigns[i].file, r.left, r.top, r.width, r.height};
    }
    const LayoutRect& notAllowed = ScenePicture(Scene::NotAllowed, 0)->place;
    pictures[PictureDesigns.size()] = {WindowsNotAllowedFile, notAllowed.left, notAllowed.top,
                                       notAllowed.width, notAllowed.height};
    pictures.back() = {"icon", 0, 0, 32, 32};
    return pictures;
}();

/// @brief One screen as the window shows it: a scene's frame, a strip and widgets.
struct ArtScreen {
    std::string_view name;  ///< file-name stem of the composite
    Scene scene;
    int frame;
    Strip strip;
    bool showsButton;
    int progressPercent;  ///< progress bar fill; negative when the bar is hidden
    std::string_view sceneFile =
        {};  ///< another platform's picture of the scene; empty: the design's
};

inline constexpr std::array<ArtScreen, 16> kArtScreens{{
    {"no-device-1", Scene::PlugIn, 0, Strip::None, false, -1},
    {"no-device-2", Scene::PlugIn, 1, Strip::None, false, -1},
    {"no-device-3", Scene::PlugIn, 2, Strip::None, false, -1},
    {"no-device-4", Scene::PlugIn, 3, Strip::None, false, -1},
    {"application-mode", Scene::ApplicationRunning, 0, Strip::None, false, -1},
    {"bootloader-ready", Scene::BootloaderReady, 0, Strip::Ready, true, -1},
    {"updating-1", Scene::Updating, 0, Strip::Updating, false, 20},
    {"updating-2", Scene::Updating, 1, Strip::Updating, false, 45},
    {"updating-3", Scene::Updating, 2, Strip::Updating, false, 70},
    {"updating-4", Scene::Updating, 3, Strip::Updating, false, 95},
    {"success", Scene::Success, 0, Strip::Success, false, -1},
    {"failure", Scene::Failure, 0, Strip::Failure, false, -1},
    {"not-allowed", Scene::NotAllowed, 0, Strip::None, false, -1},
    {"not-allowed-windows", Scene::NotAllowed, 0, Strip::None, false, -1, WindowsNotAllowedFile},
    {"plug-in-strip", Scene::Blank, 0, Strip::PlugIn, false, -1},
    {"background", Scene::Blank, 0, Strip::None, false, -1},
}};

}  // namespace fu
