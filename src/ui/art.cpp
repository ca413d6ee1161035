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

QByteArray ArtSource(const QString& name) {
    InitArtResources();
    QFile file(QStringLiteral(":/art/%1.svg").arg(name));
    // The lettering is laid out for the program's language as the picture is made.
    return file.open(QIODevice::ReadOnly) ? LetteredSvg(file.readAll()) : QByteArray();
}

QPixmap RenderArt(const QByteArray& source, QSize size, qreal devicePixelRatio) {
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(source);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The target rectangle is in device pixels, so the vector art is drawn at full resolution.
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
    painter.end();
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon ArtIcon() {
    InitArtResources();
    return QIcon(QStringLiteral(":/art/icon.svg"));
}

}  // namespace fu
