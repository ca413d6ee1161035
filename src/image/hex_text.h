// @brief Hex as text: splitting Intel HEX text into the lines the reader takes, and the program's
// one hex formatter (values, byte strings).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fu {

/// The lines of `text`, without their ends. A line ends at "\r\n", "\n" or a lone "\r", as a
/// text editor shows it; a final line end leaves an empty last line. The views point into `text`.
std::vector<std::string_view> SplitHexLines(std::string_view text);

/// "0x" and at least `digits` upper-case hex digits (as many as the value needs).
std::string HexValue(std::uint32_t value, int digits);
/// The bytes as lower-case hex, two digits each, nothing between.
std::string HexBytes(std::span<const std::uint8_t> bytes);

}  // namespace fu
