// @brief The Win32 calls below the HID backend, behind one interface so tests can script them.
#pragma once

// <windows.h> must come first.
// clang-format off
#include <windows.h>
#include <setupapi.h>
// clang-format on

// mingw-w64's HID headers lack C linkage for C++.
extern "C" {
#include <hidsdi.h>
}

namespace fu {

/// One virtual per platform call that the finder and the report channel make, with the call's
/// own arguments less those that are always the same. The system's forwards to Windows.
class Win32HidCalls {
  public:
    virtual ~Win32HidCalls() = default;

    virtual void HidGuid(GUID* guid) = 0;
    /// SetupDiGetClassDevsA(guid, no enumerator, no window, flags).
    virtual HDEVINFO GetClassDevices(const GUID* guid, DWORD flags) = 0;
    virtual BOOL EnumInterface(HDEVINFO set, const GUID* guid, DWORD index,
                               SP_DEVICE_INTERFACE_DATA* interfaceData) = 0;
    /// SetupDiGetDeviceInterfaceDetailA(..., no device record).
    virtual BOOL GetInterfaceDetail(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* interfaceData,
                                    SP_DEVICE_INTERFACE_DETAIL_DATA_A* detail, DWORD size,
                                    DWORD* requiredSize) = 0;
    virtual BOOL DestroyDeviceList(HDEVINFO set) = 0;
    /// CreateFileA(path, access, share, no security attributes, OPEN_EXISTING, flags, none).
    virtual HANDLE OpenPath(const char* path, DWORD access, DWORD share, DWORD flags) = 0;
    virtual BOOLEAN GetAttributes(HANDLE device, HIDD_ATTRIBUTES* attributes) = 0;
    /// HidD_GetSerialNumberString: the serial as UTF-16 into `buffer` of `bytes` bytes.
    virtual BOOLEAN GetSerialNumber(HANDLE device, wchar_t* buffer, ULONG bytes) = 0;
    virtual BOOL CloseHandle(HANDLE handle) = 0;

    /// CreateEventA(no security attributes, manual reset, not signalled, no name).
    virtual HANDLE CreateManualResetEvent() = 0;
    virtual BOOL ResetEvent(HANDLE event) = 0;
    virtual BOOL WriteFile(HANDLE device, const void* data, DWORD size, DWORD* written,
                           OVERLAPPED* overlapped) = 0;
    virtual BOOL ReadFile(HANDLE device, void* data, DWORD size, DWORD* read,
                          OVERLAPPED* overlapped) = 0;
    virtual BOOL GetOverlappedResult(HANDLE device, OVERLAPPED* overlapped, DWORD* count,
                                     BOOL wait) = 0;
    virtual DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) = 0;
    /// Cancels the I/O that the calling thread started on `device`.
    virtual BOOL CancelIo(HANDLE device) = 0;
    virtual DWORD GetLastError() = 0;
    virtual void SetLastError(DWORD code) = 0;
};

/// The calls as Windows makes them; one for the program's lifetime.
Win32HidCalls& SystemWin32HidCalls();

}  // namespace fu
