// @brief The yardstick for the Windows edition's start-up: the smallest Win32 window of the same
// client size, a top-level window with one static text, shown as soon as it exists. With
// FIRMWARE_UPDATER_TRACE_FIRST_PAINT set it tells, as the updater does, when its first paints
// ended: the last paint before the queue first fell quiet (or the loop's start).
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

long long MillisecondsSince1970() {
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    const ULONGLONG ticks = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return static_cast<long long>((ticks - 116444736000000000ULL) / 10000ULL);
}

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    // The title is what the measuring script waits for, so it comes from the command line.
    const std::wstring title = commandLine[0] != L'\0' ? commandLine : L"minimal-win32-window";

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"MinimalWin32Window";
    if (RegisterClassW(&windowClass) == 0) return 1;

    // The same frame style and client size as the updater's window.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    RECT frame{0, 0, 640, 480};
    AdjustWindowRect(&frame, style, FALSE);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, title.c_str(), style, CW_USEDEFAULT,
                                  CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top,
                                  nullptr, nullptr, instance, nullptr);
    if (window == nullptr) return 1;
    CreateWindowExW(0, L"STATIC", L"Firmware Update", WS_CHILD | WS_VISIBLE, 16, 16, 300, 24,
                    window, nullptr, instance, nullptr);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);

    bool tracing = GetEnvironmentVariableW(L"FIRMWARE_UPDATER_TRACE_FIRST_PAINT", nullptr, 0) > 0;
    // As the updater's trace: from the loop's start (the window and, under Wine, its child were
    // painted by UpdateWindow), until the queue first has no paint left.
    long long lastPaint = MillisecondsSince1970();
    UINT_PTR timer = tracing ? SetTimer(nullptr, 0, USER_TIMER_MINIMUM, nullptr) : 0;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
        if (!tracing) continue;
        if (message.message == WM_PAINT) {
            lastPaint = MillisecondsSince1970();
        } else if (message.message == WM_TIMER && message.hwnd == nullptr && timer != 0 &&
                   message.wParam == timer) {
            KillTimer(nullptr, timer);
            std::fprintf(stderr, "first paint %lld\n", lastPaint);
            std::fflush(stderr);
            tracing = false;
        }
    }
    return static_cast<int>(message.wParam);
}
