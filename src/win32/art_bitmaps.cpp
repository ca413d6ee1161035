/*
 * Turns the program's picture resources into 32-bit bitmaps and layers them in memory before they
 * reach the screen. ArtBitmaps is the cache: Load sets the scale and empties it, then Picture and
 * Lettering fill one slot at a time on first request, backgrounds straight from a BITMAP resource
 * and the rest through ArtDecoder. Lettering is looked up in an index of the current language,
 * from this program or the updater beside it, then in the English one. BackBuffer draws into a DIB
 * section selected into its own device context, so Resize must come before any drawing.
 */
#include "win32/art_bitmaps.h"

#include <objbase.h>
#include <wincodec.h>

#include <utility>

#include "language/translation.h"
#include "win32/art_resources.h"
#include "win32/text.h"

namespace fu {
namespace {

// Owns one COM reference and releases it at the end of the scope. Out() hands over the raw slot
// without releasing what is in it, so it is meant to be filled once, while empty.
template <typename Interface>
class ComPointer {
  public:
    ~ComPointer() {
        if (pointer_) pointer_->Release();
    }
    Interface** Out() { return &pointer_; }
    Interface* operator->() const { return pointer_; }
    Interface* Get() const { return pointer_; }

  private:
    Interface* pointer_ = nullptr;
};

}  // namespace

// Frees its own handle, then takes the other's and leaves that one empty, so the handle is deleted
// once. Without the self check, Reset would delete the very handle being kept. The move
// constructor comes through here too, starting from a null handle.
Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
    if (this != &other) {
        Reset();
        handle_ = std::exchange(other.handle_, nullptr);
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
    }
    return *this;
}

// Leaves the empty state behind, so a second call does nothing. GDI does not delete a bitmap that
// is still selected into a device context; whoever selected it must put the old one back first.
void Bitmap::Reset() {
    if (handle_) DeleteObject(handle_);
    handle_ = nullptr;
    width_ = height_ = 0;
}

namespace {

// `bits` receives the address of the pixels, which belong to the bitmap and go with its handle. On
// failure the Bitmap is empty, and callers check Handle() before they touch the pixels.
Bitmap NewDibSection(int width, int height, void** bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down, as WIC writes rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HBITMAP handle = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
    if (handle == nullptr) return {};
    return {handle, width, height};
}

}  // namespace

Bitmap LoadBitmapResource(HINSTANCE instance, const wchar_t* name) {
    // LR_CREATEDIBSECTION keeps the resource's own depth instead of converting it to the
    // display's, which is what makes the depth check below meaningful.
    auto* handle =
        static_cast<HBITMAP>(LoadImageW(instance, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    DIBSECTION section{};
    // GetObjectW fills a whole DIBSECTION only for a DIB section; for another bitmap it returns a
    // smaller size, and the handle is refused.
    if (handle == nullptr || GetObjectW(handle, sizeof section, &section) != sizeof section ||
        section.dsBm.bmBitsPixel != 32) {
        if (handle) DeleteObject(handle);
        return {};
    }
    return {handle, section.dsBm.bmWidth, section.dsBm.bmHeight};
}

// A failed creation leaves the factory null, and Decode then answers with empty Bitmaps: the
// pictures are missing, but the program runs on.
ArtDecoder::ArtDecoder() {
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&factory_)))) {
        factory_ = nullptr;
    }
}

ArtDecoder::~ArtDecoder() {
    if (factory_) factory_->Release();
}

namespace {

// The RCDATA resource `name` of `module`; empty when it has none. It lives as long as the module.
std::string_view ResourceBytes(HMODULE module, const wchar_t* name) {
    // FindResourceW takes a null module for the program itself, so a missing updater must be
    // caught here or its resources would be looked up in the wrong file.
    if (module == nullptr) return {};
    HRSRC found = FindResourceW(module, name, MAKEINTRESOURCEW(10));  // RCDATA
    if (found == nullptr) return {};
    HGLOBAL loaded = LoadResource(module, found);
    const DWORD size = SizeofResource(module, found);
    const auto* bytes = static_cast<const char*>(LockResource(loaded));
    return bytes == nullptr ? std::string_view() : std::string_view(bytes, size);
}

// The other languages' lettering is the updater's alone (each program carrying it would double
// the download): a program without it reads it from the updater beside it, as data.
HMODULE UpdaterBeside(HINSTANCE instance) {
    std::wstring path(MAX_PATH, L'\0');
    const DWORD length = GetModuleFileNameW(instance, path.data(), MAX_PATH);
    // A length of MAX_PATH means the path was cut short, and a neighbour built from it would be
    // wrong.
    if (length == 0 || length >= MAX_PATH) return nullptr;
    path.resize(length);
    // Keeps the separator: "C:\\Tools\\x.exe" has its last one at index 8, so the first 9
    // characters stay. With no separator at all, npos + 1 wraps to 0 and the directory is empty.
    std::wstring beside = path.substr(0, path.find_last_of(L"\\/") + 1) + L"firmware-updater.exe";
    // This program is the updater itself, whose resources have already been searched. The
    // comparison ignores case, as Windows file names do.
    if (CompareStringOrdinal(beside.c_str(), -1, path.c_str(), -1, TRUE) == CSTR_EQUAL) {
        return nullptr;
    }
    // Mapped as data, so none of its code runs. The caller owns the handle; ArtBitmaps frees it in
    // its destructor.
    return LoadLibraryExW(beside.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

}  // namespace

Bitmap ArtDecoder::Decode(HMODULE module, const wchar_t* name) {
    if (factory_ == nullptr) return {};
    const std::string_view resource = ResourceBytes(module, name);
    // WIC's stream takes the bytes as writable; it only reads them.
    auto* bytes = reinterpret_cast<BYTE*>(const_cast<char*>(resource.data()));
    const auto size = static_cast<DWORD>(resource.size());
    if (bytes == nullptr || size == 0) return {};

    // Released in reverse order: converter, frame, decoder, then the stream they read from. The
    // stream does not copy the resource, which stays mapped with its module for the whole decode.
    ComPointer<IWICStream> stream;
    ComPointer<IWICBitmapDecoder> decoder;
    ComPointer<IWICBitmapFrameDecode> frame;
    ComPointer<IWICFormatConverter> converted;
    // Each step uses what the one before it filled in, and the first failure skips the rest. The
    // converter gives premultiplied BGRA, the form GdiAlphaBlend expects from a source with its
    // own alpha.
    if (FAILED(factory_->CreateStream(stream.Out())) ||
        FAILED(stream->InitializeFromMemory(bytes, size)) ||
        FAILED(factory_->CreateDecoderFromStream(stream.Get(), nullptr,
                                                 WICDecodeMetadataCacheOnDemand, decoder.Out())) ||
        FAILED(decoder->GetFrame(0, frame.Out())) ||
        FAILED(factory_->CreateFormatConverter(converted.Out())) ||
        FAILED(converted->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA,
                                     WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom))) {
        return {};
    }
    UINT width = 0;
    UINT height = 0;
    if (FAILED(converted->GetSize(&width, &height)) || width == 0 || height == 0) return {};
    void* bits = nullptr;
    Bitmap bitmap = NewDibSection(static_cast<int>(width), static_cast<int>(height), &bits);
    if (!bitmap.Handle()) return {};
    // Rows of 32-bit pixels need no padding, so the stride matches the DIB's: a picture 10 wide
    // and 5 high has rows of 40 bytes, 200 in all.
    const UINT stride = width * 4;
    // The pixels are copied out here, so the finished Bitmap no longer depends on the module. On
    // failure the half-filled one is deleted on return.
    if (FAILED(converted->CopyPixels(nullptr, stride, stride * height, static_cast<BYTE*>(bits)))) {
        return {};
    }
    return bitmap;
}

ArtBitmaps::ArtBitmaps() = default;

ArtBitmaps::~ArtBitmaps() {
    if (updaterBeside_) FreeLibrary(updaterBeside_);
}

// Decodes nothing, only empties the slots, so references handed out earlier then show empty
// pictures. The scale starts at 0, so the first call with 1 or 2 always takes effect. The
// lettering indexes outlast a change of scale, because Lettering picks its places by scale.
void ArtBitmaps::Load(HINSTANCE instance, int scale) {
    if (instance == instance_ && scale == scale_) return;
    instance_ = instance;
    scale_ = scale;
    for (Bitmap& picture : pictures_) picture.Reset();
    tried_.fill(false);
    for (ArtLettering& lettering : letterings_) lettering = {};
    letteringTried_.fill(false);
}

// Made on first need, so drawing backgrounds alone starts neither COM nor WIC. COM is started
// before the decoder, whose constructor already needs it.
ArtDecoder& ArtBitmaps::Decoder() {
    if (!decoder_) {
        // COM stays up for the thread's life: WIC needs it, and under Wine shutting it down
        // takes seconds for nothing, as the window lives as long as the program.
        static const bool comStarted = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        (void)comStarted;
        decoder_ = std::make_unique<ArtDecoder>();
    }
    return *decoder_;
}

void ArtBitmaps::ReadLetteringIndexes() {
    // Set first, so a language that has no index is not searched for again with each picture.
    indexesRead_ = true;
    const std::wstring language = Wide(LetteringIndexName(CurrentLanguage()));
    std::string_view own = ResourceBytes(instance_, language.c_str());
    HMODULE module = instance_;
    // English is not looked for in the updater; the second index reads it from this program
    // anyway.
    if (own.empty() && CurrentLanguage() != "en") {
        if (!updaterBeside_) updaterBeside_ = UpdaterBeside(instance_);
        module = updaterBeside_;
        own = ResourceBytes(module, language.c_str());
    }
    // The module is kept with its places, since each layer must be decoded from the file its index
    // came from.
    indexes_[0] = {module, ReadLetteringIndex(own)};
    const std::wstring english = Wide(LetteringIndexName("en"));
    indexes_[1] = {instance_, ReadLetteringIndex(ResourceBytes(instance_, english.c_str()))};
}

// `index` must be below PictureDesigns.size(); it is not checked. The reference points into the
// cache and holds the layer until Load empties it.
const ArtLettering& ArtBitmaps::Lettering(std::size_t index) {
    ArtLettering& lettering = letterings_[index];
    if (letteringTried_[index]) return lettering;
    // Marked before the work, so a picture without lettering is not searched for at each paint.
    letteringTried_[index] = true;
    if (!indexesRead_) ReadLetteringIndexes();
    const std::string_view file = WindowsArtFile(PictureDesigns[index]);
    // Layer by layer, a language's missing one is English's.
    for (const LetteringIndex& language : indexes_) {
        for (const LetteringPlace& place : language.places) {
            if (place.file != file || place.scale != scale_) continue;
            const std::wstring name = Wide(LayerResourceName(place.layer));
            lettering = {Decoder().Decode(language.module, name.c_str()), place.left, place.top};
            // The first layer that decodes wins. One that is listed but cannot be decoded lets the
            // search go on, into the English index if need be.
            if (lettering.layer.Handle()) return lettering;
        }
    }
    return lettering;
}

// Same rules as Lettering for `index` and the reference. A picture that fails to load is marked as
// tried as well and stays empty until Load changes the scale or instance.
const Bitmap& ArtBitmaps::Picture(std::size_t index) {
    if (!tried_[index]) {
        tried_[index] = true;
        const std::wstring name = Wide(PictureResourceName(index, scale_));
        if (PictureDesigns[index].role == PictureRole::Background) {
            // Embedded ready to draw: the first screen needs no image decoder.
            pictures_[index] = LoadBitmapResource(instance_, name.c_str());
        } else {
            pictures_[index] = Decoder().Decode(instance_, name.c_str());
        }
    }
    return pictures_[index];
}

BackBuffer::BackBuffer() = default;

BackBuffer::~BackBuffer() {
    // The surface must leave the device context before it can be deleted; its own destructor runs
    // after this body.
    if (original_) SelectObject(dc_, original_);
    if (sourceDc_) DeleteDC(sourceDc_);
    if (dc_) DeleteDC(dc_);
}

// The same size keeps the surface and what is drawn on it; another size starts a new one that has
// to be drawn again.
void BackBuffer::Resize(int width, int height) {
    if (surface_.Width() == width && surface_.Height() == height) return;
    // The first device context loads the display driver, which the window's frame loads anyway:
    // made with the first size, not before.
    if (!dc_) dc_ = CreateCompatibleDC(nullptr);
    if (!sourceDc_) sourceDc_ = CreateCompatibleDC(nullptr);
    // Deselected first, because the assignment below deletes the old surface.
    if (original_) SelectObject(dc_, original_);
    void* bits = nullptr;
    surface_ = NewDibSection(width, height, &bits);
    // Keeps the context's own bitmap, to be put back later. If no surface could be made, the size
    // stays 0 by 0: drawing does nothing and the next Resize tries again.
    original_ = surface_.Handle() ? SelectObject(dc_, surface_.Handle()) : nullptr;
}

void BackBuffer::Blend(const Bitmap& picture, const RECT& place) {
    if (!picture.Handle() || !surface_.Handle()) return;
    HGDIOBJ before = SelectObject(sourceDc_, picture.Handle());
    // A constant alpha of 255 leaves the blending to the picture's own alpha alone.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // gdi32's own blend, which msimg32's AlphaBlend only forwards to: one DLL less to load.
    GdiAlphaBlend(dc_, place.left, place.top, place.right - place.left, place.bottom - place.top,
                  sourceDc_, 0, 0, picture.Width(), picture.Height(), blend);
    // A bitmap can be in only one device context at a time and cannot be deleted while it is
    // there, so the picture is let go at once.
    SelectObject(sourceDc_, before);
}

// Needs the device context but no surface; before the first Resize it answers 0 by 0. DT_CALCRECT
// draws nothing: it only stretches the rectangle to the wrapped text.
SIZE BackBuffer::MeasureText(const std::wstring& text, HFONT font, int width) {
    if (!dc_) return {};
    HGDIOBJ before = SelectObject(dc_, font);
    RECT measured{0, 0, width, 0};
    DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &measured,
              DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    SelectObject(dc_, before);
    return {measured.right - measured.left, measured.bottom - measured.top};
}

void BackBuffer::DrawCentredText(const std::wstring& text, HFONT font, const RECT& place,
                                 COLORREF colour) {
    if (!surface_.Handle()) return;
    HGDIOBJ before = SelectObject(dc_, font);
    SetBkMode(dc_, TRANSPARENT);
    SetTextColor(dc_, colour);
    constexpr UINT format = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX;
    // DrawText centres only single lines vertically; a wrapped line is measured first.
    RECT measured = place;
    DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &measured, format | DT_CALCRECT);
    RECT centred = place;
    const int height = measured.bottom - measured.top;
    // In a place from 100 to 160, text 40 high starts at 110. Text 80 high would give -10, so it
    // is held at the top of the place and cut off at the bottom.
    centred.top = place.top + std::max(0L, (place.bottom - place.top - height) / 2);
    DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &centred, format);
    SelectObject(dc_, before);
}

void BackBuffer::DrawRing(const RECT& inner, int width, COLORREF colour) {
    if (!surface_.Handle()) return;
    HBRUSH brush = CreateSolidBrush(colour);
    // Top and bottom run the full outer width, left and right only between them, so no corner is
    // filled twice. For `inner` 10, 10, 50, 30 and width 2, the top is 8, 8, 52, 10 and the left
    // 8, 10, 10, 30.
    const RECT sides[] = {
        {inner.left - width, inner.top - width, inner.right + width, inner.top},
        {inner.left - width, inner.bottom, inner.right + width, inner.bottom + width},
        {inner.left - width, inner.top, inner.left, inner.bottom},
        {inner.right, inner.top, inner.right + width, inner.bottom},
    };
    for (const RECT& side : sides) FillRect(dc_, &side, brush);
    DeleteObject(brush);
}

// `area` is in the target's coordinates, `left` and `top` in the buffer's, so a part can be copied
// alone. The pixels are copied as they are, without blending or stretching.
void BackBuffer::CopyTo(HDC target, const RECT& area, int left, int top) const {
    if (!surface_.Handle()) return;
    BitBlt(target, area.left, area.top, area.right - area.left, area.bottom - area.top, dc_, left,
           top, SRCCOPY);
}

// LR_SHARED leaves the icon to the system, so the caller must not destroy it.
HICON LoadAppIcon(HINSTANCE instance, int size) {
    return static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(AppIconId), IMAGE_ICON, size, size, LR_SHARED));
}

}  // namespace fu
