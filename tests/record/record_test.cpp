// The record of update runs: what a run's line holds, and that a record that cannot be written
// neither stops a run nor changes its outcome. Runs go through the simulated controller.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "image/embedded_firmware.h"
#include "record/finished_run.h"
#include "record/record_file.h"
#include "record/scratch_folder.h"
#include "sim/simulated_setup.h"
#include "update/update_service.h"

namespace fu {
namespace {

namespace fs = std::filesystem;

// Keeps the last position set and gives it back, which is all a run needs of a progress display
// here.
class BarProgress final : public ProgressPort {
  public:
    int Position() const override { return position_; }
    void SetPosition(int position) override { position_ = position; }

  private:
    int position_ = 0;
};

// One entry for each line without its LF. A missing file gives an empty list, so a size check also
// covers a record that was not written.
std::vector<std::string> Lines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// One update over a fresh simulated controller in its bootloader, recorded into `file`.
struct RecordedRunFixture {
    explicit RecordedRunFixture(fs::path recordFile) {
        sim.controller.Bootloader().SetVersion(38);
        sim.controller.PlugBootloader();
        settings.recordFile = std::move(recordFile);
        settings.programVersion = "9.8.7";
        settings.imageCaption = std::string(EmbeddedFirmwareCaption());
        // A fixed clock: 1,800,000,000 seconds after the epoch is 2027-01-15T08:00:00Z, the start
        // that the failed-run test expects in its record.
        settings.now = [] { return std::chrono::system_clock::from_time_t(1'800'000'000); };
        request.awaitApplication = true;
    }
    // Each call builds a new session and a new service from the current settings and request, so a
    // test may change those between construction and Run. The link, connection, image and
    // simulated controller carry over to the next call.
    UpdateResult Run() {
        IspSession session{sim.backend,
                           link,
                           connection,
                           *image,
                           EmbeddedFirmwareLines(),
                           EmbeddedFirmwareChecksum(),
                           pump};
        return UpdateService(settings).Run(session, progress, nullptr, request);
    }

    // Must stay ahead of link: members are initialised in the order they are declared, and link
    // takes sim.clock.
    SimulatedSetup sim;
    IspLink link{sim.clock};
    IspConnection connection;
    std::unique_ptr<FirmwareImage> image = std::make_unique<FirmwareImage>();
    NoMessagePump pump;
    BarProgress progress;
    UpdateSettings settings;
    RunRequest request;
};

// The controller vanishes after 100 packets, in the middle of writing. The record is then read
// back from the file, so the JSON is tested both ways along with what the run collected.
TEST(RunRecord, FailedRunKeepsWhatTheDeviceSaidTheStagesAndTheLastSixteenPackets) {
    ScratchFolder folder;
    RecordedRunFixture f(folder.path / "state" / "updates.jsonl");
    f.sim.controller.Bootloader().SetConfiguration(0x12345678, 0x9ABCDEF0);
    f.sim.controller.InjectFault(SimFault::UnplugAfter, 100);
    const UpdateResult run = f.Run();
    ASSERT_TRUE(run.write.written) << run.write.problem;

    const std::vector<std::string> lines = Lines(*f.settings.recordFile);
    ASSERT_EQ(lines.size(), 1u);
    const std::optional<RunRecord> read = RunRecordFromJson(lines[0]);
    ASSERT_TRUE(read);
    const RunRecord& record = *read;
    EXPECT_EQ(record.start, "2027-01-15T08:00:00Z");
    EXPECT_EQ(record.programVersion, "9.8.7");
    EXPECT_EQ(record.imageCaption, EmbeddedFirmwareCaption());
    EXPECT_EQ(record.imageChecksum, EmbeddedFirmwareChecksum());
    EXPECT_EQ(record.imageLength, 20940u);
    EXPECT_EQ(record.devicePath, SimBackend::BootloaderPath);
    EXPECT_EQ(record.vendorId, 0x0416);
    EXPECT_EQ(record.productId, 0xA316);
    EXPECT_EQ(record.bootloaderVersion, 38);
    EXPECT_EQ(record.deviceId, f.sim.controller.Bootloader().DeviceId());
    ASSERT_TRUE(record.configWords);
    EXPECT_EQ(*record.configWords, (std::array<std::uint32_t, 2>{0x12345678, 0x9ABCDEF0}));
    EXPECT_EQ(record.outcome, "ProgrammingFailed");
    EXPECT_EQ(record.result, "Unplugged");
    EXPECT_EQ(record.why, "The controller was unplugged.");
    EXPECT_TRUE(record.deviceGone);
    EXPECT_EQ(record.lastError, "IspTimeout");
    // Tests that the optional is empty, not that it holds false: the run ended before the question
    // of the application starting came up.
    EXPECT_FALSE(record.applicationStarted);

    std::vector<std::string> stages, outcomes;
    for (const StageRecord& stage : record.stages) {
        stages.push_back(stage.stage);
        outcomes.push_back(stage.outcome);
    }
    // The verify stage is missing because the write failed, yet the end stage still runs and
    // counts as ok although the device is gone.
    EXPECT_EQ(stages, (std::vector<std::string>{"open", "connect", "load-image", "write", "end"}));
    EXPECT_EQ(outcomes, (std::vector<std::string>{"ok", "ok", "ok", "failed", "ok"}));
    // The erase alone takes the simulated controller 100 ms.
    EXPECT_GE(record.stages[3].time, std::chrono::milliseconds(100));
    // The run's whole time includes the write stage, so it cannot be shorter.
    EXPECT_GE(record.wallTime, record.stages[3].time);

    // The ring ends on the end command that found the device gone, after the packet the
    // device took before it went away (as the device saw it) and the reply before that.
    ASSERT_EQ(record.packets.size(), PacketRingSize);
    // Counts from the end of the ring: at(1) is the newest packet, at(PacketRingSize) the oldest.
    const auto at = [&](std::size_t fromEnd) { return record.packets[PacketRingSize - fromEnd]; };
    EXPECT_EQ(at(1).direction, "not-sent");
    EXPECT_EQ(at(1).hex.substr(0, 8), "ab000000");
    EXPECT_EQ(at(2).direction, "sent");
    std::string seen;
    // The unplugging came after 100 packets, so index 99 is the last one the controller took. Its
    // bytes are turned into lowercase hex, two digits each, to match the record's form.
    for (const std::uint8_t byte : f.sim.controller.Packets().at(99).packet) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", byte);
        seen += digits;
    }
    EXPECT_EQ(at(2).hex, seen);
    EXPECT_EQ(at(2).hex.substr(0, 8), "00000000");  // a continuation
    EXPECT_EQ(at(3).direction, "received");
    // 128 hex digits are a full packet of 64 bytes.
    EXPECT_EQ(at(3).hex.size(), 128u);
    EXPECT_LE(at(3).at, at(2).at);
}

TEST(RunRecord, OutcomesAndTheirFailingStage) {
    struct Row {
        const char* name;
        std::vector<FaultPlan> faults;
        bool plugged;
        const char* result;
        const char* failedStage;  // null: none failed
        bool packetsKept;
    };
    // Made outside the table so that the row below stays readable.
    FaultPlan wrongChecksum = Fault(SimFault::WrongChecksum, 1, true);
    const std::vector<Row> rows = {
        {"Updated", {}, true, "Updated", nullptr, false},
        {"NotFound", {}, false, "BootloaderNotFound", "open", false},
        {"NoAnswerAtConnect", {Fault(SimFault::NoReply, 3)}, true, "NoAnswer", "connect", true},
        {"ChecksumMismatch", {wrongChecksum}, true, "ChecksumMismatch", "verify", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScratchFolder folder;
        RecordedRunFixture f(folder.path / "updates.jsonl");
        // Undoes the plugging done by the fixture's constructor.
        if (!row.plugged) f.sim.controller.Unplug();
        for (const FaultPlan& fault : row.faults) f.sim.controller.InjectFault(fault);
        const RunRecord record = f.Run().record;
        EXPECT_EQ(record.result, row.result);
        std::string failed;
        for (const StageRecord& stage : record.stages) {
            // Keeps the last stage that was not ok, or an empty string if there was none, which is
            // what a null failedStage is compared with.
            if (stage.outcome != "ok") failed = stage.stage;
        }
        EXPECT_EQ(failed, row.failedStage ? row.failedStage : "");
        // Packets are kept for a run that failed after opening the device. A successful run drops
        // them, and NotFound had none to keep.
        EXPECT_EQ(!record.packets.empty(), row.packetsKept);
    }
}

// Both runs use one fixture, and so one connection. The first leaves a version, a device ID and
// configuration words behind, and none of them may turn up in the second run's record.
TEST(RunRecord, ARunDoesNotPassOffWhatAnEarlierRunReadAsItsOwn) {
    ScratchFolder folder;
    RecordedRunFixture f(folder.path / "updates.jsonl");
    f.sim.controller.Bootloader().SetConfiguration(0x12345678, 0x9ABCDEF0);
    ASSERT_EQ(f.Run().record.result, "Updated");
    // The same program-wide records, the next press, one refused before the device ID is read.
    f.sim.controller.PlugBootloader();
    f.sim.controller.Bootloader().SetVersion(0);
    const RunRecord record = f.Run().record;
    EXPECT_EQ(record.result, "NoAnswer");
    EXPECT_FALSE(record.bootloaderVersion);
    EXPECT_FALSE(record.deviceId);
    EXPECT_FALSE(record.configWords);
}

TEST(RunRecord, WrittenButNotStartedAndTheWindowsOpenVerdict) {
    ScratchFolder folder;
    {
        RecordedRunFixture f(folder.path / "a.jsonl");
        // An hour outlasts the wait for the application, so the image is written and checked but
        // the run still ends as NotStarted.
        f.sim.controller.SetApplicationStartDelay(std::chrono::hours(1));
        const UpdateResult run = f.Run();
        EXPECT_EQ(run.record.result, "NotStarted");
        // Holds only if the optional has a value and that value is false; an empty one would not
        // compare equal. Written, below, is the empty case.
        EXPECT_EQ(run.record.applicationStarted, false);
        EXPECT_EQ(run.record.stages.back().stage, "application-start");
        EXPECT_EQ(run.record.stages.back().outcome, "failed");
        EXPECT_FALSE(run.record.packets.empty());
    }
    {
        // The window judges the application's return itself, later: the record leaves it open.
        RecordedRunFixture f(folder.path / "b.jsonl");
        f.request.awaitApplication = false;
        const UpdateResult run = f.Run();
        EXPECT_EQ(run.record.result, "Written");
        EXPECT_FALSE(run.record.applicationStarted.has_value());
        // Written counts as a success, so its packets are dropped, whereas NotStarted above keeps
        // them.
        EXPECT_TRUE(run.record.packets.empty());
    }
}

TEST(RecordFile, AnUnwritableFolderNeitherStopsTheRunNorChangesItsOutcome) {
    ScratchFolder folder;
    // A file where the folder should be: no account, root included, can create it.
    std::ofstream(folder.path / "state") << "not a folder";
    RecordedRunFixture f(folder.path / "state" / "firmware-updater" / "updates.jsonl");
    const UpdateResult run = f.Run();
    // The device's outcome and the record's fate are reported apart: the update is complete, and
    // write alone tells of the failure.
    EXPECT_EQ(run.outcome, UpdateOutcome::Programmed);
    EXPECT_EQ(run.record.result, "Updated");
    EXPECT_FALSE(run.write.written);
    EXPECT_NE(run.write.problem.find("cannot create"), std::string::npos) << run.write.problem;
}

// The demo editions' runs of the simulated receiver go to their own record beside the user's, so
// the record a person sends holds only real runs.
TEST(RecordFile, TheDemosRunsGoToTheirOwnRecordBesideTheUsers) {
    ScratchFolder folder;
    const char* earlier = std::getenv("XDG_STATE_HOME");
    // Copies the text at once, since the pointer from getenv may no longer be valid after setenv
    // changes the same variable.
    const std::optional<std::string> restore =
        earlier ? std::optional<std::string>(earlier) : std::nullopt;
    ASSERT_EQ(setenv("XDG_STATE_HOME", folder.path.c_str(), 1), 0);
    // Both settings take their path from the environment as they are made, so they have to be
    // built before the variable is put back.
    const UpdateSettings demo = DemoUpdateSettings();
    const UpdateSettings own = DefaultUpdateSettings();
    // Restored ahead of the checks, so a failed ASSERT cannot leave the changed variable to later
    // tests. A variable that was not set is removed again, not set to empty.
    if (restore) {
        setenv("XDG_STATE_HOME", restore->c_str(), 1);
    } else {
        unsetenv("XDG_STATE_HOME");
    }
    const fs::path records = folder.path / "firmware-updater";
    ASSERT_EQ(own.recordFile, records / "updates.jsonl");
    ASSERT_EQ(demo.recordFile, records / "demo-updates.jsonl");

    RecordedRunFixture f(*demo.recordFile);
    ASSERT_TRUE(f.Run().write.written);
    EXPECT_EQ(Lines(records / "demo-updates.jsonl").size(), 1u);
    // The demo's run must not even create the user's record.
    EXPECT_FALSE(fs::exists(records / "updates.jsonl"));
}

// A run that opened the receiver counts toward the record's runs; one that found none is an
// attempt, kept apart.
TEST(RunRecord, OnlyARunThatOpenedTheReceiverReachedIt) {
    ScratchFolder folder;
    RecordedRunFixture reached(folder.path / "updates.jsonl");
    EXPECT_TRUE(ReachedReceiver(reached.Run().record));
    // A second fixture with its own controller, sharing just the record file with the first.
    RecordedRunFixture absent(folder.path / "updates.jsonl");
    absent.sim.controller.Unplug();
    const UpdateResult run = absent.Run();
    ASSERT_EQ(run.outcome, UpdateOutcome::BootloaderNotFound);
    EXPECT_FALSE(ReachedReceiver(run.record));
}

}  // namespace
}  // namespace fu
