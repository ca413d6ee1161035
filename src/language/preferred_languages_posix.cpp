/*
 * Takes the preferred languages from the process environment, reading variables with std::getenv.
 */
#include <cstdlib>

#include "language/preferred_languages.h"

namespace fu {

std::vector<std::string> SystemPreferredLanguages() {
    return PreferredLanguagesFromEnvironment([](const char* name) { return std::getenv(name); });
}

}  // namespace fu
