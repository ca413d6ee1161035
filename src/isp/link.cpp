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
    return link.channel.WriteReport(link.outputReport);
}

bool ReceiveReply(IspLink& link) {
    link.lastError = IspError::IspNoError;
    link.replyArea.fill(0);
    const std::chrono::milliseconds deadline = ReplyDeadline(link.currentCommand);
    const Ticks start = link.clock.TickCount();
    const auto elapsed = [&] { return Elapsed(start, link.clock.TickCount()); };
    const auto passed = [&] { return elapsed() > deadline; };
    // Waits end on the device's reply or one millisecond past the deadline, whichever is first,
    // so a reply is taken up the moment it arrives and nothing spins meanwhile.
    const auto remaining = [&] {
        return std::max(std::chrono::milliseconds(0),
                        deadline - elapsed() + std::chrono::milliseconds(1));
    };
    const auto timeOut = [&] {
        link.lastError = IspError::IspTimeout;
        return false;
    };

    for (;;) {
        // Starting the read does not wait: a device that goes away while the read is
        // outstanding counts as a read not yet complete, not as one that failed to start.
        ReadReport read = link.channel.BeginRead(link.replyArea, std::chrono::milliseconds(0));
        if (read.outcome == ReadOutcome::ReadFailed) return false;
        while (read.outcome != ReadOutcome::ReadCompleted) {
            if (passed()) {
                link.channel.CancelRead();
                return timeOut();
            }
            if (read.outcome == ReadOutcome::ReadFailed) {
                // A read that ended in an error (device gone) still counts as not complete
                // until the deadline; wait it out rather than poll a dead device.
                link.clock.Sleep(remaining());
                continue;
            }
            read = link.channel.PollRead(remaining());
        }
        if (read.count == 0) {
            if (passed()) return timeOut();
            continue;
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
