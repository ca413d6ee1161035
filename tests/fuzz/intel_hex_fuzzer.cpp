// Feeds arbitrary text to the Intel HEX reader, line by line, and checks what must hold after
// any read; the field reader is checked against strtoul, whose behaviour it promises.
#include <algorithm>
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
    } else if (failure.reason.empty() || failure.lineNumber > lines.size()) {
        std::abort();
    }
    return 0;
}
