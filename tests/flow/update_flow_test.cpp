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

/// When the first result showed and when its pause was over, on the simulated clock; how many
/// results showed.
struct ResultLog {
    explicit ResultLog(FlowRig& rig) {
        rig.OnTick(FlowTimer::ResultDue, [this, &rig] {
            if (rig.flow->State().phase != Phase::ResultPause) {
                if (pauseOverAt.count() < 0) pauseOverAt = rig.LastTickAt();
                return;
            }
            if (++results > 1) return;
            shownAt = rig.LastTickAt();
            screen = Describe(rig.flow->Shown());
            words = rig.flow->Shown().words;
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
    // Only a written image waits for the application; any failure's result follows at once.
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
    const std::size_t shownBefore = rig.shown.size();

    flow.PressUpdate();  // returns once the run has returned
    const auto runEnded = rig.clock.Now();

    EXPECT_EQ(WithScene(Describe(flow.Shown())), c.screenAfterRun);
    EXPECT_EQ(flow.Shown().progress, c.barAfterRun);
    // From an empty bar, never back (not even for a resent chunk), never past its scale.
    ASSERT_LT(shownBefore, rig.shown.size());
    EXPECT_EQ(rig.shown[shownBefore].progress, 0);
    EXPECT_FALSE(rig.shown[shownBefore].updateShown) << "the button goes with the press";
    for (std::size_t i = shownBefore + 1; i < rig.shown.size(); ++i) {
        EXPECT_GE(rig.shown[i].progress, rig.shown[i - 1].progress) << i;
        EXPECT_LE(rig.shown[i].progress, rig.shown[i].progressMaximum) << i;
    }
    if (c.screenAfterRun == std::string("Scene Progress Note")) {
        EXPECT_EQ(flow.Shown().progress, flow.Shown().progressMaximum) << "full once verified";
        EXPECT_EQ(flow.Shown().note, note_words::CheckingRestart);
    }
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
void OneDamagedReply(FlowRig& rig) {
    rig.controller.InjectFault(Fault(SimFault::WrongEcho, 20, false));
}
void UnplugUnseen(FlowRig& rig) {
    rig.controller.Unplug();
}

INSTANTIATE_TEST_SUITE_P(
    Flow, UpdatePress,
    testing::Values(
        // The bar's scale is the built-in image's work: full (392) once its checksum is
        // confirmed. Then the wait for the application is a step of its own, in words.
        UpdateCase{"Success", UsbForm::Bootloader, Nothing, "Scene Progress Note", 392, true,
                   "Success Success", "Update successful.", DeviceState::ApplicationMode},
        // One damaged reply: the chunk is resent, the bar waits for it rather than going back.
        UpdateCase{"OneDamagedReplyResent", UsbForm::Bootloader, OneDamagedReply,
                   "Scene Progress Note", 392, true, "Success Success", "Update successful.",
                   DeviceState::ApplicationMode},
        // Notices while the result is awaited change nothing; the result step looks itself.
        UpdateCase{"ProgrammedButBootloaderStillThere", UsbForm::Bootloader, BackInBootloader,
                   "Scene Progress Note", 392, true, "Failure Failure FailureLine",
                   "Update failed. The firmware was written, but the controller did not start "
                   "it. " WHAT_TO_DO,
                   DeviceState::BootloaderReady},
        UpdateCase{"ProgrammedButBootloaderStillThereBesideAnApplication", UsbForm::Bootloader,
                   BackInBootloaderBesideAnApplication, "Scene Progress Note", 392, true,
                   "Failure Failure FailureLine",
                   "Update failed. The firmware was written, but the controller did not start "
                   "it. " WHAT_TO_DO,
                   DeviceState::BootloaderReady},
        UpdateCase{"ProgrammedButNothingThere", UsbForm::Bootloader, ApplicationNeverStarts,
                   "Scene Progress Note", 392, true, "Failure Failure FailureLine",
                   "Update failed. The firmware was written, but the controller did not start "
                   "it. " WHAT_TO_DO,
                   DeviceState::NoDevice},
        // A failed run is judged as it returns: its failure shows at once.
        UpdateCase{
            "WrongFinalChecksum", UsbForm::Bootloader, WrongChecksum, "Scene Updating Progress",
            392, true, "Failure Failure FailureLine",
            "Update failed. The checksum did not match: the controller reported 0x07A7, expected "
            "0xF858. " WHAT_TO_DO,
            DeviceState::ApplicationMode, true},
        // Two syncs unanswered: position 2, then one more as the run gives up.
        UpdateCase{"ConnectionFailed", UsbForm::Bootloader, NoReplyAtAll, "Scene Updating Progress",
                   3, true, "Failure Failure FailureLine",
                   "Update failed. The controller did not answer. " WHAT_TO_DO,
                   DeviceState::BootloaderReady, true},
        UpdateCase{"DamagedReplies", UsbForm::Bootloader, DamagedReplies, "Scene Updating Progress",
                   32, true, "Failure Failure FailureLine",
                   "Update failed. The controller's replies were damaged. " WHAT_TO_DO,
                   DeviceState::BootloaderReady, true},
        // A pulled controller is out already: its steps start from plugging it in.
        UpdateCase{"UnpluggedMidTransfer", UsbForm::Bootloader, UnpluggedMidTransfer,
                   "Scene Updating Progress", 32, true, "Failure Failure FailureLine",
                   "Update failed. The controller was unplugged. Hold Reset while plugging the "
                   "controller in, then press Update again.",
                   DeviceState::NoDevice, true},
        // The bootloader went unnoticed: the button went at the press, no frames run, the bar
        // went again.
        UpdateCase{"BootloaderNotFound", UsbForm::Bootloader, UnplugUnseen, "Scene Updating", 0,
                   false, "Failure Failure FailureLine",
                   "Update failed. No controller in update mode was found. " WHAT_TO_DO,
                   DeviceState::NoDevice, true}),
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
        // The erase's note may come and go meanwhile (the notes have their own test).
        rig.OnTick(FlowTimer::Animation, [&] {
            frames.push_back(std::regex_replace(Describe(flow.Shown()), std::regex(" Note$"), ""));
        });
        flow.PressUpdate();
        EXPECT_EQ(rig.TimerInterval(FlowTimer::Animation), row.pace);
        ASSERT_GE(frames.size(), 5u);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i], "Updating" + std::to_string(i % 4 + 1) + " Updating Progress")
                << i;
        }
    }
}

// A second update starts from an empty bar, not from where the last one left it, and without
// the button.
TEST(UpdateBar, ASecondRunStartsEmpty) {
    FlowRig rig(UsbForm::Bootloader);
    UpdaterFlow& flow = rig.Start();
    flow.PressUpdate();
    ASSERT_EQ(flow.Shown().progress, flow.Shown().progressMaximum);
    ASSERT_TRUE(rig.RunUntil([&] { return rig.IdleScreen() == DeviceState::ApplicationMode; }));
    rig.controller.Unplug();
    rig.controller.PlugBootloader();
    ASSERT_TRUE(rig.RunUntil([&] { return rig.IdleScreen() == DeviceState::BootloaderReady; }));
    const std::size_t from = rig.shown.size();
    flow.PressUpdate();
    ASSERT_LT(from + 1, rig.shown.size());
    EXPECT_EQ(rig.shown[from].progress, 0);
    EXPECT_FALSE(rig.shown[from].updateShown);
    EXPECT_EQ(rig.shown[from + 1].progress, progress_at::BootloaderOpened);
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
        ASSERT_FALSE(flow.Shown().updateShown) << "the button went with the press";
        if (at == PressAt::ResultShown) {
            ASSERT_TRUE(rig.RunUntil([&] { return flow.State().phase == Phase::Idle; }));
            ASSERT_EQ(Describe(flow.Shown()), "Failure Failure FailureLine");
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
        // The run's screens, then the wait for the application as the run returned.
        ASSERT_LT(shownBefore, rig.shown.size());
        for (std::size_t i = shownBefore; i + 1 < rig.shown.size(); ++i) {
            EXPECT_EQ(rig.shown[i].strip, Strip::Updating) << Describe(rig.shown[i]);
        }
        EXPECT_EQ(rig.shown.back().note, note_words::CheckingRestart);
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
// them: a notice, a press and a tick take effect as it ends (before the result's own return to
// the device's screen). A close has its own rule (FlowCloseDuringUpdate).
TEST(FlowResultPause, ActsOnNothingUntilItEnds) {
    struct Row {
        const char* name;
        void (*action)(FlowRig&);
        // What holds as soon as the pause is over.
        bool (*afterPause)(FlowRig&, std::size_t packetsBefore);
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
    }
}

// A close during an update is answered at once, on screen and to readers; the window closes
// once the controller has been told the update ended and the result has been up a moment. A
// controller that has stopped answering is not waited out: the connection ends at the next
// wait slice, the end command goes out, and the run is recorded as stopped.
TEST(FlowCloseDuringUpdate, IsAnsweredAtOnceAndClosesAfterTheResult) {
    struct Row {
        const char* name;
        bool dead;           // the controller stops answering at packet 40
        const char* result;  // the result that shows before the window closes
        microseconds closeToGoneAtMost;
    };
    for (const Row& row : {
             // The transfer goes on to its end, then the application is looked for often.
             Row{"answering", false, "Success Success", microseconds(std::chrono::seconds(3))},
             Row{"not answering", true, "Failure Failure FailureLine",
                 microseconds(milliseconds(1500))},
         }) {
        SCOPED_TRACE(row.name);
        FlowRig rig(UsbForm::Bootloader);
        UpdaterFlow& flow = rig.Start();
        if (row.dead) rig.controller.InjectFault(Fault(SimFault::NoReply, 40, true));
        ResultLog result(rig);
        std::optional<bool> closeAllowed;
        std::string noteAtOnce;
        microseconds closedAt{-1};
        rig.controller.SetResponseHook([&](const PacketRecord& packet, PacketResponse&) {
            if (packet.ordinal != 40) return;
            rig.Post([&] {
                closedAt = rig.clock.Now();
                closeAllowed = flow.RequestClose();
                noteAtOnce = flow.Shown().note;
            });
        });
        flow.PressUpdate();

        EXPECT_EQ(closeAllowed, false) << "put off until the end command";
        EXPECT_EQ(noteAtOnce, note_words::ClosePending) << "said as the close came";
        EXPECT_EQ(rig.controller.Packets().back().packet[0],
                  static_cast<std::uint8_t>(IspCommand::RunAprom))
            << "the end command went out";
        EXPECT_EQ(CountPackets(rig.controller, IspCommand::UpdateAprom), 1u);
        ASSERT_TRUE(rig.RunUntil([&] { return rig.windowClosed; }));
        EXPECT_EQ(flow.State().phase, Phase::Closed);
        EXPECT_EQ(result.screen, row.result);
        EXPECT_EQ(result.results, 1);
        EXPECT_EQ(rig.clock.Now() - result.shownAt, Designed.resultBeforeClose)
            << "the result stays up a moment";
        EXPECT_LE(rig.clock.Now() - closedAt, row.closeToGoneAtMost);
        if (row.dead) {
            EXPECT_EQ(flow.Shown().failure, FailureReason::NoAnswer);
        } else {
            EXPECT_EQ(CountPackets(rig.controller, IspCommand::Continuation) > 300, true)
                << "the whole image went";
        }
        EXPECT_TRUE(flow.Link().deviceHandle.IsEmpty());
        for (FlowTimer timer :
             {FlowTimer::Animation, FlowTimer::ResultDue, FlowTimer::BackToDevice}) {
            EXPECT_FALSE(rig.TimerActive(timer));
        }
    }
}

// A close after the run: while the application is awaited it is said at once and the result
// follows as soon as the application is back; on the result it waits until the result has been
// up a moment, and not longer.
TEST(FlowCloseDuringUpdate, AfterTheRunWaitsOnlyForTheResult) {
    struct Row {
        const char* name;
        bool onResult;
        milliseconds after;  // after the run returned, or after the result showed
        bool allowedAtOnce;
        milliseconds resultToGone;
    };
    const milliseconds moment = Designed.resultBeforeClose;
    for (const Row& row : {
             Row{"awaiting the application", false, milliseconds(10), false, moment},
             Row{"early on the result", true, moment / 4, false, moment},
             Row{"late on the result", true, moment * 2, true, moment * 2},
         }) {
        SCOPED_TRACE(row.name);
        FlowRig rig(UsbForm::Bootloader);
        UpdaterFlow& flow = rig.Start();
        ResultLog result(rig);
        flow.PressUpdate();
        const auto runEnded = rig.clock.Now();
        if (row.onResult) {
            ASSERT_TRUE(rig.RunUntil([&] { return flow.State().phase == Phase::ResultPause; }));
        }
        rig.RunFor(row.after);
        const bool allowed = flow.RequestClose();
        EXPECT_EQ(allowed, row.allowedAtOnce);
        if (!row.onResult) {
            EXPECT_EQ(flow.Shown().note, note_words::ClosePending);
        }
        if (!allowed) {
            ASSERT_TRUE(rig.RunUntil([&] { return rig.windowClosed; }));
        }
        EXPECT_EQ(result.screen, "Success Success");
        EXPECT_EQ(rig.clock.Now() - result.shownAt, row.resultToGone);
        if (!row.onResult) {
            EXPECT_LT(result.shownAt - runEnded, microseconds(Designed.resultDue / 2))
                << "the application was looked for often";
        }
    }
}

}  // namespace
}  // namespace fu
