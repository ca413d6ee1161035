/*
 * Puts up a window of buttons and fault choices that drives the simulated controller while the
 * updater runs against it. The constructor creates the window, its child controls and a repeating
 * timer; OpenBeside, called once the updater has a window, sizes the panel, places it and shows
 * it. Clicks and timer ticks arrive through WindowProcedure and Handle: a click goes to Command,
 * which acts on the controller or backend, and a tick lets the controller advance. Both end in
 * ShowForm, so the status line follows changes from either side. Layout is kept in 96 dpi design
 * pixels and scaled by dpi_ when applied.
 */
#include "win32/demo/demo_panel.h"

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "placement/window_placement.h"
#include "sim/demo_words.h"
#include "win32/demo/panel_ids.h"
#include "win32/text.h"
#include "win32/updater_window.h"
#include "win32/window_metrics.h"

namespace fu {
namespace {

// Often enough that the application shows up promptly after an update, rarely enough to cost
// nothing.
constexpr std::chrono::milliseconds EventInterval{20};
// Handle compares WM_TIMER's wParam with this value, and KillTimer needs the same one.
constexpr UINT_PTR EventTimerId = 1;

// No sizing border, so the fixed layout always fits. OpenBeside computes the outer frame from this
// same style; a style changed at creation alone would give a wrong client size.
constexpr DWORD PanelStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;

// The panel's layout in design pixels (96 dpi): one column of rows.
constexpr int Margin = 12;
constexpr int ColumnWidth = 260;
constexpr int RowHeight = 26;
constexpr int RowGap = 6;
constexpr int GroupHeader = 20;
constexpr int PanelGap = 24;  // between the updater's frame and the panel's, as on Linux

// One child control of the action column. The style is added to WS_CHILD and WS_VISIBLE when the
// control is created.
struct ControlRow {
    int id;
    const wchar_t* className;
    std::string_view text;
    DWORD style;
};

// Top to bottom; the fault choices sit inside the group box that follows the buttons.
constexpr std::array<ControlRow, 5> ActionRows{{
    {FormLineId, L"STATIC", "", SS_LEFT | SS_NOPREFIX},
    {PlugApplicationId, L"BUTTON", demo_words::PlugApplication, BS_PUSHBUTTON | WS_TABSTOP},
    {PlugBootloaderId, L"BUTTON", demo_words::PlugBootloader, BS_PUSHBUTTON | WS_TABSTOP},
    {UnplugId, L"BUTTON", demo_words::Unplug, BS_PUSHBUTTON | WS_TABSTOP},
    {NotAllowedId, L"BUTTON", demo_words::NotAllowed, BS_AUTOCHECKBOX | BS_PUSHLIKE | WS_TABSTOP},
}};

// Ties a radio button's ID to the fault it selects.
struct FaultRow {
    int id;
    DemoFault fault;
};

// The first and last IDs here bound the range given to CheckRadioButton in the constructor, so the
// IDs in between must belong to this group. The size comes from DemoFaultChoices: more rows than
// choices do not compile.
constexpr std::array<FaultRow, DemoFaultChoices.size()> FaultRows{{
    {NoFaultId, DemoFault::None},
    {DamagedReplyId, DemoFault::DamagedReply},
    {DeadDeviceId, DemoFault::DeadDevice},
    {WrongChecksumId, DemoFault::WrongChecksum},
    {DamagedRepliesId, DemoFault::DamagedReplies},
    {NotStartedId, DemoFault::NotStarted},
    {NotFoundAfterUpdateId, DemoFault::NotFoundAfterUpdate},
}};

constexpr int ClientWidth = 2 * Margin + ColumnWidth;
// Five action rows of 26 + 6 put the group box at 12 + 5 * 32 = 172.
constexpr int GroupTop = Margin + static_cast<int>(ActionRows.size()) * (RowHeight + RowGap);
// Radio rows are 4 shorter than action rows and have no gap between them: seven of them give 20 +
// 7 * 22 + 6 = 180.
constexpr int GroupHeight =
    GroupHeader + static_cast<int>(FaultRows.size()) * (RowHeight - 4) + RowGap;
constexpr int ClientHeight = GroupTop + GroupHeight + Margin;

// The system's message font with its height replaced by the panel's own, so that text fits the
// fixed rows whatever size the user has set. The negative height asks for character height rather
// than cell height. If the query fails, the zeroed description leaves the face to GDI. The caller
// owns the font.
HFONT NewMessageFont(int dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    LOGFONTW font{};
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        font = metrics.lfMessageFont;
    }
    font.lfHeight = -ScaledForDpi(12, dpi);
    return CreateFontIndirectW(&font);
}

// The monitor's area without the taskbar, in screen pixels. The nearest monitor is taken, so a
// window lying outside them all still gets one; nullopt leaves the fallback to OpenBeside.
std::optional<PixelRect> WorkAreaOf(HWND window) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info)) {
        return std::nullopt;
    }
    const RECT& r = info.rcWork;
    return PixelRect{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

}  // namespace

DemoPanel::DemoPanel(HINSTANCE instance, SimulatedController& controller, SimBackend& backend,
                     SimNoticeWindow& notices)
    : controller_(controller), backend_(backend), notices_(notices) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // Win32 takes a system colour in place of a brush as its index plus one, which keeps index 0
    // distinct from no brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = DemoPanelClass;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    RegisterClassExW(&windowClass);
    // The last argument hands this object to WindowProcedure, which receives messages before the
    // call returns. Size and position are provisional until OpenBeside sets them.
    window_ = CreateWindowExW(0, DemoPanelClass, Wide(demo_words::PanelTitle).c_str(), PanelStyle,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                              nullptr, instance, this);
    if (window_ == nullptr) return;
    // The DPI must be known before LayOut, which scales by it, and the controls must exist before
    // LayOut can find them by ID.
    dpi_ = WindowDpi(window_);
    CreateControls();
    LayOut();
    CheckRadioButton(window_, NoFaultId, NotFoundAfterUpdateId, NoFaultId);
    AddDialogWindow(window_);
    SetTimer(window_, EventTimerId, static_cast<UINT>(EventInterval.count()), nullptr);
    ShowForm();
}

// DestroyWindow runs WM_DESTROY and WM_NCDESTROY through Handle before it returns, so the timer
// stops while the object is still whole. When the updater, the panel's owner, was destroyed
// earlier, Windows took the panel with it and window_ is already null. The font goes last because
// the controls draw with it.
DemoPanel::~DemoPanel() {
    if (window_ != nullptr) DestroyWindow(window_);
    if (font_ != nullptr) DeleteObject(font_);
}

// Controls start with no size; LayOut places them by ID. Their creation order is also the order in
// which the Tab key visits them. For a child window the menu argument carries the control's ID.
void DemoPanel::CreateControls() {
    const auto add = [&](int id, const wchar_t* className, std::string_view text, DWORD style) {
        CreateWindowExW(0, className, Wide(text).c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                        window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                        reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window_, GWLP_HINSTANCE)),
                        nullptr);
    };
    for (const ControlRow& row : ActionRows) add(row.id, row.className, row.text, row.style);
    add(FaultGroupId, L"BUTTON", demo_words::FaultChoice, BS_GROUPBOX);
    for (std::size_t i = 0; i < FaultRows.size(); ++i) {
        // The first choice opens the group that the arrow keys move within.
        add(FaultRows[i].id, L"BUTTON", demo_words::FaultName(FaultRows[i].fault),
            BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP | WS_TABSTOP : 0));
    }
}

// Runs at construction and again after a DPI change. Positions are computed afresh from design
// pixels, so repeated changes do not add up rounding: a row height of 26 becomes 39 at 144 dpi,
// and 26 again at 96.
void DemoPanel::LayOut() {
    if (font_ != nullptr) DeleteObject(font_);
    font_ = NewMessageFont(dpi_);
    const auto place = [&](int id, int left, int top, int width, int height) {
        const HWND control = GetDlgItem(window_, id);
        SetWindowPos(control, nullptr, ScaledForDpi(left, dpi_), ScaledForDpi(top, dpi_),
                     ScaledForDpi(width, dpi_), ScaledForDpi(height, dpi_),
                     SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    };
    int top = Margin;
    for (const ControlRow& row : ActionRows) {
        place(row.id, Margin, top, ColumnWidth, RowHeight);
        top += RowHeight + RowGap;
    }
    place(FaultGroupId, Margin, GroupTop, ColumnWidth, GroupHeight);
    top = GroupTop + GroupHeader;
    for (const FaultRow& row : FaultRows) {
        // Inset by 10 on both sides, so the buttons stay clear of the group box's border.
        place(row.id, Margin + 10, top, ColumnWidth - 20, RowHeight - 4);
        top += RowHeight - 4;
    }
}

// The updater must already stand at its opening position, since the panel is placed from its
// current frame. Without a work area the updater stays put and the panel goes to its right: a
// frame ending at 500 with a gap of 24 puts the panel at 524, at the same top.
void DemoPanel::OpenBeside(HWND updater) {
    if (window_ == nullptr) return;
    updater_ = updater;
    const RECT frame = FrameForClient(ScaledForDpi(ClientWidth, dpi_),
                                      ScaledForDpi(ClientHeight, dpi_), PanelStyle, 0, dpi_);
    const PixelSize size{frame.right - frame.left, frame.bottom - frame.top};
    RECT updaterFrame{};
    GetWindowRect(updater, &updaterFrame);
    const PixelRect beside{updaterFrame.left, updaterFrame.top,
                           updaterFrame.right - updaterFrame.left,
                           updaterFrame.bottom - updaterFrame.top};
    const std::optional<PixelRect> area = WorkAreaOf(updater);
    const int gap = ScaledForDpi(PanelGap, dpi_);
    const WindowAndPanel at =
        area ? WindowAndPanelPositions(size, beside, *area, gap)
             : WindowAndPanel{{beside.left, beside.top}, {beside.Right() + gap, beside.top}};
    // The updater moves aside where that gives the panel room beside it.
    if (at.window != PixelPoint{beside.left, beside.top}) {
        SetWindowPos(updater, nullptr, at.window.x, at.window.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Owned by the updater, it stays above it: never hidden under the window it drives.
    SetWindowLongPtrW(window_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(updater));
    SetWindowPos(window_, nullptr, at.panel.x, at.panel.y, size.width, size.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // The updater is the window a user, and a screen reader, starts in.
    ShowWindow(window_, SW_SHOWNOACTIVATE);
}

// Acts on a clicked control. An ID that matches no case and no fault row changes nothing.
void DemoPanel::Command(int id) {
    switch (id) {
        case PlugApplicationId:
            controller_.PlugApplication();
            break;
        case PlugBootloaderId:
            controller_.PlugBootloader();
            // Plugging the bootloader arms the remembered choice again, so a selected fault
            // applies to each new plug without being clicked anew.
            ArmDemoFault(controller_, fault_);
            break;
        case UnplugId:
            controller_.Unplug();
            break;
        case NotAllowedId:
            // Another program holding the receiver shows only on the next look, as after a replug.
            backend_.SetOpenAllowed(IsDlgButtonChecked(window_, NotAllowedId) != BST_CHECKED);
            notices_.Post(DeviceNotice::InterfaceArrival);
            break;
        default:
            for (const FaultRow& row : FaultRows) {
                if (row.id == id && IsDlgButtonChecked(window_, id) == BST_CHECKED) {
                    fault_ = row.fault;
                    // Armed at once as well, for a controller that is already plugged in.
                    ArmDemoFault(controller_, fault_);
                }
            }
            break;
    }
    ShowForm();
}

// Called on every tick and after every command. The held message needs a controller that is
// present; with none plugged in, the ordinary line is shown even while opening is disallowed.
void DemoPanel::ShowForm() {
    const std::wstring line = controller_.Form() != UsbForm::Absent && !backend_.OpenAllowed()
                                  ? std::wstring(L"Controller: held by another program")
                                  : Wide(demo_words::FormLine(controller_.Form()));
    const wchar_t* text = line.c_str();
    // Set only on a change: a STATIC repaints, and a reader may announce, on every set.
    wchar_t shown[64] = {};
    // The buffer holds 63 characters and the terminator. A longer line would be cut here, never
    // compare equal, and be set again on each tick.
    GetDlgItemTextW(window_, FormLineId, shown, 64);
    if (std::wstring_view(shown) != text) SetDlgItemTextW(window_, FormLineId, text);
}

// Windows calls this without an object, so the pointer passed at creation is stored in the
// window's user data. Messages that come before WM_NCCREATE or after WM_NCDESTROY find no pointer
// and get default handling.
LRESULT CALLBACK DemoPanel::WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* self = static_cast<DemoPanel*>(create->lpCreateParams);
        // Set here because CreateWindowExW has not returned yet, while Handle already uses window_
        // for the messages sent during creation.
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<DemoPanel*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    return self->Handle(message, wParam, lParam);
}

LRESULT DemoPanel::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            if (HIWORD(wParam) == BN_CLICKED) Command(LOWORD(wParam));
            return 0;
        case WM_TIMER:
            if (wParam == EventTimerId) {
                // The simulated controller's pending events move on here; ShowForm then picks up a
                // form that changed without a click.
                controller_.Update();
                ShowForm();
            }
            return 0;
        case WM_DPICHANGED: {
            dpi_ = HIWORD(wParam);
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            // The suggested rectangle is already scaled for the new DPI, so only the controls
            // inside need laying out again.
            SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            LayOut();
            return 0;
        }
        case WM_CLOSE:
            // The panel and the updater are one demo: closing the panel closes the updater,
            // which (put off during a run) ends the demo.
            ShowWindow(window_, SW_HIDE);
            // Posted, not sent, so this handler returns before the updater begins to close and
            // perhaps destroys the panel.
            if (updater_ != nullptr) PostMessageW(updater_, WM_CLOSE, 0, 0);
            return 0;
        case WM_DESTROY:
            KillTimer(window_, EventTimerId);
            return 0;
        case WM_NCDESTROY: {
            // Kept in a local because default handling still needs the handle after window_ is
            // cleared. The cleared member tells the destructor that nothing is left to destroy.
            const HWND window = window_;
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            window_ = nullptr;
            return DefWindowProcW(window, message, wParam, lParam);
        }
        default:
            break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace fu
