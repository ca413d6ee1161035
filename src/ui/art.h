// @brief The window's artwork: the bundled font, the pictures rendered once, the icon.
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace fu {

/// Registers the bundled font with the application (once); the pictures' lettering names it.
/// Returns its family, or an empty string when the resource holds no usable font.
QString RegisterArtFont();

/// The picture `name` (e.g. "bootloader-ready") as designed, before its lettering is laid out
/// for the program's language: pictures designed alike are lettered alike. Empty when there is
/// none.
QByteArray DesignedArt(const QString& name);

/// A designed picture with its lettering laid out for the program's language: its SVG source.
QByteArray LetteredArt(const QByteArray& designed);

/// Renders an SVG source at `size` logical pixels for `devicePixelRatio`. The result is kept by
/// the caller; nothing is decoded again afterwards.
QPixmap RenderArt(const QByteArray& source, QSize size, qreal devicePixelRatio);

/// RenderArt's picture as an image, which another thread may draw.
QImage RenderArtImage(const QByteArray& source, QSize size, qreal devicePixelRatio);

/// The window icon.
QIcon ArtIcon();

}  // namespace fu
