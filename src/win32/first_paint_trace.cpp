#include "win32/first_paint_trace.h"

#include <cstdio>

namespace fu {
namespace {

long long MillisecondsSince1970() {
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    const ULONGLONG ticks = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    // FILETIME counts 100 ns from 1601.
    return static_cast<long long>((ticks - 116444736000000000ULL) / 10000ULL);
}

}  // namespace

FirstPaintTrace::FirstPaintTrace() {
    if (GetEnvironmentVariableW(L"FIRMWARE_UPDATER_TRACE_FIRST_PAINT", nullptr, 0) == 0) return;
    stage_ = Stage::Waiting;
    // The window was shown and updated (its children too, under Wine) before the loop began.
    lastPaint_ = MillisecondsSince1970();
    // A timer's message comes only once no paint is left: then every window has painted.
    timer_ = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, nullptr);
}

void FirstPaintTrace::Dispatched(const MSG& message) {
    if (stage_ == Stage::Off) return;
    if (message.message == WM_PAINT) {
        lastPaint_ = MillisecondsSince1970();
    } else if (message.message == WM_TIMER && message.hwnd == nullptr && timer_ != 0 &&
               message.wParam == timer_) {
        KillTimer(nullptr, timer_);
        std::fprintf(stderr, "first paint %lld\n", lastPaint_);
        std::fflush(stderr);
        stage_ = Stage::Off;
    }
}

}  // namespace fu
