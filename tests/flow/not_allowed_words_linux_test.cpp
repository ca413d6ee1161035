// The "not allowed" screen on Linux: the device node's rights, which the udev rule grants.
#include "not_allowed_words_test.h"

namespace fu {
namespace {

TEST(NotAllowedWords, SayTheRuleAndTheReplugWithoutTheCommand) {
    ExpectNotAllowedWords({
        {"this account may not use it", true},
        {"udev rule", true},
        {"unplug the controller and plug it in again", true},
        {"desktop session", true},
        {"udevadm", false},
        {"another program", false},
    });
}

}  // namespace
}  // namespace fu
