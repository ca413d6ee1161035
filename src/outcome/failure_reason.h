// @brief Why an update failed, as a value, and the words the window and the command line say.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "isp/session.h"
#include "isp/update_run.h"
#include "language/translation.h"

namespace fu {

/// The one thing a person is told went wrong, decided from a run's outcome and saved failure.
enum class FailureReason {
    BootloaderNotFound,  // no receiver in update mode when Update was pressed
    NoAnswer,            // a reply's deadline passed
    DamagedReplies,      // replies came back short or with the wrong checksum echo
    ChecksumMismatch,    // the receiver reported another checksum than the image's
    Unplugged,           // the receiver went away mid-update
    NotStarted,          // written and verified, but the application did not come up
    ReceiverBusy,        // another run of the program holds the receiver; nothing was sent
};

/// An outcome of Programmed reaches here only when the application did not appear afterwards.
FailureReason FailureReasonFor(UpdateOutcome outcome, const IspRunFailure& failure,
                               std::uint16_t expectedChecksum);

/// The failure's one-line explanation in the program's language; a checksum mismatch names both
/// values.
std::string FailureWhy(FailureReason reason, const IspRunFailure& failure,
                       std::uint16_t expectedChecksum);

/// What to do after a failure in the window, in the program's language; its next step is the
/// Update button. A pulled controller is already out, so its steps start from plugging it in.
std::string_view FailureWhatToDo(FailureReason reason);
/// The same on the command line, whose next step is running `program` (its name as typed)
/// again.
std::string CommandLineWhatToDo(FailureReason reason, std::string_view program);

}  // namespace fu
