// @brief SingleWindow on Windows: one updater window per session, through a named mutex.
#pragma once

#include <windows.h>

namespace fu {

/// Held for the process's life in the session's namespace; the system abandons it with the
/// process. A later start finds it, brings the running window forward and should exit.
class SingleWindow {
  public:
    SingleWindow();
    ~SingleWindow();
    SingleWindow(const SingleWindow&) = delete;
    SingleWindow& operator=(const SingleWindow&) = delete;

    /// Another window runs, and it has been brought forward.
    bool AnotherIsRunning() const { return anotherRunning_; }
    /// Marks `window` as the one a later start brings forward (a demo's window is not).
    static void Mark(HWND window);

  private:
    HANDLE mutex_ = nullptr;
    bool anotherRunning_ = false;
};

}  // namespace fu
