/*
 * Turns design pixels into device pixels and works out the window's DPI, outer frame and opening
 * place. The two per-monitor calls are looked up in user32.dll once and kept in statics. Where a
 * lookup or call fails, the system-wide equivalents take over.
 */
#include "win32/window_metrics.h"

#include <optional>

namespace fu {
namespace {

// Windows 10's per-monitor calls; older systems have only the system's DPI.
template <typename Call>
Call User32Call(const char* name) {
    return reinterpret_cast<Call>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

std::optional<PixelRect> WorkArea(HMONITOR monitor) {
    MONITORINFO info{};
    // GetMonitorInfoW fails unless the size is filled in first.
    info.cbSize = sizeof info;
    if (monitor == nullptr || !GetMonitorInfoW(monitor, &info)) return std::nullopt;
    const RECT& r = info.rcWork;
    return PixelRect{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

}  // namespace

// At 120 dpi two 10-wide pictures at 0 and 10 get edges 0, 13 and 25; scaled widths would add up
// to 26.
RECT ScaledRect(const LayoutRect& rect, int dpi) {
    const int left = ScaledForDpi(rect.left, dpi);
    const int top = ScaledForDpi(rect.top, dpi);
    // Edges scaled rather than sizes, so that touching pictures still touch.
    return {left, top, ScaledForDpi(rect.left + rect.width, dpi),
            ScaledForDpi(rect.top + rect.height, dpi)};
}

int WindowDpi(HWND window) {
    using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = User32Call<GetDpiForWindowCall>("GetDpiForWindow");
    if (getDpiForWindow != nullptr) {
        if (const UINT dpi = getDpiForWindow(window)) return static_cast<int>(dpi);
    }
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

RECT FrameForClient(int width, int height, DWORD style, DWORD exStyle, int dpi) {
    using AdjustForDpiCall = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = User32Call<AdjustForDpiCall>("AdjustWindowRectExForDpi");
    RECT frame{0, 0, width, height};
    if (adjustForDpi == nullptr ||
        !adjustForDpi(&frame, style, FALSE, exStyle, static_cast<UINT>(dpi))) {
        // Set again, so the fallback starts from the bare client size.
        frame = {0, 0, width, height};
        AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    }
    return frame;
}

PixelPoint PlaceOnMonitors(PixelSize frame, PixelPoint designed) {
    POINT cursor{};
    GetCursorPos(&cursor);
    // A designed point on no monitor gives a null handle and so no work area; the cursor's lookup
    // falls back to the primary monitor.
    return WindowPosition(
        frame, designed,
        WorkArea(MonitorFromPoint({designed.x, designed.y}, MONITOR_DEFAULTTONULL)),
        WorkArea(MonitorFromPoint(cursor, MONITOR_DEFAULTTOPRIMARY)));
}

}  // namespace fu
