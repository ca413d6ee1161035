#include "win32/updater_window.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "design/design_table.h"
#include "device/win32_device_notices.h"
#include "win32/art_bitmaps.h"
#include "win32/control_ids.h"
#include "win32/first_paint_trace.h"
#include "win32/language_font.h"
#include "win32/screen_controls.h"
#include "win32/text.h"
#include "win32/window_metrics.h"

namespace fu {
namespace {

constexpr LayoutRect FailureLinePlace = FailureLineDesign.place;
constexpr int ButtonFontPixelSize = 11;
// Below this the line is no longer read at arm's length.
constexpr int SmallestLinePixelSize = 9;
// Minimisable, as a window that may wait a while for a receiver should be; never resized.
constexpr DWORD FrameStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD FrameExStyle = WS_EX_DLGMODALFRAME;

// The windows whose dialog keys the message loops hand to IsDialogMessage.
std::vector<HWND>& DialogWindows() {
    static std::vector<HWND> windows;
    return windows;
}

bool HandledAsDialogKey(MSG& message) {
    // Ctrl+Q closes the window it was typed in, as Escape does (IsDialogMessage's IDCANCEL).
    if (message.message == WM_KEYDOWN && message.wParam == 'Q' &&
        (GetKeyState(VK_CONTROL) & 0x8000) != 0) {
        for (HWND window : DialogWindows()) {
            if (message.hwnd == window || IsChild(window, message.hwnd)) {
                PostMessageW(window, WM_CLOSE, 0, 0);
                return true;
            }
        }
    }
    for (HWND window : DialogWindows()) {
        if (IsWindow(window) && (message.hwnd == window || IsChild(window, message.hwnd)) &&
            IsDialogMessageW(window, &message)) {
            return true;
        }
    }
    return false;
}

void Dispatch(MSG& message) {
    // IsDialogMessage has already translated and dispatched what it accepts; going on would
    // deliver the message twice.
    if (HandledAsDialogKey(message)) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

// Timer IDs must not be zero, so each is one above its enum value; WM_TIMER in Handle takes the
// one off again.
UINT_PTR TimerId(FlowTimer timer) {
    return 1 + static_cast<UINT_PTR>(timer);
}

HFONT NewFont(int pixelSize, int dpi, bool bold) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    LOGFONTW font{};
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        font = metrics.lfMessageFont;
    } else {
        wcscpy_s(font.lfFaceName, L"Tahoma");
    }
    UseLanguageFace(font);
    font.lfHeight = -ScaledForDpi(pixelSize, dpi);
    font.lfWidth = 0;
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font.lfQuality = CLEARTYPE_QUALITY;
    return CreateFontIndirectW(&font);
}

// What the back buffer shows: a screen differing in nothing else is not drawn again.
struct DrawnParts {
    Scene scene = Scene::Blank;
    int frame = -1;
    Strip strip = Strip::None;
    std::string line;
    int dpi = 0;
    bool focusRing = false;
    bool operator==(const DrawnParts&) const = default;
};

// Where a lettering layer lands when its picture, `drawing`, is stretched to `place`.
RECT LetteringRect(const RECT& place, const Bitmap& drawing, const ArtLettering& lettering) {
    const auto across = [&](int pixels) {
        return MulDiv(pixels, place.right - place.left, drawing.Width());
    };
    const auto down = [&](int pixels) {
        return MulDiv(pixels, place.bottom - place.top, drawing.Height());
    };
    return {place.left + across(lettering.left), place.top + down(lettering.top),
            place.left + across(lettering.left + lettering.layer.Width()),
            place.top + down(lettering.top + lettering.layer.Height())};
}

std::size_t PictureIndex(const PictureDesign* design) {
    return static_cast<std::size_t>(design - PictureDesigns.data());
}

}  // namespace

struct Win32UpdaterWindow::Parts {
    HINSTANCE instance = nullptr;
    std::optional<Win32DeviceNotices> ownNotices;
    HWND updateButton = nullptr;
    HWND progressBar = nullptr;
    HWND failureLine = nullptr;
    std::array<HWND, PictureDesigns.size()> pictures{};
    int dpi = 96;
    ArtBitmaps art;
    BackBuffer buffer;
    HFONT buttonFont = nullptr;
    // The line's font at each pixel size it has been drawn at: the design's, and smaller ones.
    std::map<int, HFONT> lineFonts;
    Screen shown;
    DrawnParts composed;
    bool updateCouldAct = false;
    bool destroying = false;

    ~Parts() {
        if (buttonFont) DeleteObject(buttonFont);
        for (const auto& [pixels, font] : lineFonts) DeleteObject(font);
    }
};

Win32UpdaterWindow::Win32UpdaterWindow(HINSTANCE instance, HidBackend& backend, Clock& clock,
                                       DeviceNoticeSource* notices, FlowTimings timings,
                                       FirmwareToWrite firmware, UpdateSettings settings)
    : parts_(std::make_unique<Parts>()) {
    parts_->instance = instance;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hIcon = LoadAppIcon(instance, GetSystemMetrics(SM_CXICON));
    windowClass.hIconSm = LoadAppIcon(instance, GetSystemMetrics(SM_CXSMICON));
    windowClass.lpszClassName = UpdaterWindowClass;
    // A second window in the same program (tests) finds the class registered already.
    RegisterClassExW(&windowClass);

    const std::wstring caption = Wide(EmbeddedFirmwareCaption());
    window_ = CreateWindowExW(FrameExStyle, UpdaterWindowClass, caption.c_str(), FrameStyle,
                              CW_USEDEFAULT, CW_USEDEFAULT, UpdaterWindowDesign.width,
                              UpdaterWindowDesign.height, nullptr, nullptr, instance, this);
    if (window_ == nullptr) throw std::runtime_error("the window could not be created");
    parts_->dpi = WindowDpi(window_);

    Parts& parts = *parts_;
    // The child controls are made as they first show: a first screen without them comes up
    // sooner, and the common controls are loaded only for the one that needs them.
    FitToDpi(parts.dpi, nullptr);
    AddDialogWindow(window_);

    DeviceNoticeSource* source = notices;
    if (source == nullptr) source = &parts.ownNotices.emplace(window_);
    FlowView& view = *this;
    flow_ = std::make_unique<UpdaterFlow>(backend, clock, *source, view, timings,
                                          std::move(firmware), std::move(settings));
    flow_->Start();
}

Win32UpdaterWindow::~Win32UpdaterWindow() {
    // The flow stops the timers it started while the window still exists.
    flow_.reset();
    if (window_ != nullptr) {
        parts_->destroying = true;
        DestroyWindow(window_);
    }
}

void Win32UpdaterWindow::Open() {
    const int dpi = parts_->dpi;
    const RECT frame = FrameForClient(ScaledForDpi(UpdaterWindowDesign.width, dpi),
                                      ScaledForDpi(UpdaterWindowDesign.height, dpi), FrameStyle,
                                      FrameExStyle, dpi);
    const PixelPoint at =
        PlaceOnMonitors(PixelSize{frame.right - frame.left, frame.bottom - frame.top},
                        PixelPoint{ScaledForDpi(UpdaterWindowDesign.left, dpi),
                                   ScaledForDpi(UpdaterWindowDesign.top, dpi)});
    SetWindowPos(window_, nullptr, at.x, at.y, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
    // Show may have made the button pressable before the window was open; the focus is set again
    // now that the button can be seen.
    if (parts_->updateCouldAct) SetFocus(parts_->updateButton);
}

void Win32UpdaterWindow::FitToDpi(int dpi, const RECT* suggested) {
    Parts& parts = *parts_;
    parts.dpi = dpi;
    parts.art.Load(parts.instance, ArtScaleForDpi(dpi));
    const int width = ScaledForDpi(UpdaterWindowDesign.width, dpi);
    const int height = ScaledForDpi(UpdaterWindowDesign.height, dpi);
    parts.buffer.Resize(width, height);
    // Fonts, as controls, are made when first needed, at the DPI of then.
    if (parts.buttonFont) DeleteObject(std::exchange(parts.buttonFont, nullptr));
    for (const auto& [pixels, font] : parts.lineFonts) DeleteObject(font);
    parts.lineFonts.clear();
    if (parts.updateButton) {
        SendMessageW(parts.updateButton, WM_SETFONT, reinterpret_cast<WPARAM>(ButtonFont()), FALSE);
    }
    for (std::size_t i = 0; i < PictureDesigns.size(); ++i) {
        if (parts.pictures[i]) PlaceControl(parts.pictures[i], PictureDesigns[i].place);
    }
    if (parts.failureLine) PlaceControl(parts.failureLine, FailureLinePlace);
    if (parts.progressBar) PlaceControl(parts.progressBar, ProgressBarDesign.place);
    if (parts.updateButton) PlaceControl(parts.updateButton, UpdateButtonDesign.place);

    // The system's suggested place, at the size the design has at this DPI.
    const RECT frame = FrameForClient(width, height, FrameStyle, FrameExStyle, dpi);
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    POINT at{};
    if (suggested != nullptr) {
        at = {suggested->left, suggested->top};
    } else {
        flags |= SWP_NOMOVE;
    }
    SetWindowPos(window_, nullptr, at.x, at.y, frame.right - frame.left, frame.bottom - frame.top,
                 flags);
    // Where the system draws the frame at another DPI than it computes (Wine), the client
    // area, which is what the design fixes, is corrected by what it lacks.
    RECT client{};
    GetClientRect(window_, &client);
    if (client.right != width || client.bottom != height) {
        SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left + width - client.right,
                     frame.bottom - frame.top + height - client.bottom,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    }
    // While the window is built, the flow's first screen is what gets composed.
    if (flow_) Compose();
}

bool Win32UpdaterWindow::FocusRingShown() const {
    const Parts& parts = *parts_;
    return parts.shown.updateShown && parts.updateButton != nullptr &&
           GetFocus() == parts.updateButton;
}

void Win32UpdaterWindow::Compose() {
    Parts& parts = *parts_;
    const Screen& screen = parts.shown;
    parts.composed = DrawnParts{screen.scene,      screen.frame, screen.strip,
                                LineWords(screen), parts.dpi,    FocusRingShown()};
    const auto draw = [&](const PictureDesign* design) {
        if (design == nullptr) return;
        const RECT place = ScaledRect(design->place, parts.dpi);
        const Bitmap& drawing = parts.art.Picture(PictureIndex(design));
        parts.buffer.Blend(drawing, place);
        const ArtLettering& lettering = parts.art.Lettering(PictureIndex(design));
        if (drawing.Width() > 0 && drawing.Height() > 0 && lettering.layer.Handle()) {
            parts.buffer.Blend(lettering.layer, LetteringRect(place, drawing, lettering));
        }
    };
    draw(&BackgroundPicture);
    draw(ScenePicture(screen.scene, screen.frame));
    draw(StripPicture(screen.strip));
    if (parts.composed.focusRing) {
        const auto [red, green, blue] = FocusRingRgb;
        parts.buffer.DrawRing(ScaledRect(UpdateButtonDesign.place, parts.dpi),
                              ScaledForDpi(FocusRingWidth, parts.dpi), RGB(red, green, blue));
    }
    if (!LineWords(screen).empty()) {
        const std::wstring line = Wide(LineWords(screen));
        HFONT font = LineFont(line);
        // Told to the control too: it is what a reader of the window finds the line set in.
        if (parts.failureLine) {
            SendMessageW(parts.failureLine, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        }
        parts.buffer.DrawCentredText(line, font, ScaledRect(FailureLinePlace, parts.dpi),
                                     RGB(255, 255, 255));
    }
    // Only the parts the pictures' and the line's controls do not cover are painted by the frame;
    // each control paints its own rectangle from the same buffer.
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
    for (HWND picture : parts.pictures) {
        if (picture && IsWindowVisible(picture)) InvalidateRect(picture, nullptr, FALSE);
    }
    if (parts.failureLine && IsWindowVisible(parts.failureLine))
        InvalidateRect(parts.failureLine, nullptr, FALSE);
}

void Win32UpdaterWindow::PlaceControl(HWND control, const LayoutRect& place) {
    const RECT scaled = ScaledRect(place, parts_->dpi);
    SetWindowPos(control, nullptr, scaled.left, scaled.top, scaled.right - scaled.left,
                 scaled.bottom - scaled.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND Win32UpdaterWindow::NewControl(const wchar_t* windowClass, const wchar_t* text, DWORD style,
                                    int id, const LayoutRect& place, HWND after) {
    HWND control = CreateWindowExW(0, windowClass, text, WS_CHILD | WS_CLIPSIBLINGS | style, 0, 0,
                                   0, 0, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   parts_->instance, nullptr);
    if (control == nullptr) throw std::runtime_error("a control of the window could not be made");
    // Pictures lie beneath every control one sees and uses, whichever was made first.
    SetWindowPos(control, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    PlaceControl(control, place);
    return control;
}

HFONT Win32UpdaterWindow::ButtonFont() {
    HFONT& font = parts_->buttonFont;
    if (!font) font = NewFont(ButtonFontPixelSize, parts_->dpi, false);
    return font;
}

HFONT Win32UpdaterWindow::LineFont(const std::wstring& text) {
    // The design's size, or the largest below it at which `text` wraps inside the line's box: a
    // longer language's reason can need a line more than the box holds.
    Parts& parts = *parts_;
    const RECT box = ScaledRect(FailureLinePlace, parts.dpi);
    for (int pixels = FailureLinePixelSize;; --pixels) {
        HFONT& font = parts.lineFonts[pixels];
        if (!font) font = NewFont(pixels, parts.dpi, true);
        const SIZE needed = parts.buffer.MeasureText(text, font, box.right - box.left);
        if (pixels <= SmallestLinePixelSize ||
            (needed.cx <= box.right - box.left && needed.cy <= box.bottom - box.top)) {
            return font;
        }
    }
}

HWND Win32UpdaterWindow::PictureControl(std::size_t index) {
    HWND& control = parts_->pictures[index];
    if (!control) {
        const PictureDesign& design = PictureDesigns[index];
        control = NewControl(WC_STATICW, Wide(PictureWords(design)).c_str(), SS_OWNERDRAW,
                             ControlId(design.name), design.place, HWND_BOTTOM);
    }
    return control;
}

HWND Win32UpdaterWindow::FailureLine() {
    HWND& control = parts_->failureLine;
    if (!control) {
        control =
            NewControl(WC_STATICW, L"", SS_OWNERDRAW, FailureLineId, FailureLinePlace, HWND_BOTTOM);
    }
    return control;
}

HWND Win32UpdaterWindow::ProgressBar() {
    HWND& control = parts_->progressBar;
    if (!control) {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&controls);
        control =
            NewControl(PROGRESS_CLASSW, L"", 0, ProgressBarId, ProgressBarDesign.place, HWND_TOP);
        SendMessageW(control, PBM_SETRANGE32, 0, ProgressBarMaximum);
    }
    return control;
}

HWND Win32UpdaterWindow::UpdateButton() {
    HWND& control = parts_->updateButton;
    if (!control) {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&controls);
        // BS_NOTIFY: its focus comes and goes as notices, which draw and take away the ring.
        control = NewControl(WC_BUTTONW, Wide(UpdateButtonWords()).c_str(),
                             WS_TABSTOP | BS_DEFPUSHBUTTON | BS_NOTIFY, UpdateButtonId,
                             UpdateButtonDesign.place, HWND_TOP);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(ButtonFont()), FALSE);
    }
    return control;
}

void Win32UpdaterWindow::Show(const Screen& screen) {
    Parts& parts = *parts_;
    parts.shown = screen;
    const ScreenControls visible = VisibleControls(screen);
    // The pictures going away first: a reader never finds the old frame beside the new one.
    for (std::size_t i = 0; i < PictureDesigns.size(); ++i) {
        if (!visible.pictures[i] && parts.pictures[i]) ShowWindow(parts.pictures[i], SW_HIDE);
    }
    for (std::size_t i = 0; i < PictureDesigns.size(); ++i) {
        if (visible.pictures[i]) ShowWindow(PictureControl(i), SW_SHOWNA);
    }
    if (screen.updateShown || parts.updateButton) {
        EnableWindow(UpdateButton(), screen.updateEnabled);
        ShowWindow(parts.updateButton, screen.updateShown ? SW_SHOWNA : SW_HIDE);
    }
    if (screen.progressShown || parts.progressBar) {
        SendMessageW(ProgressBar(), PBM_SETRANGE32, 0, screen.progressMaximum);
        SendMessageW(ProgressBar(), PBM_SETPOS, static_cast<WPARAM>(screen.progress), 0);
        ShowWindow(parts.progressBar, screen.progressShown ? SW_SHOWNA : SW_HIDE);
    }
    // The line: a failure's reason, or what is awaited, or how the last update ended.
    const std::string& line = LineWords(screen);
    if (!line.empty() || parts.failureLine) {
        SetWindowTextW(FailureLine(), Wide(line).c_str());
        ShowWindow(parts.failureLine, line.empty() ? SW_HIDE : SW_SHOWNA);
    }
    // The bar moves hundreds of times a run; the pictures beneath it only now and then.
    if (parts.composed !=
        DrawnParts{screen.scene, screen.frame, screen.strip, line, parts.dpi, FocusRingShown()}) {
        Compose();
    }

    // The Update button takes the focus as it comes up: the only control one can act on.
    const bool updateCanAct = screen.updateShown && screen.updateEnabled;
    if (updateCanAct && !parts.updateCouldAct) SetFocus(parts.updateButton);
    parts.updateCouldAct = updateCanAct;
}

void Win32UpdaterWindow::StartTimer(FlowTimer timer, std::chrono::milliseconds interval) {
    // Without a window SetTimer would make a thread timer that nothing handles.
    if (window_ == nullptr) return;
    // A negative interval counts as 0, and the system raises very short ones to its minimum.
    // Starting a timer that is running replaces it, and it repeats until it is stopped.
    SetTimer(window_, TimerId(timer), static_cast<UINT>(std::max<long long>(interval.count(), 0)),
             nullptr);
}

void Win32UpdaterWindow::StopTimer(FlowTimer timer) {
    if (window_ != nullptr) KillTimer(window_, TimerId(timer));
}

void Win32UpdaterWindow::CloseWindow() {
    // Gone from the screen at once; destroying its controls can take a while under Wine.
    if (window_ == nullptr) return;
    ShowWindow(window_, SW_HIDE);
    DestroyWindow(window_);
}

// Messages are handled inside this call, so clicks, timers and even the window's closing can take
// effect before it returns to its caller.
void Win32UpdaterWindow::GiveReaderATurn(std::chrono::milliseconds duration) {
    // Without a screen reader nobody needs the turn; with one, every message is handled as it
    // arrives for the whole turn.
    BOOL readerRunning = FALSE;
    SystemParametersInfoW(SPI_GETSCREENREADER, 0, &readerRunning, 0);
    if (!readerRunning) {
        ProcessPendingMessages();
        return;
    }
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(duration.count());
    // window_ is tested each time round because a handled message may have destroyed the window.
    for (ULONGLONG now = GetTickCount64(); now < end && window_ != nullptr;
         now = GetTickCount64()) {
        // Sleeps until a message comes or the rest of the turn is over; end - now cannot wrap, as
        // the loop condition has now below end.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
        ProcessPendingMessages();
    }
}

void Win32UpdaterWindow::ProcessPendingMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // The loop that runs the program ends on it, not this pump.
            PostQuitMessage(static_cast<int>(message.wParam));
            // Going on would remove the quit message just posted, again and again.
            return;
        }
        Dispatch(message);
    }
}

LRESULT CALLBACK Win32UpdaterWindow::WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                                     LPARAM lParam) {
    // Messages that come before WM_NCCREATE find no object and go to the system. window_ is set
    // during creation, as Handle uses it before CreateWindowExW has returned.
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* self = static_cast<Win32UpdaterWindow*>(creation->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->window_ = window;
    }
    auto* self = reinterpret_cast<Win32UpdaterWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr || !self->parts_) return DefWindowProcW(window, message, wParam, lParam);
    return self->Handle(message, wParam, lParam);
}

LRESULT Win32UpdaterWindow::PaintFromBuffer(UINT message, WPARAM wParam, LPARAM lParam) {
    Parts& parts = *parts_;
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC target = BeginPaint(window_, &paint);
            parts.buffer.CopyTo(target, paint.rcPaint, paint.rcPaint.left, paint.rcPaint.top);
            EndPaint(window_, &paint);
            return 0;
        }
        case WM_DRAWITEM: {
            // A picture or the failure line: its own rectangle of the back buffer.
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            RECT inWindow = item->rcItem;
            MapWindowPoints(item->hwndItem, window_, reinterpret_cast<POINT*>(&inWindow), 2);
            parts.buffer.CopyTo(item->hDC, item->rcItem, inWindow.left, inWindow.top);
            return TRUE;
        }
        default: {
            // WM_PRINTCLIENT: a themed control drawing its parent's background (the button's
            // round corners) gets the pictures beneath it.
            RECT client{};
            GetClientRect(window_, &client);
            parts.buffer.CopyTo(reinterpret_cast<HDC>(wParam), client, 0, 0);
            return 0;
        }
    }
}

void Win32UpdaterWindow::EndWithWindow() {
    for (FlowTimer timer : {FlowTimer::Animation, FlowTimer::ResultDue, FlowTimer::BackToDevice}) {
        KillTimer(window_, TimerId(timer));
    }
    if (parts_->ownNotices) parts_->ownNotices->Unregister();
    if (!parts_->destroying) PostQuitMessage(0);
}

LRESULT Win32UpdaterWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    Parts& parts = *parts_;
    switch (message) {
        case WM_ERASEBKGND:
            return 1;  // the back buffer covers every pixel
        case WM_PAINT:
        case WM_DRAWITEM:
        case WM_PRINTCLIENT:
            return PaintFromBuffer(message, wParam, lParam);
        case WM_COMMAND:
            // Return sends this control's ID wherever the focus is; only a pressable button acts.
            if (LOWORD(wParam) == UpdateButtonId && HIWORD(wParam) == BN_CLICKED &&
                parts.updateCouldAct && flow_) {
                flow_->PressUpdate();
            }
            // Escape, through IsDialogMessage: a close, put off during a run as any close.
            if (LOWORD(wParam) == IDCANCEL) PostMessageW(window_, WM_CLOSE, 0, 0);
            if (LOWORD(wParam) == UpdateButtonId &&
                (HIWORD(wParam) == BN_SETFOCUS || HIWORD(wParam) == BN_KILLFOCUS) &&
                parts.composed.focusRing != FocusRingShown()) {
                Compose();
            }
            return 0;
        case WM_TIMER:
            if (flow_ && wParam >= TimerId(FlowTimer::Animation) &&
                wParam <= TimerId(FlowTimer::BackToDevice)) {
                flow_->TimerTick(static_cast<FlowTimer>(wParam - 1));
            }
            return 0;
        case WM_DEVICECHANGE:
            if (parts.ownNotices) parts.ownNotices->OnDeviceChange(wParam, lParam);
            return TRUE;
        case WM_DPICHANGED:
            FitToDpi(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
            return 0;
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE && parts.updateCouldAct) {
                SetFocus(parts.updateButton);
                return 0;
            }
            break;
        case WM_CLOSE:
            // Put off while a run or a result's pause holds; the flow closes the window afterwards.
            if (!flow_ || flow_->RequestClose()) DestroyWindow(window_);
            return 0;
        case WM_DESTROY:
            EndWithWindow();
            return 0;
        case WM_NCDESTROY: {
            std::erase(DialogWindows(), window_);
            const LRESULT result = DefWindowProcW(window_, message, wParam, lParam);
            window_ = nullptr;
            return result;
        }
        default:
            break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

void AddDialogWindow(HWND window) {
    DialogWindows().push_back(window);
}

int RunMessageLoop() {
    MSG message;
    FirstPaintTrace trace;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        Dispatch(message);
        trace.Dispatched(message);
    }
    return message.message == WM_QUIT ? static_cast<int>(message.wParam) : 0;
}

}  // namespace fu
