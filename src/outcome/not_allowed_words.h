// @brief The "not allowed" screen's words on this platform: what keeps the receiver from being
// opened here, and what to do about it. One source file per platform, picked by the build.
#pragma once

#include <string_view>

namespace fu {

/// In English, each marked for the catalogue; shown through Translate.
struct NotAllowedWords {
    std::string_view lettering;  // the screen's message, as its picture letters it
    std::string_view spoken;     // what a reader is told: the message and the steps
    std::string_view picture;    // what the picture shows, for a reader who asks
};

/// The words for this platform; static, never changes.
const NotAllowedWords& PlatformNotAllowedWords();

}  // namespace fu
