// The command-line program of the Windows edition: its arguments, its console and its system.
// <windows.h> must come first.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/console_command_line.h"
#include "cli/local_windows_system_view.h"
#include "device/win32_hid_backend.h"
#include "image/embedded_firmware.h"
#include "outcome/exit_code.h"
#include "update/update_service.h"

namespace fu {
namespace {

// The arguments as UTF-8, whatever the code page: an echoed argument is shown as typed.
std::vector<std::string> Arguments() {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; wide != nullptr && i < count; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string argument(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
        WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, argument.data(), size, nullptr, nullptr);
        argument.pop_back();
        arguments.push_back(std::move(argument));
    }
    LocalFree(wide);
    return arguments;
}

// A console shows the output as UTF-8 while the program runs; the console's own code page is
// given back at the end, since the console outlives the program.
class Utf8Console {
  public:
    Utf8Console() : previous_(GetConsoleOutputCP()) {
        if (previous_ != 0) SetConsoleOutputCP(CP_UTF8);
    }
    ~Utf8Console() {
        std::cout.flush();
        if (previous_ != 0) SetConsoleOutputCP(previous_);
    }
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

  private:
    UINT previous_;
};

bool OutputIsConsole() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

}  // namespace

int RunConsoleCommandLine() try {
    Win32HidBackend backend;
    SystemClock clock;
    LocalWindowsSystemView system;
    Utf8Console console;
    const UpdateSettings record = DefaultUpdateSettings();
    CommandLineSystem commandLine{backend, clock, system, std::cout, std::cerr};
    commandLine.terminal = OutputIsConsole();
    commandLine.programName = "firmware-updater-cli";
    commandLine.withoutOption = "The window is firmware-updater.exe.";
    commandLine.programVersion = record.programVersion;
    commandLine.firmwareLines = EmbeddedFirmwareLines();
    commandLine.expectedChecksum = EmbeddedFirmwareChecksum();
    commandLine.imageCaption = record.imageCaption;
    commandLine.recordFile = record.recordFile;
    return RunCommandLine(Arguments(), commandLine);
} catch (const std::exception& error) {
    // Nothing of ours throws; whatever still escapes (out of memory, say) is said, not lost.
    std::cerr << "firmware-updater-cli: " << error.what() << "\n";
    return static_cast<int>(ExitCode::OtherFailure);
}

}  // namespace fu
