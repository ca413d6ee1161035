// @brief The HID backend on Windows: SetupAPI lists, hid.dll identifies, overlapped file I/O.
#pragma once

#include "device/hid_backend.h"
#include "device/win32_hid_calls.h"

namespace fu {

/// Lists and opens HID interfaces through SetupAPI and hid.dll. One instance for the program's
/// lifetime: it owns the report channel's write and read events, which every device it opens
/// uses; at most one of those devices carries reports at a time.
class Win32HidBackend final : public HidBackend {
  public:
    /// `calls` must outlive the backend and every device it opens.
    explicit Win32HidBackend(Win32HidCalls& calls = SystemWin32HidCalls());
    ~Win32HidBackend() override;
    Win32HidBackend(const Win32HidBackend&) = delete;
    Win32HidBackend& operator=(const Win32HidBackend&) = delete;

    /// Walks the interfaces as the finder does, closing each one after reading its IDs.
    std::vector<HidInterfaceInfo> ListInterfaces() override;
    std::unique_ptr<HidDevice> Open(const std::string& path, OpenFailure& failure) override;
    /// Opens each listed interface in turn (at most 127), reads its IDs and keeps the first
    /// match. Interfaces that cannot be opened for reading and writing are passed over; when
    /// one of those is a match refused to us (no rights, or another program holds it), `failure`
    /// is NotAllowed.
    std::unique_ptr<HidDevice> OpenFirstMatch(long vendorId, long productId,
                                              OpenFailure& failure) override;

  private:
    struct Match {
        long vendorId;
        long productId;
    };
    HANDLE Walk(const Match* wanted, std::vector<HidInterfaceInfo>* listing, OpenFailure& failure);
    bool DeniedMatch(const std::string& path, const Match& wanted);
    std::unique_ptr<HidDevice> Wrap(HANDLE handle);

    Win32HidCalls& calls_;
    HANDLE writeEvent_;
    HANDLE readEvent_;
};

}  // namespace fu
