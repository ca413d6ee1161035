#include "ui/art/lettering.h"

#include <QFont>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "language/translation.h"
#include "ui/art/art_fonts.h"

namespace fu {
namespace {

// A stretch of a message in one colour: the text's own, or a <tspan>'s.
struct Run {
    QString text;
    QString attributes;  // the tspan's, empty outside one
};

// One way of setting a block: its size and where each line starts and ends.
struct Layout {
    double size = 0;
    std::vector<std::pair<qsizetype, qsizetype>> lines;
};

// Line pitch over font size, as the English pictures have it (24 for 17, 20 for 14).
constexpr double LinePitch = 1.4;
// Lines are set this much narrower than their box: at 2x the hinted glyphs come out a little
// wider than at 1x.
constexpr double WidthSlack = 0.985;
// Wrapping comes first; then the lettering shrinks, never below this, until it fits.
constexpr double SmallestSize = 6;
// Whole pixels: Qt's SVG renderer sets a text's font-size as a pixel size.
constexpr double ShrinkStep = 1;

QString Unescape(QString text) {
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&apos;"), QLatin1String("'"));
    return text.replace(QLatin1String("&amp;"), QLatin1String("&"));
}

QString Escape(const QString& text) {
    return text.toHtmlEscaped();
}

std::vector<Run> ReadRuns(const QString& message) {
    static const QRegularExpression tspan(QStringLiteral("<tspan([^>]*)>(.*?)</tspan>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    std::vector<Run> runs;
    qsizetype at = 0;
    for (auto match = tspan.globalMatch(message); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        if (found.capturedStart() > at) {
            runs.push_back({Unescape(message.mid(at, found.capturedStart() - at)), {}});
        }
        runs.push_back({Unescape(found.captured(2)), found.captured(1)});
        at = found.capturedEnd();
    }
    if (at < message.size()) runs.push_back({Unescape(message.mid(at)), {}});
    return runs;
}

QFont LetteringFont(const QString& family, double size) {
    QFont font(family);
    font.setPixelSize(static_cast<int>(std::lround(size)));
    font.setBold(true);
    return font;
}

// Greedy lines no wider than `width`, broken only where the language allows; spaces at a
// line's end do not count.
std::vector<std::pair<qsizetype, qsizetype>> Wrap(const QString& text, const QFontMetricsF& metrics,
                                                  double width) {
    std::vector<std::pair<qsizetype, qsizetype>> lines;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qsizetype start = 0;
    qsizetype fits = -1;  // the last break where the line still fits
    for (qsizetype at = breaks.toNextBoundary(); at != -1; at = breaks.toNextBoundary()) {
        const double advance = metrics.horizontalAdvance(text.mid(start, at - start).trimmed());
        if (advance > width && fits > start) {
            lines.emplace_back(start, fits);
            start = fits;
            at = fits;
            breaks.setPosition(fits);
            fits = -1;
            continue;
        }
        fits = at;
    }
    if (start < text.size()) lines.emplace_back(start, text.size());
    return lines;
}

// Lines as far apart as the designs have them, or as the face needs: CJK faces stand taller.
double Pitch(const QFontMetricsF& metrics, double size) {
    return std::max(std::round(size * LinePitch), std::ceil(metrics.ascent() + metrics.descent()));
}

bool Fits(const QString& text, const Layout& layout, const QString& family, const QRectF& box) {
    const QFontMetricsF metrics(LetteringFont(family, layout.size));
    const double pitch = Pitch(metrics, layout.size);
    if (static_cast<double>(layout.lines.size() - 1) * pitch + metrics.ascent() +
            metrics.descent() >
        box.height()) {
        return false;
    }
    return std::all_of(layout.lines.begin(), layout.lines.end(), [&](const auto& line) {
        return metrics.horizontalAdvance(
                   text.mid(line.first, line.second - line.first).trimmed()) <=
               box.width() * WidthSlack;
    });
}

// The largest size, from the designed one down, whose wrapped lines fit the box; then the
// narrowest width that keeps as few lines, so that centred lines come out even.
Layout ChooseLayout(const QString& text, const QString& family, double designed,
                    const QRectF& box) {
    Layout layout;
    const double width = box.width() * WidthSlack;
    for (layout.size = std::round(designed); layout.size > SmallestSize;
         layout.size -= ShrinkStep) {
        layout.lines = Wrap(text, QFontMetricsF(LetteringFont(family, layout.size)), width);
        if (Fits(text, layout, family, box)) break;
    }
    const QFontMetricsF metrics(LetteringFont(family, layout.size));
    double low = 1;
    double high = width;
    while (high - low > 1) {
        const double middle = (low + high) / 2;
        if (Wrap(text, metrics, middle).size() <= layout.lines.size()) {
            high = middle;
        } else {
            low = middle;
        }
    }
    layout.lines = Wrap(text, metrics, high);
    return layout;
}

QString Attribute(const QString& attributes, const QString& name) {
    const QRegularExpression pattern(QStringLiteral("\\b%1=\"([^\"]*)\"").arg(name));
    return pattern.match(attributes).captured(1);
}

QString WithoutPlaceAndSize(QString attributes) {
    static const QRegularExpression placed(
        QStringLiteral("\\s+(x|y|font-size|font-family|lettering:box)=\"[^\"]*\""));
    return attributes.remove(placed);
}

}  // namespace

namespace {

// The part of `runs` between `start` and `end` of their joined text, as SVG, each run in its
// own colour still.
QString LineContent(const std::vector<Run>& runs, qsizetype start, qsizetype end) {
    QString content;
    qsizetype at = 0;
    for (const Run& run : runs) {
        const qsizetype from = std::max(start, at);
        const qsizetype to = std::min(end, at + run.text.size());
        if (from < to) {
            const QString piece = Escape(run.text.mid(from - at, to - from));
            content += run.attributes.isEmpty()
                           ? piece
                           : QStringLiteral("<tspan%1>%2</tspan>").arg(run.attributes, piece);
        }
        at += run.text.size();
    }
    return content;
}

// The x of a line in `box` for the block's anchor.
double AnchorX(const QString& anchor, const QRectF& box) {
    if (anchor == QLatin1String("middle")) return box.center().x();
    if (anchor == QLatin1String("end")) return box.right();
    return box.left();
}

// The first line's baseline: the designed one, moved up by half of each line the block has
// beyond the designed language's, and kept inside the box.
double FirstBaseline(double designed, qsizetype lines, qsizetype designedLines, double pitch,
                     const QFontMetricsF& metrics, const QRectF& box) {
    double baseline = designed - static_cast<double>(lines - designedLines) * pitch / 2;
    const double last = baseline + static_cast<double>(lines - 1) * pitch;
    baseline -= std::max(0.0, last + metrics.descent() - box.bottom());
    return std::max(baseline, box.top() + metrics.ascent());
}

QString LetteredBlock(const QString& attributes, const QString& message, int index,
                      LetteringBlock& block) {
    const QStringList box = Attribute(attributes, QStringLiteral("lettering:box")).split(' ');
    if (box.size() != 4) return {};
    block.box = QRectF(box[0].toDouble(), box[1].toDouble(), box[2].toDouble(), box[3].toDouble());
    const QString family = ArtFontFamilyFor(Attribute(attributes, QStringLiteral("font-family")));
    const double designed = Attribute(attributes, QStringLiteral("font-size")).toDouble();
    const QString english = [&] {
        QString joined;
        for (const Run& run : ReadRuns(message)) joined += run.text;
        return joined;
    }();
    // The English must outlive its translation's view, which may be the English itself.
    const std::string source = message.toUtf8().toStdString();
    const std::string_view translated = Translate(source);
    const std::vector<Run> runs =
        ReadRuns(QString::fromUtf8(translated.data(), static_cast<qsizetype>(translated.size())));
    QString text;
    for (const Run& run : runs) text += run.text;

    const Layout layout = ChooseLayout(text, family, designed, block.box);
    const Layout designedLayout = ChooseLayout(english, family, designed, block.box);
    const QFontMetricsF metrics(LetteringFont(family, layout.size));
    const double pitch = Pitch(metrics, layout.size);
    double baseline = FirstBaseline(Attribute(attributes, QStringLiteral("y")).toDouble(),
                                    static_cast<qsizetype>(layout.lines.size()),
                                    static_cast<qsizetype>(designedLayout.lines.size()), pitch,
                                    metrics, block.box);
    const double x = AnchorX(Attribute(attributes, QStringLiteral("text-anchor")), block.box);
    const QString kept = WithoutPlaceAndSize(attributes);
    block.fontSize = layout.size;
    QString lines;
    for (std::size_t i = 0; i < layout.lines.size(); ++i, baseline += pitch) {
        const QString id = QStringLiteral("lettering-%1-%2").arg(index).arg(i);
        block.lineIds.push_back(id);
        lines += QStringLiteral(
                     "<text id=\"%1\" x=\"%2\" y=\"%3\" font-family=\"%4\" "
                     "font-size=\"%5\"%6>%7</text>")
                     .arg(id, QString::number(x), QString::number(baseline), family,
                          QString::number(layout.size), kept,
                          LineContent(runs, layout.lines[i].first, layout.lines[i].second));
    }
    return lines;
}

}  // namespace

QByteArray LetteredSvg(const QByteArray& svg, std::vector<LetteringBlock>* blocks,
                       PictureLayer layer) {
    static const QRegularExpression lettering(
        QStringLiteral("<text(\\s[^>]*lettering:box=[^>]*)>(.*?)</text>"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression root(QStringLiteral("<svg\\s[^>]*>"));
    const QString source = QString::fromUtf8(svg);
    // The lettering alone keeps only the root element around it: every block is a child of it.
    const bool drawingKept = layer != PictureLayer::Lettering;
    QString lettered =
        drawingKept ? QString() : source.left(root.match(source).capturedEnd()) + QLatin1Char('\n');
    qsizetype at = 0;
    int index = 0;
    for (auto match = lettering.globalMatch(source); match.hasNext(); ++index) {
        const QRegularExpressionMatch found = match.next();
        LetteringBlock block;
        if (drawingKept) lettered += source.mid(at, found.capturedStart() - at);
        const QString lines = LetteredBlock(found.captured(1), found.captured(2), index, block);
        if (layer != PictureLayer::Drawing) lettered += lines;
        at = found.capturedEnd();
        if (blocks != nullptr) blocks->push_back(std::move(block));
    }
    lettered += drawingKept ? source.mid(at) : QStringLiteral("\n</svg>\n");
    return lettered.toUtf8();
}

}  // namespace fu
