#include "isp/update_run.h"

#include "device/hid_device_finder.h"
#include "isp/connection.h"
#include "isp/programming.h"

namespace fu {

std::string_view UpdateOutcomeName(UpdateOutcome outcome) {
    switch (outcome) {
        case UpdateOutcome::BootloaderNotFound:
            return "BootloaderNotFound";
        case UpdateOutcome::ConnectionFailed:
            return "ConnectionFailed";
        case UpdateOutcome::ProgrammingFailed:
            return "ProgrammingFailed";
        case UpdateOutcome::Programmed:
            return "Programmed";
        case UpdateOutcome::ReceiverBusy:
            return "ReceiverBusy";
    }
    return "?";
}

UpdateOutcome RunFirmwareUpdate(IspSession& session, ProgressPort& progress,
                                const std::function<void()>& onBootloaderOpened) {
    IspLink& link = session.link;
    const FineTimingScope fineTiming(link.clock);
    session.failure = {};
    const auto keepFailure = [&] {
        session.failure.lastError = link.lastError;
        session.failure.deviceGone = link.channel.DeviceGone();
    };
    NotifyStage(link, IspStage::OpenBootloader);
    link.deviceHandle.Release();
    link.deviceHandle.Assign(
        FindHidDevice(session.backend, BootloaderVendorId, BootloaderProductId));
    if (link.deviceHandle.IsEmpty()) {
        EndConnection(session);
        return UpdateOutcome::BootloaderNotFound;
    }
    progress.SetPosition(progress_at::BootloaderOpened);
    if (onBootloaderOpened) onBootloaderOpened();

    link.packetCounter = 1;
    link.currentCommand = IspCommand::GetVersion;
    NotifyStage(link, IspStage::Connect);
    if (!ConnectAndIdentify(session, progress)) {
        keepFailure();
        NotifyStage(link, IspStage::End);
        EndConnection(session);
        progress.SetPosition(progress.Position() + 1);
        return UpdateOutcome::ConnectionFailed;
    }
    progress.SetPosition(progress_at::Identified);

    link.packetCounter = 1;
    link.currentCommand = IspCommand::UpdateAprom;
    NotifyStage(link, IspStage::Write);
    const bool programmed = ProgramAprom(session, progress);
    if (!programmed) keepFailure();
    NotifyStage(link, IspStage::End);
    EndConnection(session);
    progress.SetPosition(progress.Position() + 1);
    return programmed ? UpdateOutcome::Programmed : UpdateOutcome::ProgrammingFailed;
}

}  // namespace fu
