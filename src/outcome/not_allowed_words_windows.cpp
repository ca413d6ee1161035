#include "language/translation.h"
#include "outcome/not_allowed_words.h"

namespace fu {

// Any account may open a HID device here; what refuses the open is another program holding the
// receiver for itself. Closing it sends no device notice, so the receiver is plugged in again to
// be looked at anew.
const NotAllowedWords& PlatformNotAllowedWords() {
    static constexpr NotAllowedWords words{
        Translatable("The controller is plugged in, but another program is using it."),
        Translatable(
            "The controller is plugged in, but another program is using it. Close the program that "
            "uses the controller, for example the controller's own software or another updater, "
            "then unplug the controller and plug it in again."),
        Translatable("The controller plugged in, a padlock beside it: close the program that uses "
                     "the controller, for example the controller's own software or another "
                     "updater, then unplug the controller and plug it in again.")};
    return words;
}

}  // namespace fu
