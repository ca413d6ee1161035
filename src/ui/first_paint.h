// @brief What waits for a window's first paint.
#pragma once

#include <QWidget>
#include <functional>

namespace fu {

/// Calls `then` once, after the first paint of `window` (or of any child it has now) has been
/// handed to the display.
void AfterFirstPaint(QWidget& window, std::function<void()> then);

}  // namespace fu
