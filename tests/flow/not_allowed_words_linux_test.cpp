// The "not allowed" headline on Linux: the device node's rights keep this account out.
#include "not_allowed_words_test.h"

namespace fu {
namespace {

TEST(NotAllowedWords, TheHeadlineSaysThisAccountMayNotUseIt) {
    ExpectNotAllowedWords({
        {"this account may not use it", true},
        {"another program", false},
    });
}

}  // namespace
}  // namespace fu
