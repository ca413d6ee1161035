// @brief `--language CODE`: the language a person asks for by name, over the system's.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fu {

/// The language `--language` names as the program knows it: a shipped catalogue's code (a region
/// falls back to its language as the system's list does), "en", or the pseudo-language; empty
/// when it names none of them.
std::string LanguageForOption(std::string_view code);

/// CODE when `arguments` (the program's name not included) are only `--language CODE` or
/// `--language=CODE`: these still open the window.
std::optional<std::string> OnlyLanguageOption(const std::vector<std::string>& arguments);

/// Makes the program's language the system's first shipped one (English when none ships), then
/// the one `arguments` ask for with `--language`, if it is known. Returns the code in use.
std::string_view UseProgramLanguage(const std::vector<std::string>& systemPreferred,
                                    const std::vector<std::string>& arguments);

/// The codes `--language` takes, for --help: "en, de, es, ...".
std::string LanguageOptionCodes();

}  // namespace fu
