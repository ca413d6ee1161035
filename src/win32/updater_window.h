// @brief Win32UpdaterWindow: the updater's one window, a native Win32 view over the flow.
#pragma once

#include <windows.h>

#include <memory>

#include "design/design_table.h"
#include "device/clock.h"
#include "device/device_notice_source.h"
#include "device/hid_backend.h"
#include "flow/updater_flow.h"

namespace fu {

/// Builds the window of the design, shows the flow's screen on it through the design table and
/// runs the flow's timers. It decides nothing. The backend, clock and notice source must outlive
/// it. Construction creates the window (hidden) and runs the start-up sequence.
class Win32UpdaterWindow final : private FlowView {
  public:
    /// notices: the source the flow follows; null: the platform's own, WM_DEVICECHANGE on this
    /// window.
    Win32UpdaterWindow(HINSTANCE instance, HidBackend& backend, Clock& clock,
                       DeviceNoticeSource* notices = nullptr, FlowTimings timings = {},
                       FirmwareToWrite firmware = {},
                       UpdateSettings settings = DefaultUpdateSettings());
    ~Win32UpdaterWindow() override;
    Win32UpdaterWindow(const Win32UpdaterWindow&) = delete;
    Win32UpdaterWindow& operator=(const Win32UpdaterWindow&) = delete;

    HWND Handle() const { return window_; }
    UpdaterFlow& Flow() { return *flow_; }
    /// Where it opens (the designed place if its whole frame fits on that monitor, else
    /// centred), shown.
    void Open();

  private:
    struct Parts;

    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    /// WM_PAINT, WM_DRAWITEM and WM_PRINTCLIENT: each copies its part of the back buffer.
    LRESULT PaintFromBuffer(UINT message, WPARAM wParam, LPARAM lParam);
    /// WM_DESTROY: the timers and the notices end; the program ends unless it destroys it.
    void EndWithWindow();
    /// Pictures, fonts and controls for `dpi`; the frame to `suggested` (WM_DPICHANGED's), or
    /// resized in place when null.
    void FitToDpi(int dpi, const RECT* suggested);
    /// Draws the shown screen into the back buffer and has it painted.
    void Compose();
    /// The ring around the Update button: while it shows and has the focus.
    bool FocusRingShown() const;
    /// The child controls, each made the first time it is needed, at its place for the DPI.
    HWND PictureControl(std::size_t index);
    HWND FailureLine();
    HWND ProgressBar();
    HWND UpdateButton();
    HFONT ButtonFont();
    HFONT LineFont(const std::wstring& text);
    HWND NewControl(const wchar_t* windowClass, const wchar_t* text, DWORD style, int id,
                    const LayoutRect& place, HWND after);
    void PlaceControl(HWND control, const LayoutRect& place);

    void Show(const Screen& screen) override;
    void StartTimer(FlowTimer timer, std::chrono::milliseconds interval) override;
    void StopTimer(FlowTimer timer) override;
    void CloseWindow() override;
    void GiveReaderATurn(std::chrono::milliseconds duration) override;
    void ProcessPendingMessages() override;

    HWND window_ = nullptr;
    std::unique_ptr<Parts> parts_;
    std::unique_ptr<UpdaterFlow> flow_;
};

/// Dialog keys (Tab, Return, Space) work in every window added here, in RunMessageLoop and while
/// an update pumps messages.
void AddDialogWindow(HWND window);
/// The thread's message loop until the updater window closes; returns the quit code.
int RunMessageLoop();

}  // namespace fu
