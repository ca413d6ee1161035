// The window at rest: start-up in each device state, its animation, device-change notices,
// closing, and what it tells assistive technology.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>

#include "device/hid_device_finder.h"
#include "ui/screen_reader.h"
#include "window_rig.h"

namespace fu {

void PrintTo(DeviceState state, std::ostream* out) {
    constexpr const char* names[] = {"NoDevice", "ApplicationMode", "BootloaderReady",
                                     "NotAllowed"};
    *out << names[static_cast<int>(state)];
}

namespace {

/// The screen picture each tick of Timer1 leaves visible, in order.
class FrameLog {
  public:
    explicit FrameLog(TForm1& form) : form_(form) {
        // Connected after the window's own handler, so it sees each tick's result.
        QObject::connect(form.Timer1, &QTimer::timeout, &context_, [this] { Record(); });
    }
    const QStringList& Frames() const { return frames_; }

  private:
    void Record() {
        QString shown;
        for (int number : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 18, 19}) {
            auto* picture = form_.findChild<Picture*>(QStringLiteral("Image%1").arg(number));
            if (picture->isVisibleTo(&form_)) shown += picture->objectName();
        }
        frames_ << shown;
    }

    TForm1& form_;
    QObject context_;
    QStringList frames_;
};

bool HasInk(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0) return true;
        }
    }
    return false;
}

struct StartUpCase {
    const char* name;
    UsbForm form;
    bool applicationAlsoListed;
    DeviceState state;
    const char* screenAtOnce;  // before any tick
    QStringList firstFrames;   // empty: no animation
    std::chrono::milliseconds frameInterval;
    bool handleOpen;
    const char* announced;  // the words brought to a reader once the frames run
};

void PrintTo(const StartUpCase& row, std::ostream* out) {
    *out << row.name;
}

class StartUp : public testing::TestWithParam<StartUpCase> {};

TEST_P(StartUp, ShowsTheScreenOfTheAttachedDevice) {
    const StartUpCase& c = GetParam();
    WindowRig rig(c.form);
    if (c.applicationAlsoListed) {
        rig.backend.AddInterface({"other:application", ApplicationVendorId, ApplicationProductId});
    }
    TForm1& form = rig.Start();

    EXPECT_EQ(Screen(form), c.screenAtOnce);
    EXPECT_EQ(form.Link().deviceHandle.IsOpen(), c.handleOpen);
    EXPECT_EQ(form.windowTitle(), EmbeddedFirmwareCaption().data());

    FrameLog log(form);
    if (c.firstFrames.isEmpty()) {
        EXPECT_FALSE(form.Timer1->isActive());
    } else {
        ASSERT_TRUE(form.Timer1->isActive());
        EXPECT_EQ(form.Timer1->intervalAsDuration(), c.frameInterval);
        WAIT_UNTIL(log.Frames().size() >= c.firstFrames.size());
        EXPECT_EQ(log.Frames().mid(0, c.firstFrames.size()), c.firstFrames);
    }
    EXPECT_EQ(IdleScreen(form), c.state);
    EXPECT_EQ(AnnouncedWords(&form), c.announced);
}

INSTANTIATE_TEST_SUITE_P(
    Window, StartUp,
    testing::Values(
        // Only the background until the first tick; the frames then cycle and start again.
        StartUpCase{"NothingAttached",
                    UsbForm::Absent,
                    false,
                    DeviceState::NoDevice,
                    "Image1",
                    {"Image2", "Image3", "Image4", "Image5", "Image2"},
                    TestTimings.noDeviceFrame,
                    false,
                    "Press and hold the Reset button on the underside of the receiver while "
                    "connecting the USB."},
        StartUpCase{"ApplicationAttached",
                    UsbForm::Application,
                    false,
                    DeviceState::ApplicationMode,
                    "Image1 Image18",
                    {"Image18", "Image19", "Image18"},
                    TestTimings.applicationFrame,
                    false,
                    "The controller is running its application. Press and hold the Reset button "
                    "on the underside of the receiver while connecting the USB."},
        StartUpCase{"BootloaderAttached",
                    UsbForm::Bootloader,
                    false,
                    DeviceState::BootloaderReady,
                    "Image1 Image6 Image14 Button3",
                    {},
                    {},
                    true,
                    "Ready to update firmware."},
        StartUpCase{"BothAttached",
                    UsbForm::Bootloader,
                    true,
                    DeviceState::BootloaderReady,
                    "Image1 Image6 Image14 Button3",
                    {},
                    {},
                    true,
                    "Ready to update firmware."}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(WindowDesign, MatchesTheFormDesign) {
    WindowRig rig(UsbForm::Bootloader);
    TForm1& form = rig.Start();

    EXPECT_EQ(form.size(), QSize(640, 480));
    EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "the frame must not be resizable";
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(form.Button3->geometry(), QRect(8, 424, 75, 25));
    EXPECT_EQ(form.Button3->text(), "Update");
    EXPECT_EQ(form.ProgressBar1->geometry(), QRect(128, 384, 481, 17));
    EXPECT_EQ(form.ProgressBar1->maximum(), 550);
    EXPECT_EQ(form.findChild<Picture*>("Image15")->geometry(), QRect(160, 420, 366, 43));
    EXPECT_FALSE(form.windowIcon().isNull());

    for (const PictureDesign& design : PictureDesigns) {
        auto* picture = form.findChild<Picture*>(QStringLiteral("Image%1").arg(design.number));
        ASSERT_NE(picture, nullptr) << design.number;
        EXPECT_EQ(picture->geometry(), design.geometry) << design.number;
        // Rendered for the screen once; a blank picture means the artwork did not load.
        EXPECT_EQ(picture->Pixmap().deviceIndependentSize().toSize(), design.geometry.size());
        EXPECT_TRUE(HasInk(picture->Pixmap().toImage())) << design.number;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(picture);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::Graphic) << design.number;
        EXPECT_EQ(accessible->text(QAccessible::Name), design.accessibleName);
        EXPECT_EQ(accessible->text(QAccessible::Description), design.accessibleDescription);
    }
}

TEST(WindowKeyboard, UpdateButtonHasTheFocusAndTakesEnter) {
    WindowRig rig(UsbForm::Bootloader);
    TForm1& form = rig.Start();
    EXPECT_EQ(form.focusWidget(), form.Button3);
    EXPECT_TRUE(form.Button3->focusPolicy() & Qt::TabFocus);

    QTest::keyClick(form.Button3, Qt::Key_Return);
    // The run has returned; its end command went to the device.
    EXPECT_TRUE(form.UpdateFinished);
    ASSERT_FALSE(rig.controller.Packets().empty());
    EXPECT_EQ(rig.controller.Packets().back().packet[0],
              static_cast<std::uint8_t>(IspCommand::RunAprom));
}

struct NoticeCase {
    const char* name;
    UsbForm startForm;
    void (*change)(SimulatedController&);  // what happened on the bus, unseen by the window
    DeviceNotice notice;
    const char* screenAtOnce;  // null where an animation frame was up
    DeviceState after;
    std::size_t bootloaderOpens;
};

void PrintTo(const NoticeCase& row, std::ostream* out) {
    *out << row.name;
}

class NoticeRule : public testing::TestWithParam<NoticeCase> {};

TEST_P(NoticeRule, ActsOnTheNoticeAsTheTableSays) {
    const NoticeCase& c = GetParam();
    WindowRig rig(c.startForm, Notices::Silent);
    TForm1& form = rig.Start();
    const HidDevice* heldBefore = form.Link().deviceHandle.Device();
    const std::size_t opensBefore = rig.backend.OpenCount(SimBackend::BootloaderPath);

    c.change(rig.controller);
    FrameLog log(form);
    form.DeviceChange(c.notice);

    if (c.screenAtOnce) {
        EXPECT_EQ(Screen(form), c.screenAtOnce);
    }
    EXPECT_EQ(form.Link().deviceHandle.IsOpen(), c.after == DeviceState::BootloaderReady);
    EXPECT_EQ(rig.backend.OpenCount(SimBackend::BootloaderPath) - opensBefore, c.bootloaderOpens);
    if (c.bootloaderOpens == 0 && heldBefore && c.after == DeviceState::BootloaderReady) {
        EXPECT_EQ(form.Link().deviceHandle.Device(), heldBefore);
    }
    if (c.after == DeviceState::NoDevice) {
        // The first tick after the notice starts the plug-in animation from its first frame.
        WAIT_UNTIL(!log.Frames().isEmpty());
        EXPECT_EQ(log.Frames().first(), "Image2");
    }
    EXPECT_EQ(IdleScreen(form), c.after);
}

constexpr const char* Ready = "Image1 Image6 Image14 Button3";

void NothingHappened(SimulatedController&) {}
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
    Window, NoticeRule,
    testing::Values(
        NoticeCase{"ArrivalWhileBootloaderHeld", UsbForm::Bootloader, PlugApplication,
                   DeviceNotice::InterfaceArrival, Ready, DeviceState::BootloaderReady, 0},
        NoticeCase{"ArrivalOfBootloader", UsbForm::Absent, PlugBootloader,
                   DeviceNotice::InterfaceArrival, Ready, DeviceState::BootloaderReady, 1},
        NoticeCase{"ArrivalOfApplication", UsbForm::Absent, PlugApplication,
                   DeviceNotice::InterfaceArrival, "Image1 Image18", DeviceState::ApplicationMode,
                   0},
        // Any removal makes the held bootloader be looked for afresh.
        NoticeCase{"RemovalWhileBootloaderHeldAndStillThere", UsbForm::Bootloader, NothingHappened,
                   DeviceNotice::Removal, Ready, DeviceState::BootloaderReady, 1},
        NoticeCase{"RemovalWhileBootloaderHeldNowApplication", UsbForm::Bootloader, PlugApplication,
                   DeviceNotice::Removal, "Image1 Image18", DeviceState::ApplicationMode, 0},
        // The ready picture stays until the first tick of the plug-in animation.
        NoticeCase{"RemovalWhileBootloaderHeldNowNothing", UsbForm::Bootloader, Unplug,
                   DeviceNotice::Removal, "Image1 Image6", DeviceState::NoDevice, 0},
        NoticeCase{"RemovalWithApplicationStillThere", UsbForm::Application, NothingHappened,
                   DeviceNotice::Removal, nullptr, DeviceState::ApplicationMode, 0},
        NoticeCase{"RemovalOfApplication", UsbForm::Application, Unplug, DeviceNotice::Removal,
                   nullptr, DeviceState::NoDevice, 0},
        // The bootloader is only asked about and closed again; an arrival takes it up.
        NoticeCase{"RemovalWithUnheldBootloaderPresent", UsbForm::Absent, PlugBootloader,
                   DeviceNotice::Removal, nullptr, DeviceState::NoDevice, 1}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(WindowNotices, FollowsTheControllerFromApplicationToBootloader) {
    WindowRig rig(UsbForm::Application);
    TForm1& form = rig.Start();
    ASSERT_EQ(IdleScreen(form), DeviceState::ApplicationMode);

    rig.controller.Unplug();
    WAIT_UNTIL(IdleScreen(form) == std::optional(DeviceState::NoDevice));
    rig.controller.PlugBootloader();
    WAIT_UNTIL(IdleScreen(form) == std::optional(DeviceState::BootloaderReady));
    EXPECT_TRUE(form.Link().deviceHandle.IsOpen());
}

TEST(WindowClose, ReleasesTheBootloaderAndStopsListening) {
    WindowRig rig(UsbForm::Bootloader);
    TForm1& form = rig.Start();
    ASSERT_TRUE(form.Link().deviceHandle.IsOpen());

    ASSERT_TRUE(form.close());
    EXPECT_TRUE(form.Link().deviceHandle.IsEmpty());
    // No connection stood, so nothing was sent.
    EXPECT_TRUE(rig.controller.Packets().empty());
    EXPECT_FALSE(form.Timer1->isActive());

    // A notice after the close reaches nothing.
    rig.controller.Unplug();
    rig.controller.PlugBootloader();
    QTest::qWait(TestTimings.noDeviceFrame.count() * 2);
    EXPECT_TRUE(form.Link().deviceHandle.IsEmpty());
}

TEST(WindowAccessibility, TellsAReaderEachScreen) {
    WindowRig rig(UsbForm::Absent);
    TForm1& form = rig.Start();
    // What the window is and the firmware it carries, for the ear; the title stays the caption.
    EXPECT_EQ(form.accessibleName(), "Firmware Update");
    EXPECT_EQ(form.accessibleDescription(), "Firmware Quenrath KRV210K0 V12 20180313 1120 F858");
    // Until the first frame only the background is up: nothing to tell.
    EXPECT_EQ(AnnouncedWords(&form), "");
    WAIT_UNTIL(AnnouncedWords(&form).startsWith("Press and hold the Reset button"));

    rig.controller.PlugBootloader();
    WAIT_UNTIL(AnnouncedWords(&form) == "Ready to update firmware.");
    EXPECT_EQ(form.focusWidget(), form.Button3);
    rig.controller.PlugApplication();
    WAIT_UNTIL(AnnouncedWords(&form).startsWith("The controller is running its application"));
}

}  // namespace
}  // namespace fu
