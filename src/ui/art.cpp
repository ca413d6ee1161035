#include "ui/art.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include "ui/art/art_fonts.h"
#include "ui/art/lettering.h"

// The resource lives in a static library: referring to it keeps the linker from dropping it.
static void InitArtResources() {
    static const bool done = [] {
        Q_INIT_RESOURCE(art);
        return true;
    }();
    (void)done;
}

namespace fu {

QString RegisterArtFont() {
    static const bool registered = [] {
        InitArtResources();
        return RegisterArtFonts();
    }();
    return registered ? QString::fromLatin1(kArtFontFamily) : QString();
}

QByteArray DesignedArt(const QString& name) {
    InitArtResources();
    QFile file(QStringLiteral(":/art/%1.svg").arg(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray LetteredArt(const QByteArray& designed) {
    // The lettering is laid out for the program's language as the picture is made.
    return designed.isEmpty() ? QByteArray() : LetteredSvg(designed);
}

QImage RenderArtImage(const QByteArray& source, QSize size, qreal devicePixelRatio) {
    QImage image(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(source);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The target rectangle is in device pixels, so the vector art is drawn at full resolution.
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(image.size())));
    painter.end();
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

QPixmap RenderArt(const QByteArray& source, QSize size, qreal devicePixelRatio) {
    return QPixmap::fromImage(RenderArtImage(source, size, devicePixelRatio));
}

QIcon ArtIcon() {
    InitArtResources();
    return QIcon(QStringLiteral(":/art/icon.svg"));
}

}  // namespace fu
