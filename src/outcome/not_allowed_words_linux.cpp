#include "language/translation.h"
#include "outcome/not_allowed_words.h"

namespace fu {

// Only the device node's rights keep an account out here; the udev rule grants them. The
// command and the rule's file name stay on the picture: read out, they are a string of "dash"
// and "dot".
const NotAllowedWords& PlatformNotAllowedWords() {
    static constexpr NotAllowedWords words{
        Translatable("The controller is plugged in, but this account may not use it."),
        Translatable(
            "The controller is plugged in, but this account may not use it. Install the firmware "
            "updater package or its udev rule, have udev reload its rules, then unplug the "
            "controller "
            "and plug it in again. Or run the updater from the desktop session."),
        Translatable(
            "Install the firmware-updater package or the rule 60-firmware-updater.rules, reload "
            "udev's rules (sudo udevadm control --reload-rules), then unplug the controller and "
            "plug "
            "it in again. Or run the updater from the desktop session.")};
    return words;
}

}  // namespace fu
