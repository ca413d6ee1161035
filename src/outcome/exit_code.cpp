/*
 * Translates a failure reason into the process's exit code and into a fixed name. Neither switch
 * has a default, so a compiler that warns about unhandled enumerators will point at both when a
 * reason is added. The return after each switch serves only values outside the enumeration.
 */
#include "outcome/exit_code.h"

namespace fu {

ExitCode ExitCodeFor(FailureReason reason) {
    switch (reason) {
        case FailureReason::BootloaderNotFound:
            return ExitCode::NotFound;
        case FailureReason::NoAnswer:
            return ExitCode::NoAnswer;
        case FailureReason::DamagedReplies:
            return ExitCode::DamagedReplies;
        case FailureReason::ChecksumMismatch:
            return ExitCode::ChecksumMismatch;
        case FailureReason::Unplugged:
            return ExitCode::Unplugged;
        case FailureReason::NotStarted:
            return ExitCode::NotStarted;
        case FailureReason::ReceiverBusy:
            return ExitCode::ReceiverBusy;
    }
    // A nonzero code, so that an unexpected value is never reported as success.
    return ExitCode::OtherFailure;
}

// The names are literals that bypass Translate, so they stay the same in every language and the
// views never expire.
std::string_view FailureReasonName(FailureReason reason) {
    switch (reason) {
        case FailureReason::BootloaderNotFound:
            return "BootloaderNotFound";
        case FailureReason::NoAnswer:
            return "NoAnswer";
        case FailureReason::DamagedReplies:
            return "DamagedReplies";
        case FailureReason::ChecksumMismatch:
            return "ChecksumMismatch";
        case FailureReason::Unplugged:
            return "Unplugged";
        case FailureReason::NotStarted:
            return "NotStarted";
        case FailureReason::ReceiverBusy:
            return "ReceiverBusy";
    }
    return "?";
}

}  // namespace fu
