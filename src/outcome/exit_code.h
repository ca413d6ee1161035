// @brief The program's exit codes, one per outcome of an update from the command line.
#pragma once

#include <string_view>

#include "outcome/failure_reason.h"

namespace fu {

/// Documented in the README and the manual page; never renumber.
enum class ExitCode : int {
    Updated = 0,        // written, verified, and the application came back
    OtherFailure = 1,   // an internal error that stops the command
    WrongArgument = 2,  // the command line was not understood
    NotFound = 3,       // no controller in update mode (after the wait, if any)
    NotAllowed = 4,     // attached, but this account may not open it
    NoAnswer = 5,
    DamagedReplies = 6,
    ChecksumMismatch = 7,
    Unplugged = 8,
    NotStarted = 9,     // written, but the application did not come back
    ReceiverBusy = 10,  // another run of the program was updating this receiver; left alone
    Interrupted = 130,  // Ctrl-C; the end command was sent first when a connection stood
};

ExitCode ExitCodeFor(FailureReason reason);

/// The reason's name as the record writes it ("NoAnswer", ...).
std::string_view FailureReasonName(FailureReason reason);

}  // namespace fu
