/*
 * Collects what happens during a run and turns it, once the run is judged, into one record. The
 * link's callbacks fill RunWatch with stage starts and recent packets; RecordOfRun joins these
 * with the session's findings and the verdict, and StoreRun appends the result. RecordOfRun reads
 * the watch's clock itself, so it belongs right after the run and any wait for the application: a
 * later call lengthens the wall time and the application's start.
 */
#include "record/finished_run.h"

#include <ctime>

#include "image/hex_text.h"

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

std::string UtcText(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    // Zeroed first, so that strftime still has defined fields when gmtime returns null; the text
    // is then 1900-01-00T00:00:00Z.
    std::tm parts{};
    // gmtime is not re-entrant; the copy is taken at once and runs do not overlap.
    if (const std::tm* utc = std::gmtime(&seconds)) parts = *utc;
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

}  // namespace

// A packet that could not be written is kept as well, told apart only by its direction word.
void RunWatch::PacketSent(std::span<const std::uint8_t> packet, bool written) {
    Keep(written ? "sent" : "not-sent", packet);
}

void RunWatch::ReplyReceived(std::span<const std::uint8_t> reply) {
    Keep("received", reply);
}

void RunWatch::StageBegun(IspStage stage) {
    stages_.emplace_back(stage, Now());
}

void RunWatch::Keep(const char* direction, std::span<const std::uint8_t> bytes) {
    // Dropping the oldest before adding keeps the ring at PacketRingSize: the 17th entry pushes
    // out the first. Sent packets and replies share these places.
    if (ring_.size() == PacketRingSize) ring_.pop_front();
    ring_.push_back({direction, HexBytes(bytes), Now()});
}

namespace {

// Each stage's time and outcome, then the application's start when it was awaited.
void AddStageRecords(RunRecord& record, const FinishedRun& run, const RunWatch& watch) {
    const auto& stages = watch.Stages();
    using Result = UpdateVerdict::Result;
    const bool interrupted = run.verdict.result == Result::Interrupted;
    // A stage lasts until the next begins; the one before the end is where a failed run failed.
    std::size_t failing = stages.size();
    // Searches backwards past End, so for open, connect, end the index is 1 and connect gets the
    // blame. A programmed run, or one with no stage but End, leaves `failing` at the list's size,
    // which no index matches, so its stages all read "ok".
    if (run.outcome != UpdateOutcome::Programmed) {
        for (std::size_t i = stages.size(); i-- > 0;) {
            if (stages[i].first != IspStage::End) {
                failing = i;
                break;
            }
        }
    }
    for (std::size_t i = 0; i < stages.size(); ++i) {
        // The last stage has no successor and runs until runEnd, which must therefore be on the
        // watch's time like the stage starts. A stage begun at 200 ms and followed by one at 450
        // ms lasted 250 ms.
        const auto until = i + 1 < stages.size() ? stages[i + 1].second : run.runEnd;
        const char* outcome = i != failing ? "ok" : interrupted ? "interrupted" : "failed";
        record.stages.push_back(
            {std::string(StageName(stages[i].first)), outcome, until - stages[i].second});
    }
    // The outer test asks whether the application was awaited, the dereferenced value whether it
    // came back. An empty optional adds no entry.
    if (run.applicationStarted) {
        record.stages.push_back({"application-start", *run.applicationStarted ? "ok" : "failed",
                                 watch.Now() - run.runEnd});
    }
}

}  // namespace

RunRecord RecordOfRun(const FinishedRun& run, const IspSession& session, const RunWatch& watch) {
    RunRecord record;
    record.start = UtcText(run.start);
    record.programVersion = run.programVersion;
    record.imageCaption = run.imageCaption;
    record.imageChecksum = session.expectedChecksum;
    record.expectedChecksum = session.expectedChecksum;
    if (run.device) {
        record.devicePath = run.device->path;
        record.vendorId = run.device->vendorId;
        record.productId = run.device->productId;
    }

    record.outcome = std::string(UpdateOutcomeName(run.outcome));
    // Zero means not known here and for the version and device id below, so those fields stay
    // unset rather than record a zero.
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
    // Has no check for zero: once LoadImage has begun, the words go in as they stand.
    if (reached(IspStage::LoadImage)) record.configWords = session.connection.configWords;
    record.lastError = std::string(IspErrorName(session.failure.lastError));
    record.reportedChecksum = session.failure.reportedChecksum;
    record.deviceGone = session.failure.deviceGone;
    record.applicationStarted = run.applicationStarted;

    AddStageRecords(record, run, watch);

    record.result = std::string(VerdictName(run.verdict));
    record.why = run.verdict.why;
    record.wallTime = watch.Now();
    using Result = UpdateVerdict::Result;
    // Interrupted runs keep their packets as well as failed ones; a run that ended well leaves
    // them out, which keeps its line short.
    if (run.verdict.result != Result::Updated && run.verdict.result != Result::Written) {
        record.packets = watch.Packets();
    }
    return record;
}

RecordWrite StoreRun(const std::optional<std::filesystem::path>& file, const RunRecord& record) {
    if (file) return AppendRunRecord(*file, record);
    // `written` is false by default, so the caller sees this as it would a failed append, with the
    // reason in `problem`.
    RecordWrite write;
    write.problem = "no home folder to keep the record in";
    return write;
}

}  // namespace fu
