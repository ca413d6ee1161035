// @brief The window's artwork: the bundled font, the pictures rendered once, the icon.
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace fu {

/// Registers the bundled font with the application (once); the pictures' lettering names it.
/// Returns its family, or an empty string when the resource holds no usable font.
QString RegisterArtFont();

/// The SVG source of the picture `name` (e.g. "bootloader-ready"); empty when there is none.
QByteArray ArtSource(const QString& name);

/// Renders an SVG source at `size` logical pixels for `devicePixelRatio`. The result is kept by
/// the caller; nothing is decoded again afterwards.
QPixmap RenderArt(const QByteArray& source, QSize size, qreal devicePixelRatio);

/// The window icon.
QIcon ArtIcon();

}  // namespace fu
