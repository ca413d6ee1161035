// @brief The window's design: every picture's place, size, file and design name, and which
// screen and frame it shows; the controls' and timers' design names and values.
#pragma once

// The one table for the view, the art catalogue and render-art, the screenshot tour, the tests
// and the benches. Free of Qt, so that all of them read the same numbers. The form design's
// control names live here only, as data.

#include <array>
#include <chrono>
#include <string_view>

#include "flow/screen.h"

namespace fu {

struct LayoutRect {
    int left;
    int top;
    int width;
    int height;
};

inline constexpr LayoutRect FullWindowRect{0, 0, 640, 480};

enum class PictureRole { Background, Scene, Strip };

/// One picture of the window.
struct PictureDesign {
    std::string_view designName;  // the form design's control; empty for a picture it lacks
    std::string_view name;        // the widget's name: the screen and frame it belongs to
    std::string_view file;        // ":/art/<file>.svg"
    LayoutRect place;
    PictureRole role;
    Scene scene = Scene::Blank;  // Scene pictures: which scene, which frame
    int frame = 0;
    Strip strip = Strip::None;  // Strip pictures: which strip
};

inline constexpr PictureDesign ScenePictureAt(std::string_view designName, std::string_view name,
                                              std::string_view file, Scene scene, int frame = 0) {
    return {designName, name, file, FullWindowRect, PictureRole::Scene, scene, frame, Strip::None};
}
inline constexpr PictureDesign StripPictureAt(std::string_view designName, std::string_view name,
                                              std::string_view file, LayoutRect place,
                                              Strip strip) {
    return {designName, name, file, place, PictureRole::Strip, Scene::Blank, 0, strip};
}

/// Every picture in painting order: the design's Image1 .. Image19, then the not-allowed screen.
inline constexpr std::array<PictureDesign, 20> PictureDesigns{{
    {"Image1", "background", "background", FullWindowRect, PictureRole::Background},
    ScenePictureAt("Image2", "plugIn1", "plug-in-1", Scene::PlugIn, 0),
    ScenePictureAt("Image3", "plugIn2", "plug-in-2", Scene::PlugIn, 1),
    ScenePictureAt("Image4", "plugIn3", "plug-in-3", Scene::PlugIn, 2),
    ScenePictureAt("Image5", "plugIn4", "plug-in-4", Scene::PlugIn, 3),
    ScenePictureAt("Image6", "bootloaderReady", "bootloader-ready", Scene::BootloaderReady),
    ScenePictureAt("Image7", "updating1", "updating-1", Scene::Updating, 0),
    ScenePictureAt("Image8", "updating2", "updating-2", Scene::Updating, 1),
    ScenePictureAt("Image9", "updating3", "updating-3", Scene::Updating, 2),
    ScenePictureAt("Image10", "updating4", "updating-4", Scene::Updating, 3),
    ScenePictureAt("Image11", "success", "success", Scene::Success),
    ScenePictureAt("Image12", "failure", "failure", Scene::Failure),
    StripPictureAt("Image13", "plugInStrip", "plug-in-strip", {104, 424, 449, 38}, Strip::PlugIn),
    StripPictureAt("Image14", "readyStrip", "ready-strip", {0, 415, 640, 36}, Strip::Ready),
    StripPictureAt("Image15", "updatingStrip", "updating-strip", {160, 420, 366, 43},
                   Strip::Updating),
    StripPictureAt("Image16", "successStrip", "success-strip", {200, 395, 242, 55}, Strip::Success),
    StripPictureAt("Image17", "failureStrip", "failure-strip", {232, 407, 184, 55}, Strip::Failure),
    ScenePictureAt("Image18", "applicationRunning1", "application-running-1",
                   Scene::ApplicationRunning, 0),
    ScenePictureAt("Image19", "applicationRunning2", "application-running-2",
                   Scene::ApplicationRunning, 1),
    ScenePictureAt("", "notAllowed", "not-allowed", Scene::NotAllowed),
}};

/// The picture that shows `frame` of `scene`; null for the blank scene (the background alone).
inline constexpr const PictureDesign* ScenePicture(Scene scene, int frame) {
    for (const PictureDesign& picture : PictureDesigns) {
        if (picture.role == PictureRole::Scene && picture.scene == scene &&
            picture.frame == frame) {
            return &picture;
        }
    }
    return nullptr;
}

/// The picture of `strip`; null for none.
inline constexpr const PictureDesign* StripPicture(Strip strip) {
    for (const PictureDesign& picture : PictureDesigns) {
        if (picture.role == PictureRole::Strip && picture.strip == strip) return &picture;
    }
    return nullptr;
}

inline constexpr const PictureDesign& BackgroundPicture = PictureDesigns[0];

/// Which pictures `screen` shows over the background: its scene's frame and its strip. Indexed
/// as PictureDesigns; the background's entry is false (it is always drawn).
inline constexpr std::array<bool, PictureDesigns.size()> PicturesShown(const Screen& screen) {
    const PictureDesign* scene = ScenePicture(screen.scene, screen.frame);
    const PictureDesign* strip = StripPicture(screen.strip);
    std::array<bool, PictureDesigns.size()> shown{};
    for (std::size_t i = 0; i < PictureDesigns.size(); ++i) {
        const PictureDesign* design = &PictureDesigns[i];
        shown[i] = design->role != PictureRole::Background && (design == scene || design == strip);
    }
    return shown;
}

/// The picture's words for a reader: its screen's message, and what this very picture shows.
inline std::string_view PictureWords(const PictureDesign& picture) {
    return picture.role == PictureRole::Strip ? StripWords(picture.strip)
                                              : SceneWords(picture.scene);
}
inline std::string_view PictureDescription(const PictureDesign& picture) {
    return picture.role == PictureRole::Strip ? StripDescription(picture.strip)
                                              : SceneFrameDescription(picture.scene, picture.frame);
}

/// A control of the design other than a picture.
struct ControlDesign {
    std::string_view designName;
    std::string_view name;
    LayoutRect place;
};

struct WindowDesign {
    std::string_view designName;
    std::string_view name;
    int width;
    int height;
    int left;  // where it opens when it fits there
    int top;
};

inline constexpr WindowDesign UpdaterWindowDesign{"TForm1", "updaterWindow", 640, 480, 542, 315};
/// Lies above every picture.
inline constexpr ControlDesign UpdateButtonDesign{"Button3", "updateButton", {8, 424, 75, 25}};
inline constexpr ControlDesign ProgressBarDesign{
    "ProgressBar1", "progressBar", {128, 384, 481, 17}};
inline constexpr int ProgressBarMaximum = 550;
/// The Update button's focus mark, in both views: a ring this wide around the button, in the
/// art's yellow, where the dark background shows without the focus (3:1 against both).
inline constexpr int FocusRingWidth = 3;
inline constexpr std::array<unsigned char, 3> FocusRingRgb{0xFF, 0xC8, 0x3D};
/// The failure's words, not in the form design: between the failure picture's cross and its
/// status strip, where the bar was; white, bold, 12-pixel characters, centred and wrapped.
inline constexpr ControlDesign FailureLineDesign{"", "failureLine", {10, 334, 620, 48}};
inline constexpr int FailureLinePixelSize = 12;

/// A timer of the design, its widget's name and its designed interval.
struct TimerDesign {
    std::string_view designName;
    std::string_view name;
    std::chrono::milliseconds interval;
};

/// Indexed by FlowTimer.
inline constexpr std::array<TimerDesign, 3> TimerDesigns{{
    {"Timer1", "animationTimer", std::chrono::milliseconds(200)},
    {"Timer3", "resultDueTimer", std::chrono::milliseconds(5000)},
    {"Timer2", "backToDeviceTimer", std::chrono::milliseconds(4000)},
}};

}  // namespace fu
