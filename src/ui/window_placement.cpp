/*
 * Computes top-left corners only: both functions try preferred places with one whole-fit test and
 * fall back on one clamp, so they treat the area's edges alike.
 */
#include "ui/window_placement.h"

#include <algorithm>

namespace fu {
namespace {

bool FitsAt(QSize frame, QPoint at, const QRect& area) {
    return area.contains(QRect(at, frame));
}

// As near `at` as keeps the frame inside `area`; the top-left corner wins when it cannot all fit.
QPoint MovedInside(QSize frame, QPoint at, const QRect& area) {
    // QRect::right() is left + width - 1, hence the + 1: in an area from 0 of width 1920, a 640
    // wide frame asked for at 1500 gets min(1500, 1280) = 1280. The outer max has the last word,
    // so a frame too wide starts at the left edge.
    const int x = std::max(area.left(), std::min(at.x(), area.right() + 1 - frame.width()));
    const int y = std::max(area.top(), std::min(at.y(), area.bottom() + 1 - frame.height()));
    return {x, y};
}

}  // namespace

QPoint WindowPosition(QSize frame, QPoint designed, const QRect& designedArea,
                      const QRect& cursorArea) {
    if (!designedArea.isNull() && FitsAt(frame, designed, designedArea)) return designed;
    if (cursorArea.isNull()) return designed;
    const QPoint centred(cursorArea.left() + (cursorArea.width() - frame.width()) / 2,
                         cursorArea.top() + (cursorArea.height() - frame.height()) / 2);
    return MovedInside(frame, centred, cursorArea);
}

QPoint PanelPosition(QSize panel, const QRect& windowFrame, const QRect& area, int gap) {
    const QPoint right(windowFrame.right() + 1 + gap, windowFrame.top());
    const QPoint candidates[] = {
        right,
        {windowFrame.left() - gap - panel.width(), windowFrame.top()},
        {windowFrame.left(), windowFrame.bottom() + 1 + gap},
    };
    for (const QPoint& at : candidates) {
        if (FitsAt(panel, at, area)) return at;
    }
    return MovedInside(panel, right, area);
}

}  // namespace fu
