// @brief The report channel: one 65-byte report written or read at a time on the held device.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

#include "device/device_handle.h"
#include "device/hid_backend.h"

namespace fu {

/// Carries reports over whatever device the handle holds at the moment of each call.
class ReportChannel {
  public:
    static constexpr std::chrono::milliseconds WriteLimit{1000};

    explicit ReportChannel(DeviceHandle& handle) : handle_(handle) {}

    /// True when the 65-byte report was written within WriteLimit; false when it failed, had
    /// not completed in time (then it is cancelled), or no device is open.
    bool WriteReport(std::span<const std::uint8_t, ReportSize> report);

    /// Starts reading one report into the first 65 bytes of `replyArea` and waits up to `wait`
    /// for it. ReadPending leaves the read outstanding for PollRead.
    ReadReport BeginRead(std::span<std::uint8_t> replyArea, std::chrono::milliseconds wait);
    /// Waits up to `wait` more for the outstanding read. ReadFailed when the read ended in an
    /// error or none is outstanding.
    ReadReport PollRead(std::chrono::milliseconds wait);
    /// Ends the outstanding read; nothing is written into its buffer afterwards.
    void CancelRead();
    /// Whether the last write or read found the device gone (or none open).
    bool DeviceGone() const { return gone_; }

  private:
    ReadReport Finish(ReadReport read);

    DeviceHandle& handle_;
    std::span<std::uint8_t> pending_;
    bool gone_ = false;
};

}  // namespace fu
