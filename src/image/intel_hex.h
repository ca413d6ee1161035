// @brief The two-pass Intel HEX reader that builds a FirmwareImage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "image/firmware_image.h"
#include "pump/message_pump.h"

namespace fu {

/// Why a load failed and where, for build-time tools; the program itself only sees the boolean.
struct HexLoadFailure {
    std::size_t lineNumber = 0;  // 1-based; 0 when no one line is to blame (a missing EOF record)
    std::string reason;
};

/// Reads `width` characters of `line` from character `position` (the ':' is character 0) as an
/// unsigned hexadecimal number, the way strtoul does; nothing past the line's end is read.
std::uint32_t ParseHexField(std::string_view line, std::size_t position, std::size_t width);

/// Fills `image` from `lines`, each line up to the first End Of File record one whole record:
/// ':' and exactly 10 + 2 x byte count hex digits, trailing blanks aside (capacity: how many bytes
/// of image.bytes may be used; more than ImageCapacity counts as ImageCapacity). On failure in the
/// first pass the image is untouched; in the second pass the extent is set and the bytes hold the
/// records read so far. Calls pump after each record of the first pass and after each verified data
/// record of the second. When `failure` is given, a failed read says there which line failed and
/// why.
bool ReadHexLines(HexLines lines, std::size_t capacity, FirmwareImage& image, MessagePump& pump,
                  HexLoadFailure* failure = nullptr);

/// ReadHexLines with the whole capacity, and the resulting length no larger than it.
bool LoadFirmwareImage(FirmwareImage& image, HexLines lines, MessagePump& pump,
                       HexLoadFailure* failure = nullptr);

}  // namespace fu
