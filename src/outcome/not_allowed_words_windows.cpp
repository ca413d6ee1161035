#include "language/translation.h"
#include "outcome/not_allowed_words.h"

namespace fu {

// Any account may open a HID device here; what refuses the open is another program holding the
// receiver for itself.
const NotAllowedWords& PlatformNotAllowedWords() {
    static constexpr NotAllowedWords words{
        Translatable("The controller is plugged in, but another program is using it."),
        Translatable("The controller plugged in, a padlock beside it")};
    return words;
}

}  // namespace fu
