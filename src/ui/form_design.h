// @brief The design table's values as Qt sees them, and the window's colour and font.
#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include "design/design_table.h"
#include "ui/art/qt_text.h"

namespace fu {

constexpr QRect ToQRect(LayoutRect rect) {
    return QRect(rect.left, rect.top, rect.width, rect.height);
}

inline constexpr QSize ClientSize{UpdaterWindowDesign.width, UpdaterWindowDesign.height};
inline constexpr QPoint DesignedPosition{UpdaterWindowDesign.left, UpdaterWindowDesign.top};
/// The VCL's clCream.
inline constexpr QColor CreamColour{0xFF, 0xFB, 0xF0};
/// "MS Sans Serif" at height -11: 11-pixel characters.
inline constexpr int DesignedFontPixelSize = 11;

/// The Update button's focus mark: a ring this wide around the button's face, in the art's
/// yellow, drawn where the dark background shows while it has no focus, so that it stands out
/// against both (WCAG's 3:1 for a focus indicator). The button grows by the ring, so that its
/// face stays the design's and it is no harder to hit.
inline constexpr int FocusMarkWidth = FocusRingWidth;
inline constexpr QColor FocusMarkColour{FocusRingRgb[0], FocusRingRgb[1], FocusRingRgb[2]};
/// The button's face and its resting border, which the ring surrounds.
inline constexpr QColor ButtonFaceColour{0xF4, 0xF6, 0xFA};
inline constexpr QColor ButtonBorderColour{0x8A, 0x96, 0xA8};

/// The name of the desktop entry (without ".desktop"), which Wayland's app id carries, and the
/// window class X11 docks match against its StartupWMClass.
inline constexpr char DesktopEntryName[] = "org.firmware_updater.FirmwareUpdater";
inline constexpr char WindowClassName[] = "firmware-updater";

}  // namespace fu
