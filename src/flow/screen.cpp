#include "flow/screen.h"

#include <algorithm>
#include <array>

#include "language/translation.h"
#include "outcome/not_allowed_words.h"

namespace fu {
namespace {

constexpr std::string_view Instruction = Translatable(
    // Translators: "Reset" and "USB" are printed on the controller; keep them as they are.
    "Press and hold the Reset button (underside) while connecting the USB.");
constexpr std::string_view ApplicationRunning = Translatable(
    "The controller is running its application. Press and hold the Reset button (underside) "
    "while connecting the USB.");
constexpr std::string_view SpokenInstruction = Translatable(
    "Press and hold the Reset button on the underside of the controller while connecting the USB.");
constexpr std::string_view ApplicationPicture = Translatable(
    "The controller is running its application: four green bars, and a label Reset button "
    "(underside) pointing at its Reset button");

// The words of each screen: one row per scene, its lettering, what a reader is told of it, and
// its frames' pictures in order.
struct SceneText {
    Scene scene;
    std::string_view words;
    std::string_view spoken;
    // Scenes with fewer than four frames leave the remaining views empty; the filled count has to
    // agree with FrameCount.
    std::array<std::string_view, 4> frames;
};

// The "not allowed" scene says what blocks the receiver on this platform; its words are the
// platform's.
constexpr std::array<SceneText, 7> SceneTexts{{
    {Scene::Blank,
     Translatable("Firmware Update"),
     "",
     {Translatable(
         "Dark blue background with light curved streaks and the title Firmware Update")}},
    {Scene::PlugIn,
     Instruction,
     SpokenInstruction,
     {Translatable("A computer's USB ports and the controller with its Reset button underneath"),
      Translatable("A yellow arrow points at the controller's Reset button"),
      Translatable("The Reset button lit yellow: held down"),
      Translatable("With Reset held, the controller goes up into a USB port")}},
    {Scene::ApplicationRunning,
     ApplicationRunning,
     Translatable(
         "The controller is running its application. Press and hold the Reset button on the "
         "underside of the controller while connecting the USB."),
     {ApplicationPicture, ApplicationPicture}},
    {Scene::BootloaderReady,
     Translatable("Ready to update firmware"),
     Translatable("Ready to update firmware."),
     {Translatable("A computer and the controller, four empty bars between them")}},
    {Scene::Updating,
     Translatable("Updating"),
     Translatable("Updating. Do not remove the controller."),
     {Translatable("A computer and the controller, one of four bars green"),
      Translatable("A computer and the controller, two of four bars green"),
      Translatable("A computer and the controller, three of four bars green"),
      Translatable("A computer and the controller, all four bars green")}},
    {Scene::Success,
     Translatable("Update successful"),
     Translatable("Update successful."),
     {Translatable("The controller with a large green tick")}},
    {Scene::Failure,
     Translatable("Update Failed"),
     Translatable("Update failed."),
     {Translatable("The controller with a large red cross")}},
}};

// A strip's lettering is its words; only the plug-in strip's picture says more.
struct StripText {
    Strip strip;
    std::string_view words;
    std::string_view description;
    std::string_view spoken;
};

constexpr std::array<StripText, 6> StripTexts{{
    {Strip::None, "", "", ""},
    {Strip::PlugIn, Translatable("Plug in the controller"),
     Translatable("Plug in the controller and switch it to update mode"),
     Translatable("Plug in the controller.")},
    {Strip::Ready, Translatable("Ready to update firmware"),
     Translatable("Ready to update firmware"), Translatable("Ready to update firmware.")},
    {Strip::Updating, Translatable("Updating... Do not remove the controller !"),
     Translatable("Updating... Do not remove the controller !"),
     Translatable("Updating. Do not remove the controller.")},
    {Strip::Success, Translatable("Update successful"), Translatable("Update successful"),
     Translatable("Update successful.")},
    {Strip::Failure, Translatable("Update Failed"), Translatable("Update Failed"),
     Translatable("Update failed.")},
}};

SceneText TextOf(Scene scene) {
    if (scene == Scene::NotAllowed) {
        const NotAllowedWords& words = PlatformNotAllowedWords();
        return {scene, words.lettering, words.lettering, {words.picture}};
    }
    return SceneTexts[static_cast<std::size_t>(scene)];
}

}  // namespace

// Bounds the frame numbers that SceneFrameDescription accepts. A new animated scene must be listed
// here, or it counts as still and only its frame 0 has a description.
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
    return Translate(TextOf(scene).words);
}

std::string_view SceneFrameDescription(Scene scene, int frame) {
    if (frame < 0 || frame >= FrameCount(scene)) return {};
    return Translate(TextOf(scene).frames[static_cast<std::size_t>(frame)]);
}

std::string_view StripWords(Strip strip) {
    return Translate(StripTexts[static_cast<std::size_t>(strip)].words);
}

std::string_view StripDescription(Strip strip) {
    return Translate(StripTexts[static_cast<std::size_t>(strip)].description);
}

std::string_view StripSpokenWords(Strip strip) {
    return Translate(StripTexts[static_cast<std::size_t>(strip)].spoken);
}

void SetWords(Screen& screen) {
    // A failure says it failed, why, then what to do; its line shows the last two.
    if (screen.failure) {
        std::string line = screen.failureWords;
        std::replace(line.begin(), line.end(), '\n', ' ');
        screen.words = std::string(StripSpokenWords(Strip::Failure)) + ' ' + line;
        return;
    }
    // The note is the news (what is awaited, or how the last update ended): it comes first;
    // but "not allowed" says what keeps us out before what to do about it.
    std::string note = screen.note;
    std::replace(note.begin(), note.end(), '\n', ' ');
    if (screen.scene == Scene::NotAllowed) {
        screen.words = std::string(Translate(TextOf(screen.scene).spoken));
        if (!note.empty()) screen.words += ' ' + note;
        return;
    }
    // Without its strip the busy scene is the wait for the application, which its note says.
    const bool busyWithoutStrip = screen.scene == Scene::Updating && screen.strip == Strip::None;
    const std::string_view rest = screen.strip != Strip::None ? StripSpokenWords(screen.strip)
                                  : busyWithoutStrip          ? std::string_view()
                                                     : Translate(TextOf(screen.scene).spoken);
    screen.words = note;
    if (!note.empty() && !rest.empty()) screen.words += ' ';
    screen.words += rest;
}

std::string_view UpdateButtonWords() {
    // Translators: the button that starts the update; a verb, short enough for a small button.
    return TranslateIn("button", "Update");
}

std::string_view ProgressSpokenName() {
    return Translate("Update progress");
}

std::string FirmwareSpokenDescription(std::string_view caption) {
    // Translators: {caption} is the firmware's name, such as "Receiver 2.4G v1.2".
    std::string words = FillIn(Translate("Firmware {caption}"), {{"caption", caption}});
    std::replace(words.begin(), words.end(), '_', ' ');
    return words;
}

}  // namespace fu
