// @brief RunFirmwareUpdate: the whole update from opening the bootloader to its outcome.
#pragma once

#include <functional>
#include <string_view>

#include "isp/progress_port.h"
#include "isp/session.h"

namespace fu {

enum class UpdateOutcome {
    BootloaderNotFound,
    ConnectionFailed,
    ProgrammingFailed,
    Programmed,
    // Never RunFirmwareUpdate's: the update service's, when another run holds the receiver and
    // this one left it alone.
    ReceiverBusy,
};

std::string_view UpdateOutcomeName(UpdateOutcome outcome);

/// Opens the bootloader afresh, connects, programs, ends the connection. Calls
/// onBootloaderOpened once, after position 1, only when the bootloader was opened.
/// Not re-entrant. Afterwards the handle is ended, the counter 1, connected false.
UpdateOutcome RunFirmwareUpdate(IspSession& session, ProgressPort& progress,
                                const std::function<void()>& onBootloaderOpened);

}  // namespace fu
