#include <windows.h>  // timeBeginPeriod too

#include "device/clock.h"

namespace fu {

// The performance counter is monotonic and fine; GetTickCount moves in timer ticks (15.6 ms by
// default), too coarse for the protocol's millisecond deadlines.
Ticks SystemClock::TickCount() {
    static const LONGLONG frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const LONGLONG ms =
        now.QuadPart / frequency * 1000 + now.QuadPart % frequency * 1000 / frequency;
    return Ticks(static_cast<std::uint32_t>(ms));
}

void SystemClock::Sleep(std::chrono::milliseconds duration) {
    ::Sleep(static_cast<DWORD>(duration.count() < 0 ? 0 : duration.count()));
}

// Without it a 1 ms Sleep or wait lasts a whole timer tick, and an update's thousands of short
// waits would take many times as long. Windows counts the calls, so they nest.
void SystemClock::BeginFineTiming() {
    timeBeginPeriod(1);
}
void SystemClock::EndFineTiming() {
    timeEndPeriod(1);
}

}  // namespace fu
