// art-resources ART_DIR OUTPUT_RC LANGUAGES_RC: the resource scripts that embed render-art's
// pictures (1x and 2x), their lettering and the icon, by the IDs the window loads them with. Run
// at build time.
//
// The pictures are the drawings of ART_DIR/layers (render-art --layers), without their lettering;
// each language's lettering is a layer of its own over them. OUTPUT_RC holds the drawings, the
// icon and the English lettering, which every program embeds; LANGUAGES_RC the other languages'
// lettering, which only the updater itself embeds (the demo reads them from the updater beside
// it): each program embedding all of them would double the download.
//
// The background lies under every screen, the first one included: it is embedded as a bitmap
// ready to draw, written here beside the script, so that the window shows its first screen
// without loading the image decoders. The other pictures stay PNGs, decoded when first drawn.
#include <objbase.h>
#include <wincodec.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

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

template <typename Interface>
struct Released {
    Interface* pointer = nullptr;
    ~Released() {
        if (pointer) pointer->Release();
    }
};

// The PNG at `png` as a 32-bit bottom-up BMP with premultiplied alpha at `bmp`.
bool WriteBitmapFile(const std::string& png, const std::string& bmp) {
    std::ifstream in(png, std::ios::binary);
    std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return false;
    if (bytes.empty()) return false;
    Released<IWICImagingFactory> factory;
    Released<IWICStream> stream;
    Released<IWICBitmapDecoder> decoder;
    Released<IWICBitmapFrameDecode> frame;
    Released<IWICFormatConverter> converted;
    UINT width = 0;
    UINT height = 0;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&factory.pointer))) ||
        FAILED(factory.pointer->CreateStream(&stream.pointer)) ||
        FAILED(
            stream.pointer->InitializeFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()))) ||
        FAILED(factory.pointer->CreateDecoderFromStream(
            stream.pointer, nullptr, WICDecodeMetadataCacheOnDemand, &decoder.pointer)) ||
        FAILED(decoder.pointer->GetFrame(0, &frame.pointer)) ||
        FAILED(factory.pointer->CreateFormatConverter(&converted.pointer)) ||
        FAILED(converted.pointer->Initialize(frame.pointer, GUID_WICPixelFormat32bppPBGRA,
                                             WICBitmapDitherTypeNone, nullptr, 0.0,
                                             WICBitmapPaletteTypeCustom)) ||
        FAILED(converted.pointer->GetSize(&width, &height)) || width == 0 || height == 0) {
        return false;
    }
    const UINT stride = width * 4;
    std::vector<BYTE> pixels(static_cast<std::size_t>(stride) * height);
    if (FAILED(converted.pointer->CopyPixels(nullptr, stride, static_cast<UINT>(pixels.size()),
                                             pixels.data()))) {
        return false;
    }

    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = static_cast<LONG>(width);
    info.biHeight = static_cast<LONG>(height);  // bottom-up, as every reader of BMPs takes them
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    info.biSizeImage = static_cast<DWORD>(pixels.size());
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + info.biSizeImage;
    std::ofstream out(bmp, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&info), sizeof info);
    for (UINT row = height; row-- > 0;) {
        out.write(
            reinterpret_cast<const char*>(pixels.data() + static_cast<std::size_t>(row) * stride),
            stride);
    }
    return static_cast<bool>(out);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// render-art's index of the layers, by language: each language's own index's lines, the layers
// they use, for the pictures this edition shows.
struct LanguageLettering {
    std::string index;
    std::set<int> layers;
};

std::map<std::string, LanguageLettering> ReadLayerIndex(const std::string& path, bool& read) {
    std::set<std::string> shown;
    for (const fu::PictureDesign& design : fu::PictureDesigns) {
        shown.emplace(fu::WindowsArtFile(design));
    }
    std::map<std::string, LanguageLettering> languages;
    std::ifstream in(path);
    read = in.is_open();
    std::string language;
    std::string file;
    int scale = 0;
    int left = 0;
    int top = 0;
    int layer = 0;
    while (in >> language >> file >> scale >> left >> top >> layer) {
        if (shown.count(file) == 0) continue;
        LanguageLettering& lettering = languages[language];
        lettering.index += file + " " + std::to_string(scale) + " " + std::to_string(left) + " " +
                           std::to_string(top) + " " + std::to_string(layer) + "\n";
        lettering.layers.insert(layer);
    }
    read = read && in.eof() && languages.count("en") == 1;
    return languages;
}

// Each language's index beside the scripts, and its layers, in English's script or the others'.
bool WriteLettering(const std::map<std::string, LanguageLettering>& languages,
                    const std::string& layers, const std::string& outputFolder,
                    std::ostream& english, std::ostream& others) {
    std::set<int> embedded;
    for (const auto& [language, lettering] : languages) {
        std::ostream& script = language == "en" ? english : others;
        const std::string file = "lettering-" + language + ".txt";
        std::ofstream index(outputFolder + "/" + file, std::ios::binary);
        index << lettering.index;
        if (!index) return false;
        script << fu::LetteringIndexName(language) << " RCDATA " << ScriptPath(outputFolder, file)
               << "\n";
    }
    for (const bool englishPass : {true, false}) {
        for (const auto& [language, lettering] : languages) {
            if ((language == "en") != englishPass) continue;
            for (const int layer : lettering.layers) {
                if (!embedded.insert(layer).second) continue;
                (englishPass ? english : others)
                    << fu::LayerResourceName(layer) << " RCDATA "
                    << ScriptPath(layers, "lettering-" + std::to_string(layer) + ".png") << "\n";
            }
        }
    }
    return true;
}

// The drawings, by the IDs the window loads them with; the background as a bitmap.
bool WritePictures(const std::string& layers, const std::string& outputFolder,
                   std::ostream& script) {
    for (std::size_t i = 0; i < fu::PictureDesigns.size(); ++i) {
        const std::string file(fu::WindowsArtFile(fu::PictureDesigns[i]));
        for (const int scale : {1, 2}) {
            const std::string name = file + (scale == 2 ? "@2x" : "");
            const std::string id = fu::PictureResourceName(i, scale);
            if (fu::PictureDesigns[i].role != fu::PictureRole::Background) {
                script << id << " RCDATA " << ScriptPath(layers, name + ".png") << "\n";
                continue;
            }
            if (!WriteBitmapFile(layers + "/" + name + ".png",
                                 outputFolder + "/" + name + ".bmp")) {
                std::fprintf(stderr, "art-resources: cannot make a bitmap of %s/%s.png\n",
                             layers.c_str(), name.c_str());
                return false;
            }
            script << id << " BITMAP " << ScriptPath(outputFolder, name + ".bmp") << "\n";
        }
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: art-resources ART_DIR OUTPUT_RC LANGUAGES_RC\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::string layers = folder + "/layers";
    const std::string outputFolder = FolderOf(argv[2]);
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        std::fprintf(stderr, "art-resources: COM does not start\n");
        return 1;
    }
    bool indexRead = false;
    const auto languages = ReadLayerIndex(layers + "/index.txt", indexRead);
    if (!indexRead) {
        std::fprintf(stderr, "art-resources: %s/index.txt does not list the English lettering\n",
                     layers.c_str());
        return 1;
    }
    std::ofstream script(argv[2], std::ios::binary);
    std::ofstream others(argv[3], std::ios::binary);
    script << "// Written by art-resources from the design table.\n";
    others << "// Written by art-resources: the lettering of every language but English.\n";
    script << fu::AppIconId << " ICON " << ScriptPath(folder, "icon.ico") << "\n";
    if (!WritePictures(layers, outputFolder, script) ||
        !WriteLettering(languages, layers, outputFolder, script, others)) {
        return 1;
    }
    script.close();
    others.close();
    if (!script || !others) {
        std::fprintf(stderr, "art-resources: cannot write %s or %s\n", argv[2], argv[3]);
        return 1;
    }
    return 0;
}
