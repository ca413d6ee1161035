// Which language a person gets: the environments of glibc's order, a region's fallback, Chinese
// by script, and --language over all of them; the window and the command line share this choice.
#include "language/language_choice.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "language/language_option.h"
#include "language/preferred_languages.h"
#include "language/translation.h"

namespace fu {
namespace {

using Environment = std::map<std::string, std::string>;

// Runs the whole choice as the program would: the environment becomes a list of preferred
// languages, the arguments may override it, and the code of the language now in use comes back.
// The arguments hold no program name.
std::string LanguageFor(const Environment& environment,
                        const std::vector<std::string>& arguments = {}) {
    const auto read = [&](const char* name) -> const char* {
        const auto found = environment.find(name);
        // An absent name gives null and a name set to nothing gives an empty string, so the
        // EmptyLcAllCountsAsUnset row tests a different case from a missing variable. The pointer
        // stays valid while the caller's map lives.
        return found == environment.end() ? nullptr : found->second.c_str();
    };
    std::string chosen(UseProgramLanguage(PreferredLanguagesFromEnvironment(read), arguments));
    // The language is state of the whole program, so it goes back to English before the next row
    // or test. The chosen code was copied into its own string first.
    UseLanguage(SourceLanguage);
    return chosen;
}

// LC_ALL beats LC_MESSAGES, which beats LANG. The LANGUAGE list goes ahead of that locale, unless
// the locale is C, POSIX or not set at all. With LANG=de and LANGUAGE=eo:xx:es, eo and xx are
// passed over and es wins before de is reached.
TEST(LanguageChoice, FromTheEnvironmentInGlibcsOrder) {
    struct Row {
        const char* name;
        Environment environment;
        const char* language;
    };
    const std::vector<Row> rows = {
        {"LangAlone", {{"LANG", "de"}}, "de"},
        {"LanguageListFirst", {{"LANG", "de"}, {"LANGUAGE", "fr:es"}}, "fr"},
        {"LanguageListSkipsWhatIsNotShipped", {{"LANG", "de"}, {"LANGUAGE", "eo:xx:es"}}, "es"},
        {"LanguageIgnoredUnderC", {{"LANG", "C"}, {"LANGUAGE", "fr"}}, "en"},
        {"LanguageIgnoredUnderPosix", {{"LC_ALL", "POSIX"}, {"LANGUAGE", "fr"}}, "en"},
        {"LanguageIgnoredWithNoLocale", {{"LANGUAGE", "fr"}}, "en"},
        {"LanguageHonouredUnderCUtf8", {{"LANG", "C.UTF-8"}, {"LANGUAGE", "fr"}}, "fr"},
        {"LcMessagesOverLang", {{"LC_MESSAGES", "fr_FR.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, "fr"},
        {"LcAllOverAll", {{"LC_ALL", "es_ES.UTF-8"}, {"LC_MESSAGES", "fr"}, {"LANG", "de"}}, "es"},
        {"EmptyLcAllCountsAsUnset", {{"LC_ALL", ""}, {"LANG", "it_IT.UTF-8"}}, "it"},
        // gettext gives English where the locale is not installed; the catalogues are built in.
        {"LocaleNotInstalled", {{"LANG", "it_IT"}}, "it"},
        {"BrazilianPortuguese", {{"LANG", "pt_BR.UTF-8"}}, "pt_BR"},
        {"EuropeanPortugueseFallsBack", {{"LANG", "pt_PT.UTF-8"}}, "pt_BR"},
        {"ModifierIgnored", {{"LANG", "de_DE.UTF-8@euro"}}, "de"},
        {"HongKongTraditional", {{"LANG", "zh_HK.UTF-8"}}, "zh_TW"},
        {"TaiwanTraditional", {{"LANG", "zh_TW.UTF-8"}}, "zh_TW"},
        {"SingaporeSimplified", {{"LANG", "zh_SG.UTF-8"}}, "zh_CN"},
        {"ChinaSimplified", {{"LANG", "zh_CN.UTF-8"}}, "zh_CN"},
        {"EnglishFirstWins", {{"LANG", "de"}, {"LANGUAGE", "en_GB:de"}}, "en"},
        {"NothingShipped", {{"LANG", "eo"}}, "en"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(LanguageFor(row.environment), row.language) << row.name;
    }
}

TEST(LanguageChoice, LanguageOptionOverridesTheSystem) {
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        const char* language;
    };
    // German rather than English, so that a row which keeps the system's language (de) can't be
    // mistaken for one that fell back to the default (en).
    const Environment german{{"LANG", "de_DE.UTF-8"}};
    const std::vector<Row> rows = {
        {"Separate", {"--language", "ja"}, "ja"},
        {"Joined", {"--help", "--language=ko"}, "ko"},
        {"RegionFallsBack", {"--language", "pt-PT"}, "pt_BR"},
        {"English", {"--language", "en"}, "en"},
        {"Pseudo", {"--language", "pseudo"}, "pseudo"},
        {"UnknownKeepsTheSystems", {"--language", "xx"}, "de"},
        {"MissingCodeKeepsTheSystems", {"--language"}, "de"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(LanguageFor(german, row.arguments), row.language) << row.name;
    }
    // Only --language opens the pseudo-language; no system list reaches it.
    EXPECT_EQ(LanguageFor({{"LANG", "pseudo"}}), "en");
}

// These lists go straight to ChooseLanguage, with no environment or arguments. A script outranks
// the region: zh-Hans-HK gives zh_CN, though Hong Kong alone gives zh_TW. The first entry with a
// match wins, so nb-NO and sv-SE are skipped for pl-PL, and an empty list gives English.
TEST(LanguageChoice, WindowsTagsAndScripts) {
    struct Row {
        std::vector<std::string> preferred;
        const char* language;
    };
    const std::vector<Row> rows = {
        {{"de-DE", "en-US"}, "de"},          {{"zh-Hant-TW"}, "zh_TW"},  {{"zh-Hant"}, "zh_TW"},
        {{"zh-Hans-HK"}, "zh_CN"},           {{"zh-MO"}, "zh_TW"},       {{"zh"}, "zh_CN"},
        {{"nb-NO", "sv-SE", "pl-PL"}, "pl"}, {{"en-US", "fr-FR"}, "en"}, {{}, "en"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ChooseLanguage(row.preferred, ShippedLanguages()), row.language)
            << ::testing::PrintToString(row.preferred);
    }
}

// A code comes back only when the option and its code are the entire command line. No arguments, a
// missing code, or another argument before or after it all give nullopt.
TEST(LanguageOption, OnlyTheOptionOpensTheWindow) {
    EXPECT_EQ(OnlyLanguageOption({"--language", "de"}), "de");
    EXPECT_EQ(OnlyLanguageOption({"--language=ja"}), "ja");
    EXPECT_EQ(OnlyLanguageOption({}), std::nullopt);
    EXPECT_EQ(OnlyLanguageOption({"--language"}), std::nullopt);
    EXPECT_EQ(OnlyLanguageOption({"--language", "de", "--help"}), std::nullopt);
    EXPECT_EQ(OnlyLanguageOption({"--help", "--language", "de"}), std::nullopt);
}

}  // namespace
}  // namespace fu
