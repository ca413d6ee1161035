// @brief The checksum a device reports once an image is written: whole flash pages summed.
#pragma once

#include <cstdint>

#include "image/firmware_image.h"

namespace fu {

/// Flash is erased and summed in pages of this many bytes.
inline constexpr std::uint32_t FlashPageBytes = 512;

/// The 16-bit sum of `image` from its start address to the end of the last page it reaches,
/// the erased rest of that page reading 0xFF.
std::uint16_t PageRoundedChecksum(const FirmwareImage& image);

}  // namespace fu
