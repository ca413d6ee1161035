// @brief The pictures' lettering in the program's language, laid out in its box when a picture
// is made.
#pragma once

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <vector>

namespace fu {

/// The namespace of the attribute that marks a lettering block in a picture's SVG:
/// `<text lettering:box="x y width height" ...>message</text>`, the message being one catalogue
/// entry, a highlighted word in a `<tspan fill=...>`.
inline constexpr const char* LetteringNamespace = "urn:firmware-updater:lettering";

/// One laid-out block, for the checks: its box, the lines' ids in the SVG made, its font size.
struct LetteringBlock {
    QRectF box;
    std::vector<QString> lineIds;  // "lettering-<block>-<line>"
    double fontSize = 0;
};

/// What LetteredSvg keeps of a picture: all of it, its drawing alone, or its lettering alone (on
/// nothing, for the Windows edition, which lays a language's lettering over the one drawing).
enum class PictureLayer { Whole, Drawing, Lettering };

/// `svg` with each lettering block translated (Translate), wrapped at the language's line-break
/// opportunities (between CJK characters too), made smaller only when wrapping is not enough, and
/// written as one `<text>` per line inside its box, anchored as the block is. Blocks, if given,
/// receives each block's layout. Needs the fonts registered (RegisterArtFonts).
QByteArray LetteredSvg(const QByteArray& svg, std::vector<LetteringBlock>* blocks = nullptr,
                       PictureLayer layer = PictureLayer::Whole);

}  // namespace fu
