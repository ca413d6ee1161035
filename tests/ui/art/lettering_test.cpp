// The pictures' lettering laid out in its box: every picture in every shipped language and the
// pseudo-language, at 1x and 2x, inside its box with a glyph for every character; wrapping at
// the language's break opportunities, CJK between characters; shrinking only when needed.
#include "ui/art/lettering.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QRawFont>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <memory>
#include <string>
#include <vector>

#include "design/art_catalog.h"
#include "language/embedded_catalogs.h"
#include "language/language_choice.h"
#include "language/message_catalog.h"
#include "language/translation.h"
#include "ui/art/art_fonts.h"
#include "ui/art/qt_text.h"

namespace fu {
namespace {

class LetteringTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "lettering_test";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
        fontsRegistered = RegisterArtFonts();
    }
    static void TearDownTestSuite() { application.reset(); }
    void TearDown() override { UseLanguage(SourceLanguage); }

    static inline std::unique_ptr<QGuiApplication> application;
    static inline bool fontsRegistered = false;
};

QByteArray Source(std::string_view name) {
    QFile file(QStringLiteral(":/art/%1.svg").arg(ToQString(name).toLower()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One block in a picture of its own: a box, a size and a message no catalogue has.
QByteArray BlockSvg(const QString& box, double size, const QString& message) {
    return QStringLiteral(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:lettering=\"%1\" "
               "version=\"1.2\" width=\"640\" height=\"480\" viewBox=\"0 0 640 480\">"
               "<text lettering:box=\"%2\" x=\"320\" y=\"100\" font-family=\"DejaVu "
               "Sans\" font-size=\"%3\" font-weight=\"bold\" fill=\"#ffffff\" "
               "text-anchor=\"middle\">%4</text></svg>")
        .arg(QString::fromLatin1(LetteringNamespace), box, QString::number(size), message)
        .toUtf8();
}

QString LineText(const QByteArray& svg, const QString& id) {
    const QRegularExpression line(QStringLiteral("<text id=\"%1\"[^>]*>(.*?)</text>").arg(id));
    QString text = line.match(QString::fromUtf8(svg)).captured(1);
    return text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
}

void ExpectInside(const QByteArray& svg, const std::vector<LetteringBlock>& blocks) {
    QSvgRenderer renderer(svg);
    ASSERT_TRUE(renderer.isValid());
    for (const LetteringBlock& block : blocks) {
        ASSERT_FALSE(block.lineIds.empty());
        for (const QString& id : block.lineIds) {
            SCOPED_TRACE(id.toStdString() + " " + LineText(svg, id).toStdString());
            // At 1x as the renderer lays it out; at 2x the same line in a font twice the size.
            const QRectF bounds = renderer.boundsOnElement(id);
            EXPECT_GE(bounds.left(), block.box.left() - 0.5);
            EXPECT_LE(bounds.right(), block.box.right() + 0.5);
            EXPECT_GE(bounds.top(), block.box.top() - 0.5);
            EXPECT_LE(bounds.bottom(), block.box.bottom() + 0.5);
            QFont twice(ArtFontFamilyFor(QString::fromLatin1(kArtFontFamily)));
            twice.setBold(true);
            twice.setPixelSize(static_cast<int>(block.fontSize * 2));
            EXPECT_LE(QFontMetricsF(twice).horizontalAdvance(LineText(svg, id)),
                      block.box.width() * 2 + 1);
        }
    }
}

TEST_F(LetteringTest, EveryPictureFitsItsBoxesInEveryLanguage) {
    ASSERT_TRUE(fontsRegistered);
    std::vector<std::string> languages{std::string(SourceLanguage), std::string(PseudoLanguage)};
    for (const std::string_view code : ShippedLanguages()) languages.emplace_back(code);
    for (const std::string& language : languages) {
        ASSERT_TRUE(UseLanguage(language));
        for (const ArtPicture& picture : kArtPictures) {
            SCOPED_TRACE(language + " " + std::string(picture.name));
            const QByteArray source = Source(picture.name);
            std::vector<LetteringBlock> blocks;
            const QByteArray lettered = LetteredSvg(source, &blocks);
            ExpectInside(lettered, blocks);
            // The highlighted word keeps its colour in every language.
            EXPECT_EQ(lettered.contains("<tspan fill=\"#ffc928\">"),
                      source.contains("<tspan fill=\"#ffc928\">"));
        }
    }
}

TEST_F(LetteringTest, WrapsAtTheLanguagesBreaksAndShrinksOnlyWhenItMust) {
    struct Row {
        const char* name;
        QString box;
        QString message;
        std::size_t lines;
        bool shrunk;
    };
    const std::vector<Row> rows = {
        {"OneLine", "20 80 600 30", QStringLiteral("Short words"), 1, false},
        {"WrappedInTwo", "220 80 200 56", QStringLiteral("Press and hold the button while"), 2,
         false},
        {"NoSpacesInJapanese", "220 80 200 90",
         QString::fromUtf8("受信機のリセットボタンを押したまま接続します"), 2, false},
        {"ShrunkWhenTwoLinesAreNotEnough", "220 80 200 56",
         QStringLiteral("Press and hold the Reset button underneath while connecting"), 3, true},
        {"OneLongWordShrunkToTheWidth", "245 80 150 56", QStringLiteral("Aktualisierungsprogramm"),
         1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<LetteringBlock> blocks;
        const QByteArray svg = LetteredSvg(BlockSvg(row.box, 17, row.message), &blocks);
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(blocks[0].lineIds.size(), row.lines);
        EXPECT_EQ(blocks[0].fontSize < 17, row.shrunk) << blocks[0].fontSize;
        ExpectInside(svg, blocks);
        QString joined;
        for (const QString& id : blocks[0].lineIds) joined += LineText(svg, id);
        joined.remove(QLatin1Char(' '));
        EXPECT_EQ(joined, QString(row.message).remove(QLatin1Char(' ')));
    }
}

// The pictures look alike everywhere only if the bundled fonts have every character shown.
TEST_F(LetteringTest, TheBundledFontsHaveEveryCharacterOfEveryCatalogue) {
    ASSERT_TRUE(fontsRegistered);
    for (const EmbeddedCatalog& embedded : EmbeddedCatalogs()) {
        ASSERT_TRUE(UseLanguage(embedded.code));
        QFont font(ArtFontFamilyFor(QString::fromLatin1(kArtFontFamily)));
        font.setBold(true);
        const QRawFont raw = QRawFont::fromFont(font);
        const std::optional<MessageCatalog> catalog = MessageCatalog::Read(embedded.bytes);
        ASSERT_TRUE(catalog);
        for (std::uint32_t i = 1; i < catalog->Size(); ++i) {
            const QString text = ToQString(catalog->Translation(i));
            for (const char32_t character : text.toUcs4()) {
                if (character == U'\n') continue;
                EXPECT_TRUE(raw.supportsCharacter(character))
                    << embedded.code << " U+" << std::hex << static_cast<unsigned>(character)
                    << " in " << text.toStdString();
            }
        }
    }
}

}  // namespace
}  // namespace fu
