/*
 * Gives the host one time source that either steps on demand or follows steady_clock. Sleep and
 * Advance both end in WaitUntil, the one place where simulated time moves or the thread blocks.
 */
#include "sim/sim_clock.h"

#include <thread>

namespace fu {

using std::chrono::microseconds;

SimClock::SimClock(Mode mode, microseconds start)
    : mode_(mode), start_(start), simulatedNow_(start), origin_(std::chrono::steady_clock::now()) {}

microseconds SimClock::Now() const {
    if (mode_ == Mode::Simulated) return simulatedNow_;
    return start_ +
           std::chrono::duration_cast<microseconds>(std::chrono::steady_clock::now() - origin_);
}

Ticks SimClock::TickCount() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Now()).count();
    // The cast wraps: 4294967295 ms is followed by 0.
    return Ticks(static_cast<std::uint32_t>(ms));
}

void SimClock::Sleep(std::chrono::milliseconds duration) {
    Advance(duration);
}

void SimClock::WaitUntil(microseconds when) {
    if (mode_ == Mode::Simulated) {
        if (when > simulatedNow_) simulatedNow_ = when;
        return;
    }
    // Takes off the offset that Now() adds: with a start of 5 s, a `when` of 7 s lies 2 s after
    // origin_.
    std::this_thread::sleep_until(origin_ + (when - start_));
}

void SimClock::Advance(microseconds duration) {
    if (duration > microseconds::zero()) WaitUntil(Now() + duration);
}

}  // namespace fu
