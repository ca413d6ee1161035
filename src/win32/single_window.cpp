/*
 * Detects an earlier start through a named mutex, then polls the top-level windows for the one
 * that Mark gave a property and raises it; without that property the search finds nothing.
 */
#include "win32/single_window.h"

#include "win32/control_ids.h"

namespace fu {
namespace {

constexpr const wchar_t* WindowMutexName = L"Local\\firmware-updater-window";
constexpr const wchar_t* MarkName = L"FirmwareUpdaterSingleWindow";
// The running window may still be being made: a later start looks for it this long.
constexpr int FindAttempts = 30;
constexpr DWORD FindRetryMilliseconds = 100;

BOOL CALLBACK FindMarked(HWND window, LPARAM found) {
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    if (lstrcmpW(className, UpdaterWindowClass) != 0 || GetPropW(window, MarkName) == nullptr) {
        return TRUE;
    }
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

void BringForward(HWND window) {
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
}

}  // namespace

SingleWindow::SingleWindow() {
    mutex_ = CreateMutexW(nullptr, FALSE, WindowMutexName);
    // The error must be read straight after the create, before another call changes it; a null
    // mutex counts as no other window running.
    if (mutex_ == nullptr || GetLastError() != ERROR_ALREADY_EXISTS) return;
    anotherRunning_ = true;
    // At most 30 tries with 100 ms after each, about 3 seconds; after that anotherRunning_ stays
    // true though nothing was raised.
    for (int attempt = 0; attempt < FindAttempts; ++attempt) {
        HWND found = nullptr;
        EnumWindows(FindMarked, reinterpret_cast<LPARAM>(&found));
        if (found != nullptr) {
            BringForward(found);
            return;
        }
        Sleep(FindRetryMilliseconds);
    }
}

SingleWindow::~SingleWindow() {
    if (mutex_ != nullptr) CloseHandle(mutex_);
}

void SingleWindow::Mark(HWND window) {
    // Any non-null value would do, since FindMarked tests only for presence.
    SetPropW(window, MarkName, reinterpret_cast<HANDLE>(1));
}

}  // namespace fu
