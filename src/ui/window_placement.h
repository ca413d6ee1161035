// @brief Where a window and a panel beside it open on a screen: pure geometry, no widgets.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace fu {

/// The top-left corner of a window's frame of `frame` size. `designed` when the whole frame lies
/// there inside `designedArea` (the available area of the screen that holds `designed`; a null
/// rectangle when no screen does); otherwise centred in `cursorArea` (the available area of the
/// screen that holds the cursor), its top-left corner kept inside that area even when the frame is
/// larger. `designed` when `cursorArea` is null as well.
QPoint WindowPosition(QSize frame, QPoint designed, const QRect& designedArea,
                      const QRect& cursorArea);

/// The top-left corner of a panel's frame of `panel` size opened next to `windowFrame`, `gap`
/// pixels apart: to its right, else to its left, else below it, whichever first lies wholly inside
/// `area`. Where none does, the place to the right moved just far enough to lie inside `area`
/// (over the window's right-hand side, away from its Update button).
QPoint PanelPosition(QSize panel, const QRect& windowFrame, const QRect& area, int gap);

}  // namespace fu
