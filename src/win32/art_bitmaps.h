// @brief The window's pictures decoded from the program's resources, and the back buffer they
// are layered into.
#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "design/design_table.h"
#include "win32/art_resources.h"

struct IWICImagingFactory;

namespace fu {

/// A 32-bit premultiplied BGRA DIB section; owns its handle.
class Bitmap {
  public:
    Bitmap() = default;
    Bitmap(HBITMAP handle, int width, int height)
        : handle_(handle), width_(width), height_(height) {}
    ~Bitmap() { Reset(); }
    Bitmap(Bitmap&& other) noexcept { *this = std::move(other); }
    Bitmap& operator=(Bitmap&& other) noexcept;

    HBITMAP Handle() const { return handle_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void Reset();

  private:
    HBITMAP handle_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

/// The BITMAP resource `name` as a 32-bit DIB section; an empty Bitmap when it is missing or of
/// another depth.
Bitmap LoadBitmapResource(HINSTANCE instance, const wchar_t* name);

/// Decodes the program's PNG resources with WIC, on the thread that made it; COM must be
/// initialised on that thread.
class ArtDecoder {
  public:
    ArtDecoder();
    ~ArtDecoder();
    ArtDecoder(const ArtDecoder&) = delete;
    ArtDecoder& operator=(const ArtDecoder&) = delete;

    /// The PNG in RCDATA resource `name` of `module`; an empty Bitmap when it is missing or
    /// cannot be decoded.
    Bitmap Decode(HMODULE module, const wchar_t* name);

  private:
    IWICImagingFactory* factory_ = nullptr;
};

/// A picture's lettering in the program's language, laid over its drawing: `left`, `top` in the
/// picture's pixels at the scale it is drawn at.
struct ArtLettering {
    Bitmap layer;
    int left = 0;
    int top = 0;
};

/// The pictures of PictureDesigns at one scale, each loaded the first time it is drawn, and
/// their lettering in the program's language (CurrentLanguage), else English's.
class ArtBitmaps {
  public:
    ArtBitmaps();
    ~ArtBitmaps();
    ArtBitmaps(const ArtBitmaps&) = delete;
    ArtBitmaps& operator=(const ArtBitmaps&) = delete;

    /// From now on the pictures drawn at `scale` (1 or 2); a change drops the others.
    void Load(HINSTANCE instance, int scale);
    /// The picture's drawing, without its lettering.
    const Bitmap& Picture(std::size_t index);
    /// Its lettering; an empty layer when it has none.
    const ArtLettering& Lettering(std::size_t index);

  private:
    struct LetteringIndex {
        HMODULE module = nullptr;
        std::vector<LetteringPlace> places;
    };
    ArtDecoder& Decoder();
    void ReadLetteringIndexes();

    HINSTANCE instance_ = nullptr;
    int scale_ = 0;
    std::array<Bitmap, PictureDesigns.size()> pictures_;
    std::array<bool, PictureDesigns.size()> tried_{};
    std::array<ArtLettering, PictureDesigns.size()> letterings_;
    std::array<bool, PictureDesigns.size()> letteringTried_{};
    bool indexesRead_ = false;
    // The program's language's, then English's.
    std::array<LetteringIndex, 2> indexes_;
    HMODULE updaterBeside_ = nullptr;
    std::unique_ptr<ArtDecoder> decoder_;
};

/// The window's one drawing surface: everything is layered here, then copied to the screen
/// in one step, so nothing is ever seen half drawn.
class BackBuffer {
  public:
    BackBuffer();
    ~BackBuffer();
    BackBuffer(const BackBuffer&) = delete;
    BackBuffer& operator=(const BackBuffer&) = delete;

    void Resize(int width, int height);
    /// `picture` with its alpha, stretched to `place`.
    void Blend(const Bitmap& picture, const RECT& place);
    /// The size `text` takes wrapped at `width` pixels in `font`: wider than `width` where a
    /// word alone is.
    SIZE MeasureText(const std::wstring& text, HFONT font, int width);
    /// `text` wrapped and centred in `place`.
    void DrawCentredText(const std::wstring& text, HFONT font, const RECT& place, COLORREF colour);
    /// A ring `width` pixels wide around `inner`, outside it.
    void DrawRing(const RECT& inner, int width, COLORREF colour);
    /// The buffer's rectangle at (`left`, `top`) to `area` of `target`.
    void CopyTo(HDC target, const RECT& area, int left, int top) const;

  private:
    HDC dc_ = nullptr;
    HDC sourceDc_ = nullptr;
    Bitmap surface_;
    HGDIOBJ original_ = nullptr;
};

/// The program's icon at `size` pixels; null when it has none.
HICON LoadAppIcon(HINSTANCE instance, int size);

}  // namespace fu
