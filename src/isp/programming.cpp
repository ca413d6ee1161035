#include "isp/programming.h"

#include <algorithm>

namespace fu {
namespace {

// Rewrites the command and number fields of the report in place; the data behind stays.
void RenumberPacket(IspLink& link, IspCommand command) {
    auto packet = link.Packet();
    link.outputReport[0] = 0;
    WriteLe32(packet, packet_offset::Command, CommandCode(command));
    WriteLe32(packet, packet_offset::Number, link.packetCounter);
    ++link.packetCounter;
}

}  // namespace

int ProgressAfterWriting(std::uint32_t imageLength) {
    const std::size_t rest = imageLength > FirstChunkSize ? imageLength - FirstChunkSize : 0;
    const auto continuations =
        static_cast<int>((rest + ContinuationChunkSize - 1) / ContinuationChunkSize);
    return std::min(progress_at::FirstChunkAnswered + continuations, progress_at::TransferCap) + 1;
}

std::optional<std::uint16_t> ReadApromChecksum(IspLink& link, std::uint32_t startAddress,
                                               std::uint32_t length) {
    PreparePacket(link, IspCommand::ReadChecksum);
    WriteLe32(link.Packet(), packet_offset::Data, startAddress);
    WriteLe32(link.Packet(), packet_offset::Data + 4, length);
    if (!SendPacket(link) || !ReceiveReply(link)) return std::nullopt;
    return ReadLe16(link.Reply(), reply_offset::Data);
}

bool ProgramAprom(IspSession& session, ProgressPort& progress) {
    IspLink& link = session.link;
    const std::uint32_t startAddress = session.image.startAddress;
    const std::uint32_t length = session.image.length;
    const auto image = std::span<const std::uint8_t>(session.image.bytes)
                           .first(std::min<std::size_t>(length, ImageCapacity));

    bool ok = SyncPacketNumber(link);
    progress.SetPosition(progress_at::WriteSync);
    if (!ok) return false;

    PreparePacket(link, link.currentCommand);
    auto packet = link.Packet();
    WriteLe32(packet, packet_offset::Data, startAddress);
    WriteLe32(packet, packet_offset::FirstChunkLength, length);
    std::size_t sent = std::min<std::size_t>(FirstChunkSize, length);
    std::copy_n(image.begin(), sent, packet.begin() + packet_offset::FirstChunkData);
    ok = SendPacket(link);
    progress.SetPosition(progress_at::FirstChunkSent);
    if (!ok) return false;
    ok = ReceiveReply(link);
    progress.SetPosition(progress_at::FirstChunkAnswered);
    if (!ok) return false;

    int failures = 0;  // damaged replies to the chunk now in flight
    while (sent < length) {
        progress.SetPosition(std::min(progress.Position() + 1, progress_at::TransferCap));
        const std::size_t n = std::min<std::size_t>(ContinuationChunkSize, length - sent);
        RenumberPacket(link, IspCommand::Continuation);
        std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(sent), n,
                    packet.begin() + packet_offset::Data);
        sent += n;
        if (!SendPacket(link)) return false;
        if (ReceiveReply(link)) {
            failures = 0;
            session.messagePump.ProcessPendingMessages();
            continue;
        }
        if (!IsDamagedReply(link.lastError) || ++failures > MaxChunkResends) return false;
        // The notice carries the failed chunk's data and tells the device to take it back.
        RenumberPacket(link, IspCommand::ResendNotice);
        if (!SendPacket(link) || !ReceiveReply(link)) return false;
        sent -= n;
        progress.SetPosition(progress.Position() - 1);
    }

    NotifyStage(link, IspStage::Verify);
    std::uint16_t checksum = 0;
    if (session.connection.bootloaderVersion < FirstVersionWithChecksumInReply) {
        const auto reported = ReadApromChecksum(link, startAddress, length);
        if (!reported) return false;
        checksum = *reported;
    } else {
        checksum = ReadLe16(link.Reply(), reply_offset::Data);
    }
    session.failure.reportedChecksum = checksum;
    return checksum == session.expectedChecksum;
}

}  // namespace fu
