// @brief The resource IDs of the window's pictures and icon, shared by the build step that
// writes the resource script and the window that loads them. No platform headers.
#pragma once

#include <cstddef>
#include <string_view>

#include "design/art_catalog.h"
#include "design/design_table.h"

namespace fu {

inline constexpr int AppIconId = 1;

/// The picture at `index` in PictureDesigns, drawn at `scale` (1 or 2) times the design's size.
inline constexpr int PictureResourceId(std::size_t index, int scale) {
    return (scale == 2 ? 200 : 100) + static_cast<int>(index);
}

/// The rendered file (without ".png") a picture is embedded from. Windows says "not allowed"
/// in its own terms.
inline constexpr std::string_view WindowsArtFile(const PictureDesign& design) {
    return design.role == PictureRole::Scene && design.scene == Scene::NotAllowed
               ? WindowsNotAllowedFile
               : design.file;
}

}  // namespace fu
