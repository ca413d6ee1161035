// @brief SimClock: a clock that either moves only when the host waits (simulated) or is real.
#pragma once

#include <chrono>

#include "device/clock.h"

namespace fu {

/// Time is kept in microseconds so a 1 ms frame and sub-millisecond costs stay exact; the tick
/// count is its whole milliseconds, truncated to 32 bits. Not thread-safe: one thread uses it.
class SimClock final : public Clock {
  public:
    enum class Mode {
        Simulated,  // time moves only through Sleep, WaitUntil and Advance; nothing blocks
        Real,       // steady_clock; waits block the thread without spinning
    };

    /// `start` is the time the clock begins at, e.g. just below the tick count's wrap.
    explicit SimClock(Mode mode = Mode::Simulated, std::chrono::microseconds start = {});

    Ticks TickCount() override;
    /// Simulated: moves time on by `duration`. Real: blocks for it.
    void Sleep(std::chrono::milliseconds duration) override;

    Mode GetMode() const { return mode_; }
    /// Microseconds since the clock's origin, the start offset included.
    std::chrono::microseconds Now() const;
    /// Simulated: moves time to `when` (never back). Real: blocks until `when` has come.
    void WaitUntil(std::chrono::microseconds when);
    /// WaitUntil(Now() + duration).
    void Advance(std::chrono::microseconds duration);

  private:
    Mode mode_;
    std::chrono::microseconds start_;
    std::chrono::microseconds simulatedNow_;
    std::chrono::steady_clock::time_point origin_;
};

}  // namespace fu
