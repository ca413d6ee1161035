// The demo editions' fault choices: each one shows in the next update as a user would see it,
// also after an earlier update in the same run of the demo.
#include "sim/demo_fault.h"

#include <gtest/gtest.h>

#include <optional>

#include "flow_rig.h"
#include "isp/packet.h"

namespace fu {
namespace {

struct FaultRow {
    const char* name;
    DemoFault fault;
    std::optional<FailureReason> failure;  // none: the update succeeds
    bool resent;                           // a resend notice went to the device
};

class DemoFaults : public testing::TestWithParam<FaultRow> {};

TEST_P(DemoFaults, ShowInTheNextUpdate) {
    const FaultRow& row = GetParam();
    FlowRig rig(UsbForm::Bootloader);
    UpdaterFlow& flow = rig.Start();
    // A first update moves the controller's packet count on.
    flow.PressUpdate();
    ASSERT_TRUE(rig.RunUntil([&] { return rig.IdleScreen() == DeviceState::ApplicationMode; }));
    rig.controller.Unplug();
    rig.controller.PlugBootloader();
    ArmDemoFault(rig.controller, row.fault);
    rig.runStarting = [&] { DemoFaultAtUpdateStart(rig.controller, row.fault); };
    ASSERT_TRUE(rig.RunUntil([&] { return rig.IdleScreen() == DeviceState::BootloaderReady; }));
    // The window's own looks at the receiver meanwhile set off nothing.
    rig.RunFor(std::chrono::seconds(2));
    ASSERT_EQ(rig.IdleScreen(), DeviceState::BootloaderReady);

    flow.PressUpdate();
    ASSERT_TRUE(rig.RunUntil([&] { return flow.State().phase == FlowState::Phase::ResultPause; }));

    EXPECT_EQ(flow.Shown().scene, row.failure ? Scene::Failure : Scene::Success);
    EXPECT_EQ(flow.Shown().failure, row.failure);
    bool resent = false;
    for (const PacketRecord& record : rig.controller.Packets()) {
        resent = resent || record.packet[0] == static_cast<std::uint8_t>(IspCommand::ResendNotice);
    }
    EXPECT_EQ(resent, row.resent);
}

INSTANTIATE_TEST_SUITE_P(
    Demo, DemoFaults,
    testing::Values(
        FaultRow{"None", DemoFault::None, std::nullopt, false},
        // One damaged reply costs a resend, not the update.
        FaultRow{"DamagedReply", DemoFault::DamagedReply, std::nullopt, true},
        FaultRow{"DeadDevice", DemoFault::DeadDevice, FailureReason::NoAnswer, false},
        FaultRow{"WrongChecksum", DemoFault::WrongChecksum, FailureReason::ChecksumMismatch, false},
        // Every reply damaged: the resends run out.
        FaultRow{"DamagedReplies", DemoFault::DamagedReplies, FailureReason::DamagedReplies, true},
        FaultRow{"NotStarted", DemoFault::NotStarted, FailureReason::NotStarted, false},
        // Gone as Update is pressed: the update's own look finds no bootloader.
        FaultRow{"NotFoundAfterUpdate", DemoFault::NotFoundAfterUpdate,
                 FailureReason::BootloaderNotFound, false}),
    [](const auto& row) { return std::string(row.param.name); });

// A choice replaces the one before it: only the last chosen fault is planned.
TEST(DemoFaults, AChoiceReplacesTheOneBefore) {
    FlowRig rig(UsbForm::Bootloader);
    UpdaterFlow& flow = rig.Start();
    ArmDemoFault(rig.controller, DemoFault::DeadDevice);
    ArmDemoFault(rig.controller, DemoFault::None);
    flow.PressUpdate();
    ASSERT_TRUE(rig.RunUntil([&] { return flow.State().phase == FlowState::Phase::ResultPause; }));
    EXPECT_EQ(flow.Shown().scene, Scene::Success);
}

}  // namespace
}  // namespace fu
