// @brief A user-given argument as an error may echo it: short, and safe on a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fu {

/// The most characters an echoed argument takes, its "…" included.
inline constexpr std::size_t ShownArgumentLength = 60;

/// `argument` as an error shows it: control characters (C0, DEL, C1), bytes that are not valid
/// UTF-8 and the backslash are escaped (`\x1b`, `\xff`, `\\`); valid multi-byte UTF-8 is kept
/// whole. When that is longer than ShownArgumentLength characters it is cut, never inside a
/// character or an escape, and ends with "…".
std::string ShownArgument(std::string_view argument);

}  // namespace fu
