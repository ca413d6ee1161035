// @brief The report's view of the Windows system this program runs on (Windows builds only).
#pragma once

#include "cli/windows_system_view.h"
#include "device/win32_hid_calls.h"

namespace fu {

/// Reads the version from ntdll and the registry, and tries each of the receiver's interfaces
/// through `calls` (which must outlive it), closing each one again.
class LocalWindowsSystemView final : public WindowsSystemView {
  public:
    explicit LocalWindowsSystemView(Win32HidCalls& calls = SystemWin32HidCalls()) : calls_(calls) {}
    std::optional<std::string> Environment(const char* name) const override;
    WindowsVersion Version() const override;
    std::vector<ReceiverInterface> ReceiverInterfaces() const override;

  private:
    Win32HidCalls& calls_;
};

}  // namespace fu
