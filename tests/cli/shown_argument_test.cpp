// An argument as an error echoes it: short, control characters and invalid UTF-8 escaped.
#include "cli/shown_argument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fu {
namespace {

// Runs a table of arguments through ShownArgument and compares the exact text. The rows cover
// three rules: what is kept as it is, which bytes become \x escapes, and where a long argument is
// cut. A backslash is doubled, so a typed \x1b cannot be mistaken for an escaped byte.
TEST(ShownArgument, ShortAndSafeOnATerminal) {
    struct Row {
        const char* name;
        std::string argument;
        std::string shown;
    };
    // Counts towards the limit of 60 characters: a longer text keeps at most 59 and then this.
    const std::string ellipsis = "\u2026";
    const std::string e = "\u00e9";  // two bytes, one character
    // In EscapeNotCut, 57 letters and the four characters of \x1b make 61, too many before the
    // ellipsis, so the escape is dropped whole and 57 letters remain.
    const std::vector<Row> rows = {
        {"Plain", "--frobnicate", "--frobnicate"},
        {"Empty", "", ""},
        {"SixtyKeptWhole", std::string(60, 'a'), std::string(60, 'a')},
        {"Long", std::string(131000, 'a'), std::string(59, 'a') + ellipsis},
        {"EscapeSequence", "\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
        {"NewlineAndDelete", "a\nb\x7f", "a\\x0ab\\x7f"},
        {"Backslash", "a\\x1b", "a\\\\x1b"},
        {"InvalidBytes",
         "a\xff\xfe"
         "b",
         "a\\xff\\xfeb"},
        {"CutSequence", "a\xc3", "a\\xc3"},
        {"Overlong", "\xc0\xaf", "\\xc0\\xaf"},
        {"Surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"C1Control",
         "\xc2\x9b"
         "2J",
         "\\xc2\\x9b2J"},
        {"MultiByteKept", "gr" + e + "n \u20ac \U0001F600", "gr" + e + "n \u20ac \U0001F600"},
        {"SixtyCharactersOfTwoBytesKeptWhole",
         [&] {
             std::string text;
             // 120 bytes but 60 characters, so nothing is cut: the limit counts characters.
             for (int i = 0; i < 60; ++i) text += e;
             return text;
         }(),
         [&] {
             std::string text;
             for (int i = 0; i < 60; ++i) text += e;
             return text;
         }()},
        {"LongMultiByteNotCutMidCharacter",
         [&] {
             std::string text;
             for (int i = 0; i < 100; ++i) text += "\u20ac";
             return text;
         }(),
         [&] {
             std::string text;
             for (int i = 0; i < 59; ++i) text += "\u20ac";
             return text + ellipsis;
         }()},
        {"EscapeNotCut", std::string(57, 'a') + "\x1b" + "bbbb", std::string(57, 'a') + ellipsis},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ShownArgument(row.argument), row.shown);
    }
}

}  // namespace
}  // namespace fu
