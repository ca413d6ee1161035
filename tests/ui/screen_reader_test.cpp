// Where a screen reader's focus goes as the window's words change, and what the window is to it.
// The whole person's path, through the real accessibility bus, is tests/a11y.
#include "ui/screen_reader.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QPushButton>
#include <QTest>

namespace fu {
namespace {

enum class Holder { Control, Carrier, Window };

struct FocusCase {
    const char* name;
    bool controlShown;
    bool controlEnabled;
    bool carrier;  // a steady picture says the words
    Holder expected;
};

void PrintTo(const FocusCase& row, std::ostream* out) {
    *out << row.name;
}

class ReaderFocus : public testing::TestWithParam<FocusCase> {};

TEST_P(ReaderFocus, GoesToWhatSaysTheWords) {
    const FocusCase& c = GetParam();
    QWidget window;
    PresentAsWindow(&window);
    auto* control = new QPushButton(QStringLiteral("Update"), &window);
    auto* strip = new QWidget(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    control->setFocus();
    control->setVisible(c.controlShown);
    control->setEnabled(c.controlEnabled);

    AnnounceToReader(&window, QStringLiteral("Updating"), c.carrier ? strip : nullptr);

    QWidget* holders[] = {control, strip, &window};
    EXPECT_EQ(window.focusWidget(), holders[static_cast<int>(c.expected)]);
    EXPECT_EQ(window.accessibleDescription(), "Updating");
}

INSTANTIATE_TEST_SUITE_P(
    Window, ReaderFocus,
    testing::Values(FocusCase{"ControlThatCanActKeepsIt", true, true, true, Holder::Control},
                    FocusCase{"HiddenControlGivesItToTheStrip", false, true, true, Holder::Carrier},
                    FocusCase{"DisabledControlGivesItToTheStrip", true, false, true,
                              Holder::Carrier},
                    // Animation frames come and go: the window itself says the words.
                    FocusCase{"NoStripGivesItToTheWindow", false, false, false, Holder::Window}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ReaderWindow, IsAFrameOnlyWhenPresentedAsOne) {
    QWidget presented;
    PresentAsWindow(&presented);
    QWidget plain;
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&presented)->role(), QAccessible::Window);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&plain)->role(), QAccessible::Client);
}

}  // namespace
}  // namespace fu
