// The Update press: the run on screen, its result, the result's pause, the return to the
// attached device, and what may and may not happen during the run and during the result.
#include <gtest/gtest.h>

#include <regex>

#include "device/hid_device_finder.h"
#include "flow_rig.h"
#include "isp/packet.h"

namespace fu {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using Phase = FlowState::Phase;

const FlowTimings Designed;
// The result stays up a while after its pause, so that a press can come on it.
const FlowTimings ResultOutlastsPause = [] {
    FlowTimings timings;
    timings.backToDevice = timings.resultPause * 2;
    return timings;
}();

std::size_t CountPackets(const SimulatedController& controller, IspCommand command) {
    std::size_t count = 0;
    for (const PacketRecord& record : controller.Packets()) {
        if (record.packet[0] == static_cast<std::uint8_t>(command)) ++count;
    }
    return count;
}

/// The scene behind the strip: the ready picture until the first busy frame, then busy frames.
std::string WithScene(const std::string& screen) {
    return std::regex_replace(screen, std::regex("^(BootloaderReady|Updating[1-4])\\b"), "Scene");
}

/// When the result showed and when its pause was over, on the simulated clock.
struct ResultLog {
    explicit ResultLog(FlowRig& rig) {
        rig.OnTick(FlowTimer::ResultDue, [this, &rig] {
            if (rig.flow->State().phase == Phase::ResultPause) {
                shownAt = rig.LastTickAt();
                screen = Describe(rig.flow->Shown());
                words = rig.flow->Shown().words;
                ++results;
            } else if (pauseOverAt.count() < 0) {
                pauseOverAt = rig.LastTickAt();
            }
        });
    }
    microseconds shownAt{-1};
    microseconds pauseOverAt{-1};
    std::string screen;
    std::string words;
    int results = 0;
};

/// The plug-in animation runs; the picture that was up stays until its first frame.
bool TowardsNoDevice(const UpdaterFlow& flow) {
    return flow.State().animating && flow.State().animatedScene == Scene::PlugIn &&
           flow.Shown().strip == Strip::None && !flow.Shown().failure;
}

struct UpdateCase {
    const char* name;
    UsbForm startForm;
    void (*prepare)(FlowRig&);  // after start-up, before the press
    const char* screenAfterRun;
    int barAfterRun;
    bool busyFramesAfterRun;
    const char* resultScreen;
    std::string resultWords;
    DeviceState idleAfter;
    // A controller pulled out mid-run leaves nothing to wait for: the result follows at once.
    bool resultAtOnce = false;
};

void PrintTo(const UpdateCase& row, std::ostream* out) {
    *out << row.name;
}

class UpdatePress : public testing::TestWithParam<UpdateCase> {};

TEST_P(UpdatePress, ShowsTheResultThenTheAttachedDevice) {
    const UpdateCase& c = GetParam();
    FlowRig rig(c.startForm);
    UpdaterFlow& flow = rig.Start();
    c.prepare(rig);
    ResultLog result(rig);

    flow.PressUpdate();  // returns once the run has returned
    const auto runEnded = rig.clock.Now();

    EXPECT_EQ(WithScene(Describe(flow.Shown())), c.screenAfterRun);
    EXPECT_EQ(flow.Shown().progress, c.barAfterRun);
    EXPECT_EQ(rig.TimerActive(FlowTimer::Animation), c.busyFramesAfterRun);
    EXPECT_EQ(flow.State().phase, Phase::ResultDue);
    EXPECT_TRUE(flow.Link().deviceHandle.IsEnded());
    const milliseconds wait = c.resultAtOnce ? milliseconds(0) : Designed.resultDue;
    EXPECT_EQ(rig.TimerInterval(FlowTimer::ResultDue), wait);

    ASSERT_TRUE(rig.RunUntil([&] { return result.pauseOverAt.count() >= 0; }));
    EXPECT_EQ(result.shownAt - runEnded, wait);
    EXPECT_EQ(result.screen, c.resultScreen);
    EXPECT_EQ(result.words, c.resultWords);
    EXPECT_EQ(result.pauseOverAt - result.shownAt, Designed.resultPause);
    EXPECT_FALSE(rig.TimerActive(FlowTimer::ResultDue));
    ASSERT_TRUE(rig.RunUntil([&] { return rig.IdleScreen() == c.idleAfter; }));
    EXPECT_FALSE(rig.TimerActive(FlowTimer::BackToDevice));
    rig.RunFor(Designed.resultDue * 2);
    EXPECT_EQ(result.results, 1);
}

// The failure screen's second line, after its reason.
#define WHAT_TO_DO "Unplug the controller, hold Reset while plugging it in, and press Update again."

void Nothing(FlowRig&) {}
// The controller is back in its bootloader (Reset held again) right after the run.
void BackInBootloader(FlowRig& rig) {
    rig.controller.SetResponseHook([&rig](const PacketRecord& packet, PacketResponse&) {
        if (packet.packet[0] == static_cast<std::uint8_t>(IspCommand::RunAprom)) {
            rig.Post([&rig] { rig.controller.PlugBootloader(); });
        }
    });
}
// The same, with another receiver's application listed beside it.
void BackInBootloaderBesideAnApplication(FlowRig& rig) {
    rig.backend.AddInterface({"other:application", ApplicationVendorId, ApplicationProductId});
    BackInBootloader(rig);
}
void ApplicationNeverStarts(FlowRig& rig) {
    rig.controller.SetApplicationStartDelay(std::chrono::hours(1));
}
void WrongChecksum(FlowRig& rig) {
    rig.controller.InjectFault(Fault(SimFault::WrongChecksum, 1, true));
}
void NoReplyAtAll(FlowRig& rig) {
    rig.controller.InjectFault(Fault(SimFault::NoReply, 1, true));
}
void DamagedReplies(FlowRig& rig) {
    rig.controller.InjectFault(Fault(SimFault::WrongEcho, 20, true));
}
void UnpluggedMidTransfer(FlowRig& rig) {
    rig.controller.InjectFault(Fault(SimFault::UnplugAfter, 20));
}
void UnplugUnseen(FlowRig& rig) {
    rig.controller.Unplug();
}

INSTANTIATE_TEST_SUITE_P(
    Flow, UpdatePress,
    testing::Values(
        // The built-in image without resends ends the bar at 393 of 550.
        UpdateCase{"Success", UsbForm::Bootloader, Nothing, "Scene Updating Progress", 393, true,
                   "Success Success", "Update successful.", DeviceState::ApplicationMode},
        // Notices while the result is awaited change nothing; the result step looks itself.
        UpdateCase{"ProgrammedButBootloaderStillThere", UsbForm::Bootloader, BackInBootloader,
                   "Scene Updating Progress", 393, true, "Failure Failure FailureLine",
                   "Update failed. The firmware was written, but the controller did not start "
                   "it. " WHAT_TO_DO,
                   DeviceState::BootloaderReady},
        UpdateCase{"ProgrammedButBootloaderStillThereBesideAnApplication", UsbForm::Bootloader,
                   BackInBootloaderBesideAnApplication, "Scene Updating Progress", 393, true,
                   "Failure Failure FailureLine",
                   "Update failed. The firmware was written, but the controller did not start "
                   "it. " WHAT_TO_DO,
                   DeviceState::BootloaderReady},
        UpdateCase{"ProgrammedButNothingThere", UsbForm::Bootloader, ApplicationNeverStarts,
                   "Scene Updating Progress", 393, true, "Failure Failure FailureLine",
                   "Update failed. The firmware was written, but the controller did not start "
                   "it. " WHAT_TO_DO,
                   DeviceState::NoDevice},
        UpdateCase{
            "WrongFinalChecksum", UsbForm::Bootloader, WrongChecksum, "Scene Updating Progress",
            393, true, "Failure Failure FailureLine",
            "Update failed. The checksum did not match: the controller reported 0x07A7, expected "
            "0xF858. " WHAT_TO_DO,
            DeviceState::ApplicationMode},
        // Two syncs unanswered: position 2, then one more as the run gives up.
        UpdateCase{"ConnectionFailed", UsbForm::Bootloader, NoReplyAtAll, "Scene Updating Progress",
                   3, true, "Failure Failure FailureLine",
                   "Update failed. The controller did not answer. " WHAT_TO_DO,
                   DeviceState::BootloaderReady},
        UpdateCase{"DamagedReplies", UsbForm::Bootloader, DamagedReplies, "Scene Updating Progress",
                   32, true, "Failure Failure FailureLine",
                   "Update failed. The controller's replies were damaged. " WHAT_TO_DO,
                   DeviceState::BootloaderReady},
        UpdateCase{"UnpluggedMidTransfer", UsbForm::Bootloader, UnpluggedMidTransfer,
                   "Scene Updating Progress", 32, true, "Failure Failure FailureLine",
                   "Update failed. The controller was unplugged. " WHAT_TO_DO,
                   DeviceState::NoDevice, true},
        // The bootloader went unnoticed: the button stays, no frames run, the bar went again.
        UpdateCase{"BootloaderNotFound", UsbForm::Bootloader, UnplugUnseen, "Scene Updating Update",
                   0, false, "Failure Failure FailureLine Update",
                   "Update failed. No controller in update mode was found. " WHAT_TO_DO,
                   DeviceState::NoDevice}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(UpdateBusyFrames, RunAtTheLastIdleScreensPace) {
    struct Row {
        const char* name;
        UsbForm startForm;
        milliseconds pace;
    };
    for (const Row& row :
         {Row{"bootloader from the start", UsbForm::Bootloader, Designed.firstAnimationFrame},
          Row{"bootloader plugged after NoDevice", UsbForm::Absent, Designed.noDeviceFrame}}) {
        SCOPED_TRACE(row.name);
        FlowRig rig(row.startForm);
        UpdaterFlow& flow = rig.Start();
        rig.controller.PlugBootloader();
        ASSERT_TRUE(rig.RunUntil([&] { return rig.IdleScreen() == DeviceState::BootloaderReady; }));
        // A slow receiver, so that the run lasts several frames.
        rig.controller.SetReplyLatency(milliseconds(10));
        std::vector<std::string> frames;
        rig.OnTick(FlowTimer::Animation, [&] { frames.push_back(Describe(flow.Shown())); });
        flow.PressUpdate();
        EXPECT_EQ(rig.TimerInterval(FlowTimer::Animation), row.pace);
        ASSERT_GE(frames.size(), 5u);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i], "Updating" + std::to_string(i % 4 + 1) + " Updating Progress")
                << i;
        }
    }
}

/// Runs `action` at the view's next turn once the run is mid-transfer (its messages pumped).
void DuringTransfer(FlowRig& rig, const std::function<void()>& action) {
    rig.controller.SetResponseHook([&rig, action](const PacketRecord& packet, PacketResponse&) {
        if (packet.ordinal == 40) rig.Post(action);
    });
}

TEST(UpdateShield, PressesAndNoticesDuringTheRunLeaveItAlone) {
    struct Row {
        const char* name;
        void (*action)(FlowRig&);
    };
    for (const Row& row : {Row{"a second press", [](FlowRig& rig) { rig.flow->PressUpdate(); }},
                           Row{"a removal of another device",
                               [](FlowRig& rig) { rig.flow->DeviceChange(DeviceNotice::Removal); }},
                           Row{"an arrival", [](FlowRig& rig) {
                                   rig.flow->DeviceChange(DeviceNotice::InterfaceArrival);
                               }}}) {
        SCOPED_TRACE(row.name);
        FlowRig rig(UsbForm::Bootloader);
        UpdaterFlow& flow = rig.Start();
        bool acted = false;
        std::string screenAfterAction;
        DuringTransfer(rig, [&] {
            acted = true;
            row.action(rig);
            screenAfterAction = Describe(flow.Shown());
        });
        flow.PressUpdate();

        ASSERT_TRUE(acted);
        EXPECT_TRUE(screenAfterAction.ends_with("Updating Progress")) << screenAfterAction;
        EXPECT_EQ(CountPackets(rig.controller, IspCommand::UpdateAprom), 1u);
        EXPECT_EQ(CountPackets(rig.controller, IspCommand::RunAprom), 1u);
        ASSERT_TRUE(rig.RunUntil([&] { return rig.IdleScreen() == DeviceState::ApplicationMode; }));
    }
}

TEST(UpdateShield, CloseDuringTheRunWaitsForTheEndCommand) {
    FlowRig rig(UsbForm::Bootloader);
    UpdaterFlow& flow = rig.Start();
    std::optional<bool> closeAllowed;
    DuringTransfer(rig, [&] { closeAllowed = flow.RequestClose(); });

    flow.PressUpdate();

    EXPECT_EQ(closeAllowed, false) << "put off until the end command";
    EXPECT_TRUE(rig.windowClosed);
    EXPECT_EQ(flow.State().phase, Phase::Closed);
    EXPECT_EQ(CountPackets(rig.controller, IspCommand::UpdateAprom), 1u) << "the transfer went on";
    EXPECT_EQ(rig.controller.Packets().back().packet[0],
              static_cast<std::uint8_t>(IspCommand::RunAprom));
    EXPECT_TRUE(flow.Link().deviceHandle.IsEmpty());
    for (FlowTimer timer : {FlowTimer::Animation, FlowTimer::ResultDue, FlowTimer::BackToDevice}) {
        EXPECT_FALSE(rig.TimerActive(timer));
    }
    // What was still on its way finds it closed.
    rig.controller.Unplug();
    rig.RunFor(Designed.resultDue);
    EXPECT_EQ(Describe(flow.Shown()).rfind("Updating", 0), 0u) << Describe(flow.Shown());
}

// A press on any result screen starts a run that supersedes the last result; afterwards the
// flow still follows plugs and unplugs.
TEST(FlowResultPress, RetryFromBootloaderNotFoundThenPlugAndUnplug) {
    enum class PressAt { AwaitingResult, ResultShown };
    for (const PressAt at : {PressAt::AwaitingResult, PressAt::ResultShown}) {
        SCOPED_TRACE(at == PressAt::AwaitingResult ? "awaiting the result" : "result shown");
        FlowRig rig(UsbForm::Bootloader, Notices::Live, ResultOutlastsPause);
        UpdaterFlow& flow = rig.Start();
        rig.controller.Unplug();
        flow.PressUpdate();  // the unplug went unseen: "bootloader not found"
        ASSERT_EQ(flow.State().phase, Phase::ResultDue);
        ASSERT_TRUE(flow.Shown().updateShown && flow.Shown().updateEnabled);
        if (at == PressAt::ResultShown) {
            ASSERT_TRUE(rig.RunUntil([&] { return flow.State().phase == Phase::Idle; }));
            ASSERT_EQ(Describe(flow.Shown()), "Failure Failure FailureLine Update");
            ASSERT_TRUE(rig.TimerActive(FlowTimer::BackToDevice));
        }

        int resultScreens = 0;
        rig.OnTick(FlowTimer::ResultDue, [&] {
            if (flow.State().phase == Phase::ResultPause) ++resultScreens;
        });
        flow.PressUpdate();  // the retry
        EXPECT_EQ(flow.State().phase, Phase::ResultDue);
        EXPECT_FALSE(rig.TimerActive(FlowTimer::BackToDevice))
            << "the old result's return to idle is gone";
        EXPECT_TRUE(rig.TimerActive(FlowTimer::ResultDue));
        ASSERT_TRUE(rig.RunUntil([&] { return rig.IdleScreen() == DeviceState::NoDevice; }));
        EXPECT_EQ(resultScreens, 1);

        rig.controller.PlugBootloader();
        ASSERT_TRUE(rig.RunUntil([&] { return rig.IdleScreen() == DeviceState::BootloaderReady; }));
        rig.controller.Unplug();
        ASSERT_TRUE(rig.RunUntil([&] { return rig.IdleScreen() == DeviceState::NoDevice; }));
        EXPECT_TRUE(flow.Link().deviceHandle.IsEmpty());
    }
}

// A press while an earlier result is still due, or on its screen, with the bootloader back:
// the new run outlasts the old result's wait and its return to idle, and no step of the old
// result runs during it; the new run's own result follows it once.
TEST(FlowResultPress, OldResultNeverActsDuringTheNewRun) {
    enum class PressAt { AwaitingResult, ResultShown };
    for (const PressAt at : {PressAt::AwaitingResult, PressAt::ResultShown}) {
        SCOPED_TRACE(at == PressAt::AwaitingResult ? "awaiting the result" : "result shown");
        FlowRig rig(UsbForm::Bootloader, Notices::Live, ResultOutlastsPause);
        UpdaterFlow& flow = rig.Start();
        rig.controller.Unplug();
        flow.PressUpdate();  // "bootloader not found": its result is due
        if (at == PressAt::ResultShown) {
            ASSERT_TRUE(rig.RunUntil([&] { return flow.State().phase == Phase::Idle; }));
            ASSERT_TRUE(rig.TimerActive(FlowTimer::BackToDevice));
        }
        rig.controller.SetForm(UsbForm::Bootloader);  // its notice waits behind the press
        rig.controller.SetApplicationStartDelay(std::chrono::hours(1));
        // Slow enough that the run outlasts the old result's wait and its pause.
        rig.controller.SetReplyLatency(milliseconds(40));

        const auto pressed = rig.clock.Now();
        std::vector<std::string> screensDuringRun;
        bool timerActiveMidRun = false;
        rig.controller.SetResponseHook([&](const PacketRecord&, PacketResponse&) {
            timerActiveMidRun |=
                rig.TimerActive(FlowTimer::ResultDue) || rig.TimerActive(FlowTimer::BackToDevice);
        });
        std::size_t shownBefore = rig.shown.size();
        flow.PressUpdate();
        ASSERT_GT(rig.clock.Now() - pressed,
                  ResultOutlastsPause.resultDue + ResultOutlastsPause.backToDevice)
            << "the new run outlasts the old result's wait";
        ASSERT_EQ(CountPackets(rig.controller, IspCommand::UpdateAprom), 1u)
            << "the retry found the bootloader and programmed";
        for (std::size_t i = shownBefore; i < rig.shown.size(); ++i) {
            EXPECT_EQ(rig.shown[i].strip, Strip::Updating) << Describe(rig.shown[i]);
        }
        EXPECT_FALSE(timerActiveMidRun);
        EXPECT_EQ(flow.State().phase, Phase::ResultDue);
        EXPECT_TRUE(flow.Link().deviceHandle.IsEnded()) << "the run's handle was left alone";
        ASSERT_TRUE(rig.RunUntil([&] { return flow.Shown().scene == Scene::Failure; }));
        EXPECT_EQ(flow.Shown().failure, FailureReason::NotStarted);
        ASSERT_TRUE(rig.RunUntil([&] { return rig.IdleScreen() == DeviceState::NoDevice; }));
    }
}

// An unplug during the result's pause is handled once it is over and lands on the screen of
// what is attached then.
TEST(FlowResultPress, UnplugDuringTheResultReturnsToTheRightScreen) {
    struct Row {
        const char* name;
        void (*fault)(SimulatedController&);
        const char* result;
    };
    for (const Row& row :
         {Row{"success", [](SimulatedController&) {}, "Success Success"},
          Row{"failure", [](SimulatedController& c) { c.InjectFault(SimFault::NoReply, 1, true); },
              "Failure Failure FailureLine"}}) {
        SCOPED_TRACE(row.name);
        FlowRig rig(UsbForm::Bootloader, Notices::Live, ResultOutlastsPause);
        UpdaterFlow& flow = rig.Start();
        row.fault(rig.controller);
        ResultLog result(rig);
        flow.PressUpdate();
        ASSERT_TRUE(rig.RunUntil([&] { return flow.State().phase == Phase::ResultPause; }));
        rig.controller.Unplug();
        rig.RunFor(ResultOutlastsPause.resultPause / 2);
        EXPECT_EQ(Describe(flow.Shown()), row.result) << "the unplug waited for the pause";
        EXPECT_FALSE(rig.TimerActive(FlowTimer::Animation)) << "no busy frames under the result";
        ASSERT_TRUE(rig.RunUntil([&] { return result.pauseOverAt.count() >= 0; }));
        EXPECT_TRUE(TowardsNoDevice(flow)) << "at once after the pause";
        ASSERT_TRUE(rig.RunUntil([&] { return !rig.TimerActive(FlowTimer::BackToDevice); }));
        EXPECT_EQ(rig.IdleScreen(), DeviceState::NoDevice);
    }
}

// During the result's pause the view's messages keep flowing, but the flow acts on none of
// them: a notice, a press, a tick and a close all take effect as it ends (before the result's own
// return to the device's screen), the close last of all and with nothing run after it.
TEST(FlowResultPause, ActsOnNothingUntilItEnds) {
    struct Row {
        const char* name;
        void (*action)(FlowRig&);
        // What holds as soon as the pause is over.
        bool (*afterPause)(FlowRig&, std::size_t packetsBefore);
    };
    const auto closed = [](FlowRig& r, std::size_t packetsBefore) {
        return r.windowClosed && r.flow->State().phase == Phase::Closed &&
               r.controller.Packets().size() == packetsBefore;
    };
    for (const Row& row : {
             Row{"a removal notice", [](FlowRig&r) { r.controller.Unplug(); },
                 [](FlowRig&r, std::size_t) { return TowardsNoDevice(*r.flow); }},
             Row{"a press", [](FlowRig&r) { r.flow->PressUpdate(); },
                 [](FlowRig&r, std::size_t packetsBefore) {
                     return r.controller.Packets().size() > packetsBefore;
                 }},
             Row{"a back-to-device tick",
                 [](FlowRig&r) { r.flow->TimerTick(FlowTimer::BackToDevice); },
                 [](FlowRig&r, std::size_t) {
                     return r.IdleScreen() == DeviceState::BootloaderReady;
                 }},
             Row{"a close", [](FlowRig&r) { EXPECT_FALSE(r.flow->RequestClose()); }, closed},
             Row{"a press, then a close",
                 [](FlowRig&r) {
                     r.flow->PressUpdate();
                     EXPECT_FALSE(r.flow->RequestClose());
                 },
                 closed},
         }) {
        SCOPED_TRACE(row.name);
        FlowRig rig(UsbForm::Bootloader, Notices::Live, ResultOutlastsPause);
        UpdaterFlow& flow = rig.Start();
        rig.controller.InjectFault(SimFault::NoReply, 1, true);
        ResultLog result(rig);
        flow.PressUpdate();
        ASSERT_TRUE(rig.RunUntil([&] { return flow.State().phase == Phase::ResultPause; }));
        const std::size_t packetsBefore = rig.controller.Packets().size();
        rig.RunFor(Designed.resultPause / 4);
        row.action(rig);
        rig.RunFor(Designed.resultPause / 4);
        EXPECT_EQ(Describe(flow.Shown()), "Failure Failure FailureLine");
        EXPECT_EQ(flow.State().phase, Phase::ResultPause);
        EXPECT_FALSE(rig.windowClosed);
        EXPECT_EQ(rig.controller.Packets().size(), packetsBefore);

        ASSERT_TRUE(rig.RunUntil([&] { return result.pauseOverAt.count() >= 0; }));
        EXPECT_EQ(result.pauseOverAt - result.shownAt, Designed.resultPause);
        EXPECT_TRUE(row.afterPause(rig, packetsBefore)) << Describe(flow.Shown());
        rig.RunFor(ResultOutlastsPause.backToDevice * 2);
        if (rig.windowClosed) {
            EXPECT_FALSE(rig.TimerActive(FlowTimer::BackToDevice)) << "nothing runs after it";
            EXPECT_EQ(Describe(flow.Shown()), "Failure Failure FailureLine");
        }
    }
}

// A receiver that stops answering mid-transfer: the 20 s wait keeps handling the view's
// messages (a close asked for in it is seen in it) and the close takes effect right after the
// end command.
TEST(FlowDeadDevice, CloseAskedForMidWaitClosesAfterTheEndCommand) {
    FlowRig rig(UsbForm::Bootloader);
    UpdaterFlow& flow = rig.Start();
    rig.controller.InjectFault(Fault(SimFault::NoReply, 40, true));
    microseconds silentFrom{-1};
    microseconds closeSeenAt{-1};
    rig.controller.SetResponseHook([&](const PacketRecord& packet, PacketResponse&) {
        if (packet.ordinal != 40) return;
        silentFrom = rig.clock.Now();
        rig.Post([&] {
            closeSeenAt = rig.clock.Now();
            EXPECT_FALSE(flow.RequestClose());
        });
    });
    flow.PressUpdate();

    ASSERT_GE(silentFrom.count(), 0);
    EXPECT_LE(closeSeenAt - silentFrom, microseconds(IspWaitSlice))
        << "the wait handled the close within a slice";
    EXPECT_EQ(rig.controller.Packets().back().packet[0],
              static_cast<std::uint8_t>(IspCommand::RunAprom));
    EXPECT_TRUE(rig.windowClosed) << "closed as the run returned";
    EXPECT_EQ(flow.State().phase, Phase::Closed);
}

}  // namespace
}  // namespace fu
