// The product's window and the demo's panel as they open on the offscreen platform's one screen,
// whose size each run sets (QT_QPA_PLATFORM=offscreen:configfile=FILE, see CMakeLists.txt).
#include "ui/screen_placement.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>

#include "ui/demo/demo_panel.h"
#include "ui/form_design.h"
#include "window_rig.h"

namespace fu {
namespace {

// Where the panel opens: beside the window, or over part of it where no side has room.
enum class PanelSide { Right, Left, Below, Over };
// Where the window opens: at its designed place, centred, or centred and then moved left (up) to
// make room for the panel beside (below) it.
enum class WindowPlace { Designed, Centred, MovedLeft, MovedUp };

struct ScreenCase {
    QSize screen;
    WindowPlace window;
    PanelSide panel;
};

constexpr ScreenCase Cases[] = {
    {{800, 600}, WindowPlace::Centred, PanelSide::Over},
    // The panel is too wide to go beside even the window moved aside, but fits below it.
    {{1024, 768}, WindowPlace::MovedUp, PanelSide::Below},
    // 315 + 480 fit, but not with a title bar.
    {{1280, 800}, WindowPlace::MovedLeft, PanelSide::Right},
    {{1366, 768}, WindowPlace::MovedLeft, PanelSide::Right},
    {{1400, 900}, WindowPlace::Designed, PanelSide::Left},
    {{1920, 1080}, WindowPlace::Designed, PanelSide::Right},
};

// The gap between window and panel, give or take the frames' assumed and real borders.
constexpr int MaxGap = 24 + 8;
// Below, the title bar assumed over the panel's frame counts as well.
constexpr int MaxGapBelow = 24 + 4 + 40 + 4;
// The frame drawn by the platform may be smaller than the one assumed before it is shown.
constexpr int CentringSlack = 40;

TEST(ScreenPlacement, WindowAndPanelOpenWhollyOnScreen) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const ScreenCase* row = nullptr;
    for (const ScreenCase& c : Cases) {
        if (c.screen == screen->geometry().size()) row = &c;
    }
    ASSERT_NE(row, nullptr) << "no expectations for a screen of " << screen->geometry().width()
                            << "x" << screen->geometry().height();

    WindowRig rig(UsbForm::Absent);
    UpdaterWindow updater(rig.backend, rig.clock, rig.liveNotices, TestTimings);
    DemoPanel panel(rig.controller);
    OpenPanelBeside(panel, updater, OpenWindowAt(updater, DesignedPosition));
    updater.show();
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&updater));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

    const QRect area = screen->availableGeometry();
    const QRect window = updater.frameGeometry();
    EXPECT_TRUE(area.contains(window));
    EXPECT_EQ(window.topLeft() == DesignedPosition, row->window == WindowPlace::Designed);
    const bool centredAcross = std::abs(window.center().x() - area.center().x()) <= CentringSlack;
    const bool centredDown = std::abs(window.center().y() - area.center().y()) <= CentringSlack;
    switch (row->window) {
        case WindowPlace::Designed:
            break;
        case WindowPlace::Centred:
            EXPECT_TRUE(centredAcross && centredDown);
            break;
        case WindowPlace::MovedLeft:
            EXPECT_TRUE(centredDown);
            EXPECT_LT(window.center().x(), area.center().x() - CentringSlack);
            break;
        case WindowPlace::MovedUp:
            EXPECT_TRUE(centredAcross);
            EXPECT_LT(window.center().y(), area.center().y() - CentringSlack);
            break;
    }
    const QRect panelFrame = panel.frameGeometry();
    EXPECT_TRUE(area.contains(panelFrame));
    if (row->panel != PanelSide::Over) {
        EXPECT_FALSE(panelFrame.intersects(window));
        const bool below = row->panel == PanelSide::Below;
        EXPECT_EQ(below ? panelFrame.left() : panelFrame.top(),
                  below ? window.left() : window.top());
        const int gap = below                            ? panelFrame.top() - window.bottom()
                        : row->panel == PanelSide::Right ? panelFrame.left() - window.right()
                                                         : window.left() - panelFrame.right();
        EXPECT_GT(gap, 0);
        EXPECT_LE(gap, below ? MaxGapBelow : MaxGap);
    }
    // Where it must lie over the window, it leaves the window's controls free.
    for (const QRect& control :
         {ToQRect(UpdateButtonDesign.place), ToQRect(ProgressBarDesign.place)}) {
        EXPECT_FALSE(panelFrame.intersects(control.translated(updater.mapToGlobal(QPoint()))));
    }
}

}  // namespace
}  // namespace fu
