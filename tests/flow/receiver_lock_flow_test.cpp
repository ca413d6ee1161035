// The window and the one-run-per-receiver lock: its idle handle holds no lock, a press on a
// receiver another run holds fails at once and sends nothing, and its own run holds the lock.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "flow_rig.h"
#include "record/scratch_folder.h"
#include "update/receiver_lock.h"

namespace fu {
namespace {

// The window on a bootloader whose path is a file, so that its runs take a real lock.
struct LockedReceiverRig {
    LockedReceiverRig() : rig(UsbForm::Bootloader) {
        node = (folder.path / "hidraw5").string();
        std::ofstream(node) << "";
        rig.backend.SetBootloaderPath(node);
        rig.Start();
    }
    ScratchFolder folder;
    std::string node;
    FlowRig rig;
};

TEST(FlowReceiverLock, TheIdleWindowHoldsNoLock) {
    LockedReceiverRig locked;
    ASSERT_EQ(locked.rig.IdleScreen(), DeviceState::BootloaderReady);
    EXPECT_FALSE(locked.rig.flow->Link().deviceHandle.IsEmpty()) << "the idle handle is held";
    EXPECT_EQ(ReceiverLock(locked.node).Taken(), ReceiverLock::State::Held);
}

TEST(FlowReceiverLock, APressOnAReceiverAnotherRunHoldsFailsAtOnceAndSendsNothing) {
    LockedReceiverRig locked;
    FlowRig& rig = locked.rig;
    const ReceiverLock otherRun(locked.node);
    ASSERT_EQ(otherRun.Taken(), ReceiverLock::State::Held);
    const auto pressed = rig.clock.Now();
    rig.flow->PressUpdate();
    ASSERT_TRUE(rig.RunUntil([&] { return rig.flow->Shown().scene == Scene::Failure; }));
    // Nothing to wait for: the failure comes without the wait for the application.
    EXPECT_LT(rig.clock.Now() - pressed, rig.timings.resultDue);
    EXPECT_EQ(rig.flow->Shown().failure, FailureReason::ReceiverBusy);
    EXPECT_NE(rig.flow->Shown().failureWords.find("Another update is running on this receiver."),
              std::string::npos)
        << rig.flow->Shown().failureWords;
    EXPECT_TRUE(rig.controller.Packets().empty());
}

TEST(FlowReceiverLock, TheWindowsRunHoldsTheReceiverUntilItEnds) {
    LockedReceiverRig locked;
    FlowRig& rig = locked.rig;
    std::optional<ReceiverLock::State> midRun;
    rig.controller.SetResponseHook([&](const PacketRecord& packet, PacketResponse&) {
        if (packet.ordinal == 50) midRun = ReceiverLock(locked.node).Taken();
    });
    rig.flow->PressUpdate();
    ASSERT_TRUE(rig.RunUntil([&] { return rig.flow->Shown().scene == Scene::Success; }));
    EXPECT_EQ(midRun, ReceiverLock::State::Busy);
    EXPECT_EQ(ReceiverLock(locked.node).Taken(), ReceiverLock::State::Held);
}

}  // namespace
}  // namespace fu
