// @brief Opening the top-level windows where they fit on the desktop's screens.
#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

namespace fu {

/// Moves `window`, not yet shown, to where it opens: `designed` when its frame fits on the screen
/// there, else centred on the screen that holds the cursor. Returns the rectangle its frame will
/// take, with the frame's size as assumed before a window manager has drawn it.
QRect OpenWindowAt(QWidget& window, QPoint designed);

/// Moves `panel`, not yet shown, beside `window` (whose frame OpenWindowAt gave as `windowFrame`)
/// on the screen that holds that frame's centre, wholly on that screen; moves `window` aside
/// first where that gives the panel room beside or below it.
void OpenPanelBeside(QWidget& panel, QWidget& window, const QRect& windowFrame);

}  // namespace fu
