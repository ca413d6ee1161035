// Where the window and the demo's panel open, as pure geometry: screens of every common size.
#include "placement/window_placement.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace fu {
namespace {

// The window's 640 x 480 client area in a frame with a 40-pixel title bar and 4-pixel borders.
constexpr PixelSize Frame{648, 524};
constexpr PixelPoint Designed{542, 315};

struct WindowCase {
    const char* name;
    std::optional<PixelRect> designedArea;
    std::optional<PixelRect> cursorArea;
    PixelPoint expected;
};

void PrintTo(const WindowCase& row, std::ostream* out) {
    *out << row.name;
}

class WindowPlacement : public testing::TestWithParam<WindowCase> {};

TEST_P(WindowPlacement, KeepsTheDesignedPlaceOnlyWhereTheFrameFits) {
    const WindowCase& c = GetParam();
    const PixelPoint at = WindowPosition(Frame, Designed, c.designedArea, c.cursorArea);
    EXPECT_EQ(at, c.expected) << at.x << "," << at.y;
    if (c.cursorArea) {
        EXPECT_TRUE(c.cursorArea->Contains(at) ||
                    (c.designedArea && c.designedArea->Contains(at, Frame)))
            << "top-left corner off screen";
    }
}

constexpr PixelRect Full1920{0, 0, 1920, 1080};
constexpr PixelRect Full1366{0, 0, 1366, 768};

INSTANTIATE_TEST_SUITE_P(
    Screens, WindowPlacement,
    testing::Values(
        WindowCase{"FullHd", Full1920, Full1920, Designed},
        // The frame ends on the area's last row and column: it still fits.
        WindowCase{"ExactFit", PixelRect{0, 0, 1190, 839}, PixelRect{0, 0, 1190, 839}, Designed},
        WindowCase{
            "OneRowShort", PixelRect{0, 0, 1190, 838}, PixelRect{0, 0, 1190, 838}, {271, 157}},
        WindowCase{
            "OneColumnShort", PixelRect{0, 0, 1189, 839}, PixelRect{0, 0, 1189, 839}, {270, 157}},
        // The commonest laptop screen: 315 + 524 rows do not fit in 768.
        WindowCase{"Laptop1366x768", Full1366, Full1366, {359, 122}},
        WindowCase{
            "Xga1024x768", PixelRect{0, 0, 1024, 768}, PixelRect{0, 0, 1024, 768}, {188, 122}},
        // A desktop bar at the top takes rows from the available area; centring stays inside it.
        WindowCase{
            "BarAbove", PixelRect{0, 32, 1280, 768}, PixelRect{0, 32, 1280, 768}, {316, 154}},
        // A screen smaller than the frame: the corner with the title bar stays on screen.
        WindowCase{
            "SmallerThanFrame", PixelRect{0, 0, 640, 480}, PixelRect{0, 0, 640, 480}, {0, 0}},
        WindowCase{
            "SmallerBelowBar", PixelRect{10, 32, 600, 400}, PixelRect{10, 32, 600, 400}, {10, 32}},
        // The cursor is on a second screen to the right; the first one is too small.
        WindowCase{"CursorOnSecondScreen", Full1366, PixelRect{1366, 0, 1920, 1080}, {2002, 278}},
        // Fitting where designed wins over the cursor's screen.
        WindowCase{"FitsAwayFromCursor", Full1920, PixelRect{1920, 0, 1366, 768}, Designed},
        // No screen holds the designed place: centred where the cursor is.
        WindowCase{"NoScreenThere", std::nullopt, PixelRect{2000, 0, 1024, 768}, {2188, 122}},
        // No screen at all: nothing better than the design.
        WindowCase{"NoScreens", std::nullopt, std::nullopt, Designed}),
    [](const auto& row) { return std::string(row.param.name); });

constexpr PixelSize Panel{300, 200};
constexpr int Gap = 24;

struct PanelCase {
    const char* name;
    PixelRect windowFrame;
    PixelRect area;
    PixelPoint expected;
};

void PrintTo(const PanelCase& row, std::ostream* out) {
    *out << row.name;
}

class PanelPlacement : public testing::TestWithParam<PanelCase> {};

TEST_P(PanelPlacement, OpensBesideOrBelowAndWhollyOnScreen) {
    const PanelCase& c = GetParam();
    const PixelPoint at = PanelPosition(Panel, c.windowFrame, c.area, Gap);
    EXPECT_EQ(at, c.expected) << at.x << "," << at.y;
    if (c.area.width >= Panel.width && c.area.height >= Panel.height) {
        EXPECT_TRUE(c.area.Contains(at, Panel)) << "panel not wholly on screen";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, PanelPlacement,
    testing::Values(
        PanelCase{"RoomToTheRight", {542, 315, 648, 524}, {0, 0, 1920, 1080}, {1214, 315}},
        // The panel's last column on the area's last column.
        PanelCase{"RightJustFits", {542, 315, 648, 524}, {0, 0, 1514, 1080}, {1214, 315}},
        PanelCase{"RoomOnlyToTheLeft", {700, 100, 648, 524}, {0, 0, 1366, 768}, {376, 100}},
        PanelCase{"RoomOnlyBelow", {100, 50, 648, 524}, {0, 0, 1000, 900}, {100, 598}},
        // Neither beside nor below: over the window's right side, wholly on screen.
        PanelCase{"NoRoom1024x768", {188, 122, 648, 524}, {0, 0, 1024, 768}, {724, 122}},
        PanelCase{"NoRoomNearBottom", {188, 600, 648, 524}, {0, 0, 1024, 768}, {724, 568}},
        // On a second screen the area's origin is not 0,0.
        PanelCase{"SecondScreen", {1366 + 100, 50, 648, 524}, {1366, 0, 1920, 1080}, {2138, 50}}),
    [](const auto& row) { return std::string(row.param.name); });

// The Windows demo on common screens and scales: the updater (640 x 480 and the Update button at
// 8,424, design pixels) and its panel (284 x 364) scaled to the monitor's DPI, each with a frame
// of 8 pixels a side and a 31-pixel title bar at 96 dpi, in a work area above a 40-pixel
// taskbar. The updater opens on its own first; then the pair.
struct DemoScreenCase {
    const char* name;
    PixelSize screen;
    int dpi;
    WindowAndPanel expected;
};

void PrintTo(const DemoScreenCase& row, std::ostream* out) {
    *out << row.name;
}

int Scaled(int value, int dpi) {
    return value * dpi / 96;
}

PixelSize FrameAt(int clientWidth, int clientHeight, int dpi) {
    return {Scaled(clientWidth + 16, dpi), Scaled(clientHeight + 39, dpi)};
}

class DemoPanelOnScreens : public testing::TestWithParam<DemoScreenCase> {};

TEST_P(DemoPanelOnScreens, OpensWhollyVisibleBesideTheWindowWhereTheyFitTogether) {
    const DemoScreenCase& c = GetParam();
    const PixelRect area{0, 0, c.screen.width, c.screen.height - Scaled(40, c.dpi)};
    const PixelSize window = FrameAt(640, 480, c.dpi);
    const PixelSize panel = FrameAt(284, 364, c.dpi);
    const int gap = Scaled(24, c.dpi);
    const PixelPoint opened =
        WindowPosition(window, {Scaled(542, c.dpi), Scaled(315, c.dpi)}, area, area);
    const WindowAndPanel at = WindowAndPanelPositions(
        panel, {opened.x, opened.y, window.width, window.height}, area, gap);
    EXPECT_EQ(at, c.expected) << "window " << at.window.x << "," << at.window.y << ", panel "
                              << at.panel.x << "," << at.panel.y;

    EXPECT_TRUE(area.Contains(at.panel, panel)) << "panel not wholly in the work area";
    const PixelRect moved{at.window.x, at.window.y, window.width, window.height};
    const bool roomBeside = window.width + gap + panel.width <= area.width;
    const bool roomBelow = window.height + gap + panel.height <= area.height;
    EXPECT_EQ(moved.Overlaps(at.panel, panel), !roomBeside && !roomBelow);
    // Over the window it leaves the Update button free (the client area starts 8 and 31 in).
    const PixelPoint button{at.window.x + Scaled(8 + 8, c.dpi),
                            at.window.y + Scaled(31 + 424, c.dpi)};
    const PixelRect panelRect{at.panel.x, at.panel.y, panel.width, panel.height};
    EXPECT_FALSE(panelRect.Overlaps(button, {Scaled(75, c.dpi), Scaled(25, c.dpi)}));
    // The window moves only to make room, and never off its work area's left or top.
    const PixelRect openedRect{opened.x, opened.y, window.width, window.height};
    if (at.window != opened) {
        EXPECT_TRUE(openedRect.Overlaps(PanelPosition(panel, openedRect, area, gap), panel));
    }
    EXPECT_GE(at.window.x, area.left);
    EXPECT_GE(at.window.y, area.top);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, DemoPanelOnScreens,
    testing::Values(
        // Room to the right of the centred window.
        DemoScreenCase{"Laptop1366x768At96", {1366, 768}, 96, {{355, 104}, {1035, 104}}},
        // The centred window would be covered: it moves left, the panel's edge on the screen's.
        DemoScreenCase{"Laptop1366x768At120", {1366, 768}, 120, {{141, 35}, {991, 35}}},
        // No room either way: over the window's right-hand side, the window where it opened.
        DemoScreenCase{"Laptop1366x768At144", {1366, 768}, 144, {{191, 0}, {916, 0}}},
        DemoScreenCase{"Svga800x600At96", {800, 600}, 96, {{72, 20}, {500, 20}}},
        DemoScreenCase{"FullHdAt96", {1920, 1080}, 96, {{542, 315}, {1222, 315}}},
        // Beside, pushed in to the screen's edge: closer than the gap, yet clear of the window.
        DemoScreenCase{"FullHdAt144", {1920, 1080}, 144, {{468, 121}, {1470, 121}}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace fu
