// @brief Which shipped language a person gets, from the languages they prefer, first to last.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fu {

/// The English source's code; chosen when nothing the person prefers ships.
inline constexpr std::string_view SourceLanguage = "en";

/// The catalogues that ship, by their catalogue codes (`pt_BR`, `zh_TW`, ...).
std::span<const std::string_view> ShippedLanguages();

/// The first of `preferred` that ships, as its catalogue code, else "en". Each entry may be a
/// POSIX locale name (`de_DE.UTF-8@euro`) or a BCP 47 tag (`zh-Hant-TW`); a region falls back to
/// its language (`pt_PT` to `pt_BR`), and Chinese goes by script or region to Simplified
/// (`zh_CN`) or Traditional (`zh_TW`). English anywhere in the list wins from there on.
std::string ChooseLanguage(const std::vector<std::string>& preferred,
                           std::span<const std::string_view> shipped);

/// `code` as a shipped catalogue's code, or empty when `code` names none of them (nor English).
std::string ShippedLanguageFor(std::string_view code, std::span<const std::string_view> shipped);

}  // namespace fu
