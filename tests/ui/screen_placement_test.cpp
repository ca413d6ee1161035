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
enum class PanelSide { Right, Left, Over };

struct ScreenCase {
    QSize screen;
    bool designedPlace;  // the window keeps 542,315
    PanelSide panel;
};

constexpr ScreenCase Cases[] = {
    {{800, 600}, false, PanelSide::Over},   {{1024, 768}, false, PanelSide::Over},
    {{1280, 800}, false, PanelSide::Over},  // 315 + 480 fit, but not with a title bar
    {{1366, 768}, false, PanelSide::Over},  {{1400, 900}, true, PanelSide::Left},
    {{1920, 1080}, true, PanelSide::Right},
};

// The gap between window and panel, give or take the frames' assumed and real borders.
constexpr int MaxGap = 24 + 8;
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
    OpenPanelBeside(panel, OpenWindowAt(updater, DesignedPosition));
    updater.show();
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&updater));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

    const QRect area = screen->availableGeometry();
    const QRect window = updater.frameGeometry();
    EXPECT_TRUE(area.contains(window));
    EXPECT_EQ(window.topLeft() == DesignedPosition, row->designedPlace);
    if (!row->designedPlace) {
        EXPECT_LE(std::abs(window.center().x() - area.center().x()), CentringSlack);
        EXPECT_LE(std::abs(window.center().y() - area.center().y()), CentringSlack);
    }
    const QRect panelFrame = panel.frameGeometry();
    EXPECT_TRUE(area.contains(panelFrame));
    if (row->panel != PanelSide::Over) {
        EXPECT_FALSE(panelFrame.intersects(window));
        EXPECT_EQ(panelFrame.top(), window.top());
        const int gap = row->panel == PanelSide::Right ? panelFrame.left() - window.right()
                                                       : window.left() - panelFrame.right();
        EXPECT_GT(gap, 0);
        EXPECT_LE(gap, MaxGap);
    }
    // Where it must lie over the window, it leaves the window's controls free.
    for (const QRect& control :
         {ToQRect(UpdateButtonDesign.place), ToQRect(ProgressBarDesign.place)}) {
        EXPECT_FALSE(panelFrame.intersects(control.translated(updater.mapToGlobal(QPoint()))));
    }
}

}  // namespace
}  // namespace fu
