// The Qt view: its widgets as designed, each screen's widgets, focus and words for a reader, and
// the flow's timers and close running through Qt.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>

#include "device/hid_device_finder.h"
#include "isp/packet.h"
#include "language/language_choice.h"
#include "language/translation.h"
#include "ui/form_design.h"
#include "ui/screen_reader.h"
#include "window_rig.h"

namespace fu {
namespace {

bool HasInk(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0) return true;
        }
    }
    return false;
}

TEST(WindowDesign, BuildsTheWidgetsOfTheDesignTable) {
    WindowRig rig(UsbForm::Bootloader);
    UpdaterWindow& window = rig.Start();

    EXPECT_EQ(window.size(), QSize(640, 480));
    EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "the frame must not be resizable";
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(window.windowTitle(), EmbeddedFirmwareCaption().data());
    EXPECT_FALSE(window.windowIcon().isNull());
    EXPECT_EQ(UpdateButton(window)->geometry(), ToQRect(UpdateButtonDesign.place));
    EXPECT_EQ(UpdateButton(window)->text(), "Update");
    EXPECT_EQ(ProgressBar(window)->geometry(), ToQRect(ProgressBarDesign.place));
    EXPECT_EQ(ProgressBar(window)->maximum(), 550);

    for (const PictureDesign& design : PictureDesigns) {
        SCOPED_TRACE(design.name.data());
        Picture* picture = window.findChild<Picture*>(ToQString(design.name));
        ASSERT_EQ(picture, window.PictureOf(design));
        EXPECT_EQ(picture->geometry(), ToQRect(design.place));
        // Rendered for the screen once; a blank picture means the artwork did not load.
        EXPECT_EQ(picture->Pixmap().deviceIndependentSize().toSize(), picture->size());
        EXPECT_TRUE(HasInk(picture->Pixmap().toImage()));
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(picture);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::Graphic);
        EXPECT_EQ(accessible->text(QAccessible::Name), ToQString(PictureWords(design)));
        EXPECT_EQ(accessible->text(QAccessible::Description),
                  ToQString(PictureDescription(design)));
    }
    for (const FlowTimer timer :
         {FlowTimer::Animation, FlowTimer::ResultDue, FlowTimer::BackToDevice}) {
        const TimerDesign& design = TimerDesigns[static_cast<std::size_t>(timer)];
        EXPECT_EQ(window.TimerOf(timer)->objectName(), ToQString(design.name));
    }
}

struct ScreenCase {
    const char* name;
    UsbForm form;
    bool openAllowed;
    void (*after)(WindowRig&);  // after start-up; null: nothing
    const char* parts;
    const char* focus;  // the focused widget's name; empty: none; "readerWords": a carrier
    QString words;      // what a reader was last told
};

void PrintTo(const ScreenCase& row, std::ostream* out) {
    *out << row.name;
}

// Stops at the first frame of the animation, so that the screen holds still.
void FirstFrame(WindowRig& rig) {
    QTimer* animation = rig.window->TimerOf(FlowTimer::Animation);
    ASSERT_TRUE(QTest::qWaitFor([&] { return VisibleParts(*rig.window) != "background"; }, 5000));
    animation->stop();
}
// Presses Update, then waits for the result and stops its timers, so that it holds still.
void ResultOfAnUpdate(WindowRig& rig) {
    UpdateButton(*rig.window)->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return rig.window->Flow().State().phase == FlowState::Phase::ResultPause; }, 5000));
    rig.window->TimerOf(FlowTimer::ResultDue)->stop();
    rig.window->TimerOf(FlowTimer::BackToDevice)->stop();
}
void FailingUpdate(WindowRig& rig) {
    rig.controller.InjectFault(SimFault::NoReply, 1, true);
    ResultOfAnUpdate(rig);
}
void UpdateWithTheReceiverGone(WindowRig& rig) {
    rig.controller.Unplug();
    rig.deviceEvents.stop();
    ResultOfAnUpdate(rig);
}

// The focused widget's name; the carriers of a reader's words are one to a test.
QString FocusName(const UpdaterWindow& window) {
    const QWidget* focus = window.focusWidget();
    if (focus == nullptr || focus == &window) return {};
    return focus->objectName().startsWith("ReaderWords") ? "readerWords" : focus->objectName();
}

class WindowScreen : public testing::TestWithParam<ScreenCase> {};

// Each screen shows its own widgets, and a reader's focus rests on what can act, else on what
// says the words and stays.
TEST_P(WindowScreen, ShowsItsWidgetsFocusAndWords) {
    const ScreenCase& c = GetParam();
    WindowRig rig(c.form, Notices::Silent);
    rig.backend.SetOpenAllowed(c.openAllowed);
    UpdaterWindow& window = rig.Start();
    if (c.after) c.after(rig);

    EXPECT_EQ(VisibleParts(window), c.parts);
    EXPECT_EQ(FocusName(window), c.focus);
    if (FocusName(window) == "readerWords") {
        EXPECT_EQ(window.focusWidget()->accessibleName(), c.words);
    }
    EXPECT_EQ(AnnouncedWords(&window), c.words);
    // What the window is, for the ear; its title stays the caption.
    EXPECT_EQ(window.accessibleName(), "Firmware Update");
    EXPECT_EQ(window.accessibleDescription(), "Firmware Quenrath KRV210K0 V12 20180313 1120 F858");
}

const QString WhatToDo =
    " Unplug the controller, hold Reset while plugging it in, and press Update again.";

INSTANTIATE_TEST_SUITE_P(
    Window, WindowScreen,
    testing::Values(
        // Only the background until the first frame: nothing to tell yet.
        ScreenCase{"NothingAttached", UsbForm::Absent, true, nullptr, "background", "", ""},
        ScreenCase{"NothingAttachedFirstFrame", UsbForm::Absent, true, FirstFrame,
                   "background plugIn1", "readerWords",
                   "Press and hold the Reset button on the underside of the receiver while "
                   "connecting the USB."},
        ScreenCase{"Application", UsbForm::Application, true, nullptr,
                   "background applicationRunning1", "readerWords",
                   "The controller is running its application. Press and hold the Reset button "
                   "on the underside of the receiver while connecting the USB."},
        ScreenCase{"BootloaderReady", UsbForm::Bootloader, true, nullptr,
                   "background bootloaderReady readyStrip updateButton", "updateButton",
                   "Ready to update firmware."},
        ScreenCase{"NotAllowed", UsbForm::Bootloader, false, nullptr, "background notAllowed",
                   "readerWords",
                   "The controller is plugged in, but this account may not use it. Install the "
                   "firmware updater package or its udev rule, have udev reload its rules, then "
                   "unplug the controller and plug it in again. Or run the updater from the "
                   "desktop session."},
        ScreenCase{"Success", UsbForm::Bootloader, true, ResultOfAnUpdate,
                   "background success successStrip", "readerWords", "Update successful."},
        ScreenCase{"Failure", UsbForm::Bootloader, true, FailingUpdate,
                   "background failure failureStrip failureLine", "readerWords",
                   "Update failed. The controller did not answer." + WhatToDo},
        // The button stays where the run never found the receiver; the focus goes to the
        // failure's words, which it does not say, and Tab brings it back.
        ScreenCase{"BootloaderNotFound", UsbForm::Bootloader, true, UpdateWithTheReceiverGone,
                   "background failure failureStrip failureLine updateButton", "readerWords",
                   "Update failed. No controller in update mode was found." + WhatToDo}),
    [](const auto& row) { return std::string(row.param.name); });

// The busy screen, as the run shows it between two messages it pumps.
TEST(WindowScreenDuringTheRun, ShowsTheBarAndTheBusyFrames) {
    WindowRig rig(UsbForm::Bootloader);
    UpdaterWindow& window = rig.Start();
    QStringList seen;
    int barValue = -1;
    rig.controller.SetResponseHook([&](const PacketRecord& packet, PacketResponse&) {
        if (packet.ordinal != 300) return;
        QMetaObject::invokeMethod(
            &window,
            [&] {
                seen << VisibleParts(window);
                barValue = ProgressBar(window)->value();
            },
            Qt::QueuedConnection);
    });
    UpdateButton(window)->click();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].contains(QRegularExpression(
        "^background (bootloaderReady|updating[1-4]) updatingStrip progressBar$")))
        << seen[0].toStdString();
    EXPECT_GT(barValue, 0);
}

TEST(WindowKeyboard, UpdateButtonHasTheFocusAndTakesEnter) {
    WindowRig rig(UsbForm::Bootloader);
    UpdaterWindow& window = rig.Start();
    EXPECT_EQ(window.focusWidget(), UpdateButton(window));
    EXPECT_TRUE(UpdateButton(window)->focusPolicy() & Qt::TabFocus);

    QTest::keyClick(UpdateButton(window), Qt::Key_Return);
    // The run has returned; its end command went to the device.
    EXPECT_EQ(window.Flow().State().phase, FlowState::Phase::ResultDue);
    ASSERT_FALSE(rig.controller.Packets().empty());
    EXPECT_EQ(rig.controller.Packets().back().packet[0],
              static_cast<std::uint8_t>(IspCommand::RunAprom));
}

// The whole way through Qt's timers: the result shows while the window's own event loop runs
// (a reader can read it), then the attached device's screen follows.
TEST(WindowUpdate, ResultIsReadableWhileItShowsThenTheDeviceScreen) {
    WindowRig rig(UsbForm::Bootloader);
    UpdaterWindow& window = rig.Start();
    UpdateButton(window)->click();
    EXPECT_TRUE(window.TimerOf(FlowTimer::ResultDue)->isActive());
    WAIT_UNTIL(window.Flow().State().phase == FlowState::Phase::ResultPause);
    EXPECT_EQ(VisibleParts(window), "background success successStrip");
    EXPECT_EQ(AnnouncedWords(&window), "Update successful.");
    EXPECT_EQ(window.focusWidget()->accessibleName(), "Update successful.");
    WAIT_UNTIL(IdleScreen(window) == std::optional(DeviceState::ApplicationMode));
    EXPECT_FALSE(window.TimerOf(FlowTimer::ResultDue)->isActive());
    EXPECT_FALSE(window.TimerOf(FlowTimer::BackToDevice)->isActive());
}

TEST(WindowNotices, FollowsTheControllerFromApplicationToBootloader) {
    WindowRig rig(UsbForm::Application);
    UpdaterWindow& window = rig.Start();
    ASSERT_EQ(IdleScreen(window), DeviceState::ApplicationMode);

    rig.controller.Unplug();
    WAIT_UNTIL(IdleScreen(window) == std::optional(DeviceState::NoDevice));
    rig.controller.PlugBootloader();
    WAIT_UNTIL(IdleScreen(window) == std::optional(DeviceState::BootloaderReady));
    EXPECT_TRUE(window.Flow().Link().deviceHandle.IsOpen());
    EXPECT_EQ(window.focusWidget(), UpdateButton(window));
}

TEST(WindowClose, ReleasesTheBootloaderAndStopsListening) {
    WindowRig rig(UsbForm::Bootloader);
    UpdaterWindow& window = rig.Start();
    ASSERT_TRUE(window.Flow().Link().deviceHandle.IsOpen());

    ASSERT_TRUE(window.close());
    EXPECT_TRUE(window.Flow().Link().deviceHandle.IsEmpty());
    EXPECT_FALSE(window.TimerOf(FlowTimer::Animation)->isActive());

    // A notice after the close reaches nothing.
    rig.controller.Unplug();
    rig.controller.PlugBootloader();
    QTest::qWait(static_cast<int>(TestTimings.noDeviceFrame.count() * 2));
    EXPECT_TRUE(window.Flow().Link().deviceHandle.IsEmpty());
}

TEST(WindowClose, CloseDuringTheRunWaitsForTheEndCommand) {
    auto rig = std::make_unique<WindowRig>(UsbForm::Bootloader);
    UpdaterWindow& window = rig->Start();
    bool closedMidRun = true;
    rig->controller.SetResponseHook([&](const PacketRecord& packet, PacketResponse&) {
        if (packet.ordinal != 40) return;
        QMetaObject::invokeMethod(
            &window,
            [&] {
                window.close();
                closedMidRun = !window.isVisible();
            },
            Qt::QueuedConnection);
    });

    UpdateButton(window)->click();

    EXPECT_FALSE(closedMidRun);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(rig->controller.Packets().back().packet[0],
              static_cast<std::uint8_t>(IspCommand::RunAprom));
    EXPECT_TRUE(window.Flow().Link().deviceHandle.IsEmpty());
    for (const FlowTimer timer :
         {FlowTimer::Animation, FlowTimer::ResultDue, FlowTimer::BackToDevice}) {
        EXPECT_FALSE(window.TimerOf(timer)->isActive());
    }
    // Whatever was still queued for the window finds it gone.
    rig->controller.Unplug();
    rig.reset();
    QTest::qWait(static_cast<int>(TestTimings.resultDue.count()));
}

// In another language the window's own widgets, its pictures' names and what a reader is told
// are in that language.
TEST(WindowLanguage, WidgetsPicturesAndReadersWordsInTheLanguage) {
    struct Row {
        const char* language;
        QString button;
        QString ready;
        QString windowName;
        QString failureLine;
    };
    const std::vector<Row> rows = {
        {"de", "Aktualisieren", "Bereit für das Firmware-Update.", "Firmware-Update",
         "Der Empfänger hat nicht geantwortet.\nEmpfänger abziehen, beim Einstecken Reset "
         "gedrückt halten und erneut Aktualisieren drücken."},
        {"ja", "更新", "ファームウェアを更新できます。", "ファームウェア更新",
         "レシーバーが応答しませんでした。\nレシーバーを抜き、Reset "
         "を押したまま差し込んで、もう一度"
         "「更新」を押してください。"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.language);
        ASSERT_TRUE(UseLanguage(row.language));
        {
            WindowRig rig(UsbForm::Bootloader, Notices::Silent);
            UpdaterWindow& window = rig.Start();
            EXPECT_EQ(UpdateButton(window)->text(), row.button);
            EXPECT_EQ(AnnouncedWords(&window), row.ready);
            EXPECT_EQ(window.accessibleName(), row.windowName);
            const auto* strip = window.findChild<QWidget*>(QStringLiteral("readyStrip"));
            ASSERT_NE(strip, nullptr);
            EXPECT_EQ(strip->accessibleName(), row.ready.chopped(1));
            FailingUpdate(rig);
            EXPECT_EQ(FailureLine(window)->text(), row.failureLine);
        }
        UseLanguage(SourceLanguage);
    }
}

}  // namespace
}  // namespace fu
