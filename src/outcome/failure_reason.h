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

/// What to do after any failure but a busy receiver, in English; shown through Translate.
inline constexpr std::string_view FailureWhatToDo = Translatable(
    // Translators: "Reset" is printed on the receiver; "Update" is the window's button.
    "Unplug the controller, hold Reset while plugging it in, and press Update again.");

/// What to do after `reason`, in the program's language: a busy receiver must not be unplugged
/// under the other run.
std::string_view FailureWhatToDoFor(FailureReason reason);

/// What to do after `reason`: a busy receiver must not be unplugged under the other run.
std::string_view FailureWhatToDoFor(FailureReason reason);

}  // namespace fu
