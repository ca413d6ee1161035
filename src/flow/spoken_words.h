// @brief What the window says to a listener: each screen's words for a screen reader, written
// for the ear (the pictures' lettering stays as designed on screen).
#pragma once

#include <string>
#include <string_view>

namespace fu {

/// The screens a listener is told about; the animation frames of one screen share its words.
enum class SpokenScreen {
    NothingAttached,
    ApplicationRunning,
    BootloaderReady,
    Updating,
    Succeeded,
    Failed,
    NotAllowed,
};

/// A screen's words. For Failed only the first sentence: FailureSpokenWords adds why and what to
/// do. No punctuation that a reader spells out ("...", "!", brackets, dashes, underscores).
std::string_view SpokenWords(SpokenScreen screen);

/// "Update failed.", then `why`, then what to do.
std::string FailureSpokenWords(std::string_view why);

/// The window's accessible name: what it is, briefly.
inline constexpr std::string_view WindowSpokenName = "Firmware Update";

/// The window's accessible description: the firmware it carries, its caption's underscores as
/// spaces, so that a reader says the parts rather than "line" between them.
std::string FirmwareSpokenDescription(std::string_view caption);

}  // namespace fu
