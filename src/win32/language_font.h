// @brief The face the window's own text (button, failure line) is drawn in for its language.
#pragma once

#include <windows.h>

namespace fu {

/// Sets `font`'s face and character set for the program's language where the message font may
/// lack its glyphs: Windows' own UI face for Simplified and Traditional Chinese, Japanese and
/// Korean, and that script's character set, by which GDI (and Wine) picks a font that has it.
/// Leaves `font` as it is for every other language.
void UseLanguageFace(LOGFONTW& font);

}  // namespace fu
