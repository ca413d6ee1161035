// What the "not allowed" screen must and must not tell a reader on the platform the tests run on.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "flow/screen.h"

namespace fu {

struct NotAllowedPhrase {
    std::string_view phrase;
    bool said;  // false: words of another platform
};

// The screen's words open with its headline, then say each phrase or not, as the row asks.
inline void ExpectNotAllowedWords(std::initializer_list<NotAllowedPhrase> phrases) {
    Screen screen;
    screen.scene = Scene::NotAllowed;
    SetWords(screen);
    EXPECT_EQ(screen.words, SceneWords(Scene::NotAllowed));
    for (const NotAllowedPhrase& row : phrases) {
        EXPECT_EQ(screen.words.find(row.phrase) != std::string::npos, row.said)
            << '"' << row.phrase << "\" in: " << screen.words;
    }
}

}  // namespace fu
