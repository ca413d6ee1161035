/*
 * Takes ticks from the steady clock and sleeps by blocking the calling thread.
 */
#include "device/clock.h"

#include <thread>

namespace fu {

Ticks SystemClock::TickCount() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    // The cast keeps the low 32 bits: the count wraps after about 49.7 days, which Elapsed's
    // unsigned difference absorbs.
    return Ticks(static_cast<std::uint32_t>(ms));
}

void SystemClock::Sleep(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

// Linux sleeps and waits are already fine-grained.
void SystemClock::BeginFineTiming() {}
void SystemClock::EndFineTiming() {}

}  // namespace fu
