#include "cli/product_command_line.h"

#include <unistd.h>

#include <exception>
#include <iostream>

#include "cli/command_line.h"
#include "device/hidapi_backend.h"
#include "image/embedded_firmware.h"
#include "outcome/exit_code.h"
#include "update/update_service.h"

namespace fu {

int RunProductCommandLine(int argc, char** argv, const char* qtVersion,
                          const std::string& qtPluginFolder) try {
    HidapiBackend backend;
    SystemClock clock;
    LocalSystemView system;
    const UpdateSettings record = DefaultUpdateSettings();
    CommandLineSystem commandLine{backend, clock, system, std::cout, std::cerr};
    commandLine.terminal = isatty(STDOUT_FILENO) == 1;
    commandLine.programVersion = record.programVersion;
    commandLine.qtVersion = qtVersion;
    commandLine.qtPluginFolder = qtPluginFolder;
    commandLine.firmwareLines = EmbeddedFirmwareLines();
    commandLine.expectedChecksum = EmbeddedFirmwareChecksum();
    commandLine.imageCaption = record.imageCaption;
    commandLine.recordFile = record.recordFile;
    return RunCommandLine(std::vector<std::string>(argv + 1, argv + argc), commandLine);
} catch (const std::exception& error) {
    // Nothing of ours throws; whatever still escapes (out of memory, say) is said, not lost.
    std::cerr << "firmware-updater: " << error.what() << "\n";
    return static_cast<int>(ExitCode::OtherFailure);
}

}  // namespace fu
