// @brief The window's one device handle: empty, open or ended.
#pragma once

#include <memory>

#include "device/hid_backend.h"

namespace fu {

/// Holds at most one open HID device. "Ended" means a connection was ended and the device
/// closed; rules that ask whether a handle is held treat ended as held.
class DeviceHandle {
  public:
    DeviceHandle() = default;
    DeviceHandle(const DeviceHandle&) = delete;
    DeviceHandle& operator=(const DeviceHandle&) = delete;

    bool IsEmpty() const { return !device_ && !ended_; }
    bool IsOpen() const { return device_ != nullptr; }
    bool IsEnded() const { return ended_; }

    /// Takes a finder result: open when `device` is non-null, else empty. Closes what was held.
    void Assign(std::unique_ptr<HidDevice> device) {
        device_ = std::move(device);
        ended_ = false;
    }
    /// Closes an open device; the handle is empty afterwards.
    void Release() { Assign(nullptr); }
    /// Closes an open device; the handle is ended afterwards (also when it was empty).
    void End() {
        device_.reset();
        ended_ = true;
    }

    /// The open device, or null when empty or ended.
    HidDevice* Device() const { return device_.get(); }

  private:
    std::unique_ptr<HidDevice> device_;
    bool ended_ = false;
};

}  // namespace fu
