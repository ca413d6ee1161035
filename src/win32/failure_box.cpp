/*
 * Puts text in ownerless message boxes titled in the program's language, widening ANSI text first.
 */
#include "win32/failure_box.h"

#include <windows.h>

#include "flow/screen.h"
#include "language/translation.h"
#include "win32/text.h"

namespace fu {

void ShowMessage(const std::wstring& text, unsigned icon) {
    MessageBoxW(nullptr, text.c_str(), Wide(Translate(WindowSpokenName)).c_str(), MB_OK | icon);
}

void ShowStopped(const char* what) {
    const int size = MultiByteToWideChar(CP_ACP, 0, what, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, what, -1, wide.data(), size);
    // The size counted the terminating null; c_str() drops it, or the shown text would end before
    // the full stop.
    ShowMessage(L"The updater stopped: " + std::wstring(wide.c_str()) + L".", MB_ICONERROR);
}

}  // namespace fu
