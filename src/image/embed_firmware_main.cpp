// @brief Build step: checks an Intel HEX image with the program's own reader and writes the source
// that carries it into the program.
//
// embed-firmware <hex file> <expected checksum> <caption> <output .cpp>
// Exits 1, writing nothing, when the image would not load; the message names the file and line.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "image/device_checksum.h"
#include "image/intel_hex.h"

namespace {

std::vector<std::string> SplitLines(const std::string& text) {
    // A final newline leaves an empty last line, as the maker's image has; "\r\n" ends a line too.
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (true) {
        const std::size_t end = text.find('\n', begin);
        std::string line = text.substr(begin, end - begin);
        if (end != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        if (end == std::string::npos) return lines;
        begin = end + 1;
    }
}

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

std::string GeneratedSource(const std::vector<std::string>& lines, std::uint16_t checksum,
                            std::string_view caption) {
    std::ostringstream out;
    out << "// Generated at build time by embed-firmware from the configured Intel HEX image.\n"
           "#include \"image/embedded_firmware.h\"\n\n"
           "namespace fu {\nnamespace {\n\nconstexpr std::string_view Lines[] = {\n";
    for (const std::string& line : lines) out << "    " << CppString(line) << ",\n";
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%04X", checksum);
    out << "};\n\n}  // namespace\n\n"
           "HexLines EmbeddedFirmwareLines() { return Lines; }\n"
           "std::uint16_t EmbeddedFirmwareChecksum() { return "
        << hex
        << "; }\n"
           "std::string_view EmbeddedFirmwareCaption() { return "
        << CppString(caption) << "; }\n\n}  // namespace fu\n";
    return out.str();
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
    const std::vector<std::string> lines = SplitLines(text.str());
    const std::vector<std::string_view> views(lines.begin(), lines.end());

    std::uint16_t checksum = 0;
    if (!ParseChecksum(checksumText, checksum)) {
        std::cerr << "embed-firmware: error: the expected checksum (FIRMWARE_CHECKSUM) '"
                  << checksumText << "' is not a number from 0 to 0xFFFF\n";
        return 1;
    }

    const auto image = std::make_unique<fu::FirmwareImage>();
    fu::NoMessagePump pump;
    fu::HexLoadFailure failure;
    if (!fu::LoadFirmwareImage(*image, views, pump, &failure)) {
        std::cerr << hexPath;
        if (failure.lineNumber != 0) std::cerr << ':' << failure.lineNumber;
        std::cerr << ": error: " << failure.reason << '\n';
        return 1;
    }
    // Only a warning: the page model is how the known devices count, not something the program
    // relies on, and the maker's stated value wins.
    if (const std::uint16_t modelled = fu::PageRoundedChecksum(*image); modelled != checksum) {
        char message[160];
        std::snprintf(message, sizeof message,
                      "warning: expected checksum 0x%04X, but a device that sums whole 512-byte "
                      "pages would report 0x%04X",
                      checksum, modelled);
        std::cerr << hexPath << ": " << message << '\n';
    }

    const std::filesystem::path partial = outputPath.string() + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << GeneratedSource(lines, checksum, caption);
        if (!out.flush()) {
            std::cerr << partial.string() << ": error: cannot write the file\n";
            return 1;
        }
    }
    std::error_code renameError;
    std::filesystem::rename(partial, outputPath, renameError);
    if (renameError) {
        std::cerr << outputPath.string() << ": error: " << renameError.message() << '\n';
        return 1;
    }
    return 0;
}
