// @brief The millisecond tick source and sleep that the protocol's deadlines run on.
#pragma once

#include <chrono>
#include <cstdint>

namespace fu {

/// Tick counts are unsigned 32-bit milliseconds; compare them only as unsigned differences,
/// so a wrap of the count does no harm.
using Ticks = std::chrono::duration<std::uint32_t, std::milli>;

class Clock {
  public:
    virtual ~Clock() = default;
    /// The current tick count.
    virtual Ticks TickCount() = 0;
    /// Blocks the calling thread for `duration` (a simulated clock just moves on).
    virtual void Sleep(std::chrono::milliseconds duration) = 0;
    /// Between these two calls sleeps and waits keep to the millisecond, where the platform's
    /// default timer is coarser (Windows: 15.6 ms). Calls nest; every Begin needs its End.
    virtual void BeginFineTiming() {}
    virtual void EndFineTiming() {}
};

/// Holds the clock's fine timing for the scope's lifetime.
class FineTimingScope {
  public:
    explicit FineTimingScope(Clock& clock) : clock_(clock) { clock_.BeginFineTiming(); }
    ~FineTimingScope() { clock_.EndFineTiming(); }
    FineTimingScope(const FineTimingScope&) = delete;
    FineTimingScope& operator=(const FineTimingScope&) = delete;

  private:
    Clock& clock_;
};

/// Milliseconds elapsed from `start` to `now`, as the unsigned 32-bit difference.
inline std::chrono::milliseconds Elapsed(Ticks start, Ticks now) {
    return std::chrono::milliseconds(static_cast<std::uint32_t>(now.count() - start.count()));
}

/// The real monotonic clock; each platform has its own file.
class SystemClock final : public Clock {
  public:
    Ticks TickCount() override;
    void Sleep(std::chrono::milliseconds duration) override;
    void BeginFineTiming() override;
    void EndFineTiming() override;
};

}  // namespace fu
