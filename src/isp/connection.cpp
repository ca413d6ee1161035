#include "isp/connection.h"

#include "image/intel_hex.h"

namespace fu {
namespace {

constexpr std::uint8_t HighestKnownVersion = 38;

bool SyncWithBootloader(IspLink& link, ProgressPort& progress) {
    bool ok = SyncPacketNumber(link);
    progress.SetPosition(progress_at::FirstSync);
    if (!ok && !SyncPacketNumber(link)) return false;
    ok = SyncPacketNumber(link);
    progress.SetPosition(progress_at::SecondSync);
    return ok;
}

// The bootloader's version, the device's ID and its configuration words, each checked as read.
bool ReadIdentity(IspLink& link, IspConnection& connection, ProgressPort& progress) {
    bool ok = SendCommand(link, IspCommand::GetVersion);
    progress.SetPosition(progress_at::VersionRead);
    if (!ok) return false;
    connection.bootloaderVersion = link.Reply()[reply_offset::Data];
    if (connection.bootloaderVersion == 0 || connection.bootloaderVersion > HighestKnownVersion) {
        return false;
    }

    ok = SendCommand(link, IspCommand::GetDeviceId);
    progress.SetPosition(progress_at::DeviceIdRead);
    if (!ok) return false;
    connection.deviceId = ReadLe32(link.Reply(), reply_offset::Data);
    if (connection.deviceId == 0) return false;

    ok = SendCommand(link, IspCommand::ReadConfig);
    progress.SetPosition(progress_at::ConfigRead);
    if (!ok) return false;
    connection.configWords = {ReadLe32(link.Reply(), reply_offset::Data),
                              ReadLe32(link.Reply(), reply_offset::Data + 4)};
    progress.SetPosition(progress_at::ConfigKept);
    return true;
}

bool SendFlashSize(IspLink& link, ProgressPort& progress) {
    link.currentCommand = IspCommand::SetFlashSize;
    PreparePacket(link, IspCommand::SetFlashSize);
    WriteLe32(link.Packet(), packet_offset::Data, FlashSize);
    const bool ok = SendPacket(link);
    progress.SetPosition(progress_at::FlashSizeSent);
    if (!ok) return false;
    const bool answered = ReceiveReply(link);
    progress.SetPosition(progress_at::FlashSizeAnswered);
    return answered;
}

}  // namespace

bool ConnectAndIdentify(IspSession& session, ProgressPort& progress) {
    IspLink& link = session.link;
    IspConnection& connection = session.connection;
    const auto fail = [&] {
        connection.connected = false;
        EndConnection(session);
        return false;
    };

    // Gives a freshly enumerated bootloader a moment before the first packet.
    PauseLink(link, std::chrono::milliseconds(100));

    if (!SyncWithBootloader(link, progress)) return fail();
    if (!ReadIdentity(link, connection, progress)) return fail();
    progress.SetPosition(progress_at::BeforeFlashSize);
    if (connection.bootloaderVersion < FirstVersionWithChecksumInReply &&
        !SendFlashSize(link, progress)) {
        return fail();
    }

    connection.connected = true;
    progress.SetPosition(progress_at::Connected);
    progress.SetPosition(progress_at::LoadingImage);
    NotifyStage(link, IspStage::LoadImage);
    session.image.length = 0;
    const bool loaded = LoadFirmwareImage(session.image, session.hexLines, session.messagePump);
    progress.SetPosition(progress_at::ImageLoaded);
    // An image that does not load must never be programmed: whatever the buffer holds then is
    // not the firmware.
    if (!loaded) return fail();
    return true;
}

void EndConnection(IspSession& session) {
    IspLink& link = session.link;
    if (!link.deviceHandle.IsEnded()) {
        // RunAprom must go out before End closes the handle; its result is ignored, as the handle
        // is closed regardless.
        if (session.connection.connected) SendEndCommand(link);
        link.deviceHandle.End();
    }
    link.packetCounter = 1;
    session.connection.connected = false;
}

}  // namespace fu
