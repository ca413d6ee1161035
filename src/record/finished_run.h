// @brief The record's half of an update: what it watches during a run, and the line it makes of
// a finished, judged run. Judging the run is the update service's (src/update/).
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "device/clock.h"
#include "device/hid_backend.h"
#include "isp/link.h"
#include "isp/session.h"
#include "isp/update_run.h"
#include "outcome/update_verdict.h"
#include "record/record_file.h"
#include "record/run_record.h"

namespace fu {

/// A failed run's record keeps this many of the last packets sent and replies read.
inline constexpr std::size_t PacketRingSize = 16;

/// Watches a run through its link's observer: its stages with their tick, and the last packets
/// both ways.
class RunWatch final : public IspObserver {
  public:
    explicit RunWatch(Clock& clock) : clock_(clock), start_(clock.TickCount()) {}

    void PacketSent(std::span<const std::uint8_t> packet, bool written) override;
    void ReplyReceived(std::span<const std::uint8_t> reply) override;
    void StageBegun(IspStage stage) override;

    /// Since the watch began.
    std::chrono::milliseconds Now() const { return Elapsed(start_, clock_.TickCount()); }
    const std::vector<std::pair<IspStage, std::chrono::milliseconds>>& Stages() const {
        return stages_;
    }
    std::vector<PacketTrace> Packets() const { return {ring_.begin(), ring_.end()}; }

  private:
    void Keep(const char* direction, std::span<const std::uint8_t> bytes);

    Clock& clock_;
    Ticks start_;
    std::vector<std::pair<IspStage, std::chrono::milliseconds>> stages_;
    std::deque<PacketTrace> ring_;
};

/// One finished run as the update service hands it to the record: all that the record keeps.
struct FinishedRun {
    std::chrono::system_clock::time_point start;
    std::string programVersion;
    std::string imageCaption;
    /// The interface the run's finder took, when one was listed.
    std::optional<HidInterfaceInfo> device;
    UpdateOutcome outcome = UpdateOutcome::BootloaderNotFound;
    /// Empty when the run did not wait for the application.
    std::optional<bool> applicationStarted;
    UpdateVerdict verdict;
    /// When the run (before any wait for the application) ended, on the watch's time.
    std::chrono::milliseconds runEnd{};
};

/// The record line of `run`, from what the session learned and the watch saw.
RunRecord RecordOfRun(const FinishedRun& run, const IspSession& session, const RunWatch& watch);

/// Appends `record` to `file`; without a file, says there is no home folder to keep it in.
RecordWrite StoreRun(const std::optional<std::filesystem::path>& file, const RunRecord& record);

}  // namespace fu
