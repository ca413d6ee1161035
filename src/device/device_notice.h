// @brief DeviceNotice: what a device-change notice tells the window, whatever the platform.
#pragma once

namespace fu {

/// What the window's device-change handling reads of a notice. Every HID arrival is the
/// arrival of a device interface.
enum class DeviceNotice { InterfaceArrival, Removal };

}  // namespace fu
