// @brief FirmwareImage: the APROM image buffer, its flash start address and its length.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace fu {

inline constexpr std::size_t ImageCapacity = 0x80000;

/// Byte k of `bytes` holds flash address startAddress + k. Large (512 KiB): the program owns
/// one for its lifetime; never allocate one per load.
struct FirmwareImage {
    std::array<std::uint8_t, ImageCapacity> bytes{};
    std::uint32_t startAddress = 0;
    std::uint32_t length = 0;
};

/// Intel HEX text, one record a line, without line terminators.
using HexLines = std::span<const std::string_view>;

}  // namespace fu
