// @brief The text of `firmware-updater-cli --report` on Windows: what to paste into a bug report.
#pragma once

#include <ostream>

#include "cli/report_common.h"
#include "cli/windows_system_view.h"

namespace fu {

/// Writes the report: the program and image, the Windows version and build, each of the
/// receiver's HID interfaces with whether it opened and, if not, why in Windows' terms, and the
/// record. Serial numbers are shortened to their last four characters (in the interface path as
/// well) and the account's folders are written as %LOCALAPPDATA% and %USERPROFILE%.
void WriteWindowsProblemReport(std::ostream& out, const WindowsSystemView& system,
                               const ReportInputs& inputs);

}  // namespace fu
