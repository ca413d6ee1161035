// @brief SimulatedController: the game controller's USB receiver as an in-process device.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "device/hid_backend.h"
#include "sim/bootloader_model.h"
#include "sim/sim_clock.h"

namespace fu {

/// How the device shows on the USB bus.
enum class UsbForm {
    Absent,
    Application,  // 0x0C12:0x1CF6
    Bootloader,   // 0x0416:0xA316
};

/// One packet written to the device. Ordinals count from 1 since construction or ClearRecord.
struct PacketRecord {
    std::uint32_t ordinal = 0;
    std::uint8_t reportId = 0;
    IspPacketBytes packet{};
    /// When the write reached the device.
    std::chrono::microseconds time{};
    /// False when the device never saw it (a write left pending, or unplugged before it).
    bool delivered = true;
};

/// One input report the device sent.
struct ReplyRecord {
    /// The ordinal of the packet it answers.
    std::uint32_t ordinal = 0;
    /// As the host's read delivers it: report-ID byte first; fewer than 65 bytes when short.
    std::vector<std::uint8_t> report;
    std::chrono::microseconds time{};
};

/// An input report the device will send, `delay` after it received the packet.
struct PlannedReport {
    std::vector<std::uint8_t> report;  // report-ID byte first, at most ReportSize bytes
    std::chrono::microseconds delay{};
};

/// What the device does after receiving one packet. Faults and the response hook edit it.
struct PacketResponse {
    /// Sent in this order (ties keep it).
    std::vector<PlannedReport> reports;
    /// The device goes away this long after receiving the packet; reports not yet sent are lost.
    std::optional<std::chrono::microseconds> unplugAfter;
};

enum class SimFault {
    NoReply,          // the packet is handled but never answered
    WrongEcho,        // the reply's checksum echo is off by one
    ShortReply,       // the reply report has `shortLength` bytes (report-ID byte counted)
    StaleReplyFirst,  // the previous packet's reply, late, comes one frame before the right one
    WritePending,     // the write stays pending for `stall`; past the host's limit it is lost
    UnplugBefore,     // the device goes away as the packet arrives; the write fails
    UnplugAfter,      // the device handles the packet and goes away when its reply was due
    WrongChecksum,    // a reply that carries the flash checksum carries `reportedChecksum`
};

/// A fault at the packet with ordinal `ordinal`, or at every packet from it on.
struct FaultPlan {
    SimFault fault = SimFault::NoReply;
    std::uint32_t ordinal = 1;
    bool fromThenOn = false;
    std::size_t shortLength = 33;
    /// How long a pending write hangs; if the host gives up first the device never sees it.
    std::chrono::microseconds stall = std::chrono::seconds(10);
    /// Default: the true checksum inverted.
    std::optional<std::uint16_t> reportedChecksum;
};

/// A fault at packet `ordinal`, or at every packet from it on.
inline FaultPlan Fault(SimFault fault, std::uint32_t ordinal, bool fromThenOn = false) {
    FaultPlan plan;
    plan.fault = fault;
    plan.ordinal = ordinal;
    plan.fromThenOn = fromThenOn;
    return plan;
}

/// Told about what happens on the device; calls come on the thread that drives the clock.
class SimObserver {
  public:
    virtual ~SimObserver() = default;
    virtual void PacketReceived(const PacketRecord& /*packet*/) {}
    virtual void ReplySent(const ReplyRecord& /*reply*/) {}
    virtual void DeviceArrived(UsbForm /*form*/) {}
    virtual void DeviceRemoved(UsbForm /*form*/) {}
};

class SimulatedController;

/// The backend's handle on one open device: which arrival it was opened on, and the input
/// reports the device sent it that it has not read yet.
struct SimEndpoint {
    SimulatedController* controller = nullptr;  // null once the controller is gone
    UsbForm form = UsbForm::Absent;
    std::uint64_t generation = 0;
    std::deque<std::vector<std::uint8_t>> input;
};

/// Decides, after faults are applied, what the device does with one delivered packet.
using ResponseHook = std::function<void(const PacketRecord& packet, PacketResponse& response)>;

/// The device: its USB form, its bootloader and flash, its timing and its faults. Events it
/// schedules (replies, unplugs, the application's start after 0xAB) happen when the clock has
/// reached them and Update runs: the backend calls it on every listing, open, write and read.
/// Devices opened on it fail once it is destroyed. One thread only.
class SimulatedController {
  public:
    static constexpr std::chrono::microseconds DefaultReplyLatency{1000};  // one USB frame
    static constexpr std::chrono::microseconds DefaultEraseLatency{100000};
    static constexpr std::chrono::microseconds DefaultApplicationStartDelay{50000};

    explicit SimulatedController(SimClock& clock);
    ~SimulatedController();
    SimulatedController(const SimulatedController&) = delete;
    SimulatedController& operator=(const SimulatedController&) = delete;

    SimClock& GetClock() { return clock_; }
    BootloaderModel& Bootloader() { return bootloader_; }

    UsbForm Form() const { return form_; }
    void PlugApplication() { SetForm(UsbForm::Application); }
    void PlugBootloader() { SetForm(UsbForm::Bootloader); }
    void Unplug() { SetForm(UsbForm::Absent); }
    /// Leaves the present form (if any) and arrives in `form`; devices opened before fail.
    void SetForm(UsbForm form);

    /// Each reply comes this long after its packet; the reply to 0xA0 after the erase latency.
    void SetReplyLatency(std::chrono::microseconds latency) { replyLatency_ = latency; }
    void SetEraseLatency(std::chrono::microseconds latency) { eraseLatency_ = latency; }
    /// After 0xAB with a whole image in flash, the application arrives this long later.
    void SetApplicationStartDelay(std::chrono::microseconds delay) {
        applicationStartDelay_ = delay;
    }
    std::chrono::microseconds ApplicationStartDelay() const { return applicationStartDelay_; }

    void InjectFault(const FaultPlan& plan);
    void InjectFault(SimFault fault, std::uint32_t ordinal = 1, bool fromThenOn = false) {
        InjectFault(Fault(fault, ordinal, fromThenOn));
    }
    void ClearFaults();
    /// Replaces the hook (an empty function removes it).
    void SetResponseHook(ResponseHook hook);

    void AddObserver(SimObserver& observer);
    void RemoveObserver(SimObserver& observer);

    const std::vector<PacketRecord>& Packets() const { return packets_; }
    const std::vector<ReplyRecord>& Replies() const { return replies_; }
    /// Forgets the record; ordinals start again at 1.
    void ClearRecord();

    /// Lets every scheduled event whose time has come happen, in time order.
    void Update();
    /// When the next scheduled event is due; none when nothing is scheduled.
    std::optional<std::chrono::microseconds> NextEventTime() const;

    // The backend's side: one endpoint per open device.

    /// Opens the form's interface; null when that form is not present.
    std::shared_ptr<SimEndpoint> OpenEndpoint(UsbForm form);
    /// A report written by the host: Written once the device has it, Failed when the device
    /// is gone or the report is not 65 bytes, TimedOut after `limit` when the write hangs
    /// longer than that.
    WriteStatus Write(SimEndpoint& endpoint, std::span<const std::uint8_t> report,
                      std::chrono::milliseconds limit);
    /// Waits up to `limit` (on the clock) for an input report; DeviceGone once the form it
    /// was opened on has gone.
    ReadReport Read(SimEndpoint& endpoint, std::span<std::uint8_t> buffer,
                    std::chrono::milliseconds limit);

  private:
    struct Event {
        std::chrono::microseconds time{};
        std::uint64_t sequence = 0;
        enum class Kind { Report, Unplug, ApplicationStart } kind = Kind::Report;
        std::uint32_t ordinal = 0;
        std::vector<std::uint8_t> report;
    };

    bool IsPresent(const SimEndpoint& endpoint) const;
    void Schedule(Event event);
    void Deliver(const Event& event);
    void RespondTo(const PacketRecord& record);
    void ApplyFaults(const PacketRecord& record, const BootloaderResponse& response,
                     PacketResponse& plan);
    const FaultPlan* FaultAt(std::uint32_t ordinal, SimFault fault) const;

    SimClock& clock_;
    BootloaderModel bootloader_;
    UsbForm form_ = UsbForm::Absent;
    std::chrono::microseconds replyLatency_ = DefaultReplyLatency;
    std::chrono::microseconds eraseLatency_ = DefaultEraseLatency;
    std::chrono::microseconds applicationStartDelay_ = DefaultApplicationStartDelay;
    std::vector<FaultPlan> faults_;
    ResponseHook hook_;
    std::vector<SimObserver*> observers_;
    std::vector<PacketRecord> packets_;
    std::vector<ReplyRecord> replies_;
    /// The bootloader's reply to the packet before, as a late copy of it would arrive.
    std::optional<std::array<std::uint8_t, ReportSize>> previousReply_;
    std::uint32_t nextOrdinal_ = 1;
    std::vector<Event> events_;
    std::uint64_t nextEventSequence_ = 0;
    std::uint64_t generation_ = 0;
    std::vector<std::weak_ptr<SimEndpoint>> endpoints_;
};

}  // namespace fu
