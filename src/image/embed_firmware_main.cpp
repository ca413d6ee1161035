// @brief Build step: checks an Intel HEX image with the program's own reader and writes the source
// that carries it into the program.
//
// embed-firmware <hex file> <expected checksum> <caption> <output .cpp>
// Exits 1, writing nothing, when the image would not load; the message names the file and line.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "image/device_checksum.h"
#include "image/hex_text.h"
#include "image/intel_hex.h"

namespace {

std::string CppString(std::string_view text) {
    std::string quoted = "\"";
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            quoted += static_cast<char>(c);
        } else {
            // Three octal digits always end the escape, whatever character follows.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\%03o", c);
            quoted += escape;
        }
    }
    return quoted + '"';
}

// "0xF858" or decimal; a leading zero does not mean octal here.
bool ParseChecksum(std::string_view text, std::uint16_t& checksum) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    const auto read = std::from_chars(text.data(), text.data() + text.size(), checksum, base);
    return !text.empty() && read.ec == std::errc{} && read.ptr == text.data() + text.size();
}

// The window shows the caption and the run verifies the checksum: they must name the same value.
bool CaptionNamesChecksum(std::string_view caption, std::uint16_t checksum) {
    const std::string digits = fu::HexValue(checksum, 4).substr(2);
    if (caption.size() < 4) return false;
    const std::string_view tail = caption.substr(caption.size() - 4);
    return std::equal(tail.begin(), tail.end(), digits.begin(), [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) == b;
    });
}

std::size_t EndOfFileIndex(const std::vector<std::string_view>& lines) {
    // Called on lines that loaded, so every line up to that record is a well-formed record.
    std::size_t index = 0;
    while (fu::ParseHexField(lines[index], 7, 2) != 1) ++index;
    return index;
}

// The reader stops at the first End Of File record; a record after it (say, a bootloader pasted
// behind an application) would be dropped without a word. Plain text there is allowed.
std::optional<std::size_t> RecordAfter(const std::vector<std::string_view>& lines,
                                       std::size_t endOfFile) {
    for (std::size_t index = endOfFile + 1; index < lines.size(); ++index) {
        const std::size_t first = lines[index].find_first_not_of(" \t");
        if (first != std::string_view::npos && lines[index][first] == ':') return index;
    }
    return std::nullopt;
}

std::string GeneratedSource(const std::vector<std::string_view>& lines, std::uint16_t checksum,
                            std::string_view caption) {
    std::ostringstream out;
    out << "// Generated at build time by embed-firmware from the configured Intel HEX image.\n"
           "#include \"image/embedded_firmware.h\"\n\n"
           "namespace fu {\nnamespace {\n\nconstexpr std::string_view Lines[] = {\n";
    for (const std::string_view line : lines) out << "    " << CppString(line) << ",\n";
    const std::string hex = fu::HexValue(checksum, 4);
    out << "};\n\n}  // namespace\n\n"
           "HexLines EmbeddedFirmwareLines() { return Lines; }\n"
           "std::uint16_t EmbeddedFirmwareChecksum() { return "
        << hex
        << "; }\n"
           "std::string_view EmbeddedFirmwareCaption() { return "
        << CppString(caption) << "; }\n\n}  // namespace fu\n";
    return out.str();
}

// Loads the image and checks what the build relies on: that it holds data and ends with its End
// Of File record; says on stderr why not.
bool ImageIsSound(const std::string& hexPath, const std::vector<std::string_view>& lines,
                  std::uint16_t checksum) {
    const auto image = std::make_unique<fu::FirmwareImage>();
    fu::NoMessagePump pump;
    fu::HexLoadFailure failure;
    if (!fu::LoadFirmwareImage(*image, lines, pump, &failure)) {
        std::cerr << hexPath;
        if (failure.lineNumber != 0) std::cerr << ':' << failure.lineNumber;
        std::cerr << ": error: " << failure.reason << '\n';
        return false;
    }
    const std::size_t endOfFile = EndOfFileIndex(lines);
    if (image->length == 0) {
        std::cerr << hexPath << ':' << endOfFile + 1
                  << ": error: the image holds no data before its End Of File record\n";
        return false;
    }
    if (const auto after = RecordAfter(lines, endOfFile)) {
        std::cerr << hexPath << ':' << *after + 1
                  << ": error: a record after the End Of File record of line " << endOfFile + 1
                  << " would never be loaded\n";
        return false;
    }
    // Only a warning: the page model is how the known devices count, not something the program
    // relies on, and the maker's stated value wins.
    if (const std::uint16_t modelled = fu::PageRoundedChecksum(*image); modelled != checksum) {
        char message[160];
        std::snprintf(message, sizeof message,
                      "warning: expected checksum %s, but a device that sums whole 512-byte "
                      "pages would report %s",
                      fu::HexValue(checksum, 4).c_str(), fu::HexValue(modelled, 4).c_str());
        std::cerr << hexPath << ": " << message << '\n';
    }

    return true;
}

// Written beside the output and renamed over it, so that a build never reads half a file.
bool WriteSourceFile(const std::filesystem::path& outputPath, const std::string& source) {
    const std::filesystem::path partial = outputPath.string() + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << source;
        if (!out.flush()) {
            std::cerr << partial.string() << ": error: cannot write the file\n";
            return false;
        }
    }
    std::error_code renameError;
    std::filesystem::rename(partial, outputPath, renameError);
    if (renameError) {
        std::cerr << outputPath.string() << ": error: " << renameError.message() << '\n';
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: embed-firmware <hex file> <expected checksum> <caption> <output>\n";
        return 2;
    }
    const std::string hexPath = argv[1];
    const std::string checksumText = argv[2];
    const std::string caption = argv[3];
    const std::filesystem::path outputPath = argv[4];
    std::error_code ignored;
    std::filesystem::remove(outputPath, ignored);  // a rejected image must not leave an old one

    std::ifstream file(hexPath, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    if (!file) {
        std::cerr << hexPath << ": error: cannot read the file\n";
        return 1;
    }
    const std::string content = text.str();
    const std::vector<std::string_view> lines = fu::SplitHexLines(content);

    std::uint16_t checksum = 0;
    if (!ParseChecksum(checksumText, checksum)) {
        std::cerr << "embed-firmware: error: the expected checksum (FIRMWARE_CHECKSUM) '"
                  << checksumText << "' is not a number from 0 to 0xFFFF\n";
        return 1;
    }
    if (!CaptionNamesChecksum(caption, checksum)) {
        std::fprintf(stderr,
                     "embed-firmware: error: the caption (FIRMWARE_CAPTION) '%s' must end in the "
                     "expected checksum's four hex digits, %s\n",
                     caption.c_str(), fu::HexValue(checksum, 4).substr(2).c_str());
        return 1;
    }

    if (!ImageIsSound(hexPath, lines, checksum)) return 1;
    if (!WriteSourceFile(outputPath, GeneratedSource(lines, checksum, caption))) return 1;
    return 0;
}
