// The attached device's screen: start-up in each device state, the animations, the notice
// rules, "not allowed", and closing.
#include <gtest/gtest.h>

#include "device/hid_device_finder.h"
#include "flow_rig.h"
#include "language/translation.h"
#include "outcome/not_allowed_cause.h"

namespace fu {
namespace {

using std::chrono::milliseconds;

/// The screen each tick of the animation timer leaves, in order.
class FrameLog {
  public:
    // The callback keeps this log's address and a reference to the rig, so neither may move or go
    // away while the rig still runs timers. Only ticks add frames: the screen that Start shows at
    // once is not in the log.
    explicit FrameLog(FlowRig& rig) {
        rig.OnTick(FlowTimer::Animation,
                   [this, &rig] { frames_.push_back(Describe(rig.flow->Shown())); });
    }
    const std::vector<std::string>& Frames() const { return frames_; }

  private:
    std::vector<std::string> frames_;
};

const std::string Instruction =
    "Press and hold the Reset button on the underside of the controller while connecting the USB.";

// One attached form and what start-up must make of it, both at once and after the animation has
// run. frameInterval is compared only when firstFrames has entries.
struct StartUpCase {
    const char* name;
    UsbForm form;
    bool applicationAlsoListed;
    DeviceState state;
    const char* screenAtOnce;              // before any tick
    std::vector<std::string> firstFrames;  // empty: no animation
    milliseconds frameInterval;
    bool handleOpen;
    std::string words;  // once the frames run
};

void PrintTo(const StartUpCase& row, std::ostream* out) {
    *out << row.name;
}

class StartUp : public testing::TestWithParam<StartUpCase> {};

TEST_P(StartUp, ShowsTheScreenOfTheAttachedDevice) {
    const StartUpCase& c = GetParam();
    FlowRig rig(c.form);
    if (c.applicationAlsoListed) {
        // Must be listed before Start, which does the search. In the BothAttached row the
        // bootloader still wins: its screen is shown and the handle is open.
        rig.backend.AddInterface({"other:application", ApplicationVendorId, ApplicationProductId});
    }
    UpdaterFlow& flow = rig.Start();

    EXPECT_EQ(Describe(flow.Shown()), c.screenAtOnce);
    EXPECT_EQ(flow.Link().deviceHandle.IsOpen(), c.handleOpen);

    FrameLog log(rig);
    if (c.firstFrames.empty()) {
        EXPECT_FALSE(rig.TimerActive(FlowTimer::Animation));
    } else {
        ASSERT_TRUE(rig.TimerActive(FlowTimer::Animation));
        EXPECT_EQ(rig.TimerInterval(FlowTimer::Animation), c.frameInterval);
        ASSERT_TRUE(rig.RunUntil([&] { return log.Frames().size() >= c.firstFrames.size(); }));
        // More frames than asked for may have come, so only the beginning is compared. For
        // NothingAttached that is 5 frames, PlugIn1 to PlugIn4 and then PlugIn1 again, which shows
        // the cycle wrapping.
        EXPECT_EQ(std::vector(log.Frames().begin(),
                              log.Frames().begin() + static_cast<long>(c.firstFrames.size())),
                  c.firstFrames);
    }
    EXPECT_EQ(rig.IdleScreen(), c.state);
    EXPECT_EQ(flow.Shown().words, c.words);
}

INSTANTIATE_TEST_SUITE_P(
    Flow, StartUp,
    testing::Values(
        // The first frame with the window, never the background alone; the frames then cycle
        // and start again.
        StartUpCase{"NothingAttached",
                    UsbForm::Absent,
                    false,
                    DeviceState::NoDevice,
                    "PlugIn1",
                    {"PlugIn2", "PlugIn3", "PlugIn4", "PlugIn1", "PlugIn2"},
                    FlowTimings{}.noDeviceFrame,
                    false,
                    Instruction},
        StartUpCase{"ApplicationAttached",
                    UsbForm::Application,
                    false,
                    DeviceState::ApplicationMode,
                    "ApplicationRunning1",
                    {"ApplicationRunning1", "ApplicationRunning2", "ApplicationRunning1"},
                    FlowTimings{}.applicationFrame,
                    false,
                    "The controller is running its application. Press and hold the Reset button "
                    "on the underside of the controller while connecting the USB."},
        StartUpCase{"BootloaderAttached",
                    UsbForm::Bootloader,
                    false,
                    DeviceState::BootloaderReady,
                    "BootloaderReady Ready Update",
                    {},
                    {},
                    true,
                    "Ready to update firmware."},
        StartUpCase{"BothAttached",
                    UsbForm::Bootloader,
                    true,
                    DeviceState::BootloaderReady,
                    "BootloaderReady Ready Update",
                    {},
                    {},
                    true,
                    "Ready to update firmware."}),
    [](const auto& row) { return std::string(row.param.name); });

struct NoticeCase {
    const char* name;
    UsbForm startForm;
    void (*change)(SimulatedController&);  // what happened on the bus, unseen by the flow
    DeviceNotice notice;
    const char* screenAtOnce;  // null where an animation frame was up
    DeviceState after;
    // Opens of the bootloader's path caused by the notice alone, without those from Start.
    std::size_t bootloaderOpens;
};

void PrintTo(const NoticeCase& row, std::ostream* out) {
    *out << row.name;
}

class NoticeRule : public testing::TestWithParam<NoticeCase> {};

TEST_P(NoticeRule, ActsOnTheNoticeAsTheTableSays) {
    const NoticeCase& c = GetParam();
    FlowRig rig(c.startForm, Notices::Silent);
    UpdaterFlow& flow = rig.Start();
    const HidDevice* heldBefore = flow.Link().deviceHandle.Device();
    const std::size_t opensBefore = rig.backend.OpenCount(SimBackend::BootloaderPath);

    c.change(rig.controller);
    FrameLog log(rig);
    flow.DeviceChange(c.notice);

    if (c.screenAtOnce) {
        EXPECT_EQ(Describe(flow.Shown()), c.screenAtOnce);
    }
    EXPECT_EQ(flow.Link().deviceHandle.IsOpen(), c.after == DeviceState::BootloaderReady);
    EXPECT_EQ(rig.backend.OpenCount(SimBackend::BootloaderPath) - opensBefore, c.bootloaderOpens);
    if (c.bootloaderOpens == 0 && heldBefore && c.after == DeviceState::BootloaderReady) {
        EXPECT_EQ(flow.Link().deviceHandle.Device(), heldBefore);
    }
    if (c.after == DeviceState::NoDevice) {
        // The plug-in animation's first frame is up at once, from start-up or where another
        // picture was up; the first tick shows the next.
        ASSERT_TRUE(rig.RunUntil([&] { return !log.Frames().empty(); }));
        EXPECT_EQ(log.Frames().front(), "PlugIn2");
    }
    EXPECT_EQ(rig.IdleScreen(), c.after);
}

constexpr const char* Ready = "BootloaderReady Ready Update";

// The test calls `change` without a null check, so a row without a change needs a function that
// does nothing.
void NothingHappened(SimulatedController&) {}
// NoticeCase holds a plain function pointer taking the controller, which a member function does
// not fit, hence these wrappers.
void Unplug(SimulatedController& controller) {
    controller.Unplug();
}
void PlugApplication(SimulatedController& controller) {
    controller.PlugApplication();
}
void PlugBootloader(SimulatedController& controller) {
    controller.PlugBootloader();
}

INSTANTIATE_TEST_SUITE_P(
    Flow, NoticeRule,
    testing::Values(
        NoticeCase{"ArrivalWhileBootloaderHeld", UsbForm::Bootloader, PlugApplication,
                   DeviceNotice::InterfaceArrival, Ready, DeviceState::BootloaderReady, 0},
        NoticeCase{"ArrivalOfBootloader", UsbForm::Absent, PlugBootloader,
                   DeviceNotice::InterfaceArrival, Ready, DeviceState::BootloaderReady, 1},
        NoticeCase{"ArrivalOfApplication", UsbForm::Absent, PlugApplication,
                   DeviceNotice::InterfaceArrival, "ApplicationRunning1",
                   DeviceState::ApplicationMode, 0},
        // Any removal makes the held bootloader be looked for afresh.
        NoticeCase{"RemovalWhileBootloaderHeldAndStillThere", UsbForm::Bootloader, NothingHappened,
                   DeviceNotice::Removal, Ready, DeviceState::BootloaderReady, 1},
        NoticeCase{"RemovalWhileBootloaderHeldNowApplication", UsbForm::Bootloader, PlugApplication,
                   DeviceNotice::Removal, "ApplicationRunning1", DeviceState::ApplicationMode, 0},
        // The ready picture would say what no longer holds: the plug-in frames start at once.
        NoticeCase{"RemovalWhileBootloaderHeldNowNothing", UsbForm::Bootloader, Unplug,
                   DeviceNotice::Removal, "PlugIn1", DeviceState::NoDevice, 0},
        NoticeCase{"RemovalWithApplicationStillThere", UsbForm::Application, NothingHappened,
                   DeviceNotice::Removal, nullptr, DeviceState::ApplicationMode, 0},
        NoticeCase{"RemovalOfApplication", UsbForm::Application, Unplug, DeviceNotice::Removal,
                   "PlugIn1", DeviceState::NoDevice, 0},
        // The bootloader is only asked about and closed again; an arrival takes it up.
        NoticeCase{"RemovalWithUnheldBootloaderPresent", UsbForm::Absent, PlugBootloader,
                   DeviceNotice::Removal, nullptr, DeviceState::NoDevice, 1}),
    [](const auto& row) { return std::string(row.param.name); });

// Here the rig brings the flow its notices; none are given by hand. Each state is waited for
// before the next change, so that the flow passes through NoDevice instead of meeting the
// unplugging and the plugging together.
TEST(FlowNotices, FollowsTheControllerFromApplicationToBootloader) {
    FlowRig rig(UsbForm::Application);
    UpdaterFlow& flow = rig.Start();
    ASSERT_EQ(rig.IdleScreen(), DeviceState::ApplicationMode);

    rig.controller.Unplug();
    ASSERT_TRUE(rig.RunUntil([&] { return rig.IdleScreen() == DeviceState::NoDevice; }));
    rig.controller.PlugBootloader();
    ASSERT_TRUE(rig.RunUntil([&] { return rig.IdleScreen() == DeviceState::BootloaderReady; }));
    EXPECT_TRUE(flow.Link().deviceHandle.IsOpen());
    EXPECT_EQ(flow.Shown().words, "Ready to update firmware.");
}

// "Not allowed" in each form, the screen it shows and says, and its end on a notice that
// changes the answer (but not on one that does not).
TEST(FlowNotAllowed, ShowsItInEachFormAndLeavesOnceAllowed) {
    struct Row {
        const char* name;
        UsbForm form;
        DeviceNotice notice;
        DeviceState after;
    };
    for (const Row& row : {Row{"bootloader, then an arrival", UsbForm::Bootloader,
                               DeviceNotice::InterfaceArrival, DeviceState::BootloaderReady},
                           Row{"bootloader, then a removal", UsbForm::Bootloader,
                               DeviceNotice::Removal, DeviceState::BootloaderReady},
                           Row{"application, then an arrival", UsbForm::Application,
                               DeviceNotice::InterfaceArrival, DeviceState::ApplicationMode},
                           Row{"application, then a removal", UsbForm::Application,
                               DeviceNotice::Removal, DeviceState::ApplicationMode}}) {
        SCOPED_TRACE(row.name);
        FlowRig rig(row.form, Notices::Silent);
        rig.backend.SetOpenAllowed(false);
        UpdaterFlow& flow = rig.Start();

        EXPECT_EQ(Describe(flow.Shown()), "NotAllowed Note");
        EXPECT_EQ(rig.IdleScreen(), DeviceState::NotAllowed);
        EXPECT_TRUE(flow.Link().deviceHandle.IsEmpty());
        EXPECT_TRUE(flow.Shown().words.starts_with(SceneWords(Scene::NotAllowed)));
        // A reader is told the steps in words; the command stays on screen.
        EXPECT_EQ(flow.Shown().words.find("udevadm"), std::string::npos);

        flow.DeviceChange(row.notice);  // nothing changed yet
        EXPECT_EQ(Describe(flow.Shown()), "NotAllowed Note");

        rig.backend.SetOpenAllowed(true);
        flow.DeviceChange(row.notice);
        EXPECT_EQ(rig.IdleScreen(), row.after);
    }
}

// The line under the picture and the readers' words give what to do about the cause found, and
// none of the others'; the cause is looked for anew at each notice that shows the screen.
TEST(FlowNotAllowed, SaysWhatToDoAboutTheCauseFoundOnly) {
    constexpr NotAllowedCause Causes[] = {
        NotAllowedCause::NoUdevRule, NotAllowedCause::NoActiveSeat, NotAllowedCause::RuleNotApplied,
        NotAllowedCause::HeldByAnotherProgram};
    for (const NotAllowedCause cause : Causes) {
        SCOPED_TRACE(static_cast<int>(cause));
        FlowRig rig(UsbForm::Bootloader, Notices::Silent);
        rig.backend.SetOpenAllowed(false);
        rig.notAllowedCause = cause;
        UpdaterFlow& flow = rig.Start();
        const std::string remedy(Translate(NotAllowedRemedy(cause)));
        EXPECT_EQ(flow.Shown().note, remedy);
        EXPECT_EQ(flow.Shown().words, std::string(SceneWords(Scene::NotAllowed)) + ' ' + remedy);
        for (const NotAllowedCause other : Causes) {
            if (other == cause) continue;
            EXPECT_EQ(flow.Shown().words.find(Translate(NotAllowedRemedy(other))),
                      std::string::npos);
        }
        // The person acted (a rule installed, say) and replugged: the new cause is said.
        const NotAllowedCause next = cause == Causes[0] ? Causes[2] : Causes[0];
        rig.notAllowedCause = next;
        flow.DeviceChange(DeviceNotice::Removal);
        EXPECT_EQ(Describe(flow.Shown()), "NotAllowed Note");
        EXPECT_EQ(flow.Shown().note, Translate(NotAllowedRemedy(next)));
    }
}

// A removal that leaves only a receiver this account may not open says so, not "plug it in".
TEST(FlowNotAllowed, RemovalLeavingOnlyANotAllowedReceiverShowsIt) {
    FlowRig rig(UsbForm::Absent, Notices::Silent);
    UpdaterFlow& flow = rig.Start();
    rig.controller.PlugApplication();
    rig.backend.SetOpenAllowed(false);
    flow.DeviceChange(DeviceNotice::Removal);
    EXPECT_EQ(Describe(flow.Shown()), "NotAllowed Note");
    rig.controller.Unplug();
    flow.DeviceChange(DeviceNotice::Removal);
    EXPECT_EQ(rig.IdleScreen(), DeviceState::NoDevice);
    // The first frame replaces what no longer holds, at once.
    EXPECT_EQ(Describe(flow.Shown()), "PlugIn1");
}

// A receiver this account may not open, plugged in while the plug-in frames run: its screen
// stays as time passes, never replaced by the next frame.
TEST(FlowNotAllowed, PluggedDuringTheAnimationStays) {
    for (const UsbForm form : {UsbForm::Bootloader, UsbForm::Application}) {
        SCOPED_TRACE(form == UsbForm::Bootloader ? "bootloader" : "application");
        FlowRig rig(UsbForm::Absent);
        UpdaterFlow& flow = rig.Start();
        rig.RunFor(FlowTimings{}.noDeviceFrame * 3 / 2);  // mid-animation
        rig.backend.SetOpenAllowed(false);
        rig.controller.SetForm(form);
        ASSERT_TRUE(rig.RunUntil([&] { return rig.IdleScreen() == DeviceState::NotAllowed; }));
        rig.RunFor(FlowTimings{}.noDeviceFrame * 10);
        EXPECT_EQ(rig.IdleScreen(), DeviceState::NotAllowed);
        EXPECT_EQ(Describe(flow.Shown()), "NotAllowed Note");
    }
}

TEST(FlowClose, ReleasesTheBootloaderAndStopsListening) {
    FlowRig rig(UsbForm::Bootloader);
    UpdaterFlow& flow = rig.Start();
    ASSERT_TRUE(flow.Link().deviceHandle.IsOpen());

    EXPECT_TRUE(flow.RequestClose());
    EXPECT_TRUE(flow.Link().deviceHandle.IsEmpty());
    // No connection stood, so nothing was sent.
    EXPECT_TRUE(rig.controller.Packets().empty());
    for (FlowTimer timer : {FlowTimer::Animation, FlowTimer::ResultDue, FlowTimer::BackToDevice}) {
        EXPECT_FALSE(rig.TimerActive(timer));
    }

    // Nothing after the close reaches it.
    rig.controller.Unplug();
    // An arriving bootloader is what the flow would otherwise take up. The notice and the press
    // are also given directly, so the test does not rest on the rig alone.
    rig.controller.PlugBootloader();
    flow.DeviceChange(DeviceNotice::InterfaceArrival);
    flow.PressUpdate();
    const std::size_t screens = rig.shown.size();
    // Ticks that were already on their way.
    for (FlowTimer timer : {FlowTimer::Animation, FlowTimer::ResultDue, FlowTimer::BackToDevice}) {
        flow.TimerTick(timer);
    }
    EXPECT_EQ(rig.shown.size(), screens);
    // Two frames' time, 2 x 500 ms, lets a timer that was still running fire; the handle must stay
    // empty and no packet may go out.
    rig.RunFor(FlowTimings{}.noDeviceFrame * 2);
    EXPECT_TRUE(flow.Link().deviceHandle.IsEmpty());
    EXPECT_TRUE(rig.controller.Packets().empty());
}

// The designed intervals, as literal values of the design.
TEST(FlowTimings, AsDesigned) {
    const FlowTimings designed;
    EXPECT_EQ(designed.firstAnimationFrame, milliseconds(200));
    EXPECT_EQ(designed.noDeviceFrame, milliseconds(500));
    EXPECT_EQ(designed.applicationFrame, milliseconds(200));
    EXPECT_EQ(designed.backToDevice, milliseconds(4000));
    EXPECT_EQ(designed.resultDue, milliseconds(5000));
    EXPECT_EQ(designed.resultPause, milliseconds(4000));
    // The intervals are divided by the factor: 5000 / 20 = 250 and 500 / 20 = 25. The result is a
    // separate object; `designed` is const and keeps its values.
    const FlowTimings scaled = designed.ScaledDown(20);
    EXPECT_EQ(scaled.resultDue, milliseconds(250));
    EXPECT_EQ(scaled.noDeviceFrame, milliseconds(25));
}

}  // namespace
}  // namespace fu
