#include "ui/art.h"

#include <QDir>
#include <QFontDatabase>
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>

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
    static const QString family = [] {
        InitArtResources();
        QString first;
        const QDir fonts(QStringLiteral(":/art/fonts"));
        for (const QString& file : fonts.entryList({"*.ttf", "*.otf"}, QDir::Files, QDir::Name)) {
            const int id = QFontDatabase::addApplicationFont(fonts.filePath(file));
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (first.isEmpty() && !families.isEmpty()) first = families.first();
        }
        return first;
    }();
    return family;
}

QPixmap RenderArt(const QString& name, QSize size, qreal devicePixelRatio) {
    InitArtResources();
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/art/%1.svg").arg(name));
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
