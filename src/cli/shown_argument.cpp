#include "cli/shown_argument.h"

#include <cstdint>
#include <vector>

namespace fu {
namespace {

// One piece of the shown text: what it prints and how many characters that takes.
struct Piece {
    std::string text;
    std::size_t width = 0;
};

std::string Escaped(std::uint8_t byte) {
    constexpr char Digits[] = "0123456789abcdef";
    std::string text = "\\x";
    text += Digits[byte >> 4];
    text += Digits[byte & 0x0F];
    return text;
}

// The length of the valid UTF-8 sequence at `at` (2 to 4), or 0 when it is not one.
std::size_t SequenceLength(std::string_view text, std::size_t at, char32_t& codePoint) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07u;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (byte(i) & 0x3Fu);
    }
    const bool overlong =
        (length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000);
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    if (overlong || surrogate || codePoint > 0x10FFFF) return 0;
    return length;
}

std::vector<Piece> Pieces(std::string_view argument) {
    std::vector<Piece> pieces;
    for (std::size_t at = 0; at < argument.size();) {
        const auto byte = static_cast<std::uint8_t>(argument[at]);
        if (byte < 0x20 || byte == 0x7F) {
            pieces.push_back({Escaped(byte), 4});
            ++at;
        } else if (byte == '\\') {
            pieces.push_back({"\\\\", 2});
            ++at;
        } else if (byte < 0x80) {
            pieces.push_back({std::string(1, static_cast<char>(byte)), 1});
            ++at;
        } else {
            char32_t codePoint = 0;
            const std::size_t length = SequenceLength(argument, at, codePoint);
            if (length == 0) {
                pieces.push_back({Escaped(byte), 4});
                ++at;
            } else if (codePoint >= 0x80 && codePoint <= 0x9F) {
                // A C1 control (U+009B starts an escape sequence on some terminals).
                pieces.push_back(
                    {Escaped(byte) + Escaped(static_cast<std::uint8_t>(argument[at + 1])), 8});
                at += length;
            } else {
                pieces.push_back({std::string(argument.substr(at, length)), 1});
                at += length;
            }
        }
    }
    return pieces;
}

}  // namespace

std::string ShownArgument(std::string_view argument) {
    const std::vector<Piece> pieces = Pieces(argument);
    std::size_t width = 0;
    for (const Piece& piece : pieces) width += piece.width;
    std::string shown;
    if (width <= ShownArgumentLength) {
        for (const Piece& piece : pieces) shown += piece.text;
        return shown;
    }
    // Room for the "…" (one character) at the end.
    std::size_t used = 0;
    for (const Piece& piece : pieces) {
        if (used + piece.width > ShownArgumentLength - 1) break;
        shown += piece.text;
        used += piece.width;
    }
    return shown + "\u2026";
}

}  // namespace fu
