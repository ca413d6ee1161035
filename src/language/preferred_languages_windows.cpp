#include <windows.h>

#include "language/preferred_languages.h"

namespace fu {

// The display languages the user put in order in Settings; Wine gives the one of its locale.
std::vector<std::string> SystemPreferredLanguages() {
    ULONG count = 0;
    ULONG size = 0;
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) || size == 0) {
        return {};
    }
    std::wstring names(size, L'\0');
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, names.data(), &size)) return {};
    // A double-null-terminated list of tags such as "de-DE"; they are ASCII.
    std::vector<std::string> preferred;
    std::string name;
    for (const wchar_t letter : names) {
        if (letter == L'\0') {
            if (name.empty()) break;
            preferred.push_back(name);
            name.clear();
        } else {
            name.push_back(static_cast<char>(letter));
        }
    }
    return preferred;
}

}  // namespace fu
