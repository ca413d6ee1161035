/*
 * Judges from environment variables alone whether each platform Qt would try lacks its display,
 * stopping at the first entry that might start.
 */
#include "ui/display_check.h"

namespace fu {

bool WindowHasNoDisplay(const DisplayEnvironment& environment) {
    const auto isSet = [&environment](const char* name) {
        const char* value = environment(name);
        return value != nullptr && *value != '\0';
    };
    const bool x11 = isSet("DISPLAY");
    const bool wayland = isSet("WAYLAND_DISPLAY");
    const char* platform = environment("QT_QPA_PLATFORM");
    if (platform == nullptr || *platform == '\0') return !x11 && !wayland;
    std::string_view rest(platform);
    while (!rest.empty()) {
        const std::size_t end = rest.find(';');
        const std::string_view entry = rest.substr(0, end);
        // After the last entry `end` is npos, and npos + 1 would wrap to 0 and read that entry
        // forever.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const std::string_view name = entry.substr(0, entry.find(':'));
        if (name.empty()) continue;
        if (name == "xcb") {
            if (x11) return false;
        } else if (name.starts_with("wayland")) {
            // With "wayland;xcb" and only DISPLAY set, this entry is passed over and xcb then
            // returns false.
            if (wayland) return false;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace fu
