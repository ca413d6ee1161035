/*
 * Builds the sentences a screen reader speaks, from a screen, a failure reason or a firmware
 * caption. Fixed texts come from one switch, and the failure message starts from its Failed entry,
 * so that opening is worded once.
 */
#include "flow/spoken_words.h"

#include <algorithm>

#include "flow/failure_reason.h"

namespace fu {

// The returned views point at string literals, so they stay valid for the whole program.
std::string_view SpokenWords(SpokenScreen screen) {
    switch (screen) {
        case SpokenScreen::NothingAttached:
            return "Press and hold the Reset button on the underside of the receiver while "
                   "connecting the USB.";
        case SpokenScreen::ApplicationRunning:
            return "The controller is running its application. Press and hold the Reset button "
                   "on the underside of the receiver while connecting the USB.";
        case SpokenScreen::BootloaderReady:
            return "Ready to update firmware.";
        case SpokenScreen::Updating:
            return "Updating. Do not remove the controller.";
        case SpokenScreen::Succeeded:
            return "Update successful.";
        case SpokenScreen::Failed:
            return "Update failed.";
        case SpokenScreen::NotAllowed:
            // The command and the rule's file name stay on screen; read out, they are a string
            // of "dash" and "dot".
            return "The controller is plugged in, but this account may not use it. Install the "
                   "firmware updater package or its udev rule, have udev reload its rules, then "
                   "unplug the controller and plug it in again. Or run the updater from the "
                   "desktop session.";
    }
    // Reached only by a value outside the enumerators; without a default case, compilers can warn
    // when a new screen lacks words.
    return {};
}

std::string FailureSpokenWords(std::string_view why) {
    std::string words(SpokenWords(SpokenScreen::Failed));
    // Only spaces are put between the parts, so `why` has to bring its own full stop.
    words += ' ';
    words += why;
    words += ' ';
    words += FailureWhatToDo;
    return words;
}

std::string FirmwareSpokenDescription(std::string_view caption) {
    std::string words = "Firmware ";
    words += caption;
    // The prefix holds no underscore, so only the caption changes: "A_1" gives "Firmware A 1".
    std::replace(words.begin(), words.end(), '_', ' ');
    return words;
}

}  // namespace fu
