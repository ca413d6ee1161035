#include <string_view>

#include "language/preferred_languages.h"

namespace fu {

std::vector<std::string> PreferredLanguagesFromEnvironment(const EnvironmentReader& environment) {
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = environment(name);
        if (value != nullptr && *value != '\0') {
            locale = value;
            break;
        }
    }
    // Under the C locale glibc's gettext translates nothing, whatever LANGUAGE says; C.UTF-8 is
    // a locale of its own and does honour it.
    if (locale.empty() || locale == "C" || locale == "POSIX") return {};
    std::vector<std::string> preferred;
    if (const char* list = environment("LANGUAGE"); list != nullptr) {
        std::string_view rest = list;
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            if (colon != 0) preferred.emplace_back(rest.substr(0, colon));
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    preferred.push_back(locale);
    return preferred;
}

}  // namespace fu
