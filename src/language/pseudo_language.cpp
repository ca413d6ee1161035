#include "language/pseudo_language.h"

#include <array>

namespace fu {
namespace {

// An accented look-alike of each ASCII letter, as UTF-8; all are in DejaVu Sans Bold.
constexpr std::array<std::string_view, 26> AccentedLower{
    "à", "ƀ", "ç", "đ", "é", "ƒ", "ĝ", "ĥ", "î", "ĵ", "ķ", "ĺ", "ɱ",
    "ñ", "ö", "þ", "ǫ", "ŕ", "š", "ţ", "û", "ṽ", "ŵ", "ẋ", "ý", "ž"};
constexpr std::array<std::string_view, 26> AccentedUpper{
    "À", "Ɓ", "Ç", "Đ", "É", "Ƒ", "Ĝ", "Ĥ", "Î", "Ĵ", "Ķ", "Ĺ", "Ṁ",
    "Ñ", "Ö", "Þ", "Ǫ", "Ŕ", "Š", "Ţ", "Û", "Ṽ", "Ŵ", "Ẋ", "Ý", "Ž"};

bool IsVowel(char letter) {
    switch (letter) {
        case 'a':
        case 'e':
        case 'i':
        case 'o':
        case 'u':
        case 'A':
        case 'E':
        case 'I':
        case 'O':
        case 'U':
            return true;
        default:
            return false;
    }
}

}  // namespace

std::string PseudoTranslation(std::string_view english) {
    std::string pseudo = "⟦";
    char keepUntil = '\0';  // inside a placeholder or a tag: copied as it is up to this
    std::size_t shown = 0;  // letters of the English that are shown, and of the pseudo's
    std::size_t made = 0;
    for (const char letter : english) {
        if (keepUntil != '\0') {
            pseudo += letter;
            if (letter == keepUntil) keepUntil = '\0';
            continue;
        }
        ++shown;
        ++made;
        if (letter == '{' || letter == '<') {
            keepUntil = letter == '{' ? '}' : '>';
            pseudo += letter;
        } else if (letter >= 'a' && letter <= 'z') {
            pseudo += AccentedLower[static_cast<std::size_t>(letter - 'a')];
            if (IsVowel(letter)) {
                pseudo += AccentedLower[static_cast<std::size_t>(letter - 'a')];
                ++made;
            }
        } else if (letter >= 'A' && letter <= 'Z') {
            pseudo += AccentedUpper[static_cast<std::size_t>(letter - 'A')];
            if (IsVowel(letter)) {
                pseudo += AccentedLower[static_cast<std::size_t>(letter - 'A')];
                ++made;
            }
        } else {
            pseudo += letter;
        }
    }
    // Words with few vowels are made as long with a tail.
    for (const std::size_t wanted = (shown * 14 + 9) / 10; made < wanted; ++made) pseudo += "·";
    pseudo += "⟧";
    return pseudo;
}

}  // namespace fu
