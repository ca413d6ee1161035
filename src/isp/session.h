// @brief IspSession: the program-wide records an update works on, passed by reference.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "device/hid_backend.h"
#include "image/firmware_image.h"
#include "isp/link.h"
#include "pump/message_pump.h"

namespace fu {

/// Whether a connection with the bootloader stands, and what it reported when it was made.
struct IspConnection {
    bool connected = false;
    std::uint8_t bootloaderVersion = 0;
    std::uint32_t deviceId = 0;
    /// The device's two configuration words (reply bytes 8..11 and 12..15 of 0xA2); kept for
    /// the run's record, the update does not use them.
    std::array<std::uint32_t, 2> configWords{};
};

/// What the last run's failing step left behind, taken before the end command overwrote it:
/// the window tells the user why from it.
struct IspRunFailure {
    IspError lastError = IspError::IspNoError;
    /// The failing exchange found the device gone.
    bool deviceGone = false;
    /// The checksum the device reported for the flash, when it reported one.
    std::optional<std::uint16_t> reportedChecksum;
};

/// Everything an update touches. The application (or a test) owns each part.
struct IspSession {
    HidBackend& backend;
    IspLink& link;
    IspConnection& connection;
    FirmwareImage& image;
    HexLines hexLines;               // the image to program, as Intel HEX lines
    std::uint16_t expectedChecksum;  // what the device must report afterwards
    MessagePump& messagePump;
    IspRunFailure failure{};
};

}  // namespace fu
