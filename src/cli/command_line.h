// @brief The command line of firmware-updater: --list, --update, --report, --version, --help.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/system_view.h"
#include "device/clock.h"
#include "device/hid_backend.h"
#include "image/firmware_image.h"

namespace fu {

/// The longest --wait accepted.
inline constexpr int LongestWaitSeconds = 86400;

/// Everything the command line works with; the program passes the real parts, tests the
/// simulated controller and a fixture tree. All parts are borrowed.
struct CommandLineSystem {
    CommandLineSystem(HidBackend& hidBackend, Clock& tickSource, const SystemView& systemView,
                      std::ostream& output, std::ostream& errors)
        : backend(hidBackend), clock(tickSource), system(systemView), out(output), err(errors) {}

    HidBackend& backend;
    Clock& clock;
    const SystemView& system;
    std::ostream& out;
    std::ostream& err;
    /// Progress is drawn as a bar (a terminal) or written as a line per 10 %.
    bool terminal = false;
    std::string programVersion;
    std::string qtVersion;
    std::string qtPluginFolder;
    HexLines firmwareLines;
    std::uint16_t expectedChecksum = 0;
    std::string imageCaption;
    std::optional<std::filesystem::path> recordFile;
};

/// Runs the command `arguments` (the program's name not included) and returns the exit code.
/// --update takes Ctrl-C (SIGINT) while it runs: the end command goes out first when a
/// connection stands, then 130.
int RunCommandLine(const std::vector<std::string>& arguments, CommandLineSystem& system);

}  // namespace fu
