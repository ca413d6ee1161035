// @brief The resource IDs of the window's pictures and icon, shared by the build step that
// writes the resource script and the window that loads them. No platform headers.
#pragma once

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "design/art_catalog.h"
#include "design/design_table.h"

namespace fu {

inline constexpr int AppIconId = 1;

/// The resource name of the picture at `index` in PictureDesigns, drawn at `scale` (1 or 2)
/// times the design's size: its name in the design table, upper-case as resource names are kept,
/// "_2X" for the double size ("READYSTRIP", "READYSTRIP_2X").
inline std::string PictureResourceName(std::size_t index, int scale) {
    std::string name;
    for (const char c : PictureDesigns[index].name) {
        name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return scale == 2 ? name + "_2X" : name;
}

/// The rendered file (without ".png") a picture is embedded from. Windows says "not allowed"
/// in its own terms.
inline constexpr std::string_view WindowsArtFile(const PictureDesign& design) {
    return design.role == PictureRole::Scene && design.scene == Scene::NotAllowed
               ? WindowsNotAllowedFile
               : design.file;
}

/// The RCDATA resource listing where each picture's lettering lies in `language` ("de",
/// "pt_BR", "en"): upper-case, "LETTERING_PT_BR". Its lines are "FILE SCALE LEFT TOP LAYER".
inline std::string LetteringIndexName(std::string_view language) {
    std::string name = "LETTERING_";
    for (const char c : language)
        name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

/// The RCDATA resource of lettering layer `layer`, a PNG: "LAYER12".
inline std::string LayerResourceName(int layer) {
    return "LAYER" + std::to_string(layer);
}

/// One line of a lettering index: picture `file`'s lettering at `scale` is layer `layer`, its
/// top-left corner at (`left`, `top`) in the picture's pixels at that scale.
struct LetteringPlace {
    std::string file;
    int scale = 0;
    int left = 0;
    int top = 0;
    int layer = -1;
};

/// The lines of a lettering index; a line that does not read as one is left out.
inline std::vector<LetteringPlace> ReadLetteringIndex(std::string_view text) {
    std::vector<LetteringPlace> places;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        LetteringPlace place;
        std::vector<int> numbers;
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos || space == 0) continue;
        place.file = std::string(line.substr(0, space));
        line.remove_prefix(space + 1);
        while (!line.empty()) {
            const std::size_t next = std::min(line.find(' '), line.size());
            int value = 0;
            const auto [rest, error] = std::from_chars(line.data(), line.data() + next, value);
            if (error != std::errc() || rest != line.data() + next) break;
            numbers.push_back(value);
            line.remove_prefix(std::min(next + 1, line.size()));
        }
        if (numbers.size() != 4 || !line.empty()) continue;
        place.scale = numbers[0];
        place.left = numbers[1];
        place.top = numbers[2];
        place.layer = numbers[3];
        places.push_back(std::move(place));
    }
    return places;
}

}  // namespace fu
