// @brief The tiny platform interface below the device finder and the report channel.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace fu {

/// A HID report as the rest of the program sees it: the report-ID byte, then 64 payload bytes.
inline constexpr std::size_t ReportSize = 65;

/// One present HID interface, as listed by the platform.
struct HidInterfaceInfo {
    std::string path;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
};

enum class WriteStatus { Written, TimedOut, Failed };

/// A read has three outcomes: a report, nothing within the time bound yet, or it failed (the
/// device is gone, or no read could be made).
enum class ReadOutcome { ReadCompleted, ReadPending, ReadFailed };

struct ReadReport {
    ReadOutcome outcome = ReadOutcome::ReadFailed;
    /// Bytes placed in the buffer, the report-ID byte counted (65 for a whole report);
    /// meaningful for ReadCompleted.
    std::size_t count = 0;
};

/// One open HID interface. Closing is destruction.
class HidDevice {
  public:
    virtual ~HidDevice() = default;
    /// Writes one report (report-ID byte first). Returns within `limit` where the platform
    /// can bound the write; a timed-out write is cancelled and never reaches the device.
    virtual WriteStatus Write(std::span<const std::uint8_t> report,
                              std::chrono::milliseconds limit) = 0;
    /// Waits up to `limit` for one input report and places it in `buffer` report-ID byte
    /// first, whether or not the platform delivers that byte. A zero limit does not block.
    virtual ReadReport Read(std::span<std::uint8_t> buffer, std::chrono::milliseconds limit) = 0;
    /// Ends a read that Read left pending, so that no report it would have taken is delivered
    /// later. Platforms whose reads never outlive the call have nothing to end.
    virtual void CancelRead() {}
};

/// Why an interface that is listed could not be opened.
enum class OpenFailure {
    None,
    NotAllowed,  // this account may not open it (no rights to its node, or another program holds
                 // it)
    Other,
};

/// Lists and opens HID interfaces: one implementation per platform, and the simulated controller.
class HidBackend {
  public:
    virtual ~HidBackend() = default;
    /// The present HID interfaces in the platform's order; one entry per path.
    virtual std::vector<HidInterfaceInfo> ListInterfaces() = 0;
    /// Opens `path` for reading and writing; null when it cannot be opened that way, and then
    /// `failure` says why (None when it opened). The caller owns the result.
    virtual std::unique_ptr<HidDevice> Open(const std::string& path, OpenFailure& failure) = 0;
    /// FindHidDevice's scan (see there). By default it lists and opens only the matches; a
    /// platform that learns an interface's IDs only by opening it walks its own list instead.
    virtual std::unique_ptr<HidDevice> OpenFirstMatch(long vendorId, long productId,
                                                      OpenFailure& failure);
};

}  // namespace fu
