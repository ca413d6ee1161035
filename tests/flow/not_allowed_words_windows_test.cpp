// The "not allowed" headline on Windows: another program holds the receiver; no account is kept
// out.
#include "not_allowed_words_test.h"

namespace fu {
namespace {

TEST(NotAllowedWords, TheHeadlineSaysAnotherProgramIsUsingIt) {
    ExpectNotAllowedWords({
        {"another program is using it", true},
        {"account", false},
    });
}

}  // namespace
}  // namespace fu
