// @brief The languages this person's system asks for, in its order. One backend file per platform.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace fu {

/// Reads one environment variable; null when it is not set.
using EnvironmentReader = std::function<const char*(const char*)>;

/// glibc's order, as gettext follows it: LANGUAGE's list, then the first set of LC_ALL,
/// LC_MESSAGES, LANG. LANGUAGE counts only when that locale is not "C" or "POSIX" (unset is "C").
/// An empty result means the C locale: English.
std::vector<std::string> PreferredLanguagesFromEnvironment(const EnvironmentReader& environment);

/// The system's list: the environment's on Linux, the user's preferred UI languages on Windows.
std::vector<std::string> SystemPreferredLanguages();

}  // namespace fu
