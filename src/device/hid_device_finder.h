// @brief FindHidDevice: the only way to reach a device.
#pragma once

#include <memory>

#include "device/hid_backend.h"

namespace fu {

/// At most this many interfaces are examined in one call.
inline constexpr int MaxExaminedInterfaces = 127;

inline constexpr long BootloaderVendorId = 0x0416;
inline constexpr long BootloaderProductId = 0xA316;
inline constexpr long ApplicationVendorId = 0x0C12;
inline constexpr long ApplicationProductId = 0x1CF6;

/// Opens the first listed interface (of at most 127) whose IDs match, for reading and writing.
/// Returns null when none matches or none of the matches can be opened. IDs outside
/// 0..0xFFFF match nothing. Blocks while it scans; the caller owns the result.
std::unique_ptr<HidDevice> FindHidDevice(HidBackend& backend, long vendorId, long productId);
/// The same; when nothing was opened, `failure` tells a match this account may not open
/// (NotAllowed, before any other reason) from other failures and from no match at all (None).
std::unique_ptr<HidDevice> FindHidDevice(HidBackend& backend, long vendorId, long productId,
                                         OpenFailure& failure);

}  // namespace fu
