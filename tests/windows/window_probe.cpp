// @brief Reads a program's window from another process as Windows' accessibility does: the
// top-level windows of one class and their child controls (ID, class, visible, text, place).
// The Wine tests use it to tell which screen shows and where to click; it can wait for a set of
// controls to show or hide, and ask a window to close as the system menu would.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "design/art_catalog.h"
#include "design/design_table.h"
#include "win32/control_ids.h"

namespace {

using std::chrono::milliseconds;
using Steady = std::chrono::steady_clock;

constexpr std::wstring_view DefaultClass = L"FirmwareUpdaterWindow";
constexpr milliseconds PollInterval{50};
// A frame of the window's animation lasts 200 ms: a change is placed within a few ms.
constexpr milliseconds WatchInterval{5};

constexpr int ExitConditionHeld = 0;
constexpr int ExitTimedOut = 1;
constexpr int ExitUsage = 2;

struct Options {
    std::wstring className{DefaultClass};
    std::vector<int> waitVisible;
    std::vector<int> waitHidden;
    bool waitGone = false;
    bool close = false;
    bool quiet = false;
    bool watch = false;
    bool startDesktop = false;
    bool screens = false;
    int watchText = 0;  // a control whose text the watch adds while it shows; 0: none
    // An emulated machine spends far longer on each look than on the pause between looks.
    milliseconds watchInterval{WatchInterval};
    milliseconds timeout{0};
};

struct Control {
    int id;
    std::string className;
    bool visible;
    std::string text;
    RECT place;  // in the top-level's client coordinates
};

struct TopLevel {
    HWND handle;
    std::string title;
    RECT client;  // in screen coordinates
    unsigned dpi;
    bool visible;
    int focus;  // the control with the keyboard focus; 0: none of this window's
    std::vector<Control> controls;
};

std::string Utf8(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size,
                        nullptr, nullptr);
    return utf8;
}

std::wstring Wide(std::string_view text) {
    if (text.empty()) return {};
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

// The text as a screen reader gets it: WM_GETTEXT, which works across processes.
std::string WindowText(HWND window) {
    const LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT copied =
        SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(std::max<LRESULT>(copied, 0)));
    return Utf8(text);
}

std::string ClassName(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return Utf8(name);
}

// Quoted so that a script can take the text apart from the fields around it.
std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (c == '\n') {
            quoted += "\\n";
        } else if (c == '\r') {
            quoted += "\\r";
        } else if (c == '\t') {
            quoted += "\\t";
        } else {
            quoted += c;
        }
    }
    return quoted + '"';
}

// Per-monitor DPI where the system has it (Windows 10 1607 and later, Wine 8); the system's
// otherwise.
unsigned WindowDpi(HWND window) {
    using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow =
        reinterpret_cast<GetDpiForWindowCall>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpiForWindow != nullptr) {
        if (const UINT dpi = getDpiForWindow(window); dpi != 0) return dpi;
    }
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return static_cast<unsigned>(dpi);
}

// Keys go where the focus is: a script presses Return on the Update button only when it has it.
int FocusedControl(HWND top) {
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(top, nullptr), &thread)) return 0;
    if (thread.hwndFocus == nullptr || GetParent(thread.hwndFocus) != top) return 0;
    return GetDlgCtrlID(thread.hwndFocus);
}

BOOL CALLBACK AddControl(HWND child, LPARAM context) {
    auto& top = *reinterpret_cast<TopLevel*>(context);
    // Only the top-level's own controls: a combo box's edit or the like would repeat an ID.
    if (GetParent(child) != top.handle) return TRUE;
    RECT place{};
    GetWindowRect(child, &place);
    MapWindowPoints(HWND_DESKTOP, top.handle, reinterpret_cast<POINT*>(&place), 2);
    top.controls.push_back({GetDlgCtrlID(child), ClassName(child), IsWindowVisible(child) != FALSE,
                            WindowText(child), place});
    return TRUE;
}

struct Search {
    const std::wstring* className;
    std::vector<TopLevel> found;
};

BOOL CALLBACK AddTopLevel(HWND window, LPARAM context) {
    auto& search = *reinterpret_cast<Search*>(context);
    if (Wide(ClassName(window)) != *search.className) return TRUE;
    TopLevel top{window,
                 WindowText(window),
                 {},
                 WindowDpi(window),
                 IsWindowVisible(window) != FALSE,
                 FocusedControl(window),
                 {}};
    GetClientRect(window, &top.client);
    MapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINT*>(&top.client), 2);
    EnumChildWindows(window, AddControl, reinterpret_cast<LPARAM>(&top));
    std::sort(top.controls.begin(), top.controls.end(),
              [](const Control& a, const Control& b) { return a.id < b.id; });
    search.found.push_back(std::move(top));
    return TRUE;
}

std::vector<TopLevel> FindWindows(const std::wstring& className) {
    Search search{&className, {}};
    EnumWindows(AddTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND FirstWindow(const std::wstring& className) {
    return FindWindowW(className.c_str(), nullptr);
}

// The condition is read on the first window of the class; the updater has only one.
bool ConditionHolds(const Options& options, const std::vector<TopLevel>& windows) {
    if (options.waitGone) return windows.empty();
    if (windows.empty()) return false;
    const auto visible = [&](int id) {
        const auto& controls = windows.front().controls;
        return std::any_of(controls.begin(), controls.end(),
                           [&](const Control& c) { return c.id == id && c.visible; });
    };
    return std::all_of(options.waitVisible.begin(), options.waitVisible.end(), visible) &&
           std::none_of(options.waitHidden.begin(), options.waitHidden.end(), visible);
}

// The updater's controls by their names in the design table; another window's by number.
std::string ControlLabel(int id, bool updater) {
    if (updater && !fu::ControlName(id).empty()) return std::string(fu::ControlName(id));
    return std::to_string(id);
}

void Print(const std::vector<TopLevel>& windows, bool updater) {
    for (const TopLevel& top : windows) {
        std::printf("window %s visible %d client %ld %ld %ld %ld dpi %u focus %s\n",
                    Quoted(top.title).c_str(), top.visible ? 1 : 0, top.client.left, top.client.top,
                    top.client.right - top.client.left, top.client.bottom - top.client.top, top.dpi,
                    ControlLabel(top.focus, updater).c_str());
        for (const Control& c : top.controls) {
            std::printf("control %s %s %d %s %ld %ld %ld %ld\n",
                        ControlLabel(c.id, updater).c_str(), c.className.c_str(), c.visible ? 1 : 0,
                        Quoted(c.text).c_str(), c.place.left, c.place.top,
                        c.place.right - c.place.left, c.place.bottom - c.place.top);
        }
    }
}

// Microseconds since 1970 on the host's clock, which Wine shares, so that a script can place
// its own steps (a screen grab) between the lines.
long long UnixMicroseconds() {
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    const ULONGLONG ticks = (ULONGLONG{now.dwHighDateTime} << 32) | now.dwLowDateTime;
    constexpr ULONGLONG TicksFrom1601To1970 = 116444736000000000ULL;
    return static_cast<long long>((ticks - TicksFrom1601To1970) / 10);
}

// The visible controls, read without a message to the window so that polling is cheap.
std::string VisibleIds(HWND top, bool updater) {
    std::vector<int> ids;
    for (HWND child = GetWindow(top, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (IsWindowVisible(child)) ids.push_back(GetDlgCtrlID(child));
    }
    std::sort(ids.begin(), ids.end());
    std::string line;
    for (const int id : ids) line += (line.empty() ? "" : ",") + ControlLabel(id, updater);
    return line.empty() ? "-" : line;
}

// One line each time the set of visible controls changes, until the window goes or the time is
// up: "<microseconds since 1970> <IDs>", "gone" at the end.
int Watch(const Options& options) {
    const Steady::time_point deadline = Steady::now() + options.timeout;
    std::string last;
    while (Steady::now() < deadline) {
        const HWND window = FirstWindow(options.className);
        std::string now = window == nullptr ? std::string{}
                                            : VisibleIds(window, options.className == DefaultClass);
        // Read while it shows: an emulated machine takes longer to start a probe than the
        // failure line stays.
        if (const HWND control = window == nullptr || options.watchText == 0
                                     ? nullptr
                                     : GetDlgItem(window, options.watchText);
            control != nullptr && IsWindowVisible(control)) {
            now += ' ' + Quoted(WindowText(control));
        }
        if (!last.empty() && window == nullptr) {
            std::printf("%lld gone\n", UnixMicroseconds());
            std::fflush(stdout);
            return ExitConditionHeld;
        }
        if (now != last && !now.empty()) {
            std::printf("%lld %s\n", UnixMicroseconds(), now.c_str());
            std::fflush(stdout);
            last = std::move(now);
        }
        std::this_thread::sleep_for(options.watchInterval);
    }
    return ExitTimedOut;
}

// Each screen of the window, as the art catalogue lists them, with the controls it shows in the
// watch's terms: "<screen> <name>,<name>...". The failure line shows with the failure picture.
int PrintScreens() {
    for (const fu::ArtScreen& art : fu::kArtScreens) {
        if (!art.sceneFile.empty() || art.scene == fu::Scene::Blank) continue;
        fu::Screen screen;
        screen.scene = art.scene;
        screen.frame = art.frame;
        screen.strip = art.strip;
        const auto pictures = fu::PicturesShown(screen);
        std::vector<int> ids;
        if (art.showsButton) ids.push_back(fu::UpdateButtonId);
        if (art.progressPercent >= 0) ids.push_back(fu::ProgressBarId);
        // The failure's line, and "not allowed"'s what to do about its cause.
        if (art.scene == fu::Scene::Failure || art.scene == fu::Scene::NotAllowed) {
            ids.push_back(fu::FailureLineId);
        }
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            if (pictures[i]) ids.push_back(fu::PictureControlId(i));
        }
        std::sort(ids.begin(), ids.end());
        std::string line;
        for (const int id : ids) line += (line.empty() ? "" : ",") + ControlLabel(id, true);
        std::printf("%.*s %s\n", static_cast<int>(art.name.size()), art.name.data(), line.c_str());
    }
    return ExitConditionHeld;
}

std::optional<std::vector<int>> ParseIds(std::string_view list) {
    std::vector<int> ids;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string item{list.substr(0, comma)};
        char* end = nullptr;
        const long id = std::strtol(item.c_str(), &end, 10);
        if (!item.empty() && *end != '\0' && fu::ControlId(item) != 0) {
            ids.push_back(fu::ControlId(item));  // the updater's control by its name
        } else if (item.empty() || *end != '\0' || id < 0 || id > 0xFFFF) {
            return std::nullopt;
        } else {
            ids.push_back(static_cast<int>(id));
        }
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return ids;
}

void Usage() {
    std::fprintf(stderr,
                 "usage: window-probe [--class NAME] [--wait-visible ID[,ID...]]\n"
                 "                    [--wait-hidden ID[,ID...]] [--wait-gone] [--close]\n"
                 "                    [--timeout SECONDS] [--quiet]\n"
                 "       window-probe [--class NAME] --watch [--interval MS] [--text ID]\n"
                 "                    --timeout SECONDS\n"
                 "Lists the top-level windows of class NAME (default FirmwareUpdaterWindow) and\n"
                 "their controls: 'control ID CLASS VISIBLE \"TEXT\" LEFT TOP WIDTH HEIGHT'.\n"
                 "Waits up to SECONDS (default 0) for the condition; exit 0 when it holds,\n"
                 "1 on time-out, 2 on usage. --close asks the window to close, as its system\n"
                 "menu would. --watch prints '<microseconds since 1970> <visible IDs>' each\n"
                 "time the visible controls change, until the window goes (exit 0), looking\n"
                 "every MS milliseconds (default 5); with --text, the quoted text of control ID\n"
                 "follows the IDs while it shows.\n"
                 "The updater's controls go by their names in the design table (updateButton,\n"
                 "readyStrip, ...), in lists and as IDs; another window's by number.\n"
                 "       window-probe --screens\n"
                 "Each screen of the window and the controls it shows: 'SCREEN NAME,NAME...'.\n"
                 "       window-probe --start-desktop --timeout SECONDS\n"
                 "Starts Wine's desktop process and waits up to SECONDS for it; prints 'desktop\n"
                 "ready' once a window can be made, then stays until the desktop process ends\n"
                 "(exit 0), or exits 1 if it was not up in time.\n");
}

std::optional<Options> ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--class" && hasValue) {
            options.className = Wide(argv[++i]);
        } else if ((argument == "--wait-visible" || argument == "--wait-hidden") && hasValue) {
            const auto ids = ParseIds(argv[++i]);
            if (!ids) return std::nullopt;
            auto& into = argument == "--wait-visible" ? options.waitVisible : options.waitHidden;
            into.insert(into.end(), ids->begin(), ids->end());
        } else if (argument == "--timeout" && hasValue) {
            char* end = nullptr;
            const double seconds = std::strtod(argv[++i], &end);
            if (*end != '\0' || !(seconds >= 0 && seconds <= 3600)) return std::nullopt;
            options.timeout = milliseconds{static_cast<long long>(seconds * 1000)};
        } else if (argument == "--wait-gone") {
            options.waitGone = true;
        } else if (argument == "--close") {
            options.close = true;
        } else if (argument == "--watch") {
            options.watch = true;
        } else if (argument == "--interval" && hasValue) {
            char* end = nullptr;
            const long interval = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || interval < 1 || interval > 1000) return std::nullopt;
            options.watchInterval = milliseconds{interval};
        } else if (argument == "--text" && hasValue) {
            const auto ids = ParseIds(argv[++i]);
            if (!ids || ids->size() != 1) return std::nullopt;
            options.watchText = ids->front();
        } else if (argument == "--screens") {
            options.screens = true;
        } else if (argument == "--start-desktop") {
            options.startDesktop = true;
        } else if (argument == "--quiet") {
            options.quiet = true;
        } else {
            return std::nullopt;
        }
    }
    return options;
}

bool CanMakeAWindow() {
    const HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    if (!window) return false;
    DestroyWindow(window);
    return true;
}

// A program that finds no desktop process starts one but waits only 10 s for it; under
// emulation it takes longer, and the program is then left with a desktop that can make no
// window, as is every program after it. Started here first, it is given all the time it needs.
int StartDesktop(const Options& options) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION desktop{};
    wchar_t commandLine[] = L"C:\\windows\\system32\\explorer.exe /desktop";
    if (!CreateProcessW(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &desktop)) {
        std::fprintf(stderr, "window-probe: cannot start explorer.exe (%lu)\n", GetLastError());
        return ExitTimedOut;
    }
    CloseHandle(desktop.hThread);
    // Idle once its desktop window is made; a desktop process that ends at once found the
    // desktop already managed.
    const DWORD idle =
        WaitForInputIdle(desktop.hProcess, static_cast<DWORD>(options.timeout.count()));
    const bool ended = WaitForSingleObject(desktop.hProcess, 0) == WAIT_OBJECT_0;
    if ((idle != 0 && !ended) || !CanMakeAWindow()) {
        std::fprintf(stderr, "window-probe: Wine's desktop not up in time\n");
        return ExitTimedOut;
    }
    std::printf("desktop ready\n");
    std::fflush(stdout);
    // Wine closes a desktop whose only user is its own process: staying keeps it up for
    // whatever starts next.
    if (ended) {
        for (;;) Sleep(INFINITE);
    }
    WaitForSingleObject(desktop.hProcess, INFINITE);
    return ExitConditionHeld;
}

}  // namespace

int main(int argc, char** argv) {
    // Scripts compare the lines; Wine would otherwise end each with CR LF.
    _setmode(_fileno(stdout), _O_BINARY);
    const std::optional<Options> options = ParseOptions(argc, argv);
    if (!options) {
        Usage();
        return ExitUsage;
    }
    // Before anything of this process asks for the desktop.
    if (options->startDesktop) return StartDesktop(*options);
    // Places in the window's own pixels, not scaled to a DPI-unaware caller's 96.
    SetProcessDPIAware();
    if (options->watch) return Watch(*options);
    if (options->screens) return PrintScreens();

    const Steady::time_point deadline = Steady::now() + options->timeout;
    std::vector<TopLevel> windows = FindWindows(options->className);
    if (options->close) {
        // A window needs to exist to be closed: the wait is for it to appear.
        while (windows.empty() && Steady::now() < deadline) {
            std::this_thread::sleep_for(PollInterval);
            windows = FindWindows(options->className);
        }
        if (windows.empty()) {
            std::fprintf(stderr, "window-probe: no window to close\n");
            return ExitTimedOut;
        }
        PostMessageW(windows.front().handle, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    bool held = ConditionHolds(*options, windows) ||
                (options->close && !options->waitGone && options->waitVisible.empty() &&
                 options->waitHidden.empty());
    while (!held && Steady::now() < deadline) {
        std::this_thread::sleep_for(PollInterval);
        windows = FindWindows(options->className);
        held = ConditionHolds(*options, windows);
    }
    if (!options->quiet) Print(windows, options->className == DefaultClass);
    if (!held) {
        std::fprintf(stderr, "window-probe: timed out\n");
        return ExitTimedOut;
    }
    return ExitConditionHeld;
}
