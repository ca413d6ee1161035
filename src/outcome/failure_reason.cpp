#include "outcome/failure_reason.h"

#include "image/hex_text.h"

namespace fu {

FailureReason FailureReasonFor(UpdateOutcome outcome, const IspRunFailure& failure,
                               std::uint16_t expectedChecksum) {
    if (outcome == UpdateOutcome::BootloaderNotFound) return FailureReason::BootloaderNotFound;
    if (outcome == UpdateOutcome::ReceiverBusy) return FailureReason::ReceiverBusy;
    // Written and verified, yet the controller did not come back running its application.
    if (outcome == UpdateOutcome::Programmed) return FailureReason::NotStarted;
    if (failure.reportedChecksum && *failure.reportedChecksum != expectedChecksum) {
        return FailureReason::ChecksumMismatch;
    }
    if (failure.deviceGone) return FailureReason::Unplugged;
    if (IsDamagedReply(failure.lastError)) return FailureReason::DamagedReplies;
    return FailureReason::NoAnswer;
}

std::string FailureWhy(FailureReason reason, const IspRunFailure& failure,
                       std::uint16_t expectedChecksum) {
    switch (reason) {
        case FailureReason::BootloaderNotFound:
            return "No controller in update mode was found.";
        case FailureReason::NoAnswer:
            return "The controller did not answer.";
        case FailureReason::DamagedReplies:
            return "The controller's replies were damaged.";
        case FailureReason::ChecksumMismatch:
            return "The checksum did not match: the controller reported " +
                   HexValue(failure.reportedChecksum.value_or(0), 4) + ", expected " +
                   HexValue(expectedChecksum, 4) + ".";
        case FailureReason::Unplugged:
            return "The controller was unplugged.";
        case FailureReason::NotStarted:
            return "The firmware was written, but the controller did not start it.";
        case FailureReason::ReceiverBusy:
            return "Another update is running on this receiver.";
    }
    return {};
}

namespace {

// A busy receiver must not be unplugged under the other run.
constexpr std::string_view BusyWhatToDo =
    "Leave the controller plugged in until the other update has ended, then try again.";

}  // namespace

std::string_view FailureWhatToDo(FailureReason reason) {
    if (reason == FailureReason::ReceiverBusy) return BusyWhatToDo;
    if (reason == FailureReason::Unplugged) {
        return "Hold Reset while plugging the controller in, then press Update again.";
    }
    return "Unplug the controller, hold Reset while plugging it in, and press Update again.";
}

std::string CommandLineWhatToDo(FailureReason reason, std::string_view program) {
    if (reason == FailureReason::ReceiverBusy) return std::string(BusyWhatToDo);
    const std::string again = "run " + std::string(program) + " --update again.";
    if (reason == FailureReason::Unplugged) {
        return "Hold Reset while plugging the controller in, then " + again;
    }
    return "Unplug the controller, hold Reset while plugging it in, and " + again;
}

}  // namespace fu
