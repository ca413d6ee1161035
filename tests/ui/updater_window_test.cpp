// The Qt view: its widgets as designed, each screen's widgets, focus and words for a reader, and
// the flow's timers and close running through Qt.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cmath>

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
    // The icon is drawn once the first screen has been painted.
    WAIT_UNTIL(!window.windowIcon().isNull());
    // The button's face is the design's; its focus ring lies around it.
    EXPECT_EQ(UpdateButton(window)->geometry().marginsRemoved(
                  QMargins(FocusMarkWidth, FocusMarkWidth, FocusMarkWidth, FocusMarkWidth)),
              ToQRect(UpdateButtonDesign.place));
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
        // The first frame with the window: never the background alone.
        ScreenCase{"NothingAttached", UsbForm::Absent, true, nullptr, "background plugIn1",
                   "readerWords",
                   "Press and hold the Reset button on the underside of the controller while "
                   "connecting the USB."},
        ScreenCase{"NothingAttachedFirstFrame", UsbForm::Absent, true, FirstFrame,
                   "background plugIn1", "readerWords",
                   "Press and hold the Reset button on the underside of the controller while "
                   "connecting the USB."},
        ScreenCase{"Application", UsbForm::Application, true, nullptr,
                   "background applicationRunning1", "readerWords",
                   "The controller is running its application. Press and hold the Reset button "
                   "on the underside of the controller while connecting the USB."},
        ScreenCase{"BootloaderReady", UsbForm::Bootloader, true, nullptr,
                   "background bootloaderReady readyStrip updateButton", "updateButton",
                   "Ready to update firmware."},
        ScreenCase{"NotAllowed", UsbForm::Bootloader, false, nullptr,
                   "background notAllowed failureLine", "readerWords",
                   "The controller is plugged in, but this account may not use it. The udev rule "
                   "is installed but was not applied to the controller. Have udev reload its "
                   "rules, then unplug the controller and plug it in again."},
        ScreenCase{"Success", UsbForm::Bootloader, true, ResultOfAnUpdate,
                   "background success successStrip", "readerWords", "Update successful."},
        ScreenCase{"Failure", UsbForm::Bootloader, true, FailingUpdate,
                   "background failure failureStrip failureLine", "readerWords",
                   "Update failed. The controller did not answer." + WhatToDo},
        // The button went with the press, also where the run never found the receiver.
        ScreenCase{"BootloaderNotFound", UsbForm::Bootloader, true, UpdateWithTheReceiverGone,
                   "background failure failureStrip failureLine", "readerWords",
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

// Escape and Ctrl+Q close the window as its close button does.
TEST(WindowKeyboard, EscapeAndControlQClose) {
    for (const QKeyCombination keys :
         {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::ControlModifier, Qt::Key_Q)}) {
        SCOPED_TRACE(QKeySequence(keys).toString().toStdString());
        WindowRig rig(UsbForm::Bootloader);
        UpdaterWindow& window = rig.Start();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(UpdateButton(window), keys.key(), keys.keyboardModifiers());
        EXPECT_FALSE(window.isVisible());
        EXPECT_TRUE(window.Flow().Link().deviceHandle.IsEmpty());
    }
}

double RelativeLuminance(QColor colour) {
    const auto channel = [](double value) {
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}
double Contrast(QColor a, QColor b) {
    const double lighter = std::max(RelativeLuminance(a), RelativeLuminance(b));
    const double darker = std::min(RelativeLuminance(a), RelativeLuminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

// The focus mark, as drawn: the ring's pixels change by at least 3:1 as the focus comes, and
// stand out by 3:1 from the window around the button; the face stays the design's size.
TEST(WindowKeyboard, FocusMarkStandsOut) {
    WindowRig rig(UsbForm::Bootloader);
    UpdaterWindow& window = rig.Start();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QPushButton* button = UpdateButton(window);
    const QRect face = ToQRect(UpdateButtonDesign.place);
    // Mid top edge, in the ring; and just outside the button, on the window.
    const QPoint ring(face.center().x(), face.top() - FocusMarkWidth / 2 - 1);
    const QPoint around(face.center().x(), face.top() - FocusMarkWidth - 3);
    const auto pixel = [&](QPoint at) { return window.grab().toImage().pixelColor(at); };
    button->setFocus();
    ASSERT_TRUE(button->hasFocus());
    const QColor focused = pixel(ring);
    const QColor window_ = pixel(around);
    button->clearFocus();
    const QColor unfocused = pixel(ring);
    EXPECT_GE(Contrast(focused, unfocused), 3.0)
        << focused.name().toStdString() << " against " << unfocused.name().toStdString();
    EXPECT_GE(Contrast(focused, window_), 3.0)
        << focused.name().toStdString() << " against " << window_.name().toStdString();
    EXPECT_GE(button->width(), face.width());
    EXPECT_GE(button->height(), face.height());
}

// Docks tie the window to its menu entry by its class and application id: those of the desktop
// entry the package installs.
TEST(WindowIdentity, MatchesTheDesktopEntry) {
    WindowRig rig(UsbForm::Absent);
    rig.Start();
    EXPECT_EQ(QGuiApplication::desktopFileName(), "org.firmware_updater.FirmwareUpdater");
    QFile entry(QStringLiteral(UPDATER_SOURCE_DIR "/dist/linux/%1.desktop")
                    .arg(QGuiApplication::desktopFileName()));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly)) << entry.fileName().toStdString();
    const QString text = QString::fromUtf8(entry.readAll());
    // Qt on X11 takes the class from the application's name.
    EXPECT_TRUE(text.contains("\nStartupWMClass=" + QCoreApplication::applicationName() + "\n"))
        << QCoreApplication::applicationName().toStdString();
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
    QString lineAtOnce;
    rig->controller.SetResponseHook([&](const PacketRecord& packet, PacketResponse&) {
        if (packet.ordinal != 40) return;
        QMetaObject::invokeMethod(
            &window,
            [&] {
                window.close();
                closedMidRun = !window.isVisible();
                // Said on screen as the close comes, not once the run is over.
                if (FailureLine(window)->isVisible()) lineAtOnce = FailureLine(window)->text();
            },
            Qt::QueuedConnection);
    });

    UpdateButton(window)->click();

    EXPECT_FALSE(closedMidRun);
    EXPECT_EQ(lineAtOnce, QString::fromUtf8(note_words::ClosePending.data(),
                                            static_cast<int>(note_words::ClosePending.size())));
    // The result shows a moment, then the window goes.
    WAIT_UNTIL(window.Flow().State().phase == FlowState::Phase::ResultPause);
    EXPECT_EQ(VisibleParts(window), "background success successStrip");
    WAIT_UNTIL(!window.isVisible());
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

// The failure's line wraps inside its box in every language: at the design's size in English,
// smaller only where a language needs more lines than the box holds.
TEST(WindowLanguage, FailureLineFitsItsBox) {
    for (const char* language : {"en", "de", "ru", "pseudo"}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(UseLanguage(language));
        {
            WindowRig rig(UsbForm::Bootloader, Notices::Silent);
            UpdaterWindow& window = rig.Start();
            // The longest reason: it names two checksums.
            rig.controller.InjectFault(SimFault::WrongChecksum, 1, true);
            ResultOfAnUpdate(rig);
            ASSERT_TRUE(FailureLine(window)->isVisible());
            const QLabel* line = FailureLine(window);
            EXPECT_LE(line->heightForWidth(line->width()), line->height())
                << line->text().toStdString();
            if (std::string_view(language) == "en") {
                EXPECT_EQ(line->font().pixelSize(), FailureLinePixelSize);
            }
        }
        UseLanguage(SourceLanguage);
    }
}

}  // namespace
}  // namespace fu
