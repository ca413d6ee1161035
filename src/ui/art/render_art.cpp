// render-art: draws every picture of the window, and every screen as the window composes it, to PNG
// files, so the artwork can be looked at without running the window.
// Usage: render-art OUTPUT_DIR [--language CODE]
//        render-art --layers OUTPUT_DIR   the Windows edition's layers (RenderLayers)

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QSvgRenderer>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "design/art_catalog.h"
#include "language/language_choice.h"
#include "language/language_option.h"
#include "language/translation.h"
#include "ui/art/art_fonts.h"
#include "ui/art/lettering.h"
#include "ui/art/qt_text.h"

namespace {

using fu::ArtPicture;
using fu::ArtScreen;
using fu::ToQString;

// Counts the warnings seen during the whole run. It is global because a Qt message handler is a
// plain function with no object to hold the count; main reads it at the end to choose the exit
// status.
int warningCount = 0;

// Prints messages of every type to stderr but counts only those above debug and info. A picture
// that renders with a complaint from Qt therefore still makes the run fail.
void CountWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg) ++warningCount;
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

QString ResourcePath(const ArtPicture& picture) {
    return QStringLiteral(":/art/%1.svg").arg(ToQString(picture.name).toLower());
}

// Looks a picture up by its exact name, case included, and returns null when there is none. The
// pointer leads into the constant table, so it stays valid for the whole run.
const ArtPicture* FindPicture(std::string_view file) {
    for (const ArtPicture& picture : fu::kArtPictures) {
        if (picture.name == file) return &picture;
    }
    return nullptr;
}

// Passes a null design through as null, so main can put lookups that may find nothing straight
// into its list of layers and skip the empty ones there.
const ArtPicture* FindPicture(const fu::PictureDesign* design) {
    return design ? FindPicture(design->file) : nullptr;
}

// Makes a transparent canvas that is painted in window pixels whatever the ratio: 640 by 480 at
// ratio 2 holds 1280 by 960 real pixels, yet a painter still sees 640 by 480. The fill is needed
// because a new QImage holds undefined pixels.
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
        // A one-pixel outline reaches one pixel past the rectangle's width and height, so both are
        // reduced by 1 to keep the frame inside the designed place.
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
        // The fill stays inside the one-pixel frame, hence the 2 taken off. Multiplying before
        // dividing keeps the integer result exact enough: a bar 202 wide at 45 percent fills 200 *
        // 45 / 100 = 90 pixels, while 45 / 100 first would give 0.
        painter.fillRect(r.left + 1, r.top + 1, (r.width - 2) * screen.progressPercent / 100,
                         r.height - 2, QColor(0x06, 0xb0, 0x25));
    }
}

// An .ico whose images are PNGs (Windows Vista on): a 6-byte header, a 16-byte entry per image,
// then the images; all numbers little-endian, a size of 256 written as 0.
bool WriteIco(QSvgRenderer& renderer, const QString& path) {
    constexpr int kSides[] = {16, 20, 24, 32, 40, 48, 64, 256};
    constexpr int kCount = static_cast<int>(std::size(kSides));
    // Entries and image data grow in separate arrays because all entries must stand before the
    // first image; they are joined only when written.
    QByteArray header;
    QByteArray images;
    const auto put16 = [](QByteArray& to, int value) {
        to.append(static_cast<char>(value & 0xff)).append(static_cast<char>((value >> 8) & 0xff));
    };
    // Writes the low half first, so the four bytes come out little-endian as well.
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
        // The painter has ended by now, so the canvas is complete when it is encoded. Any failure
        // returns before the output file is opened, which leaves an older icon untouched.
        if (!buffer.open(QIODevice::WriteOnly) || !canvas.save(&buffer, "PNG")) return false;
        // Width and height take one byte each; the mask turns 256 into the 0 that the format
        // expects and leaves the smaller sides as they are.
        header.append(static_cast<char>(side & 0xff)).append(static_cast<char>(side & 0xff));
        header.append('\0').append('\0');  // no palette, reserved
        put16(header, 1);                  // planes
        put16(header, 32);                 // bits per pixel
        put32(header, png.size());
        // The offset counts from the start of the file and must be taken before this image is
        // appended. With 8 sides the first image starts at 6 + 16 * 8 = 134, and each later one
        // follows the bytes gathered so far.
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

// Lettering is a few solid colours at every coverage: a palette of those colours at 32 evenly
// spaced alphas (each pixel within 4 of 255 of its own, less than the eye tells apart), with room
// for the few pixels where two colours meet, holds it at a quarter of the bytes. Finer alphas
// cost a tenth more for nothing one sees; every language's layers weigh on the download.
class LetteringPalette {
  public:
    explicit LetteringPalette(const QImage& straight) {
        std::map<QRgb, int> counts;
        for (int y = 0; y < straight.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(straight.constScanLine(y));
            for (int x = 0; x < straight.width(); ++x) ++counts[Visible(row[x])];
        }
        if (counts.size() <= 256) {
            for (const auto& entry : counts) colours_.push_back(entry.first);
            return;
        }
        std::vector<QRgb> inks;
        for (const auto& [colour, count] : counts) {
            if (qAlpha(colour) == 255) inks.push_back(colour | 0xff000000U);
        }
        constexpr int Outliers = 16;
        const int levels =
            std::min(32, (255 - Outliers) / std::max<int>(1, static_cast<int>(inks.size())));
        colours_.push_back(0);
        for (QRgb ink : inks) {
            for (int level = 1; level <= levels; ++level) {
                colours_.push_back((ink & 0xffffffU) |
                                   (static_cast<QRgb>(255 * level / levels) << 24));
            }
        }
        // The colours the inks serve worst, most frequent first, get entries of their own.
        std::vector<std::pair<int, QRgb>> worst;
        for (const auto& [colour, count] : counts) {
            if (Distance(colour, colours_[Nearest(colour)]) > 8 * 8)
                worst.emplace_back(count, colour);
        }
        std::sort(worst.rbegin(), worst.rend());
        for (std::size_t i = 0; i < worst.size() && colours_.size() < 256; ++i) {
            colours_.push_back(worst[i].second);
        }
    }

    // `straight` (ARGB32) as 8-bit indices into the palette.
    QImage Indexed(const QImage& straight) const {
        QImage indexed(straight.size(), QImage::Format_Indexed8);
        indexed.setColorTable(QList<QRgb>(colours_.begin(), colours_.end()));
        std::map<QRgb, int> chosen;
        for (int y = 0; y < straight.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(straight.constScanLine(y));
            uchar* out = indexed.scanLine(y);
            for (int x = 0; x < straight.width(); ++x) {
                const QRgb colour = Visible(row[x]);
                auto found = chosen.find(colour);
                if (found == chosen.end()) found = chosen.emplace(colour, Nearest(colour)).first;
                out[x] = static_cast<uchar>(found->second);
            }
        }
        return indexed;
    }

  private:
    // What a pixel looks like: wholly transparent is one colour.
    static QRgb Visible(QRgb colour) { return qAlpha(colour) == 0 ? 0 : colour; }

    // Apart as drawn, premultiplied (a faint pixel's colour hardly shows): the largest channel's
    // difference, squared.
    static int Distance(QRgb a, QRgb b) {
        const QRgb pa = qPremultiply(a);
        const QRgb pb = qPremultiply(b);
        const int channels[] = {qRed(pa) - qRed(pb), qGreen(pa) - qGreen(pb), qBlue(pa) - qBlue(pb),
                                qAlpha(pa) - qAlpha(pb)};
        int largest = 0;
        for (int d : channels) largest = std::max(largest, d * d);
        return largest;
    }

    int Nearest(QRgb colour) const {
        int best = 0;
        for (int i = 1; i < static_cast<int>(colours_.size()); ++i) {
            if (Distance(colour, colours_[i]) < Distance(colour, colours_[best])) best = i;
        }
        return best;
    }

    std::vector<QRgb> colours_;
};

// `lettering` as the smallest PNG that shows it: its palette's indices.
QImage Compact(const QImage& lettering) {
    const QImage straight = lettering.convertToFormat(QImage::Format_ARGB32);
    return LetteringPalette(straight).Indexed(straight);
}

// The Windows edition's pictures, in layers: each drawing without its lettering, and each
// language's lettering alone on nothing, cropped to its ink, so that a language costs only its
// words. index.txt says, a line per language, picture and scale, which layer lies where:
// "LANGUAGE FILE SCALE LEFT TOP NUMBER", the layer being lettering-NUMBER.png and LEFT, TOP its
// place in the picture's pixels at that scale. A layer met before (the plug-in frames share one,
// an untranslated message gives the English one) is written once.
class LayerWriter {
  public:
    explicit LayerWriter(const QDir& output) : output_(output) {}

    bool Add(std::string_view language, const ArtPicture& picture, int pixelRatio,
             const QImage& lettering) {
        const QRect ink = InkOf(lettering);
        if (ink.isEmpty()) return true;
        QByteArray png;
        QBuffer buffer(&png);
        if (!buffer.open(QIODevice::WriteOnly) ||
            !Compact(lettering.copy(ink)).save(&buffer, "PNG", 0)) {
            return false;
        }
        auto [found, added] = numbers_.emplace(png, static_cast<int>(numbers_.size()));
        if (added) {
            QFile file(output_.filePath(QStringLiteral("lettering-%1.png").arg(found->second)));
            if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size()) return false;
        }
        index_ += QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                      .arg(ToQString(language), ToQString(picture.name))
                      .arg(pixelRatio)
                      .arg(ink.left())
                      .arg(ink.top())
                      .arg(found->second);
        return true;
    }

    bool WriteIndex() const {
        QFile file(output_.filePath(QStringLiteral("index.txt")));
        const QByteArray bytes = index_.toUtf8();
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

  private:
    // The smallest rectangle holding every pixel that is not wholly transparent.
    static QRect InkOf(const QImage& image) {
        QRect ink;
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(row[x]) != 0) ink |= QRect(x, y, 1, 1);
            }
        }
        return ink;
    }

    QDir output_;
    std::map<QByteArray, int> numbers_;
    QString index_;
};

QImage RenderSvg(const QByteArray& svg, const ArtPicture& picture, int pixelRatio) {
    QSvgRenderer renderer(svg);
    QImage canvas = NewCanvas(picture.width, picture.height, pixelRatio);
    QPainter painter(&canvas);
    renderer.render(&painter, QRectF(0, 0, picture.width, picture.height));
    painter.end();
    return canvas;
}

bool RenderLayers(const QDir& output) {
    std::vector<std::pair<const ArtPicture*, QByteArray>> sources;
    for (const ArtPicture& picture : fu::kArtPictures) {
        QFile file(ResourcePath(picture));
        if (picture.name == "icon" || !file.open(QIODevice::ReadOnly)) continue;
        sources.emplace_back(&picture, file.readAll());
    }
    for (const auto& [picture, svg] : sources) {
        const QByteArray drawing = fu::LetteredSvg(svg, nullptr, fu::PictureLayer::Drawing);
        for (int pixelRatio : {1, 2}) {
            const QString suffix = pixelRatio == 1 ? QString() : QStringLiteral("@2x");
            RenderSvg(drawing, *picture, pixelRatio)
                .save(output.filePath(ToQString(picture->name).toLower() + suffix + ".png"));
        }
    }
    std::vector<std::string_view> languages{"en"};
    const auto shipped = fu::ShippedLanguages();
    languages.insert(languages.end(), shipped.begin(), shipped.end());
    languages.emplace_back("pseudo");
    LayerWriter layers(output);
    for (std::string_view language : languages) {
        fu::UseLanguage(language);
        for (const auto& [picture, svg] : sources) {
            std::vector<fu::LetteringBlock> blocks;
            const QByteArray lettering = fu::LetteredSvg(svg, &blocks, fu::PictureLayer::Lettering);
            for (int pixelRatio : {1, 2}) {
                if (!blocks.empty() && !layers.Add(language, *picture, pixelRatio,
                                                   RenderSvg(lettering, *picture, pixelRatio))) {
                    return false;
                }
            }
        }
    }
    return layers.WriteIndex();
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    qInstallMessageHandler(CountWarnings);
    // English unless asked: what the build makes must not follow the builder's own language.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const bool layered = argc == 3 && arguments[0] == "--layers";
    if (!layered && ((argc != 2 && argc != 4) ||
                     (argc == 4 && !fu::OnlyLanguageOption({argv + 2, argv + 4})))) {
        std::fprintf(stderr,
                     "usage: render-art OUTPUT_DIR [--language CODE]\n"
                     "       render-art --layers OUTPUT_DIR\n");
        return 2;
    }
    if (!layered) fu::UseProgramLanguage({}, arguments);
    if (!fu::RegisterArtFonts()) {
        std::fprintf(stderr, "render-art: the bundled fonts could not be loaded\n");
        return 1;
    }
    const char* folder = layered ? argv[2] : argv[1];
    const QDir output(QString::fromLocal8Bit(folder));
    if (!output.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "render-art: cannot create %s\n", folder);
        return 1;
    }
    if (layered) {
        const bool written = RenderLayers(output);
        if (!written) std::fprintf(stderr, "render-art: cannot write the layers in %s\n", folder);
        return written && warningCount == 0 ? 0 : 1;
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
