// @brief The "not allowed" picture's words on this platform: its headline and what it shows. What
// to do comes from the cause found (outcome/not_allowed_cause.h). One source file per platform,
// picked by the build.
#pragma once

#include <string_view>

namespace fu {

/// In English, each marked for the catalogue; shown through Translate.
struct NotAllowedWords {
    std::string_view lettering;  // the headline, as a reader says what the picture letters
    std::string_view picture;    // what the picture shows, for a reader who asks
};

/// The words for this platform; static, never changes.
const NotAllowedWords& PlatformNotAllowedWords();

}  // namespace fu
