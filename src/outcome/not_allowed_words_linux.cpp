#include "language/translation.h"
#include "outcome/not_allowed_words.h"

namespace fu {

// Only the device node's rights keep an account out here.
const NotAllowedWords& PlatformNotAllowedWords() {
    static constexpr NotAllowedWords words{
        Translatable("The controller is plugged in, but this account may not use it."),
        Translatable("The controller plugged in, a padlock beside it")};
    return words;
}

}  // namespace fu
