// render-art: draws every picture of the window, and every screen as the window composes it, to PNG
// files, so the artwork can be looked at without running the window.
// Usage: render-art OUTPUT_DIR [--language CODE]

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QSvgRenderer>
#include <QTextStream>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "design/art_catalog.h"
#include "language/language_option.h"
#include "ui/art/art_fonts.h"
#include "ui/art/lettering.h"
#include "ui/art/qt_text.h"

namespace {

using fu::ArtPicture;
using fu::ArtScreen;
using fu::ToQString;

int warningCount = 0;

void CountWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg) ++warningCount;
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

QString ResourcePath(const ArtPicture& picture) {
    return QStringLiteral(":/art/%1.svg").arg(ToQString(picture.name).toLower());
}

const ArtPicture* FindPicture(std::string_view file) {
    for (const ArtPicture& picture : fu::kArtPictures) {
        if (picture.name == file) return &picture;
    }
    return nullptr;
}

const ArtPicture* FindPicture(const fu::PictureDesign* design) {
    return design ? FindPicture(design->file) : nullptr;
}

QImage NewCanvas(int width, int height, int pixelRatio) {
    QImage canvas(width * pixelRatio, height * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(pixelRatio);
    canvas.fill(Qt::transparent);
    return canvas;
}

// Stand-ins for the native button and progress bar, only to judge what they cover.
void PaintWidgets(QPainter& painter, const ArtScreen& screen) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (screen.showsButton) {
        const auto& r = fu::UpdateButtonDesign.place;
        const QRect button(r.left, r.top, r.width - 1, r.height - 1);
        painter.setPen(QColor(0xad, 0xad, 0xad));
        painter.setBrush(QColor(0xe1, 0xe1, 0xe1));
        painter.drawRect(button);
        QFont font(fu::kArtFontFamily);
        font.setPixelSize(11);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(button, Qt::AlignCenter, QStringLiteral("Update"));
    }
    if (screen.progressPercent >= 0) {
        const auto& r = fu::ProgressBarDesign.place;
        painter.setPen(QColor(0xbc, 0xbc, 0xbc));
        painter.setBrush(QColor(0xe6, 0xe6, 0xe6));
        painter.drawRect(r.left, r.top, r.width - 1, r.height - 1);
        painter.fillRect(r.left + 1, r.top + 1, (r.width - 2) * screen.progressPercent / 100,
                         r.height - 2, QColor(0x06, 0xb0, 0x25));
    }
}

// An .ico whose images are PNGs (Windows Vista on): a 6-byte header, a 16-byte entry per image,
// then the images; all numbers little-endian, a size of 256 written as 0.
bool WriteIco(QSvgRenderer& renderer, const QString& path) {
    constexpr int kSides[] = {16, 20, 24, 32, 40, 48, 64, 256};
    constexpr int kCount = static_cast<int>(std::size(kSides));
    QByteArray header;
    QByteArray images;
    const auto put16 = [](QByteArray& to, int value) {
        to.append(static_cast<char>(value & 0xff)).append(static_cast<char>((value >> 8) & 0xff));
    };
    const auto put32 = [&](QByteArray& to, qsizetype value) {
        put16(to, static_cast<int>(value & 0xffff));
        put16(to, static_cast<int>((value >> 16) & 0xffff));
    };
    put16(header, 0);
    put16(header, 1);  // an icon, not a cursor
    put16(header, kCount);
    for (int side : kSides) {
        QImage canvas(side, side, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        renderer.render(&painter, QRectF(0, 0, side, side));
        painter.end();
        QByteArray png;
        QBuffer buffer(&png);
        if (!buffer.open(QIODevice::WriteOnly) || !canvas.save(&buffer, "PNG")) return false;
        header.append(static_cast<char>(side & 0xff)).append(static_cast<char>(side & 0xff));
        header.append('\0').append('\0');  // no palette, reserved
        put16(header, 1);                  // planes
        put16(header, 32);                 // bits per pixel
        put32(header, png.size());
        put32(header, 6 + 16 * kCount + images.size());
        images.append(png);
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(header + images) == header.size() + images.size();
}

using Renderers = std::map<std::string_view, std::unique_ptr<QSvgRenderer>>;

// Parses every file once, each renderer then reused for both scales and all screens; says on
// stderr which are not valid or not of their catalogued size.
bool LoadRenderers(Renderers& renderers) {
    bool allGood = true;
    for (const ArtPicture& picture : fu::kArtPictures) {
        QFile file(ResourcePath(picture));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "%s: cannot be read\n", qPrintable(ResourcePath(picture)));
            allGood = false;
            continue;
        }
        auto renderer = std::make_unique<QSvgRenderer>(fu::LetteredSvg(file.readAll()));
        const QSize expected(picture.width, picture.height);
        if (!renderer->isValid()) {
            std::fprintf(stderr, "%s: not a valid picture\n", qPrintable(ResourcePath(picture)));
            allGood = false;
            continue;
        }
        if (renderer->defaultSize() != expected ||
            renderer->viewBoxF() != QRectF(QPointF(0, 0), QSizeF(expected))) {
            std::fprintf(stderr, "%s: size or view box is not %dx%d\n",
                         qPrintable(ResourcePath(picture)), picture.width, picture.height);
            allGood = false;
        }
        renderers.emplace(picture.name, std::move(renderer));
    }
    return allGood;
}

void RenderPicture(const Renderers& renderers, const ArtPicture& picture, QPainter& painter) {
    const auto found = renderers.find(picture.name);
    if (found == renderers.end()) return;
    found->second->render(&painter,
                          QRectF(picture.left, picture.top, picture.width, picture.height));
}

// Each picture alone, then each screen as the window shows it, at one device pixel ratio.
void RenderAtRatio(const Renderers& renderers, int pixelRatio, const QDir& output) {
    const QString suffix = pixelRatio == 1 ? QString() : QStringLiteral("@2x");
    for (const ArtPicture& picture : fu::kArtPictures) {
        QImage canvas = NewCanvas(picture.width, picture.height, pixelRatio);
        QPainter painter(&canvas);
        RenderPicture(renderers, ArtPicture{picture.name, 0, 0, picture.width, picture.height},
                      painter);
        painter.end();
        canvas.save(output.filePath(ToQString(picture.name).toLower() + suffix + ".png"));
    }
    for (const ArtScreen& screen : fu::kArtScreens) {
        QImage canvas = NewCanvas(640, 480, pixelRatio);
        QPainter painter(&canvas);
        const ArtPicture* scene = screen.sceneFile.empty()
                                      ? FindPicture(fu::ScenePicture(screen.scene, screen.frame))
                                      : FindPicture(screen.sceneFile);
        for (const ArtPicture* picture : {FindPicture(&fu::BackgroundPicture), scene,
                                          FindPicture(fu::StripPicture(screen.strip))}) {
            if (picture) RenderPicture(renderers, *picture, painter);
        }
        PaintWidgets(painter, screen);
        painter.end();
        canvas.save(output.filePath("screen-" + ToQString(screen.name) + suffix + ".png"));
    }
}

// The desktop file's icon is scaled to every theme size: a sheet shows each one rendered at its
// own size on a light and a dark panel, and the same sheet magnified to see its pixels.
void RenderIconSheet(QSvgRenderer& icon, const QDir& output) {
    constexpr int kSides[] = {16, 24, 32, 48, 64, 128};
    constexpr int kGap = 8;
    int width = kGap;
    for (int side : kSides) width += side + kGap;
    QImage sheet(width, 2 * (128 + 2 * kGap), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&sheet);
    painter.fillRect(0, 0, width, 128 + 2 * kGap, QColor(0xf2, 0xf2, 0xf2));
    painter.fillRect(0, 128 + 2 * kGap, width, 128 + 2 * kGap, QColor(0x2b, 0x2b, 0x2b));
    for (int panel : {0, 1}) {
        int left = kGap;
        for (int side : kSides) {
            const int top = panel * (128 + 2 * kGap) + kGap + 128 - side;
            icon.render(&painter, QRectF(left, top, side, side));
            left += side + kGap;
        }
    }
    painter.end();
    sheet.save(output.filePath(QStringLiteral("icon-sheet.png")));
    sheet.scaled(sheet.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .save(output.filePath(QStringLiteral("icon-sheet-zoom.png")));
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    qInstallMessageHandler(CountWarnings);
    // English unless asked: what the build makes must not follow the builder's own language.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if ((argc != 2 && argc != 4) || (argc == 4 && !fu::OnlyLanguageOption({argv + 2, argv + 4}))) {
        std::fprintf(stderr, "usage: render-art OUTPUT_DIR [--language CODE]\n");
        return 2;
    }
    fu::UseProgramLanguage({}, arguments);
    if (!fu::RegisterArtFonts()) {
        std::fprintf(stderr, "render-art: the bundled fonts could not be loaded\n");
        return 1;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));
    if (!output.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "render-art: cannot create %s\n", argv[1]);
        return 1;
    }

    Renderers renderers;
    bool allGood = LoadRenderers(renderers);
    for (int pixelRatio : {1, 2}) RenderAtRatio(renderers, pixelRatio, output);

    if (const auto icon = renderers.find("icon"); icon != renderers.end()) {
        RenderIconSheet(*icon->second, output);
        // The Windows programs' icon: one PNG per size the shell asks for, in one .ico file.
        if (!WriteIco(*icon->second, output.filePath(QStringLiteral("icon.ico")))) {
            std::fprintf(stderr, "render-art: cannot write icon.ico\n");
            allGood = false;
        }
    }

    if (warningCount > 0) {
        std::fprintf(stderr, "render-art: %d warnings while rendering\n", warningCount);
        allGood = false;
    }
    return allGood ? 0 : 1;
}
