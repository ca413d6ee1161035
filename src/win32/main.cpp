// The updater on Windows: the native window over the real HID stack and WM_DEVICECHANGE.
#include <windows.h>

#include <cstdlib>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "device/clock.h"
#include "device/win32_hid_backend.h"
#include "language/language_option.h"
#include "language/preferred_languages.h"
#include "language/translation.h"
#include "outcome/exit_code.h"
#include "win32/failure_box.h"
#include "win32/single_window.h"
#include "win32/text.h"
#include "win32/updater_window.h"

namespace {

constexpr const wchar_t* CommandLineProgram = L"firmware-updater-cli.exe";

bool IsCommandLineOption(const std::wstring& argument) {
    for (const wchar_t* option : {L"--list", L"--update", L"--report", L"--version", L"--wait"}) {
        if (argument == option || argument.rfind(std::wstring(option) + L"=", 0) == 0) return true;
    }
    return false;
}

// `english` in the program's language, each "{name}" of `values` filled in: the arguments stay
// as Windows gave them.
std::wstring Said(std::string_view english,
                  std::initializer_list<std::pair<std::wstring_view, std::wstring_view>> values) {
    std::wstring words = fu::Wide(fu::Translate(english));
    for (const auto& [name, value] : values) {
        const std::wstring placeholder = L"{" + std::wstring(name) + L"}";
        for (std::size_t at = words.find(placeholder); at != std::wstring::npos;
             at = words.find(placeholder, at + value.size())) {
            words.replace(at, placeholder.size(), value);
        }
    }
    return words;
}

// The window takes no argument; a person who gave one meant the command line, or mistyped.
// Returns the exit code, or -1 when the window is to open. The C runtime's arguments, not
// CommandLineToArgvW: shell32 would load with every start of the window.
int RefuseArguments() {
    if (__argc < 2 || __argv == nullptr) return -1;
    // --language CODE alone opens the window in that language.
    if (const auto code = fu::OnlyLanguageOption({__argv + 1, __argv + __argc});
        code && !fu::LanguageForOption(*code).empty()) {
        return -1;
    }
    // The first argument that is not the language's option is the one the person is told of.
    int shownAt = 1;
    if (__argc > 3 && std::string_view(__argv[1]) == "--language") shownAt = 3;
    const char* given = __argv[shownAt];
    const int size = MultiByteToWideChar(CP_ACP, 0, given, -1, nullptr, 0);
    std::wstring first(static_cast<std::size_t>(size > 0 ? size : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, given, -1, first.data(), size);
    first.resize(first.find(L'\0'));
    const std::wstring commandLine = Said(
        // Translators: {program} is the command line's file name, firmware-updater-cli.exe.
        fu::Translatable("The command line is {program}, beside this program: run \"{program} "
                         "--help\" in a Command Prompt or PowerShell."),
        {{L"program", CommandLineProgram}});
    if (first == L"/?" || first == L"--help") {
        fu::ShowMessage(Said(fu::Translatable("firmware-updater.exe opens the updater's window "
                                              "and takes no option."),
                             {}) +
                            L"\n\n" + commandLine,
                        MB_ICONINFORMATION);
        return static_cast<int>(fu::ExitCode::Updated);
    }
    const std::wstring shown = first.size() > 60 ? first.substr(0, 59) + L"\u2026" : first;
    fu::ShowMessage(
        (IsCommandLineOption(first)
             ? Said(
                   // Translators: {argument} is what was typed, an option such as --list.
                   fu::Translatable("firmware-updater.exe opens the window; {argument} is an "
                                    "option of the command line."),
                   {{L"argument", shown}})
             : Said(fu::Translatable("Unknown argument: {argument}"), {{L"argument", shown}})) +
            L"\n\n" + commandLine,
        MB_ICONWARNING);
    return static_cast<int>(fu::ExitCode::WrongArgument);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // The user's display languages, or --language CODE, which alone still opens the window.
    fu::UseProgramLanguage(fu::SystemPreferredLanguages(),
                           std::vector<std::string>(__argv + 1, __argv + __argc));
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
