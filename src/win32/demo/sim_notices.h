// @brief Device notices from the simulated controller, delivered through the message loop.
#pragma once

#include <windows.h>
// winuser.h names a printer call SetForm; as a macro it would rename the controller's own.
#undef SetForm

#include "device/device_notice_source.h"
#include "sim/simulated_controller.h"

namespace fu {

/// Turns the controller's arrivals and removals into the notices WM_DEVICECHANGE would give,
/// posted to the thread's message queue (a message-only window) so that they arrive as the
/// platform's do, never inside the call that caused them. Must not outlive the controller.
class SimNoticeWindow final : public DeviceNoticeSource, private SimObserver {
  public:
    SimNoticeWindow(HINSTANCE instance, SimulatedController& controller);
    ~SimNoticeWindow() override;
    SimNoticeWindow(const SimNoticeWindow&) = delete;
    SimNoticeWindow& operator=(const SimNoticeWindow&) = delete;

    void Register(Handler handler) override;
    void Unregister() override;

    /// Posts a notice as if the platform had reported one (e.g. a replug after a change of who
    /// holds the receiver).
    void Post(DeviceNotice notice);

  private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    void DeviceArrived(UsbForm form) override;
    void DeviceRemoved(UsbForm form) override;

    SimulatedController& controller_;
    HWND window_ = nullptr;  // pending notices die with it
    Handler handler_;
};

}  // namespace fu
