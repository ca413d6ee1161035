/*
 * Looks the current language up in a small table and, on a match, overwrites only the font's face
 * and character set; size and weight stay the caller's.
 */
#include "win32/language_font.h"

#include <array>
#include <string_view>

#include "language/translation.h"

namespace fu {
namespace {

struct LanguageFace {
    std::string_view language;
    const wchar_t* face;
    BYTE charset;
};

constexpr std::array<LanguageFace, 4> Faces{{
    {"zh_CN", L"Microsoft YaHei UI", GB2312_CHARSET},
    {"zh_TW", L"Microsoft JhengHei UI", CHINESEBIG5_CHARSET},
    {"ja", L"Yu Gothic UI", SHIFTJIS_CHARSET},
    {"ko", L"Malgun Gothic", HANGUL_CHARSET},
}};

}  // namespace

void UseLanguageFace(LOGFONTW& font) {
    for (const LanguageFace& each : Faces) {
        // The whole code must match: "zh_TW" finds its row, plain "zh" none.
        if (each.language != CurrentLanguage()) continue;
        wcscpy_s(font.lfFaceName, each.face);
        font.lfCharSet = each.charset;
        return;
    }
}

}  // namespace fu
