// art-resources ART_DIR OUTPUT_RC: the resource script that embeds render-art's pictures (1x and
// 2x) and the icon, by the IDs the window loads them with. Run at build time.
#include <cstdio>
#include <fstream>
#include <string>

#include "win32/art_resources.h"

namespace {

// Resource scripts read backslashes as escapes; forward slashes work as separators.
std::string ScriptPath(const std::string& folder, std::string_view file) {
    std::string path = folder + "/" + std::string(file);
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return "\"" + path + "\"";
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: art-resources ART_DIR OUTPUT_RC\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::ofstream script(argv[2], std::ios::binary);
    script << "// Written by art-resources from the design table.\n";
    script << fu::AppIconId << " ICON " << ScriptPath(folder, "icon.ico") << "\n";
    for (std::size_t i = 0; i < fu::PictureDesigns.size(); ++i) {
        const std::string file(fu::WindowsArtFile(fu::PictureDesigns[i]));
        script << fu::PictureResourceId(i, 1) << " RCDATA " << ScriptPath(folder, file + ".png")
               << "\n";
        script << fu::PictureResourceId(i, 2) << " RCDATA " << ScriptPath(folder, file + "@2x.png")
               << "\n";
    }
    script.close();
    if (!script) {
        std::fprintf(stderr, "art-resources: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
