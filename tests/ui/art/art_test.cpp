#include <gtest/gtest.h>

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QSet>
#include <QString>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "design/art_catalog.h"
#include "ui/art/art_fonts.h"
#include "ui/art/lettering.h"
#include "ui/art/qt_text.h"

namespace fu {
namespace {

QString ResourcePath(std::string_view name) {
    return QStringLiteral(":/art/%1.svg").arg(ToQString(name).toLower());
}

// The picture's source with its lettering laid out, as the window and render-art make it.
QByteArray Lettered(std::string_view name) {
    QFile file(ResourcePath(name));
    return file.open(QIODevice::ReadOnly) ? LetteredSvg(file.readAll()) : QByteArray();
}

// An unknown name fails the test but still returns the first picture, since a reference must refer
// to something and ASSERT cannot be used in a function that returns a value.
const ArtPicture& Picture(std::string_view name) {
    for (const ArtPicture& picture : kArtPictures) {
        if (picture.name == name) return picture;
    }
    ADD_FAILURE() << "no picture " << name;
    return kArtPictures.front();
}

// Only for scenes and frames that have a picture, as the result is dereferenced at once.
std::string_view FileOf(Scene scene, int frame) {
    return ScenePicture(scene, frame)->file;
}

// Global because a Qt message handler is a plain function with no way to pass it an object. Clear
// it before each use.
QStringList svgWarnings;

void CollectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg) svgWarnings << message;
}

class ArtTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The offscreen platform needs no display; a platform already chosen in the environment is
        // kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // QGuiApplication keeps referring to argc and argv, so they are static and outlive this
        // function.
        static int argc = 1;
        static char name[] = "art_test";
        static char* argv[] = {name, nullptr};
        application = std::make_unique<QGuiApplication>(argc, argv);
        fontsRegistered = RegisterArtFonts();
    }
    // Ends the application here, while Qt's own static objects still exist, and not during program
    // exit.
    static void TearDownTestSuite() { application.reset(); }

    // The picture as the window draws it: at its own size, over nothing, at the given pixel ratio.
    static QImage Render(const ArtPicture& picture, int pixelRatio = 1) {
        QImage image(picture.width * pixelRatio, picture.height * pixelRatio,
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(pixelRatio);
        image.fill(Qt::transparent);
        QSvgRenderer renderer(Lettered(picture.name));
        QPainter painter(&image);
        renderer.render(&painter, QRectF(0, 0, picture.width, picture.height));
        return image;
    }

    static inline std::unique_ptr<QGuiApplication> application;
    static inline bool fontsRegistered = false;
};

TEST_F(ArtTest, EveryPictureLoadsCleanlyAtItsControlsSize) {
    ASSERT_TRUE(fontsRegistered);
    for (const ArtPicture& picture : kArtPictures) {
        SCOPED_TRACE(picture.name);
        svgWarnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(CollectWarnings);
        QSvgRenderer renderer(Lettered(picture.name));
        Render(picture, 2);
        qInstallMessageHandler(previous);

        ASSERT_TRUE(renderer.isValid());
        EXPECT_EQ(renderer.defaultSize(), QSize(picture.width, picture.height));
        EXPECT_EQ(renderer.viewBoxF(), QRectF(0, 0, picture.width, picture.height));
        // The renderer warns about what it skips (filters, masks, stylesheets, bad references).
        EXPECT_TRUE(svgWarnings.isEmpty()) << svgWarnings.join(QLatin1Char('\n')).toStdString();
    }
}

// The renderer skips what it does not know (filters, masks, stylesheets) without a word, and
// lettering in a family that is not bundled falls back to whatever the machine has.
TEST_F(ArtTest, SourcesUseOnlyWhatTheRendererDrawsAndTheBundledTypeface) {
    QSet<QString> bundled;
    for (const char* face : {":/art/fonts/DejaVuSans.ttf", ":/art/fonts/DejaVuSans-Bold.ttf"}) {
        // Loads the fonts again to learn their family names from the files themselves; a failed
        // load gives -1.
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(face));
        ASSERT_GE(id, 0) << face;
        for (const QString& family : QFontDatabase::applicationFontFamilies(id)) bundled << family;
    }
    ASSERT_TRUE(bundled.contains(QString::fromLatin1(kArtFontFamily)));
    // Whatever is not listed fails, so "style", "image" and "use" are refused too.
    const QSet<QString> drawn{
        "svg",      "title",   "g",    "defs", "rect",  "circle",         "ellipse",        "line",
        "polyline", "polygon", "path", "text", "tspan", "linearGradient", "radialGradient", "stop"};
    const QString ignored[] = {"filter", "mask", "clip-path", "class"};

    for (const ArtPicture& picture : kArtPictures) {
        SCOPED_TRACE(picture.name);
        QFile file(ResourcePath(picture.name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QXmlStreamReader svg(&file);
        while (!svg.atEnd()) {
            // Malformed XML also makes atEnd() true, so the loop ends there and hasError() below
            // reports it.
            if (svg.readNext() != QXmlStreamReader::StartElement) continue;
            const QString element = svg.name().toString();
            const QXmlStreamAttributes attributes = svg.attributes();
            const auto line = svg.lineNumber();
            EXPECT_TRUE(drawn.contains(element)) << element.toStdString() << " at line " << line;
            for (const QString& attribute : ignored) {
                EXPECT_FALSE(attributes.hasAttribute(attribute))
                    << attribute.toStdString() << " at line " << line;
            }
            // The value is compared as one name, so a fallback list such as "A, B" fails even if A
            // is bundled. Each text element must name its family itself; one inherited from a
            // group does not count.
            const QString family = attributes.value(QLatin1String("font-family")).toString();
            if (element == QLatin1String("text")) {
                EXPECT_FALSE(family.isEmpty()) << "text without a family at line " << line;
            }
            if (!family.isEmpty()) {
                EXPECT_TRUE(bundled.contains(family))
                    << family.toStdString() << " at line " << line;
            }
        }
        EXPECT_FALSE(svg.hasError()) << svg.errorString().toStdString();
    }
}

// The background covers the window; every other picture is painted over it and may not hide it
// entirely.
TEST_F(ArtTest, BackgroundIsOpaqueAndEveryOtherPictureStopsShortOfItsEdges) {
    const QImage background = Render(Picture(BackgroundPicture.file));
    for (int y = 0; y < background.height(); ++y) {
        for (int x = 0; x < background.width(); ++x) {
            // ASSERT stops at the first bad pixel, where EXPECT could report thousands.
            ASSERT_EQ(qAlpha(background.pixel(x, y)), 255) << "background at " << x << "," << y;
        }
    }
    for (const ArtPicture& picture : kArtPictures) {
        if (picture.name == BackgroundPicture.file) continue;
        SCOPED_TRACE(picture.name);
        // Drawing on the outermost pixels means a shape or a letter is cut off by the control.
        const QImage image = Render(picture, 2);
        // Counted in image pixels: a picture 100 wide is drawn 200 wide, so its last column is
        // 199.
        const int right = image.width() - 1;
        const int bottom = image.height() - 1;
        for (int x = 0; x <= right; ++x) {
            ASSERT_EQ(qAlpha(image.pixel(x, 0)), 0) << "top edge at x " << x;
            ASSERT_EQ(qAlpha(image.pixel(x, bottom)), 0) << "bottom edge at x " << x;
        }
        for (int y = 0; y <= bottom; ++y) {
            ASSERT_EQ(qAlpha(image.pixel(0, y)), 0) << "left edge at y " << y;
            ASSERT_EQ(qAlpha(image.pixel(right, y)), 0) << "right edge at y " << y;
        }
    }
}

// The button and the progress bar lie above the pictures; nothing may be drawn under them.
TEST_F(ArtTest, NothingIsDrawnWhereTheWindowPutsItsWidgets) {
    QRect widgets[2];
    for (std::size_t i = 0; i < 2; ++i) {
        const LayoutRect& r = (i == 0 ? UpdateButtonDesign : ProgressBarDesign).place;
        widgets[i] = QRect(r.left, r.top, r.width, r.height);
    }
    for (const ArtPicture& picture : kArtPictures) {
        // The not-allowed screen shows neither widget.
        if (picture.name == BackgroundPicture.file || picture.name == "icon" ||
            picture.name == FileOf(Scene::NotAllowed, 0) || picture.name == WindowsNotAllowedFile) {
            continue;
        }
        SCOPED_TRACE(picture.name);
        const QImage image = Render(picture);
        // At ratio 1 an image pixel is a window pixel, moved by the picture's place: with left at
        // 100, window x 130 is image column 30.
        const QRect place(picture.left, picture.top, picture.width, picture.height);
        for (const QRect& widget : widgets) {
            // Without an overlap the rectangle is empty, its bottom lies above its top, and the
            // loops do not run.
            const QRect covered = widget.intersected(place);
            for (int y = covered.top(); y <= covered.bottom(); ++y) {
                for (int x = covered.left(); x <= covered.right(); ++x) {
                    ASSERT_EQ(qAlpha(image.pixel(x - place.left(), y - place.top())), 0)
                        << "window pixel " << x << "," << y;
                }
            }
        }
    }
}

// A frame that changes more than one spot is out of line with the one before it.
TEST_F(ArtTest, AnimationFramesLineUp) {
    struct Animation {
        const char* name;
        std::vector<std::string_view> frames;
    };
    // Each frame is compared with the one listed before it, so the order must be that of display;
    // BootloaderReady comes first as the picture that Updating starts from.
    const Animation animations[] = {
        {"NoDevice",
         {FileOf(Scene::PlugIn, 0), FileOf(Scene::PlugIn, 1), FileOf(Scene::PlugIn, 2),
          FileOf(Scene::PlugIn, 3)}},
        {"update",
         {FileOf(Scene::BootloaderReady, 0), FileOf(Scene::Updating, 0), FileOf(Scene::Updating, 1),
          FileOf(Scene::Updating, 2), FileOf(Scene::Updating, 3)}},
    };
    for (const Animation& animation : animations) {
        for (std::size_t i = 1; i < animation.frames.size(); ++i) {
            SCOPED_TRACE(std::string(animation.name) + " " + std::string(animation.frames[i]));
            const QImage before = Render(Picture(animation.frames[i - 1]));
            const QImage after = Render(Picture(animation.frames[i]));
            // Grows to the smallest rectangle around all changed pixels. Two small changes in
            // opposite corners therefore span the whole picture and exceed the limit of one
            // eighth, which is 2500 pixels for a picture of 200 by 100.
            QRect changed;
            for (int y = 0; y < after.height(); ++y) {
                for (int x = 0; x < after.width(); ++x) {
                    if (before.pixel(x, y) != after.pixel(x, y)) changed |= QRect(x, y, 1, 1);
                }
            }
            EXPECT_FALSE(changed.isEmpty()) << "the frame adds nothing";
            EXPECT_LE(changed.width() * changed.height(), after.width() * after.height() / 8)
                << "changed area " << changed.x() << "," << changed.y() << " " << changed.width()
                << "x" << changed.height();
        }
    }
    // ApplicationMode alternates two frames that must look the same, so the screen stands still.
    EXPECT_EQ(Render(Picture(FileOf(Scene::ApplicationRunning, 0)), 2),
              Render(Picture(FileOf(Scene::ApplicationRunning, 1)), 2));
}

}  // namespace
}  // namespace fu
