#include "ui/art/art_fonts.h"

#include <QFontDatabase>
#include <QString>

namespace fu {

bool RegisterArtFonts() {
    bool allLoaded = true;
    for (const char* face : {":/art/fonts/DejaVuSans.ttf", ":/art/fonts/DejaVuSans-Bold.ttf"}) {
        allLoaded = QFontDatabase::addApplicationFont(QString::fromLatin1(face)) >= 0 && allLoaded;
    }
    return allLoaded;
}

}  // namespace fu
