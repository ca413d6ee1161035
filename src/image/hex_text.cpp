#include "image/hex_text.h"

#include <algorithm>
#include <charconv>

namespace fu {

std::string HexValue(std::uint32_t value, int digits) {
    char text[8];
    const auto end = std::to_chars(text, text + sizeof text, value, 16).ptr;
    std::string result = "0x";
    result.append(static_cast<std::size_t>(std::max(0, digits - static_cast<int>(end - text))),
                  '0');
    for (const char* c = text; c != end; ++c)
        result += (*c >= 'a') ? static_cast<char>(*c - 'a' + 'A') : *c;
    return result;
}

std::string HexBytes(std::span<const std::uint8_t> bytes) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        text.push_back(Digits[byte >> 4]);
        text.push_back(Digits[byte & 0x0F]);
    }
    return text;
}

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
