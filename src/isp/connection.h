// @brief Connect to the bootloader and identify it; end the connection.
#pragma once

#include <cstdint>

#include "isp/progress_port.h"
#include "isp/session.h"

namespace fu {

/// The only value the set-flash-size command carries.
inline constexpr std::uint32_t FlashSize = 0x11000;

/// Syncs, reads version, device ID and configuration, tells older bootloaders the flash size,
/// then loads the image. Expects the bootloader open, counter 1, current command 0xA6.
/// On false EndConnection has already run.
bool ConnectAndIdentify(IspSession& session, ProgressPort& progress);

/// Sends 0xAB while connected, closes the handle and leaves it ended, resets the counter.
/// Harmless when repeated or with nothing held.
void EndConnection(IspSession& session);

}  // namespace fu
