// @brief Arrival and removal notices of HID interfaces on Windows, for the Win32 window.
#pragma once

#include <windows.h>

#include <optional>

#include "device/device_notice_source.h"

namespace fu {

/// Registers a window for the device-change notices of the HID interface class and turns its
/// WM_DEVICECHANGE messages into DeviceNotices. One per window, from start-up to close.
class Win32DeviceNotices final : public DeviceNoticeSource {
  public:
    /// `window` must outlive the registration.
    explicit Win32DeviceNotices(HWND window) : window_(window) {}
    ~Win32DeviceNotices() override { Unregister(); }
    Win32DeviceNotices(const Win32DeviceNotices&) = delete;
    Win32DeviceNotices& operator=(const Win32DeviceNotices&) = delete;

    /// RegisterDeviceNotification on the window with the HID interface filter. A failed
    /// registration is not an error: the window then simply hears of no arrival.
    void Register(Handler handler) override;
    void Unregister() override;
    bool Registered() const { return registration_ != nullptr; }

    /// The window procedure hands every WM_DEVICECHANGE here; the notice, if it carries one,
    /// goes to the handler. The window then passes the message on as usual.
    void OnDeviceChange(WPARAM eventCode, LPARAM broadcast);
    /// What a WM_DEVICECHANGE tells: an arrival only when the broadcast is a device interface's;
    /// any completed removal, whatever kind of device it reports; nothing for other codes.
    static std::optional<DeviceNotice> Translate(WPARAM eventCode, LPARAM broadcast);

  private:
    HWND window_;
    HDEVNOTIFY registration_ = nullptr;
    Handler handler_;
};

}  // namespace fu
