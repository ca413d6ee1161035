// @brief The program's one language and the lookup every view, the flow and the command line use.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace fu {

/// The pseudo-language's code: every message accented, longer and marked at both ends, to show
/// clipped or untranslated text. Chosen only by name, never from the system's languages.
inline constexpr std::string_view PseudoLanguage = "pseudo";

/// Marks English words where a table holds them, so that the template takes them; they are
/// looked up with Translate where they are shown.
constexpr std::string_view Translatable(std::string_view english) {
    return english;
}

/// The program's language's words for `english`, else `english` itself (message by message).
/// The result lives as long as the program, as `english` must.
std::string_view Translate(std::string_view english);

/// The same for words whose English alone is ambiguous (the button "Update", say).
std::string_view TranslateIn(std::string_view context, std::string_view english);

/// Makes `code` the program's language: "en", a shipped catalogue's code or the pseudo-language.
/// Returns false, keeping English, for any other.
bool UseLanguage(std::string_view code);

/// The code of the program's language ("en" until UseLanguage says otherwise).
std::string_view CurrentLanguage();

/// `words` with each "{name}" replaced by its value; a name not given stays as it is.
std::string FillIn(std::string_view words,
                   std::initializer_list<std::pair<std::string_view, std::string_view>> values);

}  // namespace fu
