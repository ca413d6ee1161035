/*
 * Carries the simulated controller's arrivals and removals to a handler by way of a message-only
 * window. The observer calls and Post put a message in the queue; the message loop later hands it
 * to WindowProcedure, which calls the handler set by Register. A notice that comes up while no
 * handler is set is dropped, and so is one posted when the window could not be created.
 */
#include "win32/demo/sim_notices.h"

namespace fu {
namespace {

constexpr const wchar_t* NoticeWindowClass = L"FirmwareUpdaterDemoNotices";
constexpr UINT NoticeMessage = WM_APP + 1;  // wParam: the DeviceNotice

}  // namespace

SimNoticeWindow::SimNoticeWindow(HINSTANCE instance, SimulatedController& controller)
    : controller_(controller) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = NoticeWindowClass;
    RegisterClassExW(&windowClass);  // fails harmlessly when already registered
    window_ = CreateWindowExW(0, NoticeWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              instance, this);
    // Comes last, so the window is there before the controller can report anything.
    controller_.AddObserver(*this);
}

SimNoticeWindow::~SimNoticeWindow() {
    // First of all, so that the controller cannot call a half-destroyed observer.
    controller_.RemoveObserver(*this);
    if (window_ != nullptr) DestroyWindow(window_);
}

void SimNoticeWindow::Register(Handler handler) {
    handler_ = std::move(handler);
}

void SimNoticeWindow::Unregister() {
    handler_ = nullptr;
}

void SimNoticeWindow::Post(DeviceNotice notice) {
    if (window_ != nullptr) {
        PostMessageW(window_, NoticeMessage, static_cast<WPARAM>(notice), 0);
    }
}

void SimNoticeWindow::DeviceArrived(UsbForm) {
    Post(DeviceNotice::InterfaceArrival);
}

void SimNoticeWindow::DeviceRemoved(UsbForm) {
    Post(DeviceNotice::Removal);
}

LRESULT CALLBACK SimNoticeWindow::WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                                  LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<SimNoticeWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Only notices need the object; other messages get default handling with or without it.
    if (message == NoticeMessage && self != nullptr) {
        // A copy: the handler may unregister itself.
        if (Handler handler = self->handler_) handler(static_cast<DeviceNotice>(wParam));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace fu
