#include "ui/art/art_fonts.h"

#include <QFontDatabase>
#include <QString>
#include <QStringList>
#include <array>
#include <string_view>

#include "language/translation.h"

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
    // Each CJK language its own face: one code point is drawn differently in each. A face is
    // loaded when its language first needs it, so that the others' starts pay nothing.
    struct CjkFace {
        std::string_view language;
        const char* file;
        const char* family;
    };
    static constexpr std::array<CjkFace, 4> Faces{{
        {"ja", ":/art/fonts/FirmwareUpdaterCJKJP-Bold.otf", "Firmware Updater CJK JP"},
        {"ko", ":/art/fonts/FirmwareUpdaterCJKKR-Bold.otf", "Firmware Updater CJK KR"},
        {"zh_CN", ":/art/fonts/FirmwareUpdaterCJKSC-Bold.otf", "Firmware Updater CJK SC"},
        {"zh_TW", ":/art/fonts/FirmwareUpdaterCJKTC-Bold.otf", "Firmware Updater CJK TC"},
    }};
    for (const CjkFace& face : Faces) {
        if (face.language != CurrentLanguage()) continue;
        QString family = QString::fromLatin1(face.family);
        if (!QFontDatabase::families().contains(family) &&
            QFontDatabase::addApplicationFont(QString::fromLatin1(face.file)) < 0) {
            return designed;
        }
        return family;
    }
    return designed;
}

}  // namespace fu
