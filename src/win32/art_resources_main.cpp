// art-resources ART_DIR OUTPUT_RC: the resource script that embeds render-art's pictures (1x and
// 2x) and the icon, by the IDs the window loads them with. Run at build time.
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

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: art-resources ART_DIR OUTPUT_RC\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::string outputFolder = FolderOf(argv[2]);
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        std::fprintf(stderr, "art-resources: COM does not start\n");
        return 1;
    }
    std::ofstream script(argv[2], std::ios::binary);
    script << "// Written by art-resources from the design table.\n";
    script << fu::AppIconId << " ICON " << ScriptPath(folder, "icon.ico") << "\n";
    for (std::size_t i = 0; i < fu::PictureDesigns.size(); ++i) {
        const std::string file(fu::WindowsArtFile(fu::PictureDesigns[i]));
        for (const int scale : {1, 2}) {
            const std::string name = file + (scale == 2 ? "@2x" : "");
            const std::string id = fu::PictureResourceName(i, scale);
            if (fu::PictureDesigns[i].role != fu::PictureRole::Background) {
                script << id << " RCDATA " << ScriptPath(folder, name + ".png") << "\n";
                continue;
            }
            if (!WriteBitmapFile(folder + "/" + name + ".png",
                                 outputFolder + "/" + name + ".bmp")) {
                std::fprintf(stderr, "art-resources: cannot make a bitmap of %s/%s.png\n",
                             folder.c_str(), name.c_str());
                return 1;
            }
            script << id << " BITMAP " << ScriptPath(outputFolder, name + ".bmp") << "\n";
        }
    }
    script.close();
    if (!script) {
        std::fprintf(stderr, "art-resources: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
