#include "isp/link.h"

#include <algorithm>

namespace fu {
std::chrono::milliseconds ReplyDeadline(IspCommand command) {
    const bool eraseClass = command == IspCommand::UpdateAprom ||
                            command == IspCommand::EraseClassA3 ||
                            command == IspCommand::EraseClassC3;
    return eraseClass ? IspLongDeadline : IspShortDeadline;
}

void PreparePacket(IspLink& link, IspCommand command) {
    link.outputReport.fill(0);
    auto packet = link.Packet();
    WriteLe32(packet, packet_offset::Command, CommandCode(command));
    WriteLe32(packet, packet_offset::Number, link.packetCounter);
    ++link.packetCounter;
}

bool SendPacket(IspLink& link) {
    link.lastError = IspError::IspNoError;
    link.sentChecksum = Checksum16(link.Packet());
    const bool written = link.channel.WriteReport(link.outputReport);
    if (link.observer) link.observer->PacketSent(link.Packet(), written);
    return written;
}

bool ReceiveReply(IspLink& link) {
    link.lastError = IspError::IspNoError;
    link.replyArea.fill(0);
    const std::chrono::milliseconds deadline = ReplyDeadline(link.currentCommand);
    const Ticks start = link.clock.TickCount();
    const auto elapsed = [&] { return Elapsed(start, link.clock.TickCount()); };
    const auto passed = [&] { return elapsed() > deadline; };
    // Each wait ends on the device's reply, one millisecond past the deadline or after one
    // slice, whichever is first: a reply is taken up the moment it arrives, nothing spins, and
    // the wait-slice hook runs often enough to keep a window responsive.
    const auto slice = [&] {
        const auto left = std::max(std::chrono::milliseconds(0),
                                   deadline - elapsed() + std::chrono::milliseconds(1));
        return link.waitSlice ? std::min(left, IspWaitSlice) : left;
    };
    const auto timeOut = [&] {
        link.channel.CancelRead();
        link.lastError = IspError::IspTimeout;
        return false;
    };

    for (;;) {
        // Starting the read does not wait: only a device gone before it fails at once (last
        // error 0); one that goes away later is met in the wait below.
        ReadReport read = link.channel.BeginRead(link.replyArea, std::chrono::milliseconds(0));
        if (read.outcome == ReadOutcome::ReadFailed) return false;
        while (read.outcome != ReadOutcome::ReadCompleted) {
            // A device gone mid-wait can never answer: waiting out its deadline would only
            // keep a stale screen up. It ends exactly as that deadline would have ended it.
            if (read.outcome == ReadOutcome::ReadFailed || passed()) return timeOut();
            if (link.waitSlice) link.waitSlice();
            read = link.channel.PollRead(slice());
        }
        if (read.count == 0) {
            if (passed()) return timeOut();
            continue;
        }
        if (link.observer) {
            link.observer->ReplyReceived(
                std::span<const std::uint8_t>(link.replyArea).subspan(1, read.count - 1));
        }
        if (read.count < ReportSize) {
            link.lastError = IspError::IspShortReply;
            ++link.packetCounter;
            return false;
        }
        const auto reply = link.Reply();
        if (ReadLe32(reply, reply_offset::Number) != link.packetCounter) {
            // A late or foreign reply: dropped unseen, and the wait goes on.
            if (passed()) return timeOut();
            continue;
        }
        if (ReadLe16(reply, reply_offset::ChecksumEcho) != link.sentChecksum) {
            link.lastError = IspError::IspBadChecksum;
            ++link.packetCounter;
            return false;
        }
        ++link.packetCounter;
        return true;
    }
}

void PauseLink(IspLink& link, std::chrono::milliseconds duration) {
    if (!link.waitSlice) {
        link.clock.Sleep(duration);
        return;
    }
    const Ticks start = link.clock.TickCount();
    for (;;) {
        const auto elapsed = Elapsed(start, link.clock.TickCount());
        if (elapsed >= duration) return;
        link.clock.Sleep(std::min(duration - elapsed, IspWaitSlice));
        link.waitSlice();
    }
}

bool SyncPacketNumber(IspLink& link) {
    const std::uint32_t number = link.packetCounter;
    PreparePacket(link, IspCommand::SyncPacketNumber);
    WriteLe32(link.Packet(), packet_offset::Data, number);
    return SendPacket(link) && ReceiveReply(link);
}

bool SendCommand(IspLink& link, IspCommand command) {
    link.currentCommand = command;
    PreparePacket(link, command);
    return SendPacket(link) && ReceiveReply(link);
}

bool SendEndCommand(IspLink& link) {
    PreparePacket(link, IspCommand::RunAprom);
    return SendPacket(link);
}

}  // namespace fu
