// @brief For start-up measurements: when the first paint of a window has reached the screen.
#pragma once

#include <QWidget>

namespace fu {

/// The variable that turns the trace on; scripts/measure-window sets it.
inline constexpr const char* FirstPaintTraceVariable = "FIRMWARE_UPDATER_TRACE_FIRST_PAINT";

/// With FirstPaintTraceVariable set, writes "first paint MS" to standard error once `window`
/// has been painted for the first time and that paint handed to the display; MS is milliseconds
/// since the epoch (CLOCK_REALTIME), so that a script can subtract its own start time. Without
/// the variable, nothing is installed.
void TraceFirstPaint(QWidget& window);

}  // namespace fu
