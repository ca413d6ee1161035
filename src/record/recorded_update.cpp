/*
 * Wraps a firmware update so that it leaves one line in the user's record, whether it succeeds or
 * fails. RunAndRecordFirmwareUpdate fills in what is known beforehand, installs a RunWatch as the
 * link's observer, runs the update and puts the earlier observer back. It then combines the
 * watch's stages and packets with the session's connection and failure data, asks whether the
 * application started, picks a result and appends the record. The session's connection fields are
 * cleared before the run, because their values afterwards decide what the record may claim.
 */
#include "record/recorded_update.h"

#include <ctime>
#include <deque>
#include <utility>
#include <vector>

#include "device/hid_device_finder.h"
#include "flow/exit_code.h"
#include "flow/failure_reason.h"
#include "image/embedded_firmware.h"

namespace fu {
namespace {

std::string_view StageName(IspStage stage) {
    switch (stage) {
        case IspStage::OpenBootloader:
            return "open";
        case IspStage::Connect:
            return "connect";
        case IspStage::LoadImage:
            return "load-image";
        case IspStage::Write:
            return "write";
        case IspStage::Verify:
            return "verify";
        case IspStage::End:
            return "end";
    }
    return "?";
}

std::string_view IspErrorName(IspError error) {
    switch (error) {
        case IspError::IspNoError:
            return "IspNoError";
        case IspError::IspShortReply:
            return "IspShortReply";
        case IspError::IspBadChecksum:
            return "IspBadChecksum";
        case IspError::IspTimeout:
            return "IspTimeout";
    }
    return "?";
}

// Two lower-case digits per byte, high half first: 0xA2 becomes "a2".
std::string Hex(std::span<const std::uint8_t> bytes) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        text.push_back(Digits[byte >> 4]);
        text.push_back(Digits[byte & 0x0F]);
    }
    return text;
}

std::string UtcText(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm parts{};
    // gmtime is not re-entrant; the copy is taken at once and runs do not overlap.
    if (const std::tm* utc = std::gmtime(&seconds)) parts = *utc;
    // The format yields 20 characters for a four-digit year, so 32 leaves room for the terminator.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// Keeps the run's stages with their tick and the last packets both ways.
class RunWatch final : public IspObserver {
  public:
    // The tick taken here is the zero point for every time the watch hands out.
    explicit RunWatch(Clock& clock) : clock_(clock), start_(clock.TickCount()) {}

    void PacketSent(std::span<const std::uint8_t> packet, bool written) override {
        // A packet that could not be written is kept as well, under its own label, so the trace
        // shows the attempt.
        Keep(written ? "sent" : "not-sent", packet);
    }
    void ReplyReceived(std::span<const std::uint8_t> reply) override { Keep("received", reply); }
    void StageBegun(IspStage stage) override { stages_.emplace_back(stage, Now()); }

    std::chrono::milliseconds Now() { return Elapsed(start_, clock_.TickCount()); }
    const std::vector<std::pair<IspStage, std::chrono::milliseconds>>& Stages() const {
        return stages_;
    }
    std::vector<PacketTrace> Packets() const { return {ring_.begin(), ring_.end()}; }

  private:
    void Keep(const char* direction, std::span<const std::uint8_t> bytes) {
        // Making room first caps the ring at 16 entries; the 17th packet pushes out the oldest.
        if (ring_.size() == PacketRingSize) ring_.pop_front();
        // The bytes are turned into text at once, because the link reuses its packet buffer for
        // later packets.
        ring_.push_back({direction, Hex(bytes), Now()});
    }

    Clock& clock_;
    Ticks start_;
    std::vector<std::pair<IspStage, std::chrono::milliseconds>> stages_;
    std::deque<PacketTrace> ring_;
};

}  // namespace

RecordSettings DefaultRecordSettings() {
    RecordSettings settings;
    // Without a home folder this stays empty, and the run then reports that nothing was recorded.
    // The awaitApplication and interrupted callbacks are left for the caller to set.
    settings.file = DefaultRecordFile(ProcessEnvironment);
    settings.programVersion = UPDATER_VERSION;
    settings.imageCaption = std::string(EmbeddedFirmwareCaption());
    return settings;
}

RecordedRun RunAndRecordFirmwareUpdate(IspSession& session, ProgressPort& progress,
                                       const std::function<void()>& onBootloaderOpened,
                                       const RecordSettings& settings) {
    RecordedRun run;
    RunRecord& record = run.record;
    record.start = UtcText(settings.now());
    record.programVersion = settings.programVersion;
    record.imageCaption = settings.imageCaption;
    record.imageChecksum = session.expectedChecksum;
    record.expectedChecksum = session.expectedChecksum;
    // The interface the run's finder will take: the first listed in the bootloader's form.
    for (const HidInterfaceInfo& info : session.backend.ListInterfaces()) {
        if (info.vendorId == BootloaderVendorId && info.productId == BootloaderProductId) {
            record.devicePath = info.path;
            record.vendorId = info.vendorId;
            record.productId = info.productId;
            break;
        }
    }
    // What an earlier run read must not pass for this run's.
    session.connection.bootloaderVersion = 0;
    session.connection.deviceId = 0;
    session.connection.configWords = {};

    IspLink& link = session.link;
    RunWatch watch(link.clock);
    // The watch is a local object, so the link must not keep pointing at it after this function
    // returns.
    IspObserver* const previous = std::exchange(link.observer, &watch);
    run.outcome = RunFirmwareUpdate(session, progress, onBootloaderOpened);
    link.observer = previous;
    // Taken before the wait for the application, so that wait does not count towards the last
    // stage.
    const std::chrono::milliseconds runEnd = watch.Now();

    record.outcome = std::string(UpdateOutcomeName(run.outcome));
    // A length of zero means no image was loaded, and the field is left open.
    if (session.image.length != 0) record.imageLength = session.image.length;
    const auto& stages = watch.Stages();
    const auto reached = [&](IspStage stage) {
        for (const auto& [begun, at] : stages) {
            if (begun == stage) return true;
        }
        return false;
    };
    if (reached(IspStage::Connect) && session.connection.bootloaderVersion != 0) {
        record.bootloaderVersion = session.connection.bootloaderVersion;
    }
    if (session.connection.deviceId != 0) record.deviceId = session.connection.deviceId;
    // Configuration words have no value that marks them as unread, so reaching the LoadImage stage
    // decides instead.
    if (reached(IspStage::LoadImage)) record.configWords = session.connection.configWords;
    record.lastError = std::string(IspErrorName(session.failure.lastError));
    record.reportedChecksum = session.failure.reportedChecksum;
    record.deviceGone = session.failure.deviceGone;

    // Asked once and reused, so the wait, the stage outcome and the result agree on the answer.
    const bool interrupted = settings.interrupted && settings.interrupted();
    if (run.outcome == UpdateOutcome::Programmed && settings.awaitApplication && !interrupted) {
        run.applicationStarted = settings.awaitApplication();
        record.applicationStarted = run.applicationStarted;
    }
    // An optional without a value does not equal true, so a run whose application was not awaited
    // is not "Updated".
    const bool updated = run.outcome == UpdateOutcome::Programmed && run.applicationStarted == true;

    // A stage lasts until the next begins; the one before the end is where a failed run failed.
    std::size_t failing = stages.size();
    if (run.outcome != UpdateOutcome::Programmed) {
        for (std::size_t i = stages.size(); i-- > 0;) {
            if (stages[i].first != IspStage::End) {
                failing = i;
                break;
            }
        }
    }
    for (std::size_t i = 0; i < stages.size(); ++i) {
        // Stages begun at 0, 5 and 120 ms in a run ending at 130 last 5, 115 and 10 ms.
        const auto until = i + 1 < stages.size() ? stages[i + 1].second : runEnd;
        const char* outcome = i != failing ? "ok" : interrupted ? "interrupted" : "failed";
        record.stages.push_back(
            {std::string(StageName(stages[i].first)), outcome, until - stages[i].second});
    }
    if (run.applicationStarted) {
        // This extra stage is not one the link reports; it covers the time from the run's end
        // until awaitApplication answered.
        record.stages.push_back(
            {"application-start", *run.applicationStarted ? "ok" : "failed", watch.Now() - runEnd});
    }

    // Tested first, so a stop by the user takes precedence even when the image was written.
    if (interrupted) {
        record.result = "Interrupted";
        record.why = "Stopped by the user.";
    } else if (updated) {
        record.result = "Updated";
    } else if (run.outcome == UpdateOutcome::Programmed && !run.applicationStarted) {
        record.result = "Written";
    } else {
        // Reached by failed runs and by programmed runs whose application did not start.
        const FailureReason reason =
            FailureReasonFor(run.outcome, session.failure, session.expectedChecksum);
        record.result = std::string(FailureReasonName(reason));
        record.why = FailureWhy(reason, session.failure, session.expectedChecksum);
    }
    // Unlike the stage times taken from the link, this includes the wait for the application.
    record.wallTime = watch.Now();
    // Packets are kept for failed and interrupted runs, where the last exchanges help explain what
    // happened.
    if (!updated && record.result != "Written") record.packets = watch.Packets();

    if (settings.file) {
        // A write problem is only passed on in run.write; the outcome of the update is not changed
        // by it.
        run.write = AppendRunRecord(*settings.file, record);
    } else {
        run.write.problem = "no home folder to keep the record in";
    }
    return run;
}

}  // namespace fu
