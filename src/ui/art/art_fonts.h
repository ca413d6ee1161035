// Registers the typeface the artwork's lettering names, so the pictures render alike everywhere.
#pragma once

#include <QString>

namespace fu {

/// The font family every picture's text uses.
inline constexpr const char* kArtFontFamily = "DejaVu Sans";

/// @brief Makes DejaVu Sans and its bold face available: the system's where it has them, else the
/// bundled ones from the ":/art/fonts" resource. Needs a QGuiApplication; call once before the
/// first picture is rendered.
/// @return false when a face could not be loaded (the pictures would fall back to another font).
bool RegisterArtFonts();

/// The family a picture's lettering, designed in `designed`, is set in for the program's
/// language: the designed one, or the bundled CJK face for Chinese, Japanese and Korean.
QString ArtFontFamilyFor(const QString& designed);

}  // namespace fu
