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

}  // namespace fu
