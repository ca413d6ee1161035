// @brief For start-up measurements: when the first paint of the windows has ended.
#pragma once

#include <windows.h>

namespace fu {

/// With FIRMWARE_UPDATER_TRACE_FIRST_PAINT set, writes "first paint MS" to standard error once
/// the first paints are done: MS (milliseconds since 1970, the host's clock under Wine) is when
/// the last paint before the queue first fell quiet ended, or the loop began if every paint came
/// before it. scripts/measure-wine-window sets it. Made as the loop begins and fed every message
/// it dispatched; without the variable it does nothing.
class FirstPaintTrace {
  public:
    FirstPaintTrace();
    void Dispatched(const MSG& message);

  private:
    enum class Stage { Off, Waiting };
    Stage stage_ = Stage::Off;
    UINT_PTR timer_ = 0;
    long long lastPaint_ = 0;
};

}  // namespace fu
