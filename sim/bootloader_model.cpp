#include "sim/bootloader_model.h"

#include <algorithm>
#include <numeric>

#include "image/firmware_image.h"

namespace fu {
namespace {

constexpr std::uint8_t ErasedByte = 0xFF;
constexpr std::size_t ApromPages = ImageCapacity / BootloaderModel::PageSize;
constexpr std::size_t FirstChunkSize = 48;
constexpr std::size_t ContinuationChunkSize = 56;
// Where the first programming packet carries its length and its first chunk.
constexpr std::size_t LengthOffset = packet_offset::Data + 4;
constexpr std::size_t FirstChunkOffset = packet_offset::Data + 8;
// Bootloaders from this version on report the flash checksum with every data packet.
constexpr std::uint8_t FirstVersionWithChecksumInReply = 35;
constexpr std::uint8_t LastVersionWithChecksumInReply = 38;

[[maybe_unused]] constexpr std::uint32_t Code(IspCommand command) {
    return static_cast<std::uint32_t>(command);
}

}  // namespace

BootloaderModel::BootloaderModel() : pages_(ApromPages) {}

std::uint8_t BootloaderModel::ApromByte(std::uint32_t address) const {
    const auto& page = pages_.at(address / PageSize);
    return page ? (*page)[address % PageSize] : ErasedByte;
}

void BootloaderModel::EraseAprom() {
    for (auto& page : pages_) page.reset();
    image_ = {};
    imageKnown_ = false;
    imageSum_ = 0;
    lastChunk_ = 0;
}

void BootloaderModel::LoadAprom(std::uint32_t startAddress, std::span<const std::uint8_t> bytes) {
    EraseAprom();
    AnnounceImage(startAddress, static_cast<std::uint32_t>(bytes.size()));
    Program(bytes);
    lastChunk_ = 0;  // a finished image has no chunk to take back
}

void BootloaderModel::Program(std::span<const std::uint8_t> chunk) {
    // Bytes past APROM's end are taken (and counted as received) but land nowhere.
    const std::uint64_t address = std::uint64_t{image_.startAddress} + image_.received;
    const std::uint64_t rangeEnd = ImageRangeEnd();
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        if (address + i >= ImageCapacity) continue;
        auto& page = pages_[(address + i) / PageSize];
        if (!page) {
            page = std::make_unique<Page>();
            page->fill(ErasedByte);
        }
        std::uint8_t& cell = (*page)[(address + i) % PageSize];
        // Kept up to date byte by byte: a checksum in every data reply must not rescan flash.
        if (address + i < rangeEnd) imageSum_ += chunk[i] - cell;
        cell = chunk[i];
    }
    image_.received += static_cast<std::uint32_t>(chunk.size());
    lastChunk_ = static_cast<std::uint32_t>(chunk.size());
}

std::uint16_t BootloaderModel::RangeChecksum(std::uint32_t startAddress,
                                             std::uint32_t length) const {
    const std::uint64_t end =
        (std::uint64_t{startAddress} + length + PageSize - 1) / PageSize * PageSize;
    const std::uint64_t first = std::min<std::uint64_t>(startAddress, ImageCapacity);
    const std::uint64_t last = std::min<std::uint64_t>(end, ImageCapacity);
    std::uint32_t sum = 0;
    for (std::uint64_t address = first; address < last;) {
        const std::uint64_t pageEnd = std::min(address / PageSize * PageSize + PageSize, last);
        if (const auto& page = pages_[address / PageSize]) {
            sum = std::accumulate(page->begin() + address % PageSize,
                                  page->begin() + (pageEnd - 1) % PageSize + 1, sum);
        } else {
            sum += static_cast<std::uint32_t>(ErasedByte * (pageEnd - address));
        }
        address = pageEnd;
    }
    return static_cast<std::uint16_t>(sum);
}

std::uint64_t BootloaderModel::ImageRangeEnd() const {
    const std::uint64_t end =
        (std::uint64_t{image_.startAddress} + image_.length + PageSize - 1) / PageSize * PageSize;
    return std::min<std::uint64_t>(end, ImageCapacity);
}

void BootloaderModel::AnnounceImage(std::uint32_t startAddress, std::uint32_t length) {
    image_ = {startAddress, length, 0};
    imageKnown_ = true;
    imageSum_ = RangeChecksum(startAddress, length);
}

std::uint16_t BootloaderModel::ImageChecksum() const {
    return static_cast<std::uint16_t>(imageSum_);
}

bool BootloaderModel::HoldsWholeImage() const {
    const bool fits = std::uint64_t{image_.startAddress} + image_.length <= ImageCapacity;
    return imageKnown_ && fits && image_.received >= image_.length;
}

BootloaderResponse BootloaderModel::HandlePacket(
    std::span<const std::uint8_t, IspPacketSize> packet) {
    BootloaderResponse response;
    IspPacketBytes reply{};
    WriteLe16(reply, reply_offset::ChecksumEcho, Checksum16(packet));
    WriteLe32(reply, reply_offset::Number, ReadLe32(packet, packet_offset::Number) + 1);
    const auto put16 = [&](std::uint16_t value) { WriteLe16(reply, reply_offset::Data, value); };
    const bool reportsChecksum =
        version_ >= FirstVersionWithChecksumInReply && version_ <= LastVersionWithChecksumInReply;

    switch (static_cast<IspCommand>(ReadLe32(packet, packet_offset::Command))) {
        case IspCommand::RunAprom:
            response.endRequested = true;
            return response;
        case IspCommand::GetVersion:
            reply[reply_offset::Data] = version_;
            break;
        case IspCommand::GetDeviceId:
            WriteLe32(reply, reply_offset::Data, deviceId_);
            break;
        case IspCommand::ReadConfig:
            WriteLe32(reply, reply_offset::Data, config_[0]);
            WriteLe32(reply, reply_offset::Data + 4, config_[1]);
            break;
        case IspCommand::SetFlashSize:
            flashSize_ = ReadLe32(packet, packet_offset::Data);
            break;
        case IspCommand::UpdateAprom: {
            EraseAprom();
            AnnounceImage(ReadLe32(packet, packet_offset::Data), ReadLe32(packet, LengthOffset));
            Program(packet.subspan(FirstChunkOffset,
                                   std::min<std::size_t>(FirstChunkSize, image_.length)));
            if (reportsChecksum) {
                put16(ImageChecksum());
                response.carriesChecksum = true;
            }
            break;
        }
        case IspCommand::Continuation: {
            // A continuation without an image in progress, or past its end, writes nothing.
            const std::uint32_t left = imageKnown_ ? image_.length - image_.received : 0;
            Program(packet.subspan(packet_offset::Data,
                                   std::min<std::size_t>(ContinuationChunkSize, left)));
            if (reportsChecksum) {
                put16(ImageChecksum());
                response.carriesChecksum = true;
            }
            break;
        }
        case IspCommand::ResendNotice:
            // The host saw a damaged reply: the last chunk is taken back and comes again.
            image_.received -= lastChunk_;
            lastChunk_ = 0;
            break;
        case IspCommand::ReadChecksum:
            put16(RangeChecksum(ReadLe32(packet, packet_offset::Data),
                                ReadLe32(packet, LengthOffset)));
            response.carriesChecksum = true;
            break;
        default:
            // Sync, and commands this model does not know: answered with echo and number only.
            break;
    }
    response.reply = reply;
    return response;
}

}  // namespace fu
