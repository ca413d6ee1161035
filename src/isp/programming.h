// @brief Writing the image into APROM and checking the device's checksum.
#pragma once

#include <cstdint>
#include <optional>

#include "isp/progress_port.h"
#include "isp/session.h"

namespace fu {

inline constexpr std::size_t FirstChunkSize = 48;
inline constexpr std::size_t ContinuationChunkSize = 56;
/// Repeats of one chunk after damaged replies before the transfer gives up.
inline constexpr int MaxChunkResends = 8;

/// Where a run that writes and verifies an image of `imageLength` bytes leaves the bar: after its
/// last chunk and its end command.
int ProgressAfterWriting(std::uint32_t imageLength);

/// Transfers the image and compares the device's checksum with session.expectedChecksum.
/// Does not end the connection.
bool ProgramAprom(IspSession& session, ProgressPort& progress);

/// 0xC8 over [startAddress, startAddress + length); the device's checksum, or none on failure.
std::optional<std::uint16_t> ReadApromChecksum(IspLink& link, std::uint32_t startAddress,
                                               std::uint32_t length);

}  // namespace fu
