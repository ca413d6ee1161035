// @brief The screen the window shows, as one value, and the words a reader hears for each part.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "language/translation.h"
#include "outcome/failure_reason.h"

namespace fu {

/// The large picture over the background; animated scenes have several frames.
enum class Scene {
    Blank,               // the background alone
    PlugIn,              // how to plug the receiver in with Reset held; 4 frames
    ApplicationRunning,  // the receiver runs its application; 2 frames
    BootloaderReady,     // a receiver in update mode, ready
    Updating,            // the transfer; 4 frames
    Success,
    Failure,
    NotAllowed,  // a receiver that is there but refused to us (rights, or another program has it)
};

/// The status strip along the bottom.
enum class Strip { None, PlugIn, Ready, Updating, Success, Failure };

/// Frames of `scene`'s animation; 1 for a still scene.
int FrameCount(Scene scene);

/// Everything the window shows at one moment.
struct Screen {
    Scene scene = Scene::Blank;
    int frame = 0;
    Strip strip = Strip::None;
    bool updateShown = false;
    bool updateEnabled = false;
    bool progressShown = false;
    int progress = 0;  // on the bar's scale; never past it, and never back within a run
    /// Full scale: the work the image in hand needs, so that a written and verified image
    /// fills the bar (the design's 550 until the image has been loaded once).
    int progressMaximum = 550;
    /// Set on a failure screen: why it failed. `failureWords` says it and what to do.
    std::optional<FailureReason> failure;
    std::string failureWords;
    /// The line under the picture when no failure holds it: what the window is waiting for,
    /// how the last update ended, or what to do about the cause of "not allowed". Read as it
    /// is written; empty: no line.
    std::string note;
    /// What a reader is told of the screen, written for the ear; empty while only the
    /// background is up.
    std::string words;

    bool operator==(const Screen&) const = default;
};

/// The words of a scene (of any of its frames): its message, as a reader says it.
std::string_view SceneWords(Scene scene);
/// What one frame of a scene pictures, for a reader who asks.
std::string_view SceneFrameDescription(Scene scene, int frame);
/// The words of a strip, its lettering.
std::string_view StripWords(Strip strip);
/// What a strip's picture shows, for a reader who asks.
std::string_view StripDescription(Strip strip);

/// The line's words (a failure's, else the note); empty when no line shows.
inline const std::string& LineWords(const Screen& screen) {
    return screen.failure ? screen.failureWords : screen.note;
}

/// The notes: what the window waits for, or how the last update ended; in English, shown
/// through Translate.
namespace note_words {
/// The first programming packet is answered only once the controller has erased its memory.
inline constexpr std::string_view Erasing =
    Translatable("The controller is erasing its memory. This can take up to 20 seconds.");
inline constexpr std::string_view NotAnsweredYet =
    Translatable("The controller has not answered yet. Still waiting, up to 20 seconds in all.");
inline constexpr std::string_view CheckingRestart = Translatable(
    "Written and verified. Checking that the controller restarts. Leave it plugged in.");
inline constexpr std::string_view ClosePending =
    Translatable("The window will close once the controller has been told that the update ended.");
inline constexpr std::string_view Updated =
    Translatable("The controller is up to date and running its new firmware.");
/// Before a kept failure's reason and what to do.
inline constexpr std::string_view LastUpdateFailed = Translatable("The last update failed.");
}  // namespace note_words

/// The words a reader is told of `screen`: a failure's, else the note then the strip's, else
/// the note then the scene's.
/// Written for a listener: no punctuation that a reader spells out ("...", "!", brackets,
/// dashes, underscores, a command line); the pictures keep their lettering.
void SetWords(Screen& screen);

/// What a reader is told of a strip, alone on no screen (the Update button says the ready one).
std::string_view StripSpokenWords(Strip strip);

/// The window's accessible name: what it is, briefly; in English, shown through Translate.
inline constexpr std::string_view WindowSpokenName = Translatable("Firmware Update");

/// The Update button's label, in the program's language.
std::string_view UpdateButtonWords();

/// The progress bar's accessible name, in the program's language.
std::string_view ProgressSpokenName();

/// The window's accessible description: the firmware it carries, its caption's underscores as
/// spaces, so that a reader says the parts rather than "line" between them.
std::string FirmwareSpokenDescription(std::string_view caption);

}  // namespace fu
