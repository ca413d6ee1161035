#include "outcome/failure_reason.h"

#include "image/hex_text.h"
#include "language/translation.h"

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
            return std::string(Translate("No controller in update mode was found."));
        case FailureReason::NoAnswer:
            return std::string(Translate("The controller did not answer."));
        case FailureReason::DamagedReplies:
            return std::string(Translate("The controller's replies were damaged."));
        case FailureReason::ChecksumMismatch:
            // Translators: {reported} and {expected} are checksums such as 0x1A2B.
            return FillIn(Translate("The checksum did not match: the controller reported "
                                    "{reported}, expected {expected}."),
                          {{"reported", HexValue(failure.reportedChecksum.value_or(0), 4)},
                           {"expected", HexValue(expectedChecksum, 4)}});
        case FailureReason::Unplugged:
            return std::string(Translate("The controller was unplugged."));
        case FailureReason::NotStarted:
            return std::string(
                Translate("The firmware was written, but the controller did not start it."));
        case FailureReason::ReceiverBusy:
            return std::string(Translate("Another update is running on this receiver."));
    }
    return {};
}

namespace {

// A busy receiver must not be unplugged under the other run.
std::string_view BusyWhatToDo() {
    return Translate(
        "Leave the controller plugged in until the other update has ended, then try again.");
}

}  // namespace

std::string_view FailureWhatToDo(FailureReason reason) {
    if (reason == FailureReason::ReceiverBusy) return BusyWhatToDo();
    if (reason == FailureReason::Unplugged) {
        // Translators: "Reset" is printed on the controller; "Update" is the window's button.
        return Translate("Hold Reset while plugging the controller in, then press Update again.");
    }
    // Translators: "Reset" is printed on the controller; "Update" is the window's button.
    return Translate(
        "Unplug the controller, hold Reset while plugging it in, and press Update again.");
}

std::string CommandLineWhatToDo(FailureReason reason, std::string_view program) {
    if (reason == FailureReason::ReceiverBusy) return std::string(BusyWhatToDo());
    if (reason == FailureReason::Unplugged) {
        // Translators: "Reset" is printed on the controller; {program} is the command as typed.
        return FillIn(Translate("Hold Reset while plugging the controller in, then run {program} "
                                "--update again."),
                      {{"program", program}});
    }
    // Translators: "Reset" is printed on the controller; {program} is the command as typed.
    return FillIn(Translate("Unplug the controller, hold Reset while plugging it in, and run "
                            "{program} --update again."),
                  {{"program", program}});
}

}  // namespace fu
