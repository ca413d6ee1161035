// @brief The simulated bootloader's own reading of the wire: packet layout, commands, sum, byte
// order.
#pragma once

// Written from the device's side on purpose, sharing nothing with the host's protocol code: a fault
// in the host's layout, sum or byte order then shows up as a disagreement, not as an agreement.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace fu::wire {

/// Bytes in a packet and in a reply, behind the report-ID byte.
inline constexpr std::size_t PacketBytes = 64;
using Packet = std::array<std::uint8_t, PacketBytes>;

/// What the bootloader reads at packet bytes 0..3.
enum class Command : std::uint32_t {
    Continuation = 0x00,
    EraseAndProgram = 0xA0,
    ReadConfig = 0xA2,
    Sync = 0xA4,
    GetVersion = 0xA6,
    SetFlashSize = 0xAA,
    Run = 0xAB,
    GetDeviceId = 0xB1,
    ReadChecksum = 0xC8,
    Resend = 0xFF,
};

// Received packet: command, number, then the parameters or the data.
inline constexpr std::size_t CommandAt = 0;
inline constexpr std::size_t NumberAt = 4;
inline constexpr std::size_t ParameterAt = 8;
// The first programming packet: address, length, then the first chunk.
inline constexpr std::size_t LengthAt = 12;
inline constexpr std::size_t FirstChunkAt = 16;
// Sent reply: the received packet's sum, the received number plus one, then the answer.
inline constexpr std::size_t EchoAt = 0;
inline constexpr std::size_t ReplyNumberAt = 4;
inline constexpr std::size_t AnswerAt = 8;

/// The bootloader's 16-bit sum: every byte added, modulo 65536.
inline std::uint16_t Sum16(std::span<const std::uint8_t> bytes) {
    std::uint16_t sum = 0;
    for (const std::uint8_t byte : bytes) sum = static_cast<std::uint16_t>(sum + byte);
    return sum;
}

inline std::uint32_t Get32(std::span<const std::uint8_t> bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;) value = (value << 8) | bytes[at + i];
    return value;
}
inline std::uint16_t Get16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}
inline void Put32(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
inline void Put16(std::span<std::uint8_t> bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace fu::wire
