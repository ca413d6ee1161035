// Whether the window's start finds no display: as Qt's platform plugin would fail, from the
// environment alone.
#include "ui/display_check.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace fu {
namespace {

// Runs WindowHasNoDisplay over a table of made-up environments and compares its answer with each
// row's. The function reads variables through a lookup it is given, so the process's real
// environment plays no part.
TEST(DisplayCheck, NoDisplayAsQtWouldFail) {
    struct Row {
        const char* name;
        std::map<std::string, std::string> environment;
        bool noDisplay;
    };
    // An empty value counts as unset, for the displays and the platform alike. In a platform list,
    // one entry with its display is enough: "wayland;xcb" with only DISPLAY set gives false, with
    // neither set true.
    const std::vector<Row> rows = {
        {"Empty", {}, true},
        {"EmptyValues", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, true},
        {"X11", {{"DISPLAY", ":0"}}, false},
        {"Wayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, false},
        {"XcbWithoutX11", {{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "wayland-0"}}, true},
        {"XcbWithX11", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":0"}}, false},
        {"WaylandWithoutIt", {{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", ":0"}}, true},
        {"WaylandEgl", {{"QT_QPA_PLATFORM", "wayland-egl"}, {"WAYLAND_DISPLAY", "w"}}, false},
        {"ListFallsBackToXcb", {{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":0"}}, false},
        {"ListWithNeither", {{"QT_QPA_PLATFORM", "wayland;xcb"}}, true},
        {"XcbWithOptions", {{"QT_QPA_PLATFORM", "xcb:nograb"}}, true},
        {"Offscreen", {{"QT_QPA_PLATFORM", "offscreen"}}, false},
        {"Minimal", {{"QT_QPA_PLATFORM", "minimal"}}, false},
        {"EmptyPlatformIsUnset", {{"QT_QPA_PLATFORM", ""}}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Answers as getenv does: null for a missing name, an empty string for one set to nothing.
        // The pointer belongs to the row's map, which outlives the call.
        const auto lookup = [&row](const char* name) -> const char* {
            const auto found = row.environment.find(name);
            return found == row.environment.end() ? nullptr : found->second.c_str();
        };
        EXPECT_EQ(WindowHasNoDisplay(lookup), row.noDisplay);
    }
}

}  // namespace
}  // namespace fu
