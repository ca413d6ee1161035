// @brief How the window meets screen readers: it is a window to them, each new screen is spoken
// through a focus move, and progress is told in steps a listener can follow.
#pragma once

#include <QProgressBar>
#include <QString>
#include <QWidget>
#include <chrono>
#include <string_view>

namespace fu {

/// Makes `window` a window (a frame) to assistive technology rather than a plain pane, named
/// briefly for what it is, with the firmware it carries (`firmwareCaption`) as its description:
/// a reader says those once, as the window comes up. Call it before the window raises any
/// accessibility event: its role is fixed when first asked for.
void PresentAsWindow(QWidget* window, std::string_view firmwareCaption);

/// Brings `words`, what the screen now says, to a screen reader. Readers speak the element the
/// focus moves to, and nothing for a description that changes or a focus that stays: the focus
/// stays on a control that can act and says `words` itself (its name or description), else goes to
/// one of two unseen carriers that takes `words` as its name, the one not holding the focus, so
/// that a change between two carried screens is a move too. Empty `words` (no screen up yet) and
/// unchanged words do nothing.
void AnnounceToReader(QWidget* window, const QString& words);

/// The words last brought to a reader in `window`.
QString AnnouncedWords(const QWidget* window);

/// Lets the event loop run while a screen reader asks about a new screen, before work that
/// answers only now and then: until it has asked nothing for a quarter of a second, at most
/// `limit`. Everything is handled meanwhile, as between a run's chunks; the caller guards
/// against re-entry.
void GiveReaderATurn(std::chrono::milliseconds limit);

/// A reader is told `bar`'s value in steps of a tenth of its range, one value event per step;
/// the bar on screen still moves with every value. Call it before the bar raises any
/// accessibility event.
void ReportProgressInSteps(QProgressBar* bar);

}  // namespace fu
