// The program's language: a shipped catalogue's words, English message by message where it has
// none, the pseudo-language's marks, and the placeholders filled in.
#include "language/translation.h"

#include <gtest/gtest.h>

#include <string>

#include "language/embedded_catalogs.h"
#include "language/language_choice.h"
#include "language/message_catalog.h"

namespace fu {
namespace {

// Each case leaves the program in English, as it found it.
struct TranslationTest : ::testing::Test {
    ~TranslationTest() override { UseLanguage(SourceLanguage); }
};

TEST_F(TranslationTest, EveryShippedLanguageIsBuiltInAndReads) {
    for (const std::string_view code : ShippedLanguages()) {
        EXPECT_TRUE(UseLanguage(code)) << code;
        EXPECT_EQ(CurrentLanguage(), code);
    }
    EXPECT_EQ(EmbeddedCatalogs().size(), ShippedLanguages().size());
    for (const EmbeddedCatalog& catalog : EmbeddedCatalogs()) {
        EXPECT_TRUE(MessageCatalog::Read(catalog.bytes)) << catalog.code;
    }
}

TEST_F(TranslationTest, UnknownLanguageKeepsEnglish) {
    ASSERT_TRUE(UseLanguage("pseudo"));
    EXPECT_FALSE(UseLanguage("xx"));
    EXPECT_EQ(CurrentLanguage(), "en");
    EXPECT_EQ(Translate("Update successful"), "Update successful");
}

TEST_F(TranslationTest, MissingMessagesStayEnglishOneByOne) {
    ASSERT_TRUE(UseLanguage("de"));
    EXPECT_EQ(Translate("words no catalogue has"), "words no catalogue has");
    EXPECT_EQ(TranslateIn("nowhere", "Update"), "Update");
    // The empty message is each catalogue's header, never words to show.
    EXPECT_EQ(Translate(""), "");
}

TEST_F(TranslationTest, PseudoLanguageMarksLengthensAndKeepsMarkup) {
    ASSERT_TRUE(UseLanguage("pseudo"));
    const std::string_view english =
        "Press and hold the <tspan fill=\"#ffc928\">Reset</tspan> button, {count} times.";
    const std::string_view pseudo = Translate(english);
    EXPECT_TRUE(pseudo.starts_with("⟦")) << pseudo;
    EXPECT_TRUE(pseudo.ends_with("⟧")) << pseudo;
    EXPECT_NE(pseudo.find("<tspan fill=\"#ffc928\">"), std::string_view::npos) << pseudo;
    EXPECT_NE(pseudo.find("</tspan>"), std::string_view::npos) << pseudo;
    EXPECT_NE(pseudo.find("{count}"), std::string_view::npos) << pseudo;
    EXPECT_EQ(pseudo.find("Press"), std::string_view::npos) << pseudo;
    // Letters, not bytes: each accented letter is two bytes of UTF-8.
    const auto letters = [](std::string_view text) {
        return std::count_if(text.begin(), text.end(),
                             [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; });
    };
    for (const std::string_view plain : {"Updating", "Try again.", "USB"}) {
        EXPECT_GE(letters(Translate(plain)), letters(plain) * 14 / 10 + 2) << Translate(plain);
    }
    // The same message twice is the same words, where they were.
    EXPECT_EQ(Translate(english).data(), pseudo.data());
    EXPECT_EQ(TranslateIn("button", "Update"), "⟦Ûûþđààţéé⟧");
}

TEST(FillIn, ReplacesNamedPlaceholders) {
    EXPECT_EQ(FillIn("{a} then {b}, {a}", {{"a", "1"}, {"b", "two"}}), "1 then two, 1");
    EXPECT_EQ(FillIn("kept {unknown} and {open", {{"a", "1"}}), "kept {unknown} and {open");
    EXPECT_EQ(FillIn("", {{"a", "1"}}), "");
    EXPECT_EQ(FillIn("{a}", {{"a", "{a}"}}), "{a}");
}

}  // namespace
}  // namespace fu
