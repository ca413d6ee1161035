/*
 * Prints the wall-clock time to stderr after a window's first paint, when an environment variable
 * asks for it.
 */
#include "ui/first_paint_trace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "ui/first_paint.h"

namespace fu {

void TraceFirstPaint(QWidget& window) {
    // Presence alone counts: an empty value also turns the trace on.
    if (std::getenv(FirstPaintTraceVariable) == nullptr) return;
    AfterFirstPaint(window, [] {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        std::fprintf(stderr, "first paint %lld\n",
                     static_cast<long long>(
                         std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
        std::fflush(stderr);
    });
}

}  // namespace fu
