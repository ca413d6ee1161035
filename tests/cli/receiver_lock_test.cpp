// One writer per receiver: two processes on one receiver (here a file standing for its device
// node, which both lock as they would the node), and a lock that dies with its process.
#include "update/receiver_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "cli/command_line_rig.h"
#include "cli/fixture_system.h"
#include "image/embedded_firmware.h"
#include "record/record_file.h"

namespace fu {
namespace {

// A second process updating the receiver at `node`, which stops on its 50th packet, holding the
// receiver, until told to go on. Exits 0 when it updated and the flash holds the whole image.
class HoldingProcess {
  public:
    HoldingProcess(const std::string& node, const std::filesystem::path& record) {
        EXPECT_EQ(pipe(holding_), 0);
        EXPECT_EQ(pipe(goOn_), 0);
        pid_ = fork();
        if (pid_ == 0) _exit(Child(node, record));
        close(holding_[1]);
        close(goOn_[0]);
        char byte = 0;
        // The child's rig is in its run, its lock held, once this byte comes.
        EXPECT_EQ(read(holding_[0], &byte, 1), 1);
    }
    ~HoldingProcess() {
        close(holding_[0]);
        close(goOn_[1]);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    int GoOnAndExitCode() {
        EXPECT_EQ(write(goOn_[1], "g", 1), 1);
        return Wait();
    }
    void Kill() {
        kill(pid_, SIGKILL);
        Wait();
    }

  private:
    int Wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int Child(const std::string& node, const std::filesystem::path& record) {
        CommandLineRig rig;
        rig.commandLine.recordFile = record;
        rig.sim.backend.SetBootloaderPath(node);
        rig.sim.controller.PlugBootloader();
        struct HoldAt final : SimObserver {
            HoldAt(int holding, int goOn) : holding_(holding), goOn_(goOn) {}
            void PacketReceived(const PacketRecord& packet) override {
                if (packet.ordinal != 50) return;
                char byte = 0;
                if (write(holding_, "h", 1) != 1 || read(goOn_, &byte, 1) != 1) _exit(3);
            }
            int holding_, goOn_;
        } hold(holding_[1], goOn_[0]);
        rig.sim.controller.AddObserver(hold);
        const int code = rig.Run({"--update"});
        rig.sim.controller.RemoveObserver(hold);
        const ApromImageRecord& image = rig.sim.controller.Bootloader().Image();
        const bool whole =
            image.length != 0 && image.received == image.length &&
            rig.sim.controller.Bootloader().ImageChecksum() == EmbeddedFirmwareChecksum();
        return code == 0 && whole ? 0 : 1;
    }

    int holding_[2]{-1, -1};
    int goOn_[2]{-1, -1};
    pid_t pid_ = -1;
};

struct TwoWriters {
    TwoWriters() {
        node = (rig.folder.path / "hidraw7").string();
        std::ofstream(node) << "";
        rig.sim.backend.SetBootloaderPath(node);
        rig.sim.controller.PlugBootloader();
    }
    CommandLineRig rig;
    std::string node;
};

TEST(ReceiverLock, ASecondProcessIsToldAnotherUpdateIsRunningAndLeavesTheReceiverAlone) {
    TwoWriters writers;
    HoldingProcess first(writers.node, *writers.rig.commandLine.recordFile);
    EXPECT_EQ(writers.rig.Run({"--update"}), 10);
    const std::string said = writers.rig.out.str();
    EXPECT_NE(said.find("Another update is running on this receiver."), std::string::npos) << said;
    EXPECT_EQ(said.find("Unplug"), std::string::npos) << said;
    EXPECT_TRUE(writers.rig.sim.controller.Packets().empty());
    // The first goes on undisturbed to the whole image.
    EXPECT_EQ(first.GoOnAndExitCode(), 0);
    // One written run; the refused one is an attempt, which pushes no run out.
    const RecordRead record = ReadRunRecords(*writers.rig.commandLine.recordFile);
    ASSERT_EQ(record.runs.size(), 2u);
    EXPECT_EQ(record.runs[0].result, "ReceiverBusy");
    EXPECT_FALSE(ReachedReceiver(record.runs[0]));
    EXPECT_EQ(record.runs[1].result, "Updated");
    // And once it has ended, the receiver is free again.
    EXPECT_EQ(ReceiverLock(writers.node).Taken(), ReceiverLock::State::Held);
}

TEST(ReceiverLock, AKilledProcessLeavesNoLockBehind) {
    TwoWriters writers;
    HoldingProcess first(writers.node, writers.rig.folder.path / "other.jsonl");
    EXPECT_EQ(ReceiverLock(writers.node).Taken(), ReceiverLock::State::Busy);
    first.Kill();
    EXPECT_EQ(writers.rig.Run({"--update"}), 0) << writers.rig.out.str();
}

TEST(ReceiverLock, TwoRunsInOneProcessAreKeptApartAndAPathWithoutAFileIsNotLocked) {
    ScratchFolder folder;
    const std::string node = (folder.path / "hidraw3").string();
    std::ofstream(node) << "";
    {
        const ReceiverLock held(node);
        ASSERT_EQ(held.Taken(), ReceiverLock::State::Held);
        EXPECT_EQ(ReceiverLock(node).Taken(), ReceiverLock::State::Busy);
        // Another receiver is another lock.
        const std::string other = (folder.path / "hidraw4").string();
        std::ofstream(other) << "";
        EXPECT_EQ(ReceiverLock(other).Taken(), ReceiverLock::State::Held);
    }
    EXPECT_EQ(ReceiverLock(node).Taken(), ReceiverLock::State::Held);
    EXPECT_EQ(ReceiverLock("1-2:1.0").Taken(), ReceiverLock::State::Unlocked);
}

}  // namespace
}  // namespace fu
