// Update in the window: the run on screen, its result, the return to idle, and what may and
// may not happen while the run is in progress.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTest>

#include "isp/packet.h"
#include "ui/screen_reader.h"
#include "window_rig.h"

namespace fu {
namespace {

// Drives whole updates through the window against a simulated controller. A click on Button3 runs
// the transfer to its end before it returns; the tests then follow the timers to the result screen
// and on to an idle screen. Faults and hooks are therefore set after the rig has started and
// before the click. Whatever has to happen in mid-run is queued from a packet hook and takes
// effect when the run pumps its messages. Screens are read straight after the click, or from slots
// on the form's timers that run after the form's own handler.
std::size_t CountPackets(const SimulatedController& controller, IspCommand command) {
    std::size_t count = 0;
    for (const PacketRecord& record : controller.Packets()) {
        if (record.packet[0] == static_cast<std::uint8_t>(command)) ++count;
    }
    return count;
}

/// What the window shows right after each of a timer's handlers has run.
class ScreenLog {
  public:
    // Qt calls slots in the order they were connected, so a log made after the form sees the
    // screen as the form's handler left it. The timer's parent must be a TForm1, since the cast
    // below is unchecked.
    explicit ScreenLog(QTimer* timer) {
        QObject::connect(timer, &QTimer::timeout, &context_, [this, timer] {
            const auto* form = static_cast<TForm1*>(timer->parent());
            screens_ << Screen(*form);
            descriptions_ << AnnouncedWords(form);
        });
    }
    const QStringList& Screens() const { return screens_; }
    const QStringList& Descriptions() const { return descriptions_; }

  private:
    // The receiver of the connection: it ends the connection together with the log, whose `this`
    // the slot uses.
    QObject context_;
    QStringList screens_;
    QStringList descriptions_;
};

/// The scene behind the strip: the ready picture until the first busy frame, then busy frames.
QString WithScene(QString screen) {
    // Which busy frame is up when the run returns depends on timing, so those pictures share one
    // word: "Image1 Image8 Image15 ProgressBar1" becomes "Image1 Scene Image15 ProgressBar1".
    // Image1 and Image15 do not match and stay.
    return screen.replace(QRegularExpression("Image([6-9]|10)\\b"), "Scene");
}

// The fields belong to three moments: the screen, bar and busy frames as the click returns, the
// result screen and its words once Timer3's handler has run, and the idle state that follows.
// Screens are written as the names of the visible parts.
struct UpdateCase {
    const char* name;
    UsbForm startForm;
    // A plain function pointer, so a preparation captures nothing and reaches everything through
    // the rig.
    void (*prepare)(WindowRig&);  // after start-up, before the press
    const char* screenAfterRun;
    int barAfterRun;
    bool busyFramesAfterRun;
    const char* resultScreen;
    const char* announcedResult;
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
    WindowRig rig(c.startForm);
    TForm1& form = rig.Start();
    c.prepare(rig);
    ScreenLog results(form.Timer3);

    form.Button3->click();  // returns once the run has returned
    // Nothing after the run waits on the clock but the result screen's pause.
    const auto runEnded = rig.clock.Now();
    // A negative start value keeps a slot that never ran from looking like a pause of no length.
    std::chrono::microseconds resultShownFor{-1};
    QObject context;
    // Runs after the form's own handler, so the time measured on the rig's clock includes the
    // pause which that handler spends there.
    QObject::connect(form.Timer3, &QTimer::timeout, &context,
                     [&] { resultShownFor = rig.clock.Now() - runEnded; });

    EXPECT_EQ(WithScene(Screen(form)), c.screenAfterRun);
    EXPECT_EQ(form.ProgressBar1->value(), c.barAfterRun);
    EXPECT_EQ(form.Timer1->isActive(), c.busyFramesAfterRun);
    EXPECT_TRUE(form.UpdateFinished);
    // Holds in each row, also where the run failed or found no bootloader.
    EXPECT_TRUE(form.Link().deviceHandle.IsEnded());
    // Only the controller pulled out in mid-run shortens the wait to zero. A bootloader that was
    // missing from the start still waits the usual interval.
    EXPECT_EQ(form.Timer3->intervalAsDuration(),
              c.resultAtOnce ? std::chrono::milliseconds(0) : TestTimings.timer3Interval);

    WAIT_UNTIL(results.Screens().size() == 1);
    EXPECT_EQ(results.Screens()[0], c.resultScreen);
    EXPECT_EQ(results.Descriptions()[0], c.announcedResult);
    EXPECT_FALSE(form.Timer3->isActive());
    EXPECT_EQ(resultShownFor, TestTimings.resultPause) << "the thread is blocked that long";
    WAIT_UNTIL(IdleScreen(form) == std::optional(c.idleAfter));
    EXPECT_FALSE(form.Timer2->isActive());
    // Counted again after the return to idle: the result must not have come up a second time.
    EXPECT_EQ(results.Screens().size(), 1);
}

// The failure screen's second line, after its reason.
#define WHAT_TO_DO "Unplug the controller, hold Reset while plugging it in, and press Update again."

void Nothing(WindowRig&) {}
// The controller is back in its bootloader (Reset held again) right after the run.
void BackInBootloader(WindowRig& rig) {
    // The plug is queued rather than done here, so the controller finishes with this packet before
    // it changes its USB form. With the form as context, the call is dropped if the form is
    // destroyed first.
    rig.controller.SetResponseHook([&rig](const PacketRecord& packet, PacketResponse&) {
        if (packet.packet[0] == static_cast<std::uint8_t>(IspCommand::RunAprom)) {
            QMetaObject::invokeMethod(
                rig.form.get(), [&rig] { rig.controller.PlugBootloader(); }, Qt::QueuedConnection);
        }
    });
}
// An hour outlasts the test, so the result timer finds neither the application nor the bootloader,
// and the row ends at NoDevice.
void ApplicationNeverStarts(WindowRig& rig) {
    rig.controller.SetApplicationStartDelay(std::chrono::hours(1));
}
// The row expects 0x07A7 reported against 0xF858, which is the right value with every bit flipped.
// It also expects ApplicationMode afterwards: a failed checksum does not keep the controller in
// its bootloader.
void WrongChecksum(WindowRig& rig) {
    rig.controller.InjectFault(Fault(SimFault::WrongChecksum, 1, true));
}
void NoReplyAtAll(WindowRig& rig) {
    rig.controller.InjectFault(Fault(SimFault::NoReply, 1, true));
}
// Ends with the bar at 32, as UnpluggedMidTransfer does, but the bootloader is still attached, so
// the result waits its usual interval and the idle screen is BootloaderReady.
void DamagedReplies(WindowRig& rig) {
    rig.controller.InjectFault(Fault(SimFault::WrongEcho, 20, true));
}
void UnpluggedMidTransfer(WindowRig& rig) {
    rig.controller.InjectFault(Fault(SimFault::UnplugAfter, 20));
}
// The test handles no events between this and the click, so the form still offers Button3 although
// nothing is attached any more.
void UnplugUnseen(WindowRig& rig) {
    rig.controller.Unplug();
}

INSTANTIATE_TEST_SUITE_P(
    Window, UpdatePress,
    testing::Values(
        // The built-in image without resends ends the bar at 393 of 550.
        UpdateCase{"Success", UsbForm::Bootloader, Nothing, "Image1 Scene Image15 ProgressBar1",
                   393, true, "Image1 Image11 Image16", "Update successful.",
                   DeviceState::ApplicationMode},
        // Notices while the result is awaited change nothing; the result timer looks itself.
        UpdateCase{"ProgrammedButBootloaderStillThere", UsbForm::Bootloader, BackInBootloader,
                   "Image1 Scene Image15 ProgressBar1", 393, true,
                   "Image1 Image12 Image17 FailureReason",
                   "Update failed. The firmware was written, but the controller did not start "
                   "it. " WHAT_TO_DO,
                   DeviceState::BootloaderReady},
        UpdateCase{"ProgrammedButNothingThere", UsbForm::Bootloader, ApplicationNeverStarts,
                   "Image1 Scene Image15 ProgressBar1", 393, true,
                   "Image1 Image12 Image17 FailureReason",
                   "Update failed. The firmware was written, but the controller did not start "
                   "it. " WHAT_TO_DO,
                   DeviceState::NoDevice},
        UpdateCase{"WrongFinalChecksum", UsbForm::Bootloader, WrongChecksum,
                   "Image1 Scene Image15 ProgressBar1", 393, true,
                   "Image1 Image12 Image17 FailureReason",
                   "Update failed. The checksum did not match: the controller reported 0x07A7, "
                   "expected 0xF858. " WHAT_TO_DO,
                   DeviceState::ApplicationMode},
        // Two syncs unanswered: position 2, then one more as the run gives up.
        UpdateCase{"ConnectionFailed", UsbForm::Bootloader, NoReplyAtAll,
                   "Image1 Scene Image15 ProgressBar1", 3, true,
                   "Image1 Image12 Image17 FailureReason",
                   "Update failed. The controller did not answer. " WHAT_TO_DO,
                   DeviceState::BootloaderReady},
        UpdateCase{"DamagedReplies", UsbForm::Bootloader, DamagedReplies,
                   "Image1 Scene Image15 ProgressBar1", 32, true,
                   "Image1 Image12 Image17 FailureReason",
                   "Update failed. The controller's replies were damaged. " WHAT_TO_DO,
                   DeviceState::BootloaderReady},
        UpdateCase{"UnpluggedMidTransfer", UsbForm::Bootloader, UnpluggedMidTransfer,
                   "Image1 Scene Image15 ProgressBar1", 32, true,
                   "Image1 Image12 Image17 FailureReason",
                   "Update failed. The controller was unplugged. " WHAT_TO_DO,
                   DeviceState::NoDevice, true},
        // The bootloader went unnoticed: the button stays, no frames run, the bar went again.
        UpdateCase{"BootloaderNotFound", UsbForm::Bootloader, UnplugUnseen,
                   "Image1 Scene Image15 Button3", 0, false,
                   "Image1 Image12 Image17 FailureReason Button3",
                   "Update failed. No controller in update mode was found. " WHAT_TO_DO,
                   DeviceState::NoDevice}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(UpdateBusyFrames, RunAtTheLastIdleScreensPace) {
    struct Row {
        const char* name;
        UsbForm startForm;
        std::chrono::milliseconds pace;
    };
    for (const Row& row :
         {Row{"bootloader from the start", UsbForm::Bootloader, TestTimings.timer1Interval},
          Row{"bootloader plugged after NoDevice", UsbForm::Absent, TestTimings.noDeviceFrame}}) {
        SCOPED_TRACE(row.name);
        WindowRig rig(row.startForm);
        TForm1& form = rig.Start();
        rig.controller.PlugBootloader();
        WAIT_UNTIL(IdleScreen(form) == std::optional(DeviceState::BootloaderReady));
        ApplicationNeverStarts(rig);
        form.Button3->click();
        // The press keeps the interval that the idle screens left in Timer1. In the second row
        // that is still the pace of the NoDevice animation, although the bootloader's screen is up
        // by then.
        EXPECT_EQ(form.Timer1->intervalAsDuration(), row.pace);

        QStringList frames;
        QObject context;
        // Connected after the form's handler, so it notes the frame just put up. Two frames
        // visible at once would both be listed and break the sequence checked below.
        QObject::connect(form.Timer1, &QTimer::timeout, &context, [&] {
            for (int number : {7, 8, 9, 10}) {
                auto* picture = form.findChild<Picture*>(QStringLiteral("Image%1").arg(number));
                if (picture->isVisible()) frames << picture->objectName();
            }
        });
        // Also ends when Timer1 stops, so an animation that runs out early is reported by the
        // check on the count.
        WAIT_UNTIL(frames.size() >= 5 || !form.Timer1->isActive());
        // Whichever frame the run left up, they follow one another round the four.
        ASSERT_GE(frames.size(), 5);
        // Five frames make four steps, a full round of the four pictures, so the wrap from 10 to 7
        // is covered wherever the sequence starts.
        for (qsizetype i = 1; i < frames.size(); ++i) {
            // Drops the five letters of "Image": "Image10" gives 10, which 7 must follow, and
            // "Image8" gives 8, which 9 must follow.
            const int previous = frames[i - 1].mid(5).toInt();
            EXPECT_EQ(frames[i].mid(5).toInt(), previous == 10 ? 7 : previous + 1) << i;
        }
    }
}

/// Runs `action` from the event loop while the run is mid-transfer (its messages are pumped).
void DuringTransfer(WindowRig& rig, std::function<void()> action) {
    // The hook outlives this call, so it holds its own copy of the action; the rig is held by
    // reference and must live as long as the hook can run.
    rig.controller.SetResponseHook([&rig, action](const PacketRecord& packet, PacketResponse&) {
        if (packet.ordinal == 40) {
            QMetaObject::invokeMethod(rig.form.get(), action, Qt::QueuedConnection);
        }
    });
}

TEST(UpdateShield, PressesAndNoticesDuringTheRunLeaveItAlone) {
    struct Row {
        const char* name;
        void (*action)(WindowRig&);
    };
    // The second press calls the handler itself, so the row shows that the handler ignores it
    // during a run and does not rely on the button being hidden.
    for (const Row& row : {Row{"a second press", [](WindowRig& rig) { rig.form->Button3Click(); }},
                           Row{"a removal of another device",
                               [](WindowRig& rig) { rig.liveNotices.Post(DeviceNotice::Removal); }},
                           Row{"an arrival", [](WindowRig& rig) {
                                   rig.liveNotices.Post(DeviceNotice::InterfaceArrival);
                               }}}) {
        SCOPED_TRACE(row.name);
        WindowRig rig(UsbForm::Bootloader);
        TForm1& form = rig.Start();
        // Without this flag the test would pass unnoticed if the chosen packet never came and the
        // action never ran.
        bool acted = false;
        QString screenAfterAction;
        DuringTransfer(rig, [&] {
            acted = true;
            row.action(rig);
            // Lets whatever the action queued take effect while the run is still under way, so the
            // screen read next would show any disturbance.
            QCoreApplication::processEvents();
            screenAfterAction = Screen(form);
        });
        form.Button3->click();

        ASSERT_TRUE(acted);
        // Only the last two names are compared, because the busy picture before them changes from
        // frame to frame.
        EXPECT_EQ(screenAfterAction.section(' ', -2), "Image15 ProgressBar1");
        EXPECT_TRUE(form.UpdateSucceeded);
        // A second UpdateAprom would mean that the action had started another transfer inside the
        // first.
        EXPECT_EQ(CountPackets(rig.controller, IspCommand::UpdateAprom), 1u);
        EXPECT_EQ(CountPackets(rig.controller, IspCommand::RunAprom), 1u);
        WAIT_UNTIL(IdleScreen(form) == std::optional(DeviceState::ApplicationMode));
    }
}

TEST(UpdateShield, CloseDuringTheRunWaitsForTheEndCommand) {
    // On the heap because the test destroys the rig itself before its end, with work still queued.
    auto rig = std::make_unique<WindowRig>(UsbForm::Bootloader);
    TForm1& form = rig->Start();
    DuringTransfer(*rig, [&] { form.close(); });

    form.Button3->click();

    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.UpdateSucceeded) << "the transfer was not cut";
    // The last packet is the command that ends a complete run: closing hides the window but lets
    // the transfer go through, and nothing is sent afterwards.
    EXPECT_EQ(rig->controller.Packets().back().packet[0],
              static_cast<std::uint8_t>(IspCommand::RunAprom));
    // Unlike an ordinary run, which leaves the handle ended, a close leaves it empty.
    EXPECT_TRUE(form.Link().deviceHandle.IsEmpty());
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_FALSE(form.Timer3->isActive());
    // Whatever was still queued for the window finds it gone.
    rig->controller.Unplug();
    // `form` refers into the rig and must not be used from here on.
    rig.reset();
    // Runs the event loop for as long as the result timer would have waited, so a queued call or
    // timer that still reached for the destroyed form would act within the test.
    QTest::qWait(TestTimings.timer3Interval.count());
}

}  // namespace
}  // namespace fu
