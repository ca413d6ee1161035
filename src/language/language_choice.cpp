#include "language/language_choice.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace fu {
namespace {

constexpr std::array<std::string_view, 13> Shipped{
    "de", "es", "fr", "it", "pl", "pt_BR", "ru", "uk", "tr", "zh_CN", "zh_TW", "ja", "ko"};

// One preferred entry, read as language, script and region.
struct LanguageTag {
    std::string language;
    std::string script;
    std::string region;
};

LanguageTag ReadTag(std::string_view entry) {
    // A POSIX name's encoding and modifier say nothing of the language.
    entry = entry.substr(0, entry.find_first_of(".@"));
    LanguageTag tag;
    std::size_t part = 0;
    while (!entry.empty()) {
        const std::size_t end = std::min(entry.find_first_of("-_"), entry.size());
        std::string word(entry.substr(0, end));
        entry.remove_prefix(std::min(end + 1, entry.size()));
        for (char& letter : word) {
            letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
        }
        if (part++ == 0) {
            tag.language = word;
        } else if (word.size() == 4 && tag.script.empty() && tag.region.empty()) {
            word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
            tag.script = word;
        } else if ((word.size() == 2 || word.size() == 3) && tag.region.empty()) {
            for (char& letter : word) {
                letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
            }
            tag.region = word;
        }
    }
    return tag;
}

bool Ships(std::span<const std::string_view> shipped, std::string_view code) {
    return std::find(shipped.begin(), shipped.end(), code) != shipped.end();
}

// Chinese is chosen by its script: Traditional where the tag or the region says so.
std::string ChineseFor(const LanguageTag& tag, std::span<const std::string_view> shipped) {
    const bool traditional =
        tag.script == "Hant" ||
        (tag.script.empty() && (tag.region == "TW" || tag.region == "HK" || tag.region == "MO"));
    const std::string code = traditional ? "zh_TW" : "zh_CN";
    return Ships(shipped, code) ? code : std::string();
}

}  // namespace

std::span<const std::string_view> ShippedLanguages() {
    return Shipped;
}

std::string ShippedLanguageFor(std::string_view code, std::span<const std::string_view> shipped) {
    const LanguageTag tag = ReadTag(code);
    if (tag.language.empty() || tag.language == "c" || tag.language == "posix") return {};
    if (tag.language == SourceLanguage) return std::string(SourceLanguage);
    if (tag.language == "zh") return ChineseFor(tag, shipped);
    if (std::string exact = tag.language + "_" + tag.region; Ships(shipped, exact)) {
        return exact;
    }
    if (Ships(shipped, tag.language)) return tag.language;
    // A region we have no catalogue for reads its language's other one (pt_PT: pt_BR).
    const std::string prefix = tag.language + "_";
    for (const std::string_view candidate : shipped) {
        if (candidate.starts_with(prefix)) return std::string(candidate);
    }
    return {};
}

std::string ChooseLanguage(const std::vector<std::string>& preferred,
                           std::span<const std::string_view> shipped) {
    for (const std::string& entry : preferred) {
        if (std::string code = ShippedLanguageFor(entry, shipped); !code.empty()) return code;
    }
    return std::string(SourceLanguage);
}

}  // namespace fu
