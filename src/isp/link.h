// @brief IspLink: one packet sent and its reply awaited and validated under a deadline.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>

#include "device/clock.h"
#include "device/device_handle.h"
#include "device/report_channel.h"
#include "isp/packet.h"

namespace fu {

/// The last-error codes of SendPacket and ReceiveReply.
enum class IspError : std::int32_t {
    IspNoError = 0,  // also after a channel failure
    IspShortReply = -1,
    IspBadChecksum = -2,
    IspTimeout = -3,
};

/// A reply came back, but short or with the wrong checksum echo (not a missing one).
inline constexpr bool IsDamagedReply(IspError error) {
    return error == IspError::IspShortReply || error == IspError::IspBadChecksum;
}

/// The steps of an update, in the order a run takes them.
enum class IspStage { OpenBootloader, Connect, LoadImage, Write, Verify, End };

/// Told what crosses the link and which step a run has reached, for a record of the run. Calls
/// come on the run's thread, inside the link's operations: they must return at once.
class IspObserver {
  public:
    virtual ~IspObserver() = default;
    /// The 64 packet bytes just offered to the device; `written` false when the write failed.
    virtual void PacketSent(std::span<const std::uint8_t> packet, bool written) = 0;
    /// The bytes of one reply as read, the report-ID byte not counted (fewer than 64 when short).
    virtual void ReplyReceived(std::span<const std::uint8_t> reply) = 0;
    virtual void StageBegun(IspStage stage) = 0;
};

inline constexpr std::chrono::milliseconds IspShortDeadline{5000};
inline constexpr std::chrono::milliseconds IspLongDeadline{20000};
/// The longest a reply wait blocks before it calls the link's wait-slice hook.
inline constexpr std::chrono::milliseconds IspWaitSlice{20};

/// The transaction layer's state. The program owns one; the window and the update run store
/// and close the device handle, the channel only uses it.
struct IspLink {
    explicit IspLink(Clock& tickSource) : clock(tickSource) {}
    IspLink(const IspLink&) = delete;
    IspLink& operator=(const IspLink&) = delete;

    DeviceHandle deviceHandle;
    std::uint32_t packetCounter = 1;
    IspError lastError = IspError::IspNoError;
    IspCommand currentCommand = IspCommand::Continuation;
    std::array<std::uint8_t, ReportSize> outputReport{};
    std::array<std::uint8_t, 256> replyArea{};
    std::uint16_t sentChecksum = 0;
    ReportChannel channel{deviceHandle};
    Clock& clock;
    /// Called between slices of a reply wait (at most IspWaitSlice apart), so a window stays
    /// painted and can take a close while a reply is awaited. Unlike the run's message pumping
    /// it marks no progress; empty: the wait just blocks.
    std::function<void()> waitSlice;
    /// Null: nothing is told. Not owned.
    IspObserver* observer = nullptr;

    /// The 64 packet bytes behind the output report's ID byte.
    std::span<std::uint8_t, IspPacketSize> Packet() {
        return std::span<std::uint8_t, ReportSize>(outputReport).subspan<1, IspPacketSize>();
    }
    /// The 64 reply bytes behind the reply area's ID byte.
    std::span<const std::uint8_t, IspPacketSize> Reply() const {
        return std::span<const std::uint8_t, 256>(replyArea).subspan<1, IspPacketSize>();
    }
};

/// Tells the observer, if any, that a run has reached `stage`.
inline void NotifyStage(IspLink& link, IspStage stage) {
    if (link.observer) link.observer->StageBegun(stage);
}

/// Clears the output report, puts the command and the packet counter in, advances the counter.
void PreparePacket(IspLink& link, IspCommand command);
/// Writes the output report (bounded by 1000 ms); keeps its checksum for the reply's echo.
bool SendPacket(IspLink& link);
/// Waits, within the current command's deadline (5000 or 20000 ms), for the reply to the last
/// packet sent; true when it is valid, else the reason is in lastError. A device that goes
/// away during the wait ends it at once, as its deadline would have (IspTimeout).
bool ReceiveReply(IspLink& link);
/// SyncPacketNumber with the packet number also at bytes 8..11; with reply.
bool SyncPacketNumber(IspLink& link);
/// A command without parameters, with reply; it becomes the current command first.
bool SendCommand(IspLink& link, IspCommand command);
/// RunAprom without reply.
bool SendEndCommand(IspLink& link);

/// Sleeps `duration` on the link's clock, in slices with the wait-slice hook between them.
void PauseLink(IspLink& link, std::chrono::milliseconds duration);

/// The receive deadline that applies while `command` is current.
std::chrono::milliseconds ReplyDeadline(IspCommand command);

}  // namespace fu
