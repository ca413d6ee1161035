// @brief BootloaderModel: the ISP bootloader's side of the packet protocol and its APROM flash.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "sim/device_wire.h"

namespace fu {

using IspPacketBytes = wire::Packet;

/// What the bootloader does with one packet.
struct BootloaderResponse {
    /// The reply, none for the end command (0xAB).
    std::optional<IspPacketBytes> reply;
    /// The reply carries the device's flash checksum at bytes 8..9.
    bool carriesChecksum = false;
    /// The end command came: the bootloader hands over to the application.
    bool endRequested = false;
};

/// The image the last erase-and-program command (0xA0) announced, and how far it got.
struct ApromImageRecord {
    std::uint32_t startAddress = 0;
    std::uint32_t length = 0;
    /// Bytes of the announced length taken so far (a resend notice takes the last chunk back).
    std::uint32_t received = 0;
};

/// The device's protocol and flash with no timing or transport: one 64-byte packet in, its
/// 64-byte reply out. Each reply is numbered the received number + 1 and carries at bytes 0..1
/// the 16-bit sum of the 64 bytes received. Flash is non-volatile: it outlives resets and
/// re-plugging; only 0xA0 and EraseAprom erase it.
class BootloaderModel {
  public:
    /// Flash pages: the device's checksum runs to the end of the last page an image reaches.
    static constexpr std::uint32_t PageSize = 512;
    /// The APROM the bootloader programs: 512 KiB.
    static constexpr std::size_t ApromSize = 0x80000;
    static constexpr std::uint8_t DefaultVersion = 38;
    static constexpr std::uint32_t DefaultDeviceId = 0x00012345;

    BootloaderModel();

    /// Handles one packet and returns what the bootloader answers.
    BootloaderResponse HandlePacket(std::span<const std::uint8_t, wire::PacketBytes> packet);

    /// The version byte answered to 0xA6; any value, invalid ones (0, 39..255) included.
    void SetVersion(std::uint8_t version) { version_ = version; }
    std::uint8_t Version() const { return version_; }
    /// The ID answered to 0xB1; 0 is allowed.
    void SetDeviceId(std::uint32_t deviceId) { deviceId_ = deviceId; }
    std::uint32_t DeviceId() const { return deviceId_; }
    /// The two configuration words answered to 0xA2.
    void SetConfiguration(std::uint32_t word0, std::uint32_t word1) { config_ = {word0, word1}; }
    /// The flash size the host announced with 0xAA; none until it did.
    std::optional<std::uint32_t> AnnouncedFlashSize() const { return flashSize_; }

    /// The APROM byte at `address` (below ApromSize); erased bytes read 0xFF.
    std::uint8_t ApromByte(std::uint32_t address) const;
    /// Erases all of APROM and forgets the image record.
    void EraseAprom();
    /// Puts `bytes` at `startAddress` as a completed image (a device programmed earlier).
    /// Bytes beyond APROM are dropped.
    void LoadAprom(std::uint32_t startAddress, std::span<const std::uint8_t> bytes);

    /// The device's checksum: the 16-bit sum of APROM from `startAddress` to the end of the
    /// last 512-byte page that `length` bytes from there reach, clipped to APROM.
    std::uint16_t RangeChecksum(std::uint32_t startAddress, std::uint32_t length) const;
    /// RangeChecksum over the announced image.
    std::uint16_t ImageChecksum() const;

    const ApromImageRecord& Image() const { return image_; }
    /// Every byte of the announced image has been received since the erase, and it fits APROM.
    bool HoldsWholeImage() const;

  private:
    void Program(std::span<const std::uint8_t> chunk);
    // The erase-and-program command's work, then a continuation's: each programs its chunk.
    void EraseAndProgramFirstChunk(std::span<const std::uint8_t, wire::PacketBytes> packet);
    void ProgramContinuation(std::span<const std::uint8_t, wire::PacketBytes> packet);
    void AnnounceImage(std::uint32_t startAddress, std::uint32_t length);
    /// Where the announced image's checksum range ends (page-rounded, clipped to APROM).
    std::uint64_t ImageRangeEnd() const;

    std::uint8_t version_ = DefaultVersion;
    std::uint32_t deviceId_ = DefaultDeviceId;
    std::array<std::uint32_t, 2> config_{0xFFFFFF7F, 0xFFFFFFFF};
    std::optional<std::uint32_t> flashSize_;
    using Page = std::array<std::uint8_t, PageSize>;
    /// APROM page by page; a page never written since the last erase is absent and reads 0xFF,
    /// so that an erase costs only the pages that were written.
    std::vector<std::unique_ptr<Page>> pages_;
    ApromImageRecord image_;
    bool imageKnown_ = false;
    std::uint32_t imageSum_ = 0;  // ImageChecksum, kept as bytes are programmed
    std::uint32_t lastChunk_ = 0;
};

}  // namespace fu
