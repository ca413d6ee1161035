#include "sim/bootloader_model.h"

#include <algorithm>
#include <numeric>

namespace fu {
namespace {

constexpr std::uint8_t ErasedByte = 0xFF;
// The first chunk starts at packet byte 16 and a continuation's data at byte 8, so 48 and 56 bytes
// fill the 64-byte packet. A 100-byte image arrives as 48 + 52.
constexpr std::size_t FirstChunkSize = 48;
constexpr std::size_t ContinuationChunkSize = 56;
// Bootloaders from this version on report the flash checksum with every data packet.
constexpr std::uint8_t FirstVersionWithChecksumInReply = 35;
constexpr std::uint8_t LastVersionWithChecksumInReply = 38;

}  // namespace

BootloaderModel::BootloaderModel() : pages_(ApromSize / PageSize) {}

std::uint8_t BootloaderModel::ApromByte(std::uint32_t address) const {
    // An address at or past ApromSize makes at() throw std::out_of_range.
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
        if (address + i >= ApromSize) continue;
        auto& page = pages_[(address + i) / PageSize];
        // A page is created on its first write and filled with 0xFF, so its untouched bytes still
        // read as erased and count correctly in the sum.
        if (!page) {
            page = std::make_unique<Page>();
            page->fill(ErasedByte);
        }
        // The old value is needed because the sum already includes it. Writing 0x12 over 0xFF adds
        // 18 - 255 = -237; the unsigned wraparound keeps the low 16 bits right. Rewriting the same
        // byte after a resend adds 0.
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
    // Rounds up in 64 bits, so a large start plus length cannot wrap. Start 0 and length 100 give
    // 512; on erased flash the sum is 512 * 255 = 130560, returned as 0xFE00.
    const std::uint64_t end =
        (std::uint64_t{startAddress} + length + PageSize - 1) / PageSize * PageSize;
    const std::uint64_t first = std::min<std::uint64_t>(startAddress, ApromSize);
    const std::uint64_t last = std::min<std::uint64_t>(end, ApromSize);
    std::uint32_t sum = 0;
    for (std::uint64_t address = first; address < last;) {
        const std::uint64_t pageEnd = std::min(address / PageSize * PageSize + PageSize, last);
        if (const auto& page = pages_[address / PageSize]) {
            // Taking the remainder of pageEnd - 1 and adding 1 gives 512 at a page boundary, where
            // pageEnd % PageSize would give 0 and an empty range.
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
    return std::min<std::uint64_t>(end, ApromSize);
}

void BootloaderModel::AnnounceImage(std::uint32_t startAddress, std::uint32_t length) {
    image_ = {startAddress, length, 0};
    imageKnown_ = true;
    // Scans flash as it stands now, so the erase must come before this call and programming after
    // it.
    imageSum_ = RangeChecksum(startAddress, length);
}

std::uint16_t BootloaderModel::ImageChecksum() const {
    return static_cast<std::uint16_t>(imageSum_);
}

bool BootloaderModel::HoldsWholeImage() const {
    const bool fits = std::uint64_t{image_.startAddress} + image_.length <= ApromSize;
    // The known flag matters because a cleared record would otherwise pass with 0 >= 0. The fit
    // check matters because bytes dropped past APROM still count as received.
    return imageKnown_ && fits && image_.received >= image_.length;
}

void BootloaderModel::EraseAndProgramFirstChunk(
    std::span<const std::uint8_t, wire::PacketBytes> packet) {
    EraseAprom();
    AnnounceImage(wire::Get32(packet, wire::ParameterAt), wire::Get32(packet, wire::LengthAt));
    Program(
        packet.subspan(wire::FirstChunkAt, std::min<std::size_t>(FirstChunkSize, image_.length)));
}

void BootloaderModel::ProgramContinuation(std::span<const std::uint8_t, wire::PacketBytes> packet) {
    // A continuation without an image in progress, or past its end, writes nothing.
    const std::uint32_t left = imageKnown_ ? image_.length - image_.received : 0;
    Program(packet.subspan(wire::ParameterAt, std::min<std::size_t>(ContinuationChunkSize, left)));
}

BootloaderResponse BootloaderModel::HandlePacket(
    std::span<const std::uint8_t, wire::PacketBytes> packet) {
    BootloaderResponse response;
    IspPacketBytes reply{};
    wire::Put16(reply, wire::EchoAt, wire::Sum16(packet));
    wire::Put32(reply, wire::ReplyNumberAt, wire::Get32(packet, wire::NumberAt) + 1);
    const auto put16 = [&](std::uint16_t value) { wire::Put16(reply, wire::AnswerAt, value); };
    const bool reportsChecksum =
        version_ >= FirstVersionWithChecksumInReply && version_ <= LastVersionWithChecksumInReply;

    const auto command = static_cast<wire::Command>(wire::Get32(packet, wire::CommandAt));
    switch (command) {
        case wire::Command::Run:
            response.endRequested = true;
            return response;
        case wire::Command::GetVersion:
            reply[wire::AnswerAt] = version_;
            break;
        case wire::Command::GetDeviceId:
            wire::Put32(reply, wire::AnswerAt, deviceId_);
            break;
        case wire::Command::ReadConfig:
            wire::Put32(reply, wire::AnswerAt, config_[0]);
            wire::Put32(reply, wire::AnswerAt + 4, config_[1]);
            break;
        case wire::Command::SetFlashSize:
            flashSize_ = wire::Get32(packet, wire::ParameterAt);
            break;
        case wire::Command::EraseAndProgram:
        case wire::Command::Continuation:
            if (command == wire::Command::EraseAndProgram) {
                EraseAndProgramFirstChunk(packet);
            } else {
                ProgramContinuation(packet);
            }
            if (reportsChecksum) {
                put16(ImageChecksum());
                response.carriesChecksum = true;
            }
            break;
        case wire::Command::Resend:
            // The host saw a damaged reply: the last chunk is taken back and comes again.
            image_.received -= lastChunk_;
            lastChunk_ = 0;
            break;
        case wire::Command::ReadChecksum:
            put16(RangeChecksum(wire::Get32(packet, wire::ParameterAt),
                                wire::Get32(packet, wire::LengthAt)));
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
