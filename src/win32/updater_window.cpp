/*
 * Shows the updater's screens in a native window and passes clicks, timers and device changes on
 * to the flow. The flow's screens come in through Show, which sets the controls and, when the
 * pictures or words differ, has Compose draw them into one back buffer; the frame, the pictures
 * and the failure line are painted from that buffer. FitToDpi must run before anything is
 * composed, as it prepares the art, the buffer and the fonts. The window may die before its
 * object: WM_NCDESTROY clears window_, and the timer and closing methods test it. The message
 * loops also serve other windows on the dialog list.
 */
#include "win32/updater_window.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "device/win32_device_notices.h"
#include "ui/design_table.h"
#include "win32/art_bitmaps.h"
#include "win32/control_ids.h"
#include "win32/screen_controls.h"
#include "win32/text.h"
#include "win32/window_metrics.h"

namespace fu {
namespace {

// Between the failure picture's cross and its status strip, where the bar was.
constexpr LayoutRect FailureLinePlace{10, 334, 620, 48};
constexpr int FailureLinePixelSize = 12;
constexpr int ButtonFontPixelSize = 11;
// Used both to create the frame and to compute its size from the client area, so the two agree.
// WS_CLIPCHILDREN keeps the frame's own painting off the controls.
constexpr DWORD FrameStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD FrameExStyle = WS_EX_DLGMODALFRAME;

// The windows whose dialog keys the message loops hand to IsDialogMessage.
std::vector<HWND>& DialogWindows() {
    static std::vector<HWND> windows;
    return windows;
}

// Offers a message just to the listed window it belongs to. A handle can outlive its window here,
// as only the updater's window takes itself off the list, hence the IsWindow test.
bool HandledAsDialogKey(MSG& message) {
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

// Takes face and style from the system's message font, or Tahoma if that cannot be read, and
// overrides height, width and weight. The negative height means character height: 12 pixels at 192
// dpi become -24. The caller deletes the font.
HFONT NewFont(int pixelSize, int dpi, bool bold) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    LOGFONTW font{};
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        font = metrics.lfMessageFont;
    } else {
        wcscpy_s(font.lfFaceName, L"Tahoma");
    }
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
    std::string failureWords;
    int dpi = 0;
    bool operator==(const DrawnParts&) const = default;
};

}  // namespace

// The window's state behind the class. The child handles need no clean-up, since they go with
// their parent window; the fonts are not owned by any control and are deleted here.
struct Win32UpdaterWindow::Parts {
    HINSTANCE instance = nullptr;
    // Filled when the caller brings no notice source of its own; while it is empty,
    // WM_DEVICECHANGE is ignored.
    std::optional<Win32DeviceNotices> ownNotices;
    HWND updateButton = nullptr;
    HWND progressBar = nullptr;
    HWND failureLine = nullptr;
    std::array<HWND, PictureDesigns.size()> pictures{};
    int dpi = 96;
    ArtBitmaps art;
    BackBuffer buffer;
    HFONT buttonFont = nullptr;
    HFONT lineFont = nullptr;
    Screen shown;
    DrawnParts composed;
    // Whether the last screen had the button both shown and enabled; Open, WM_COMMAND and
    // WM_ACTIVATE go by it.
    bool updateCouldAct = false;
    // Set by the destructor, so that WM_DESTROY does not end the message loop.
    bool destroying = false;

    ~Parts() {
        if (buttonFont) DeleteObject(buttonFont);
        if (lineFont) DeleteObject(lineFont);
    }
};

Win32UpdaterWindow::Win32UpdaterWindow(HINSTANCE instance, HidBackend& backend, Clock& clock,
                                       DeviceNoticeSource* notices, FlowTimings timings,
                                       FirmwareToWrite firmware)
    : parts_(std::make_unique<Parts>()) {
    parts_->instance = instance;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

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
    // parts_ exists already, because messages arrive during this call and WindowProcedure needs
    // it. The size is provisional: FitToDpi sets the real one once the window can tell its DPI.
    window_ = CreateWindowExW(FrameExStyle, UpdaterWindowClass, caption.c_str(), FrameStyle,
                              CW_USEDEFAULT, CW_USEDEFAULT, UpdaterWindowDesign.width,
                              UpdaterWindowDesign.height, nullptr, nullptr, instance, this);
    if (window_ == nullptr) throw std::runtime_error("the window could not be created");
    parts_->dpi = WindowDpi(window_);

    Parts& parts = *parts_;
    // Pictures first: each child created later lies above them.
    for (std::size_t i = 0; i < PictureDesigns.size(); ++i) {
        const PictureDesign& design = PictureDesigns[i];
        if (design.role == PictureRole::Background) continue;
        // Without size until FitToDpi and hidden until Show. The text is not drawn, as owner-drawn
        // controls are painted in WM_DRAWITEM, but a screen reader can read it.
        parts.pictures[i] = CreateWindowExW(
            0, WC_STATICW, Wide(PictureWords(design)).c_str(),
            WS_CHILD | WS_CLIPSIBLINGS | SS_OWNERDRAW, 0, 0, 0, 0, window_,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(PictureControlId(i))), instance, nullptr);
    }
    parts.failureLine = CreateWindowExW(
        0, WC_STATICW, L"", WS_CHILD | WS_CLIPSIBLINGS | SS_OWNERDRAW, 0, 0, 0, 0, window_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(FailureLineId)), instance, nullptr);
    parts.progressBar = CreateWindowExW(
        0, PROGRESS_CLASSW, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, window_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(ProgressBarId)), instance, nullptr);
    SendMessageW(parts.progressBar, PBM_SETRANGE32, 0, ProgressBarMaximum);
    parts.updateButton = CreateWindowExW(
        0, WC_BUTTONW, L"Update", WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0,
        0, 0, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(UpdateButtonId)), instance,
        nullptr);
    // The controls one sees and uses lie above every picture.
    SetWindowPos(parts.progressBar, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(parts.updateButton, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    FitToDpi(parts.dpi, nullptr);
    AddDialogWindow(window_);

    DeviceNoticeSource* source = notices;
    if (source == nullptr) source = &parts.ownNotices.emplace(window_);
    FlowView& view = *this;
    flow_ =
        std::make_unique<UpdaterFlow>(backend, clock, *source, view, timings, std::move(firmware));
    // Started only once flow_ is set, so a message handled while it runs finds the flow.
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

// Rebuilds whatever depends on the DPI, then places the controls, sizes the frame and composes
// anew. Of the suggested rectangle, which comes from WM_DPICHANGED, the position alone is used;
// with null, as from the constructor, the window stays where it is.
void Win32UpdaterWindow::FitToDpi(int dpi, const RECT* suggested) {
    Parts& parts = *parts_;
    parts.dpi = dpi;
    parts.art.Load(parts.instance, ArtScaleForDpi(dpi));
    const int width = ScaledForDpi(UpdaterWindowDesign.width, dpi);
    const int height = ScaledForDpi(UpdaterWindowDesign.height, dpi);
    parts.buffer.Resize(width, height);
    if (parts.buttonFont) DeleteObject(parts.buttonFont);
    if (parts.lineFont) DeleteObject(parts.lineFont);
    parts.buttonFont = NewFont(ButtonFontPixelSize, dpi, false);
    parts.lineFont = NewFont(FailureLinePixelSize, dpi, true);
    SendMessageW(parts.updateButton, WM_SETFONT, reinterpret_cast<WPARAM>(parts.buttonFont), FALSE);

    const auto place = [dpi](HWND control, const LayoutRect& rect) {
        const RECT scaled = ScaledRect(rect, dpi);
        SetWindowPos(control, nullptr, scaled.left, scaled.top, scaled.right - scaled.left,
                     scaled.bottom - scaled.top, SWP_NOZORDER | SWP_NOACTIVATE);
    };
    for (std::size_t i = 0; i < PictureDesigns.size(); ++i) {
        if (parts.pictures[i]) place(parts.pictures[i], PictureDesigns[i].place);
    }
    place(parts.failureLine, FailureLinePlace);
    place(parts.progressBar, ProgressBarDesign.place);
    place(parts.updateButton, UpdateButtonDesign.place);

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
        // Adds the shortfall: with a width of 600 wanted, a frame of 616 and a client area that
        // came out at 590, the frame becomes 616 + 600 - 590 = 626.
        SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left + width - client.right,
                     frame.bottom - frame.top + height - client.bottom,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    }
    Compose();
}

// Draws parts.shown into the buffer and records in composed what was drawn, which Show compares
// against. Later layers go over earlier ones, so the order is background, scene, strip, failure
// words.
void Win32UpdaterWindow::Compose() {
    Parts& parts = *parts_;
    const Screen& screen = parts.shown;
    parts.composed =
        DrawnParts{screen.scene, screen.frame, screen.strip, screen.failureWords, parts.dpi};
    const auto draw = [&](const PictureDesign* design) {
        if (design == nullptr) return;
        // The distance from the start of the table is the picture's index in the art, so every
        // design passed in must be an element of PictureDesigns itself, not a copy.
        const auto index = static_cast<std::size_t>(design - PictureDesigns.data());
        parts.buffer.Blend(parts.art.Picture(index), ScaledRect(design->place, parts.dpi));
    };
    draw(&BackgroundPicture);
    draw(ScenePicture(screen.scene, screen.frame));
    draw(StripPicture(screen.strip));
    if (screen.failure) {
        parts.buffer.DrawCentredText(Wide(screen.failureWords), parts.lineFont,
                                     ScaledRect(FailureLinePlace, parts.dpi), RGB(255, 255, 255));
    }
    // Only the parts the pictures' and the line's controls do not cover are painted by the frame;
    // each control paints its own rectangle from the same buffer.
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
    for (HWND picture : parts.pictures) {
        // Hidden controls are skipped: they are painted when they are next shown.
        if (picture && IsWindowVisible(picture)) InvalidateRect(picture, nullptr, FALSE);
    }
    if (IsWindowVisible(parts.failureLine)) InvalidateRect(parts.failureLine, nullptr, FALSE);
}

// Updates the controls on every call but the buffer only on a difference. The pictures are shown
// or hidden before Compose runs, because it invalidates the visible ones alone. Compose also reads
// parts.shown, so that is stored first.
void Win32UpdaterWindow::Show(const Screen& screen) {
    Parts& parts = *parts_;
    parts.shown = screen;
    const ScreenControls visible = VisibleControls(screen);
    for (std::size_t i = 0; i < PictureDesigns.size(); ++i) {
        if (parts.pictures[i])
            ShowWindow(parts.pictures[i], visible.pictures[i] ? SW_SHOWNA : SW_HIDE);
    }
    EnableWindow(parts.updateButton, screen.updateEnabled);
    ShowWindow(parts.updateButton, screen.updateShown ? SW_SHOWNA : SW_HIDE);
    SendMessageW(parts.progressBar, PBM_SETPOS, static_cast<WPARAM>(screen.progress), 0);
    ShowWindow(parts.progressBar, screen.progressShown ? SW_SHOWNA : SW_HIDE);
    // For screen readers: the words one sees come from the buffer.
    SetWindowTextW(parts.failureLine, Wide(screen.failureWords).c_str());
    ShowWindow(parts.failureLine, screen.failure ? SW_SHOWNA : SW_HIDE);
    // The bar moves hundreds of times a run; the pictures beneath it only now and then.
    if (parts.composed !=
        DrawnParts{screen.scene, screen.frame, screen.strip, screen.failureWords, parts.dpi}) {
        Compose();
    }

    // The Update button takes the focus as it comes up: the only control one can act on.
    const bool updateCanAct = screen.updateShown && screen.updateEnabled;
    // Only at the change to pressable: later screens that leave the button as it is do not take
    // the focus back.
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
    if (window_ != nullptr) DestroyWindow(window_);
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

LRESULT Win32UpdaterWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    Parts& parts = *parts_;
    switch (message) {
        case WM_ERASEBKGND:
            return 1;  // the back buffer covers every pixel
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
            // rcItem is relative to the control, the buffer to the window: at 96 dpi the failure
            // line's corner (0, 0) maps to (10, 334).
            MapWindowPoints(item->hwndItem, window_, reinterpret_cast<POINT*>(&inWindow), 2);
            parts.buffer.CopyTo(item->hDC, item->rcItem, inWindow.left, inWindow.top);
            return TRUE;
        }
        case WM_PRINTCLIENT: {
            // A themed control drawing its parent's background (the button's round corners)
            // gets the pictures beneath it.
            RECT client{};
            GetClientRect(window_, &client);
            parts.buffer.CopyTo(reinterpret_cast<HDC>(wParam), client, 0, 0);
            return 0;
        }
        case WM_COMMAND:
            // Return sends this control's ID wherever the focus is; only a pressable button acts.
            if (LOWORD(wParam) == UpdateButtonId && HIWORD(wParam) == BN_CLICKED &&
                parts.updateCouldAct && flow_) {
                flow_->PressUpdate();
            }
            return 0;
        case WM_TIMER:
            // Relies on Animation being the first FlowTimer and BackToDevice the last; other IDs
            // are ignored.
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
                // Returning 0 keeps the message from DefWindowProc, which would give the focus to
                // the frame itself.
                SetFocus(parts.updateButton);
                return 0;
            }
            break;
        case WM_CLOSE:
            // Put off while a run or a result's pause holds; the flow closes the window afterwards.
            if (!flow_ || flow_->RequestClose()) DestroyWindow(window_);
            return 0;
        case WM_DESTROY:
            for (FlowTimer timer :
                 {FlowTimer::Animation, FlowTimer::ResultDue, FlowTimer::BackToDevice}) {
                KillTimer(window_, TimerId(timer));
            }
            if (parts.ownNotices) parts.ownNotices->Unregister();
            if (!parts.destroying) PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY: {
            // This and the default call still need window_, so they come before it is cleared;
            // from then on StartTimer, StopTimer, CloseWindow and the destructor leave the dead
            // window alone.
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

// Ends on WM_QUIT, whose exit code it returns, or on a failure of GetMessageW.
int RunMessageLoop() {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) Dispatch(message);
    return message.message == WM_QUIT ? static_cast<int>(message.wParam) : 0;
}

}  // namespace fu
