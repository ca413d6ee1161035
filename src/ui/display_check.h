// @brief Whether the window's start would find no display, decided before Qt is started.
#pragma once

#include <functional>
#include <string_view>

#include "language/translation.h"

namespace fu {

/// What the window's start says, on stderr, when there is no display; it then exits 1.
inline constexpr std::string_view NoDisplayWords = Translatable(
    "No display to show the window on. Run it from the desktop, or use "
    "`firmware-updater --update` or `--help`.");

/// An environment variable's value; null when it is not set.
using DisplayEnvironment = std::function<const char*(const char*)>;

/// True where Qt's platform plugin would fail for want of a display (and abort): the platforms
/// QT_QPA_PLATFORM names (a list tried in order, each perhaps with ":options") are all xcb
/// without DISPLAY or wayland without WAYLAND_DISPLAY; unset, it needs either. Any other platform
/// (offscreen, minimal, eglfs, vnc) is Qt's to judge: false.
bool WindowHasNoDisplay(const DisplayEnvironment& environment);

}  // namespace fu
