// @brief The firmware image built into the program, and the values that go with it.
#pragma once

#include <cstdint>
#include <string_view>

#include "image/firmware_image.h"

namespace fu {

/// The built-in image's Intel HEX lines, checked when the program was built.
HexLines EmbeddedFirmwareLines();
/// The checksum the device must report once the built-in image is written.
std::uint16_t EmbeddedFirmwareChecksum();
/// The window's caption, whose last field names that checksum.
std::string_view EmbeddedFirmwareCaption();

}  // namespace fu
