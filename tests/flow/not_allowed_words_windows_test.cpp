// The "not allowed" screen on Windows: another program holds the receiver; there is no udev.
#include "not_allowed_words_test.h"

namespace fu {
namespace {

TEST(NotAllowedWords, SayCloseTheOtherProgramThenReplug) {
    ExpectNotAllowedWords({
        {"another program is using it", true},
        {"Close the program that uses the controller", true},
        {"the controller's own software or another updater", true},
        {"unplug the controller and plug it in again", true},
        {"udev", false},
        {"account", false},
        {"package", false},
    });
}

}  // namespace
}  // namespace fu
