// Ctrl-C on Windows: SIGINT as the C runtime raises it, and the console's own events (Ctrl+Break,
// the window closing, logoff, shutdown), which otherwise end the process without the end command.
#include <windows.h>

#include <atomic>
#include <csignal>

#include "cli/interrupt_scope.h"

namespace fu {
namespace {

// Windows ends the process 5 s after a close event's handler was called, whatever it returns.
constexpr DWORD CloseGrace = 4000;

std::atomic<bool> interruptRequested{false};
void (*previousHandler)(int) = SIG_DFL;
HANDLE scopeEnded = nullptr;

extern "C" void OnInterrupt(int) {
    interruptRequested = true;
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
    interruptRequested = true;
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
    // Returning lets Windows end the process: first give the run time to end the update.
    if (scopeEnded != nullptr) WaitForSingleObject(scopeEnded, CloseGrace);
    return TRUE;
}

}  // namespace

InterruptScope::InterruptScope() {
    interruptRequested = false;
    // One event for the process's lifetime: a handler may wait on it until the process ends.
    if (scopeEnded == nullptr) scopeEnded = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (scopeEnded != nullptr) ResetEvent(scopeEnded);
    previousHandler = std::signal(SIGINT, OnInterrupt);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

InterruptScope::~InterruptScope() {
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    std::signal(SIGINT, previousHandler);
    // A handler still waiting lets the process end now.
    if (scopeEnded != nullptr) SetEvent(scopeEnded);
}

bool InterruptScope::Requested() const {
    return interruptRequested;
}

}  // namespace fu
