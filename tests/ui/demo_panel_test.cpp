// The demo edition's panel: each fault it offers shows in the next update as the user would see it.
#include "ui/demo/demo_panel.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include "isp/packet.h"
#include "window_rig.h"

namespace fu {
namespace {

struct FaultCase {
    const char* name;
    DemoFault fault;
    bool succeeded;
    bool resent;  // a resend notice went to the device
    DeviceState idleAfter;
};

void PrintTo(const FaultCase& row, std::ostream* out) {
    *out << row.name;
}

class DemoFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(DemoFaults, ShowInTheNextUpdate) {
    const FaultCase& c = GetParam();
    WindowRig rig(UsbForm::Absent);
    DemoPanel panel(rig.controller);
    UpdaterWindow& window = rig.Start();

    panel.ChooseFault(c.fault);
    panel.PlugBootloader();
    WAIT_UNTIL(IdleScreen(window) == std::optional(DeviceState::BootloaderReady));
    UpdateButton(window)->click();

    EXPECT_EQ(window.Flow().State().phase, FlowState::Phase::ResultDue);
    WAIT_UNTIL(window.Flow().State().phase == FlowState::Phase::ResultPause);
    EXPECT_EQ(window.Flow().Shown().scene, c.succeeded ? Scene::Success : Scene::Failure);
    bool resent = false;
    for (const PacketRecord& record : rig.controller.Packets()) {
        resent = resent || record.packet[0] == static_cast<std::uint8_t>(IspCommand::ResendNotice);
    }
    EXPECT_EQ(resent, c.resent);
    WAIT_UNTIL(IdleScreen(window) == std::optional(c.idleAfter));
}

INSTANTIATE_TEST_SUITE_P(Demo, DemoFaults,
                         testing::Values(FaultCase{"None", DemoFault::None, true, false,
                                                   DeviceState::ApplicationMode},
                                         // One damaged reply costs a resend, not the update.
                                         FaultCase{"DamagedReply", DemoFault::DamagedReply, true,
                                                   true, DeviceState::ApplicationMode},
                                         // Half an image stays in the bootloader.
                                         FaultCase{"DeadDevice", DemoFault::DeadDevice, false,
                                                   false, DeviceState::BootloaderReady},
                                         FaultCase{"WrongChecksum", DemoFault::WrongChecksum, false,
                                                   false, DeviceState::ApplicationMode},
                                         FaultCase{"DamagedReplies", DemoFault::DamagedReplies,
                                                   false, true, DeviceState::BootloaderReady},
                                         // The bootloader left; its application never came.
                                         FaultCase{"NotStarted", DemoFault::NotStarted, false,
                                                   false, DeviceState::NoDevice}),
                         [](const auto& row) { return std::string(row.param.name); });

// Closing the panel closes the updater with it: the two are one demo.
TEST(DemoPanelClose, ClosesTheUpdater) {
    WindowRig rig(UsbForm::Absent);
    DemoPanel panel(rig.controller, &rig.backend, &rig.liveNotices);
    UpdaterWindow& window = rig.Start();
    panel.CloseWith(window);
    panel.show();
    ASSERT_TRUE(window.isVisible());
    panel.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.Flow().State().phase, FlowState::Phase::Closed);
}

// The panel's "Not allowed" choice: the window says so in place of the plug-in picture, and
// leaves that screen when the choice is taken back.
TEST(DemoNotAllowed, TogglesTheWindowsNotAllowedScreen) {
    WindowRig rig(UsbForm::Absent);
    DemoPanel panel(rig.controller, &rig.backend, &rig.liveNotices);
    UpdaterWindow& window = rig.Start();
    auto* toggle = panel.findChild<QPushButton*>("NotAllowed");
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->text(), "&Not allowed");

    panel.PlugBootloader();
    WAIT_UNTIL(IdleScreen(window) == std::optional(DeviceState::BootloaderReady));
    toggle->click();
    // The window still holds the bootloader it opened; a replug is what would show the change.
    panel.Unplug();
    panel.PlugBootloader();
    WAIT_UNTIL(IdleScreen(window) == std::optional(DeviceState::NotAllowed));
    toggle->click();
    WAIT_UNTIL(IdleScreen(window) == std::optional(DeviceState::BootloaderReady));
}

}  // namespace
}  // namespace fu
