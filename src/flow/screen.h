// @brief The screen the window shows, as one value, and the words a reader hears for each part.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "flow/failure_reason.h"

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
    NotAllowed,  // a receiver this account may not open
};

/// The status strip along the bottom.
enum class Strip { None, PlugIn, Ready, Updating, Success, Failure };

/// Where a reader's focus may rest while the words hold, when no control can take it.
enum class WordsCarrier {
    Window,       // nothing steady: the window itself
    Strip,        // the status strip
    FailureLine,  // the failure's reason
    Scene,        // the scene's picture (the still not-allowed screen)
};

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
    /// What the screen says to a reader, and what carries those words.
    std::string words;
    WordsCarrier wordsCarrier = WordsCarrier::Window;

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
/// What to do about a receiver this account may not open.
std::string_view NotAllowedWhatToDo();

/// The words a reader hears for `screen`'s pictures and failure line, and what carries them.
void SetWords(Screen& screen);

}  // namespace fu
