// @brief The command line of firmware-updater: --list, --update, --report, --version, --help.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/report_common.h"
#include "cli/system_view.h"
#include "cli/windows_system_view.h"
#include "device/clock.h"
#include "device/hid_backend.h"
#include "image/firmware_image.h"
#include "language/translation.h"
#include "outcome/not_allowed_cause.h"

namespace fu {

/// The longest --wait accepted.
inline constexpr int LongestWaitSeconds = 86400;

/// Everything the command line works with; the program passes the real parts, tests the
/// simulated controller and a fixture tree. All parts are borrowed.
struct CommandLineSystem {
    /// --report says what a Linux system's view shows...
    CommandLineSystem(HidBackend& hidBackend, Clock& tickSource, const SystemView& systemView,
                      std::ostream& output, std::ostream& errors);
    /// ...or what a Windows system's does.
    CommandLineSystem(HidBackend& hidBackend, Clock& tickSource,
                      const WindowsSystemView& systemView, std::ostream& output,
                      std::ostream& errors);

    HidBackend& backend;
    Clock& clock;
    /// Writes the report of the system given, with these inputs.
    std::function<void(std::ostream&, const ReportInputs&)> writeReport;
    /// Why a receiver that is there may not be opened, found on the system given as the report
    /// finds it.
    std::function<NotAllowedCause()> notAllowedCause;
    std::ostream& out;
    std::ostream& err;
    /// Progress is drawn as a bar (a terminal) or written as a line per 10 %.
    bool terminal = false;
    /// The name it is run by, as its messages and usage say it.
    std::string programName = "firmware-updater";
    /// What the program does without an option, as the usage says it.
    std::string withoutOption{Translatable("Without an option, opens the window.")};
    std::string programVersion;
    std::string qtVersion;
    std::string qtPluginFolder;
    HexLines firmwareLines;
    std::uint16_t expectedChecksum = 0;
    std::string imageCaption;
    std::optional<std::filesystem::path> recordFile;
};

/// Runs the command `arguments` (the program's name not included) and returns the exit code.
/// --update takes Ctrl-C (SIGINT; on Windows also Ctrl+Break and the console closing) while it
/// runs: the end command goes out first when a connection stands, then 130. `/?` is --help.
int RunCommandLine(const std::vector<std::string>& arguments, CommandLineSystem& system);

}  // namespace fu
