// The updater on Windows: the native window over the real HID stack and WM_DEVICECHANGE.
#include <windows.h>

#include <cstdlib>
#include <exception>
#include <string>

#include "device/clock.h"
#include "device/win32_hid_backend.h"
#include "outcome/exit_code.h"
#include "win32/failure_box.h"
#include "win32/single_window.h"
#include "win32/updater_window.h"

namespace {

constexpr const wchar_t* CommandLineProgram = L"firmware-updater-cli.exe";

bool IsCommandLineOption(const std::wstring& argument) {
    for (const wchar_t* option : {L"--list", L"--update", L"--report", L"--version", L"--wait"}) {
        if (argument == option || argument.rfind(std::wstring(option) + L"=", 0) == 0) return true;
    }
    return false;
}

// The window takes no argument; a person who gave one meant the command line, or mistyped.
// Returns the exit code, or -1 when the window is to open. The C runtime's arguments, not
// CommandLineToArgvW: shell32 would load with every start of the window.
int RefuseArguments() {
    if (__argc < 2 || __argv == nullptr) return -1;
    const char* given = __argv[1];
    const int size = MultiByteToWideChar(CP_ACP, 0, given, -1, nullptr, 0);
    std::wstring first(static_cast<std::size_t>(size > 0 ? size : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, given, -1, first.data(), size);
    first.resize(first.find(L'\0'));
    const std::wstring commandLine = std::wstring(L"The command line is ") + CommandLineProgram +
                                     L", beside this program: run \"" + CommandLineProgram +
                                     L" --help\" in a Command Prompt or PowerShell.";
    if (first == L"/?" || first == L"--help") {
        fu::ShowMessage(
            L"firmware-updater.exe opens the updater's window and takes no option.\n\n" +
                commandLine,
            MB_ICONINFORMATION);
        return static_cast<int>(fu::ExitCode::Updated);
    }
    const std::wstring shown = first.size() > 60 ? first.substr(0, 59) + L"\u2026" : first;
    fu::ShowMessage(
        (IsCommandLineOption(first) ? L"firmware-updater.exe opens the window; " + shown +
                                          L" is an option of the command line.\n\n"
                                    : L"Unknown argument: " + shown + L"\n\n") +
            commandLine,
        MB_ICONWARNING);
    return static_cast<int>(fu::ExitCode::WrongArgument);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    if (const int refused = RefuseArguments(); refused >= 0) return refused;
    // A second start brings the running window forward instead of opening another on the same
    // receiver.
    const fu::SingleWindow single;
    if (single.AnotherIsRunning()) return 0;
    try {
        fu::Win32HidBackend backend;
        fu::SystemClock clock;
        fu::Win32UpdaterWindow window(instance, backend, clock);
        fu::SingleWindow::Mark(window.Handle());
        window.Open();
        return fu::RunMessageLoop();
    } catch (const std::exception& error) {
        fu::ShowStopped(error.what());
    } catch (...) {
        fu::ShowStopped("an unknown error");
    }
    return static_cast<int>(fu::ExitCode::OtherFailure);
}
