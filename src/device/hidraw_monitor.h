// @brief Arrival and removal notices of HID interfaces (Linux hidraw), for the window to act on.
#pragma once

#include <memory>
#include <vector>

#include "device/device_notice.h"

namespace fu {

/// Listens to hidraw add and remove events: udev's when a udev daemon runs, else the kernel's own.
/// Owns its sockets; one per window, alive from start-up to close.
class HidrawMonitor {
  public:
    HidrawMonitor();
    ~HidrawMonitor();
    HidrawMonitor(const HidrawMonitor&) = delete;
    HidrawMonitor& operator=(const HidrawMonitor&) = delete;

    /// A descriptor that turns readable when notices are pending; -1 when no monitor could be made.
    int FileDescriptor() const;
    /// Drains the pending notices without blocking, oldest first.
    std::vector<DeviceNotice> ReadNotices();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace fu
