#include "flow/screen.h"

#include <array>

namespace fu {
namespace {

constexpr std::string_view Instruction =
    "Press and hold the Reset button (underside) while connecting the USB.";
constexpr std::string_view ApplicationRunning =
    "The controller is running its application. Press and hold the Reset button (underside) "
    "while connecting the USB.";
constexpr std::string_view ApplicationPicture =
    "The receiver is running its application: four green bars, and a label Reset button "
    "(underside) pointing at its Reset button";

// The words of each screen for a reader: one row per scene, its frames' pictures in order.
struct SceneText {
    Scene scene;
    std::string_view words;
    std::array<std::string_view, 4> frames;
};

constexpr std::array<SceneText, 8> SceneTexts{{
    {Scene::Blank,
     "Firmware Update",
     {"Dark blue background with light curved streaks and the title Firmware Update"}},
    {Scene::PlugIn,
     Instruction,
     {"A computer's USB ports and the controller's receiver with its Reset button underneath",
      "A yellow arrow points at the receiver's Reset button",
      "The Reset button lit yellow: held down",
      "With Reset held, the receiver goes up into a USB port"}},
    {Scene::ApplicationRunning, ApplicationRunning, {ApplicationPicture, ApplicationPicture}},
    {Scene::BootloaderReady,
     "Ready to update firmware",
     {"A computer and the receiver, four empty bars between them"}},
    {Scene::Updating,
     "Updating",
     {"A computer and the receiver, one of four bars green",
      "A computer and the receiver, two of four bars green",
      "A computer and the receiver, three of four bars green",
      "A computer and the receiver, all four bars green"}},
    {Scene::Success, "Update successful", {"The receiver with a large green tick"}},
    {Scene::Failure, "Update Failed", {"The receiver with a large red cross"}},
    {Scene::NotAllowed,
     "The controller is plugged in, but this account may not use it.",
     {"Install the firmware-updater package or the rule 60-firmware-updater.rules, reload udev's "
      "rules (sudo udevadm control --reload-rules), then unplug the controller and plug it in "
      "again. Or run the updater from the desktop session."}},
}};

// A strip's lettering is its words; only the plug-in strip's picture says more.
struct StripText {
    Strip strip;
    std::string_view words;
    std::string_view description;
};

constexpr std::array<StripText, 6> StripTexts{{
    {Strip::None, "", ""},
    {Strip::PlugIn, "Plug in the controller",
     "Plug in the controller and switch it to update mode"},
    {Strip::Ready, "Ready to update firmware", "Ready to update firmware"},
    {Strip::Updating, "Updating... Do not remove the controller !",
     "Updating... Do not remove the controller !"},
    {Strip::Success, "Update successful", "Update successful"},
    {Strip::Failure, "Update Failed", "Update Failed"},
}};

const SceneText& TextOf(Scene scene) {
    return SceneTexts[static_cast<std::size_t>(scene)];
}

}  // namespace

int FrameCount(Scene scene) {
    switch (scene) {
        case Scene::PlugIn:
        case Scene::Updating:
            return 4;
        case Scene::ApplicationRunning:
            return 2;
        default:
            return 1;
    }
}

std::string_view SceneWords(Scene scene) {
    return TextOf(scene).words;
}

std::string_view SceneFrameDescription(Scene scene, int frame) {
    if (frame < 0 || frame >= FrameCount(scene)) return {};
    return TextOf(scene).frames[static_cast<std::size_t>(frame)];
}

std::string_view StripWords(Strip strip) {
    return StripTexts[static_cast<std::size_t>(strip)].words;
}

std::string_view StripDescription(Strip strip) {
    return StripTexts[static_cast<std::size_t>(strip)].description;
}

std::string_view NotAllowedWhatToDo() {
    // A still picture: its description is what to do.
    return TextOf(Scene::NotAllowed).frames[0];
}

void SetWords(Screen& screen) {
    // The strip's lettering where one is up, else the scene's; a failure says why, the
    // not-allowed screen what to do. A reader's focus rests only on what stays while the words
    // hold, never on animation frames, which come and go.
    if (screen.failure) {
        screen.words = screen.failureWords;
        screen.wordsCarrier = WordsCarrier::FailureLine;
    } else if (screen.strip != Strip::None) {
        screen.words = StripWords(screen.strip);
        screen.wordsCarrier = WordsCarrier::Strip;
    } else if (screen.scene == Scene::NotAllowed) {
        screen.words =
            std::string(SceneWords(screen.scene)) + ' ' + std::string(NotAllowedWhatToDo());
        screen.wordsCarrier = WordsCarrier::Scene;
    } else {
        screen.words = SceneWords(screen.scene);
        screen.wordsCarrier = WordsCarrier::Window;
    }
}

}  // namespace fu
