// @brief The text of `firmware-updater --report` on Linux: what a person pastes into a bug report.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "cli/report_common.h"
#include "cli/system_view.h"

namespace fu {

/// Writes the report. Serial numbers are shortened to their last four characters and the home
/// folder is written as ~; nothing else personal is read.
void WriteProblemReport(std::ostream& out, const SystemView& system, const ReportInputs& inputs);

}  // namespace fu
