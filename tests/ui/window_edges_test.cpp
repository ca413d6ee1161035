// The window at its edges: presses on result screens, the result pause, waits on a dead
// device, a receiver this account may not open, and the design's literal values.
#include <gtest/gtest.h>

#include <QEvent>
#include <QTest>

#include "isp/packet.h"
#include "ui/screen_reader.h"
#include "window_rig.h"

namespace fu {
namespace {

// Runs `action` from the event loop as soon as `widget` is shown (a result screen going up).
class OnShow final : public QObject {
  public:
    OnShow(QWidget* widget, std::function<void()> action) : action_(std::move(action)) {
        widget->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show && action_) {
            QMetaObject::invokeMethod(this, std::exchange(action_, nullptr), Qt::QueuedConnection);
        }
        return false;
    }

  private:
    std::function<void()> action_;
};

bool ResultShown(const TForm1& form) {
    return Screen(form).startsWith("Image1 Image11 Image16") ||
           Screen(form).startsWith("Image1 Image12 Image17");
}

// A press on any result screen starts a run that supersedes the last result; afterwards the
// window still follows plugs and unplugs (the result step always clears UpdateFinished).
TEST(WindowResultPress, RetryFromBootloaderNotFoundThenPlugAndUnplug) {
    enum class PressAt { AwaitingResult, ResultShown };
    for (const PressAt at : {PressAt::AwaitingResult, PressAt::ResultShown}) {
        SCOPED_TRACE(at == PressAt::AwaitingResult ? "awaiting the result" : "result shown");
        WindowRig rig(UsbForm::Bootloader);
        TForm1& form = rig.Start();
        rig.controller.Unplug();
        form.Button3->click();  // the unplug went unseen: "bootloader not found"
        ASSERT_TRUE(form.UpdateFinished);
        ASSERT_TRUE(form.Button3->isVisible() && form.Button3->isEnabled());
        if (at == PressAt::ResultShown) {
            WAIT_UNTIL(form.Timer2->isActive());
            ASSERT_EQ(Screen(form), "Image1 Image12 Image17 FailureReason Button3");
        }

        form.Button3->click();  // the retry
        EXPECT_TRUE(form.UpdateFinished);
        EXPECT_FALSE(form.Timer2->isActive()) << "the old result's return to idle is gone";
        EXPECT_TRUE(form.Timer3->isActive());
        int resultScreens = 0;
        QObject context;
        QObject::connect(form.Timer3, &QTimer::timeout, &context, [&] { ++resultScreens; });
        WAIT_UNTIL(IdleScreen(form) == std::optional(DeviceState::NoDevice));
        EXPECT_EQ(resultScreens, 1);
        EXPECT_FALSE(form.UpdateFinished);

        rig.controller.PlugBootloader();
        WAIT_UNTIL(IdleScreen(form) == std::optional(DeviceState::BootloaderReady));
        rig.controller.Unplug();
        WAIT_UNTIL(IdleScreen(form) == std::optional(DeviceState::NoDevice));
        EXPECT_TRUE(form.Link().deviceHandle.IsEmpty());
    }
}

// A press on a result screen with the bootloader back: the old result's timers cannot fire
// during the new run, and the new run's own result follows it once.
TEST(WindowResultPress, OldResultTimersNeverFireDuringTheNewRun) {
    WindowRig rig(UsbForm::Bootloader);
    TForm1& form = rig.Start();
    rig.controller.Unplug();
    form.Button3->click();
    WAIT_UNTIL(form.Timer2->isActive());
    rig.controller.PlugBootloader();  // its notice waits behind the press below
    rig.controller.SetApplicationStartDelay(std::chrono::hours(1));

    bool timersSeen = false;
    bool timerActiveMidRun = true;
    rig.controller.SetResponseHook([&](const PacketRecord& packet, PacketResponse&) {
        if (packet.ordinal != 40) return;
        timersSeen = true;
        timerActiveMidRun = form.Timer2->isActive() || form.Timer3->isActive();
    });
    form.Button3->click();
    ASSERT_TRUE(timersSeen) << "the retry found the bootloader and programmed";
    EXPECT_FALSE(timerActiveMidRun);
    EXPECT_TRUE(form.UpdateSucceeded);
    WAIT_UNTIL(ResultShown(form));
    WAIT_UNTIL(IdleScreen(form) == std::optional(DeviceState::NoDevice));
}

// An unplug after a result (success or failure) is handled once the pause is over and lands
// on the screen of what is attached then; the result step cleared UpdateFinished.
TEST(WindowResultPress, UnplugAfterAResultReturnsToTheRightScreen) {
    struct Row {
        const char* name;
        void (*fault)(SimulatedController&);
        bool success;
        const char* result;
    };
    for (const Row& row :
         {Row{"success", [](SimulatedController&) {}, true, "Image1 Image11 Image16"},
          Row{"failure", [](SimulatedController& c) { c.InjectFault(SimFault::NoReply, 1, true); },
              false, "Image1 Image12 Image17 FailureReason"}}) {
        SCOPED_TRACE(row.name);
        WindowRig rig(UsbForm::Bootloader);
        TForm1& form = rig.Start();
        row.fault(rig.controller);
        OnShow unplug(row.success ? form.Image11 : form.Image12, [&] { rig.controller.Unplug(); });
        QString resultScreen;
        QObject context;
        QObject::connect(form.Timer3, &QTimer::timeout, &context,
                         [&] { resultScreen = Screen(form); });
        form.Button3->click();
        WAIT_UNTIL(!resultScreen.isEmpty());
        EXPECT_EQ(resultScreen, row.result) << "the unplug waited for the pause";
        EXPECT_FALSE(form.UpdateFinished);
        EXPECT_FALSE(form.Timer1->isActive()) << "no busy frames under the result";
        WAIT_UNTIL(IdleScreen(form) == std::optional(DeviceState::NoDevice));
        WAIT_UNTIL(!form.Timer2->isActive());
        EXPECT_EQ(IdleScreen(form), std::optional(DeviceState::NoDevice));
    }
}

// During the result pause the window keeps handling its messages (what is posted to it runs
// within the pause) but acts on nothing: a notice, a press and a close all take effect after
// it, the close last of all and with nothing run on the closed window.
TEST(WindowResultPause, PaintsButActsOnNothingUntilItEnds) {
    struct Row {
        const char* name;
        void (*action)(WindowRig&);
        bool closes;
    };
    for (const Row& row :
         {Row{"a removal notice", [](WindowRig& r) { r.controller.Unplug(); }, false},
          Row{"a press", [](WindowRig& r) { r.form->Button3Click(); }, false},
          Row{"a close", [](WindowRig& r) { r.form->close(); }, true}}) {
        SCOPED_TRACE(row.name);
        WindowRig rig(UsbForm::Bootloader);
        TForm1& form = rig.Start();
        rig.controller.InjectFault(SimFault::NoReply, 1, true);
        std::chrono::microseconds actedAt{-1};
        QString screenWhenActed;
        OnShow during(form.Image12, [&] {
            actedAt = rig.clock.Now();
            row.action(rig);
            QCoreApplication::processEvents();
            screenWhenActed = Screen(form);
        });
        QObject context;
        std::chrono::microseconds pauseEnd{-1};
        QObject::connect(form.Timer3, &QTimer::timeout, &context,
                         [&] { pauseEnd = rig.clock.Now(); });
        form.Button3->click();
        // Nothing but the pause moves the simulated clock after the run.
        const auto pauseStart = rig.clock.Now();
        WAIT_UNTIL(pauseEnd.count() >= 0);

        EXPECT_GE(actedAt, pauseStart) << "handled within the pause";
        EXPECT_LT(actedAt, pauseEnd) << "handled within the pause";
        EXPECT_EQ(screenWhenActed, "Image1 Image12 Image17 FailureReason");
        if (row.closes) {
            EXPECT_FALSE(form.isVisible());
            EXPECT_FALSE(form.Timer2->isActive()) << "nothing runs on a closed window";
            QTest::qWait(TestTimings.timer2Interval.count() * 2);
            EXPECT_EQ(Screen(form), "Image1 Image12 Image17 FailureReason");
        } else {
            EXPECT_TRUE(form.isVisible());
            WAIT_UNTIL(IdleScreen(form).has_value() || form.Timer3->isActive());
        }
    }
}

// A receiver that stops answering mid-transfer: the 20 s wait keeps handling the window's
// messages (a close asked for in it is seen in it) and the close takes effect right after the
// end command.
TEST(WindowDeadDevice, CloseAskedForMidWaitClosesAfterTheEndCommand) {
    WindowRig rig(UsbForm::Bootloader);
    TForm1& form = rig.Start();
    rig.controller.InjectFault(Fault(SimFault::NoReply, 40, true));
    std::chrono::microseconds silentFrom{-1};
    std::chrono::microseconds closeSeenAt{-1};
    rig.controller.SetResponseHook([&](const PacketRecord& packet, PacketResponse&) {
        if (packet.ordinal != 40) return;
        silentFrom = rig.clock.Now();
        QMetaObject::invokeMethod(
            &form,
            [&] {
                closeSeenAt = rig.clock.Now();
                form.close();
            },
            Qt::QueuedConnection);
    });
    form.Button3->click();

    ASSERT_GE(silentFrom.count(), 0);
    EXPECT_LE(closeSeenAt - silentFrom, std::chrono::microseconds(IspWaitSlice))
        << "the wait handled the close within a slice";
    EXPECT_EQ(rig.controller.Packets().back().packet[0],
              static_cast<std::uint8_t>(IspCommand::RunAprom));
    EXPECT_FALSE(form.isVisible()) << "closed as the run returned";
    EXPECT_FALSE(form.UpdateSucceeded);
}

// "Not allowed" in each form, the screen it shows and says, and its end on a notice that
// changes the answer (but not on one that does not).
TEST(WindowNotAllowed, ShowsItInEachFormAndLeavesOnceAllowed) {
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
        WindowRig rig(row.form, Notices::Silent);
        rig.backend.SetOpenAllowed(false);
        TForm1& form = rig.Start();

        EXPECT_EQ(Screen(form), "Image1 ImageNotAllowed");
        EXPECT_FALSE(form.Timer1->isActive());
        EXPECT_TRUE(form.Link().deviceHandle.IsEmpty());
        // A reader is told the steps in words; the command stays on screen.
        EXPECT_TRUE(AnnouncedWords(&form).contains("may not use it"));
        EXPECT_FALSE(AnnouncedWords(&form).contains("udevadm"));
        EXPECT_TRUE(form.ImageNotAllowed->accessibleDescription().contains("udevadm control"));
        EXPECT_EQ(form.ImageNotAllowed->objectName(), "ImageNotAllowed");

        form.DeviceChange(row.notice);  // nothing changed yet
        EXPECT_EQ(Screen(form), "Image1 ImageNotAllowed");

        rig.backend.SetOpenAllowed(true);
        form.DeviceChange(row.notice);
        EXPECT_EQ(IdleScreen(form), std::optional(row.after));
        EXPECT_FALSE(form.ImageNotAllowed->isVisible());
    }
}

// A removal that leaves only a receiver this account may not open says so, not "plug it in".
TEST(WindowNotAllowed, RemovalLeavingOnlyANotAllowedReceiverShowsIt) {
    WindowRig rig(UsbForm::Absent, Notices::Silent);
    TForm1& form = rig.Start();
    rig.controller.PlugApplication();
    rig.backend.SetOpenAllowed(false);
    form.DeviceChange(DeviceNotice::Removal);
    EXPECT_EQ(Screen(form), "Image1 ImageNotAllowed");
    rig.controller.Unplug();
    form.DeviceChange(DeviceNotice::Removal);
    EXPECT_EQ(IdleScreen(form), std::optional(DeviceState::NoDevice));
}

// The form design's literal values, not the code's own table.
TEST(WindowDesignLiterals, IntervalsPlacesAndSizes) {
    const FormTimings designed;
    EXPECT_EQ(designed.timer1Interval, std::chrono::milliseconds(200));
    EXPECT_EQ(designed.noDeviceFrame, std::chrono::milliseconds(500));
    EXPECT_EQ(designed.applicationFrame, std::chrono::milliseconds(200));
    EXPECT_EQ(designed.timer2Interval, std::chrono::milliseconds(4000));
    EXPECT_EQ(designed.timer3Interval, std::chrono::milliseconds(5000));
    EXPECT_EQ(designed.resultPause, std::chrono::milliseconds(4000));

    SimClock clock;
    SimulatedController controller(clock);
    SimBackend backend(controller);
    NoDeviceNotices notices;
    controller.PlugBootloader();
    TForm1 form(backend, clock, notices);  // the designed timings
    EXPECT_EQ(form.Timer1->interval(), 200);
    EXPECT_EQ(form.Timer2->interval(), 4000);
    EXPECT_EQ(form.Timer3->interval(), 5000);
    EXPECT_EQ(form.size(), QSize(640, 480));
    EXPECT_EQ(form.Button3->geometry(), QRect(8, 424, 75, 25));
    EXPECT_EQ(form.ProgressBar1->geometry(), QRect(128, 384, 481, 17));
    const struct {
        const char* name;
        QRect place;
    } strips[] = {{"Image13", {104, 424, 449, 38}},
                  {"Image14", {0, 415, 640, 36}},
                  {"Image15", {160, 420, 366, 43}},
                  {"Image16", {200, 395, 242, 55}},
                  {"Image17", {232, 407, 184, 55}}};
    for (const auto& strip : strips) {
        EXPECT_EQ(form.findChild<Picture*>(strip.name)->geometry(), strip.place) << strip.name;
    }
    for (int number : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 18, 19}) {
        EXPECT_EQ(form.findChild<Picture*>(QString("Image%1").arg(number))->geometry(),
                  QRect(0, 0, 640, 480))
            << number;
    }
    form.ShowDeviceScreen(DeviceState::NoDevice);
    EXPECT_EQ(form.Timer1->interval(), 500);
    form.ShowDeviceScreen(DeviceState::ApplicationMode);
    EXPECT_EQ(form.Timer1->interval(), 200);
    form.FormClose();
}

}  // namespace
}  // namespace fu
