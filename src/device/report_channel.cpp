/*
 * Carries single reports over the handle's current device, with at most one read outstanding.
 * BeginRead sets the pending area, PollRead waits on it, and Finish clears it unless the read is
 * still pending. Writes and reads also update the flag behind DeviceGone.
 */
#include "device/report_channel.h"

namespace fu {

bool ReportChannel::WriteReport(std::span<const std::uint8_t, ReportSize> report) {
    HidDevice* device = handle_.Device();
    gone_ = device == nullptr;
    if (device == nullptr) return false;
    const WriteStatus status = device->Write(report, WriteLimit);
    // A timed-out write also returns false, but does not count the device as gone.
    gone_ = status == WriteStatus::Failed;
    return status == WriteStatus::Written;
}

ReadReport ReportChannel::BeginRead(std::span<std::uint8_t> replyArea,
                                    std::chrono::milliseconds wait) {
    CancelRead();  // a read still outstanding would land in the new reply area
    gone_ = handle_.Device() == nullptr;
    // The empty result is ReadFailed with count 0; a short reply area gives it without marking the
    // device gone.
    if (handle_.Device() == nullptr || replyArea.size() < ReportSize) return {};
    pending_ = replyArea.first(ReportSize);
    return PollRead(wait);
}

ReadReport ReportChannel::PollRead(std::chrono::milliseconds wait) {
    HidDevice* device = handle_.Device();
    if (device == nullptr) gone_ = true;
    if (device == nullptr || pending_.empty()) return {};
    return Finish(device->Read(pending_, wait));
}

void ReportChannel::CancelRead() {
    if (!pending_.empty() && handle_.Device() != nullptr) handle_.Device()->CancelRead();
    pending_ = {};
}

ReadReport ReportChannel::Finish(ReadReport read) {
    gone_ = read.outcome == ReadOutcome::ReadFailed;
    if (read.outcome == ReadOutcome::ReadPending) return {ReadOutcome::ReadPending, 0};
    // Completed or failed, the read is over, so PollRead fails until the next BeginRead.
    pending_ = {};
    if (read.outcome == ReadOutcome::ReadCompleted) return read;
    return {ReadOutcome::ReadFailed, 0};
}

}  // namespace fu
