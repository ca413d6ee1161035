// @brief The bootloader's 64-byte packet layouts, command codes and the 16-bit checksum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace fu {

inline constexpr std::size_t IspPacketSize = 64;

/// From this bootloader version on, the update's last reply carries the flash's checksum and no
/// flash size is set; below it, SetFlashSize goes first and ReadChecksum reads the checksum.
inline constexpr std::uint8_t FirstVersionWithChecksumInReply = 35;

/// Command codes (packet bytes 0..3). Continuation packets carry 0.
enum class IspCommand : std::uint32_t {
    Continuation = 0x00,
    UpdateAprom = 0xA0,  // erase, then the first chunk
    ReadConfig = 0xA2,
    SyncPacketNumber = 0xA4,
    GetVersion = 0xA6,
    SetFlashSize = 0xAA,
    RunAprom = 0xAB,  // end command: the bootloader starts the application
    GetDeviceId = 0xB1,
    ReadChecksum = 0xC8,
    ResendNotice = 0xFF,
    // Never sent; the bootloader's other erase-class commands, which share the long reply wait.
    EraseClassA3 = 0xA3,
    EraseClassC3 = 0xC3,
};

/// The value a command puts in packet bytes 0..3.
constexpr std::uint32_t CommandCode(IspCommand command) {
    return static_cast<std::uint32_t>(command);
}

/// Byte offsets in an IspPacket / IspReply (the report-ID byte not counted).
namespace packet_offset {
inline constexpr std::size_t Command = 0;
inline constexpr std::size_t Number = 4;
inline constexpr std::size_t Data = 8;
/// The first chunk of UpdateAprom: the start address at Data, then the image's length, then data.
inline constexpr std::size_t FirstChunkLength = 12;
inline constexpr std::size_t FirstChunkData = 16;
}  // namespace packet_offset
namespace reply_offset {
inline constexpr std::size_t ChecksumEcho = 0;
inline constexpr std::size_t Number = 4;
inline constexpr std::size_t Data = 8;
}  // namespace reply_offset

/// Sum of the bytes modulo 65536; 0 for an empty run.
std::uint16_t Checksum16(std::span<const std::uint8_t> bytes);

inline std::uint16_t ReadLe16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}
inline std::uint32_t ReadLe32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(bytes[offset]) |
           (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) |
           (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}
inline void WriteLe16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value) {
    bytes[offset] = static_cast<std::uint8_t>(value);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}
inline void WriteLe32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace fu
