/*
 * Works out the program's language from the system's preferences and the command line.
 * UseProgramLanguage starts from the system's list and lets a known --language replace that
 * choice, while OnlyLanguageOption tells whether the arguments hold nothing but that option. Both
 * read arguments through CodeAt, which moves the index only when it has found an option with its
 * code.
 */
#include "language/language_option.h"

#include "language/language_choice.h"
#include "language/translation.h"

namespace fu {
namespace {

constexpr std::string_view Option = "--language";

// The code after --language at `index`, with the index of the next argument; nullopt when the
// argument there is not --language or its code is missing.
std::optional<std::string> CodeAt(const std::vector<std::string>& arguments, std::size_t& index) {
    const std::string& argument = arguments[index];
    if (argument == Option) {
        if (index + 1 >= arguments.size()) return std::nullopt;
        // Both arguments are consumed before the return, so the code is now one behind: from index
        // 0, index becomes 2 and arguments[1] is returned.
        index += 2;
        return arguments[index - 1];
    }
    if (argument.starts_with(std::string(Option) + "=")) {
        index += 1;
        // "--language=de" gives "de"; "--language=" gives an empty code, not nullopt.
        return argument.substr(Option.size() + 1);
    }
    return std::nullopt;
}

}  // namespace

std::string LanguageForOption(std::string_view code) {
    if (code == PseudoLanguage) return std::string(PseudoLanguage);
    return ShippedLanguageFor(code, ShippedLanguages());
}

std::optional<std::string> OnlyLanguageOption(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return std::nullopt;
    std::size_t next = 0;
    std::optional<std::string> code = CodeAt(arguments, next);
    // After another argument or a missing code next is still 0, and `--language de x` stops at 2
    // of 3; either way the arguments are not the option alone.
    if (next != arguments.size()) return std::nullopt;
    return code;
}

std::string_view UseProgramLanguage(const std::vector<std::string>& systemPreferred,
                                    const std::vector<std::string>& arguments) {
    std::string chosen = ChooseLanguage(systemPreferred, ShippedLanguages());
    for (std::size_t index = 0; index < arguments.size();) {
        const std::optional<std::string> code = CodeAt(arguments, index);
        if (!code) {
            ++index;
        } else if (std::string known = LanguageForOption(*code); !known.empty()) {
            // The last known code wins; an unknown one leaves the earlier choice standing.
            chosen = known;
        }
    }
    UseLanguage(chosen);
    // Asked back rather than returning chosen, because UseLanguage falls back to English when it
    // cannot load a catalogue.
    return CurrentLanguage();
}

std::string LanguageOptionCodes() {
    std::string codes(SourceLanguage);
    for (const std::string_view code : ShippedLanguages()) codes.append(", ").append(code);
    return codes;
}

}  // namespace fu
