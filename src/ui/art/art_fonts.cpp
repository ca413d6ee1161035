#include "ui/art/art_fonts.h"

#include <QFontDatabase>
#include <QString>
#include <QStringList>

namespace fu {

bool RegisterArtFonts() {
    // Where the system has the faces already (Debian's fonts-dejavu-core holds these very files),
    // loading our copies again would only hold up the first screen.
    const QString family = QString::fromLatin1(kArtFontFamily);
    if (QFontDatabase::styles(family).contains(QStringLiteral("Bold"))) return true;
    bool allLoaded = true;
    for (const char* face : {":/art/fonts/DejaVuSans.ttf", ":/art/fonts/DejaVuSans-Bold.ttf"}) {
        allLoaded = QFontDatabase::addApplicationFont(QString::fromLatin1(face)) >= 0 && allLoaded;
    }
    return allLoaded;
}

QString ArtFontFamilyFor(const QString& designed) {
    return designed;
}

}  // namespace fu
