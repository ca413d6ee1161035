/*
 * Cuts text into views at its line ends, in one forward pass.
 */
#include "image/hex_text.h"

namespace fu {

std::vector<std::string_view> SplitHexLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (true) {
        const std::size_t end = text.find_first_of("\r\n");
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) return lines;
        // For "a\r\nb", end is 1 and three characters go, leaving "b".
        const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        text.remove_prefix(end + (crlf ? 2 : 1));
    }
}

}  // namespace fu
