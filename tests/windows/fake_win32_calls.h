// @brief A scripted stand-in for the Win32 calls below the HID backend: a list of interfaces,
// and writes and reads that complete at once, later, never, or in an error.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "device/hid_backend.h"
#include "device/win32_hid_calls.h"

namespace fu {

struct FakeInterface {
    std::string path;
    USHORT vendorId = 0;
    USHORT productId = 0;
    /// Why reading-and-writing opens fail (0: they succeed).
    DWORD openError = 0;
    bool attributesReadable = true;
    std::wstring serial{};
};

/// How a write or a read goes: done inside the call, done after `after` ms (writes) or after
/// `after` polls (reads), never, or refused or ended with `error`.
enum class Completion { AtOnce, Later, Never, FailsAtOnce, EndsInError };

struct Transfer {
    Completion completion = Completion::AtOnce;
    DWORD after = 0;
    DWORD error = ERROR_DEVICE_NOT_CONNECTED;
};

/// Behaves as Windows documents the calls, and notes what a real system would not forgive
/// (a record reused while its transfer is outstanding, a record of the wrong size) as misuse.
class FakeWin32Calls final : public Win32HidCalls {
  public:
    std::vector<FakeInterface> interfaces;
    bool setAvailable = true;
    Transfer write;
    Transfer read;
    std::array<std::uint8_t, ReportSize> inputReport{};

    // What happened.
    std::vector<std::string> misuse;
    int setRequests = 0;
    int setsTaken = 0;
    int setsDestroyed = 0;
    std::vector<DWORD> enumeratedIndices;
    /// Paths opened for reading and writing, in order, and with which access, share and flags.
    struct Open {
        std::string path;
        DWORD access;
        DWORD share;
        DWORD flags;
    };
    std::vector<Open> opens;
    std::map<HANDLE, bool> openHandles;  // handle -> still open
    int eventsMade = 0;
    std::vector<DWORD> writeWaits;
    std::vector<DWORD> readWaits;
    int cancels = 0;
    int readsStarted = 0;

    /// The device answers the outstanding read now, as a late report would; a cancelled read
    /// takes nothing.
    void DeliverLateReport();
    int HandlesLeftOpen() const;

    void HidGuid(GUID* guid) override;
    HDEVINFO GetClassDevices(const GUID* guid, DWORD flags) override;
    BOOL EnumInterface(HDEVINFO set, const GUID* guid, DWORD index,
                       SP_DEVICE_INTERFACE_DATA* interfaceData) override;
    BOOL GetInterfaceDetail(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* interfaceData,
                            SP_DEVICE_INTERFACE_DETAIL_DATA_A* detail, DWORD size,
                            DWORD* requiredSize) override;
    BOOL DestroyDeviceList(HDEVINFO set) override;
    HANDLE OpenPath(const char* path, DWORD access, DWORD share, DWORD flags) override;
    BOOLEAN GetAttributes(HANDLE device, HIDD_ATTRIBUTES* attributes) override;
    BOOLEAN GetSerialNumber(HANDLE device, wchar_t* buffer, ULONG bytes) override;
    BOOL CloseHandle(HANDLE handle) override;
    HANDLE CreateManualResetEvent() override;
    BOOL ResetEvent(HANDLE event) override;
    BOOL WriteFile(HANDLE device, const void* data, DWORD size, DWORD* written,
                   OVERLAPPED* overlapped) override;
    BOOL ReadFile(HANDLE device, void* data, DWORD size, DWORD* count,
                  OVERLAPPED* overlapped) override;
    BOOL GetOverlappedResult(HANDLE device, OVERLAPPED* overlapped, DWORD* count,
                             BOOL wait) override;
    DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) override;
    BOOL CancelIo(HANDLE device) override;
    DWORD GetLastError() override { return lastError_; }
    void SetLastError(DWORD code) override { lastError_ = code; }

  private:
    enum class State { Idle, Pending, Done, Failed, Cancelled };
    struct Outstanding {
        State state = State::Idle;
        OVERLAPPED* record = nullptr;
        std::uint8_t* buffer = nullptr;
        DWORD polls = 0;
    };
    BOOL Fail(DWORD error) {
        lastError_ = error;
        return FALSE;
    }
    const FakeInterface* InterfaceOf(HANDLE device) const;

    DWORD lastError_ = 0;
    std::map<HANDLE, std::size_t> interfaceOf_;
    std::uintptr_t nextHandle_ = 0x100;
    HANDLE writeEvent_ = nullptr;
    Outstanding writing_;
    Outstanding reading_;
};

}  // namespace fu
