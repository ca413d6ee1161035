// @brief Where the window's device-change notices come from: the hidraw monitor or the demo's sim.
#pragma once

#include <functional>

#include "device/device_notice.h"

namespace fu {

/// Delivers device-change notices to one handler, always from the window's event loop, never
/// from inside the call that caused them.
class DeviceNoticeSource {
  public:
    using Handler = std::function<void(DeviceNotice)>;

    virtual ~DeviceNoticeSource() = default;
    /// Registers the window's handler; notices before this call are not kept.
    virtual void Register(Handler handler) = 0;
    /// Withdraws the registration: no notice reaches the handler afterwards.
    virtual void Unregister() = 0;
};

/// A source that never reports anything, for a window that follows no device changes.
class NoDeviceNotices final : public DeviceNoticeSource {
  public:
    void Register(Handler) override {}
    void Unregister() override {}
};

}  // namespace fu
