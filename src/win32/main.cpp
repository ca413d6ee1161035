// The updater on Windows: the native window over the real HID stack and WM_DEVICECHANGE.
#include <windows.h>

#include <exception>
#include <string>

#include "device/clock.h"
#include "device/win32_hid_backend.h"
#include "flow/screen.h"
#include "win32/single_window.h"
#include "win32/text.h"
#include "win32/updater_window.h"

namespace {

// Nothing of ours throws; whatever still escapes (out of memory, say) is shown, not lost.
void ShowError(const char* text) {
    const int size = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), size);
    MessageBoxW(nullptr, wide.c_str(), fu::Wide(fu::WindowSpokenName).c_str(),
                MB_OK | MB_ICONERROR);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // A second start brings the running window forward instead of opening another on the same
    // receiver.
    const fu::SingleWindow single;
    if (single.AnotherIsRunning()) return 0;
    try {
        fu::Win32HidBackend backend;
        fu::SystemClock clock;
        fu::Win32UpdaterWindow window(instance, backend, clock);
        fu::SingleWindow::Mark(window.Handle());
        window.Open();
        fu::RunMessageLoop();
    } catch (const std::exception& error) {
        ShowError(error.what());
    } catch (...) {
        ShowError("");
    }
    return 0;
}
