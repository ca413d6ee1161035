#include "ui/screen_placement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <optional>

#include "placement/window_placement.h"

namespace fu {
namespace {

// An X11 window manager frames a window only once it is mapped, so before then the frame is
// unknown; this much room is kept for a title bar and borders, more than common ones draw.
constexpr QMargins AssumedFrameMargins{4, 40, 4, 4};
constexpr int PanelGap = 24;

std::optional<PixelRect> AvailableArea(const QScreen* screen) {
    if (!screen) return std::nullopt;
    const QRect area = screen->availableGeometry();
    return PixelRect{area.x(), area.y(), area.width(), area.height()};
}

PixelSize ToPixelSize(QSize size) {
    return {size.width(), size.height()};
}

QPoint ToQPoint(PixelPoint at) {
    return {at.x, at.y};
}

QSize FrameSize(QWidget& window) {
    // A window without a size of its own takes its layout's size when shown; take it now.
    if (!window.testAttribute(Qt::WA_Resized)) window.adjustSize();
    return window.size().grownBy(AssumedFrameMargins);
}

}  // namespace

QRect OpenWindowAt(QWidget& window, QPoint designed) {
    const QSize frame = FrameSize(window);
    const QScreen* cursorScreen = QGuiApplication::screenAt(QCursor::pos());
    if (!cursorScreen) cursorScreen = QGuiApplication::primaryScreen();
    const QPoint at = ToQPoint(WindowPosition(ToPixelSize(frame), {designed.x(), designed.y()},
                                              AvailableArea(QGuiApplication::screenAt(designed)),
                                              AvailableArea(cursorScreen)));
    // A window's move places its frame, not its client area.
    window.move(at);
    return {at, frame};
}

void OpenPanelBeside(QWidget& panel, QWidget& window, const QRect& windowFrame) {
    const QScreen* screen = QGuiApplication::screenAt(windowFrame.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const std::optional<PixelRect> area = AvailableArea(screen);
    if (!area) {
        panel.move(windowFrame.topRight() + QPoint(1 + PanelGap, 0));
        return;
    }
    const PixelRect frame{windowFrame.x(), windowFrame.y(), windowFrame.width(),
                          windowFrame.height()};
    const WindowAndPanel at =
        WindowAndPanelPositions(ToPixelSize(FrameSize(panel)), frame, *area, PanelGap);
    if (ToQPoint(at.window) != windowFrame.topLeft()) window.move(ToQPoint(at.window));
    panel.move(ToQPoint(at.panel));
}

}  // namespace fu
