// Where a screen reader's focus goes as the window's words change, what the window is to it, how
// progress is told, and the words themselves. What Orca really says is tests/a11y/orca_path.py.
#include "ui/screen_reader.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <array>

namespace fu {
namespace {

// Checks what a screen reader is told: which widget has the focus after an announcement, how the
// window describes itself, and what value the progress bar reports. AnnounceToReader either leaves
// the focus on a control that is usable and already says the words, or moves it to another widget
// that has the words as its accessible name. The focus tests prepare the window with
// PresentAsWindow, show it and wait until it is active before they announce anything. They then
// read the outcome from the window's own focusWidget.
enum class Holder { Control, Carrier };

// The control keeps the focus only when it is shown, enabled and says the announced words. Each of
// the other rows breaks just one of these conditions.
struct FocusCase {
    const char* name;
    bool controlShown;
    bool controlEnabled;
    const char* controlSays;  // the control's description
    Holder expected;
};

void PrintTo(const FocusCase& row, std::ostream* out) {
    *out << row.name;
}

class ReaderFocus : public testing::TestWithParam<FocusCase> {};

TEST_P(ReaderFocus, GoesToWhatSaysTheWords) {
    const FocusCase& c = GetParam();
    QWidget window;
    PresentAsWindow(&window, "Caption");
    auto* control = new QPushButton(QStringLiteral("Update"), &window);
    control->setAccessibleDescription(QString::fromLatin1(c.controlSays));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Comes before hiding or disabling: Qt ignores setFocus on a disabled widget, and the case is
    // about a control that held the focus and lost its claim to it.
    control->setFocus();
    control->setVisible(c.controlShown);
    control->setEnabled(c.controlEnabled);

    AnnounceToReader(&window, QStringLiteral("Updating."));

    QWidget* focus = window.focusWidget();
    ASSERT_NE(focus, nullptr);
    if (c.expected == Holder::Control) {
        EXPECT_EQ(focus, control);
    } else {
        // Which widget carries the words is left open. It must only be another one than the
        // control, be named with the words and be visible in the window.
        EXPECT_NE(focus, control);
        EXPECT_EQ(focus->accessibleName(), "Updating.");
        EXPECT_TRUE(focus->isVisibleTo(&window));
    }
    // The words are recorded for the window whichever widget ends up with the focus.
    EXPECT_EQ(AnnouncedWords(&window), "Updating.");
}

INSTANTIATE_TEST_SUITE_P(
    Window, ReaderFocus,
    testing::Values(
        FocusCase{"ControlThatCanActAndSaysTheWordsKeepsIt", true, true, "Updating.",
                  Holder::Control},
        // The words of another screen than the control's: a focus that stays is not spoken.
        FocusCase{"ControlSayingOtherWordsGivesItUp", true, true, "Ready.", Holder::Carrier},
        FocusCase{"HiddenControlGivesItUp", false, true, "Updating.", Holder::Carrier},
        FocusCase{"DisabledControlGivesItUp", true, false, "Updating.", Holder::Carrier}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ReaderFocus, MovesOnEveryChangeOfWordsAndOnlyThen) {
    QWidget window;
    PresentAsWindow(&window, "Caption");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    AnnounceToReader(&window, QString());
    EXPECT_EQ(window.focusWidget(), nullptr) << "no screen up yet: nothing to tell";

    AnnounceToReader(&window, QStringLiteral("First."));
    QWidget* first = window.focusWidget();
    ASSERT_NE(first, nullptr);
    AnnounceToReader(&window, QStringLiteral("First."));
    EXPECT_EQ(window.focusWidget(), first) << "the same words again are no news";

    // Two carried screens in a row: the focus moves, else a reader says nothing.
    AnnounceToReader(&window, QStringLiteral("Second."));
    QWidget* second = window.focusWidget();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->accessibleName(), "Second.");
    AnnounceToReader(&window, QStringLiteral("Third."));
    // Only a change from the widget before is required, so going back to the first carrier is
    // allowed.
    EXPECT_NE(window.focusWidget(), second);
    EXPECT_EQ(window.focusWidget()->accessibleName(), "Third.");
}

TEST(ReaderWindow, IsAFrameNamedBrieflyWithItsFirmware) {
    QWidget presented;
    presented.setWindowTitle(QStringLiteral("Quenrath_KRV210K0_V12_20180313_1120_F858"));
    PresentAsWindow(&presented, "Quenrath_KRV210K0_V12_20180313_1120_F858");
    // The counterexample: a widget that never went through PresentAsWindow reports the Client
    // role, so the Window role above is that call's doing.
    QWidget plain;
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&presented);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), "Firmware Update");
    // Said once, as the window comes up; "line" for each underscore is noise.
    EXPECT_EQ(window->text(QAccessible::Description),
              "Firmware Quenrath KRV210K0 V12 20180313 1120 F858");
    // Only the accessible texts are reworded; the visible caption keeps its underscores.
    EXPECT_EQ(presented.windowTitle(), "Quenrath_KRV210K0_V12_20180313_1120_F858");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&plain)->role(), QAccessible::Client);
}

TEST(ReaderProgress, IsToldInTenthsWhileTheBarMovesPerValue) {
    QWidget window;
    auto* bar = new QProgressBar(&window);
    bar->setRange(0, 550);
    ReportProgressInSteps(bar);
    QAccessibleInterface* told = QAccessible::queryAccessibleInterface(bar);
    ASSERT_NE(told, nullptr);
    ASSERT_NE(told->valueInterface(), nullptr);
    EXPECT_EQ(told->role(), QAccessible::ProgressBar);
    struct Row {
        int value;
        int toldValue;
    };
    // A tenth of 550 is 55, and the told value is rounded down to a multiple of it: 393 holds
    // seven whole tenths, so 385 is told, and 549 still tells 495. The full 550 is told only at
    // the very end.
    for (const Row row :
         std::array<Row, 6>{{{0, 0}, {54, 0}, {55, 55}, {393, 385}, {549, 495}, {550, 550}}}) {
        bar->setValue(row.value);
        EXPECT_EQ(bar->value(), row.value);
        EXPECT_EQ(told->valueInterface()->currentValue().toInt(), row.toldValue) << row.value;
    }
    // The told range stays in the bar's own units and is not rescaled to ten steps.
    EXPECT_EQ(told->valueInterface()->maximumValue().toInt(), 550);
    EXPECT_EQ(told->valueInterface()->minimumValue().toInt(), 0);
}

// A reader makes the percentage itself, flooring value / range (Orca 43's getValueAsPercent):
// each step must come out as its own tenth on a scale that tenths do not divide, as the built-in
// image's 392.
TEST(ReaderProgress, EachStepIsItsOwnTenthAsAReaderWorksItOut) {
    QWidget window;
    auto* bar = new QProgressBar(&window);
    ReportProgressInSteps(bar);
    for (const int range : {392, 550, 101}) {
        bar->setRange(0, range);
        QAccessibleInterface* told = QAccessible::queryAccessibleInterface(bar);
        ASSERT_NE(told, nullptr);
        for (int step = 0; step <= 10; ++step) {
            bar->setValue((range * step + 9) / 10);
            const double value = told->valueInterface()->currentValue().toDouble();
            const double maximum = told->valueInterface()->maximumValue().toDouble();
            EXPECT_EQ(static_cast<int>(value / maximum * 100), step * 10)
                << "range " << range << ", step " << step;
        }
    }
}

}  // namespace
}  // namespace fu
