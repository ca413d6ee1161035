// Feeds arbitrary text to the Intel HEX reader, line by line, and checks what must hold after
// any read; the field reader is checked against strtoul, whose behaviour it promises.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "image/hex_text.h"
#include "image/intel_hex.h"

namespace {

void CheckFieldsAgainstStrtoul(std::string_view line) {
    struct Field {
        std::size_t position;
        std::size_t width;
    };
    for (const Field field : {Field{1, 2}, Field{3, 4}, Field{7, 2}, Field{9, 4}, Field{0, 8}}) {
        const std::string text(line.substr(std::min(field.position, line.size()), field.width));
        const auto expected = static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
        if (fu::ParseHexField(line, field.position, field.width) != expected) std::abort();
    }
}

// What a loaded text must be, read the plain way: every line up to the first End Of File record
// is ':' and exactly 10 + 2 x byte count hex digits, trailing blanks aside.
bool EveryLineIsAWholeRecord(const std::vector<std::string_view>& lines) {
    for (std::string_view line : lines) {
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
            line.remove_suffix(1);
        if (line.size() < 11 || line[0] != ':') return false;
        for (const char c : line.substr(1)) {
            if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        }
        const std::string count(line.substr(1, 2));
        if (line.size() != 11 + 2 * std::strtoul(count.c_str(), nullptr, 16)) return false;
        if (line.substr(7, 2) == "01") return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto image = std::make_unique<fu::FirmwareImage>();
    static fu::NoMessagePump pump;

    const std::vector<std::string_view> lines =
        fu::SplitHexLines({reinterpret_cast<const char*>(data), size});
    for (std::size_t index = 0; index < lines.size() && index < 4; ++index) {
        CheckFieldsAgainstStrtoul(lines[index]);
    }

    fu::HexLoadFailure failure;
    if (fu::ReadHexLines(lines, fu::ImageCapacity, *image, pump, &failure)) {
        // Every record passed the capacity bound, so the highest one ends inside the buffer.
        if (image->length > fu::ImageCapacity) std::abort();
        // A damaged text must never load.
        if (!EveryLineIsAWholeRecord(lines)) std::abort();
    } else if (failure.reason.empty() || failure.lineNumber > lines.size()) {
        std::abort();
    }
    return 0;
}
