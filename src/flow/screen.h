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
    int progress = 0;  // on the bar's 0..550 scale
    /// Set on a failure screen: why it failed. `failureWords` says it and what to do.
    std::optional<FailureReason> failure;
    std::string failureWords;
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

/// The words a reader is told of `screen`: a failure's, else the strip's, else the scene's.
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
