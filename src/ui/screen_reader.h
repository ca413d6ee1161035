// @brief How the window meets screen readers: it is a window to them, and each new screen is
// spoken.
#pragma once

#include <QString>
#include <QWidget>

namespace fu {

/// Makes `window` a window (a frame) to assistive technology rather than a plain pane. Call it
/// before the window raises any accessibility event: its role is fixed when first asked for.
void PresentAsWindow(QWidget* window);

/// Brings what the screen now says, `words`, to a screen reader, which speaks the element that
/// the focus moves to. `words` become the window's description; the focus stays on a control
/// that can act, else goes to `steadyCarrier` (a picture that says `words` and stays up while
/// they hold; null when there is none), else to the window. Cheap when nothing changed.
void AnnounceToReader(QWidget* window, const QString& words, QWidget* steadyCarrier);

}  // namespace fu
