// @brief Splitting Intel HEX text into the lines the reader takes.
#pragma once

#include <string_view>
#include <vector>

namespace fu {

/// The lines of `text`, without their ends. A line ends at "\r\n", "\n" or a lone "\r", as a
/// text editor shows it; a final line end leaves an empty last line. The views point into `text`.
std::vector<std::string_view> SplitHexLines(std::string_view text);

}  // namespace fu
