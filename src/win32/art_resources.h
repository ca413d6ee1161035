// @brief The resource IDs of the window's pictures and icon, shared by the build step that
// writes the resource script and the window that loads them. No platform headers.
#pragma once

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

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

}  // namespace fu
