/*
 * Subscribes a window to HID interface changes and turns its device-change messages into handler
 * calls. Register stores the handler and the registration, OnDeviceChange filters messages through
 * Translate, and Unregister clears both.
 */
#include "device/win32_device_notices.h"

#include <dbt.h>

extern "C" {
#include <hidsdi.h>
}

namespace fu {

void Win32DeviceNotices::Register(Handler handler) {
    // Otherwise a second Register would overwrite the old registration handle and leak it.
    Unregister();
    handler_ = std::move(handler);
    DEV_BROADCAST_DEVICEINTERFACE_A filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    HidD_GetHidGuid(&filter.dbcc_classguid);
    registration_ = RegisterDeviceNotificationA(window_, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
}

void Win32DeviceNotices::Unregister() {
    if (registration_ != nullptr) UnregisterDeviceNotification(registration_);
    registration_ = nullptr;
    handler_ = nullptr;
}

void Win32DeviceNotices::OnDeviceChange(WPARAM eventCode, LPARAM broadcast) {
    // Calling an empty std::function would throw, so messages outside a registration are dropped
    // here.
    if (!handler_) return;
    if (const auto notice = Translate(eventCode, broadcast)) handler_(*notice);
}

std::optional<DeviceNotice> Win32DeviceNotices::Translate(WPARAM eventCode, LPARAM broadcast) {
    if (eventCode == DBT_DEVICEREMOVECOMPLETE) return DeviceNotice::Removal;
    if (eventCode != DBT_DEVICEARRIVAL) return std::nullopt;
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(broadcast);
    // Volumes and ports announce arrivals too, under other device types.
    if (header != nullptr && header->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE)
        return DeviceNotice::InterfaceArrival;
    return std::nullopt;
}

}  // namespace fu
