// @brief The window's sizes for a monitor's DPI, and where it opens among the monitors.
#pragma once

#include <windows.h>

#include "design/design_table.h"
#include "placement/window_placement.h"

namespace fu {

/// `value` design pixels (96 dpi) at `dpi`.
inline int ScaledForDpi(int value, int dpi) {
    return MulDiv(value, dpi, 96);
}
RECT ScaledRect(const LayoutRect& rect, int dpi);

/// The DPI of the monitor the window is on (the system's before Windows 10).
int WindowDpi(HWND window);
/// The frame around a client area of `width` x `height` at `dpi`, its client area at 0,0.
RECT FrameForClient(int width, int height, DWORD style, DWORD exStyle, int dpi);
/// Where a frame of `frame` size opens: `designed` if it fits on that monitor's work area,
/// else centred on the work area of the monitor that holds the cursor.
PixelPoint PlaceOnMonitors(PixelSize frame, PixelPoint designed);

}  // namespace fu
