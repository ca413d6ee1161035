#include "device/win32_hid_calls.h"

namespace fu {
namespace {

class SystemCalls final : public Win32HidCalls {
  public:
    void HidGuid(GUID* guid) override { HidD_GetHidGuid(guid); }
    HDEVINFO GetClassDevices(const GUID* guid, DWORD flags) override {
        return SetupDiGetClassDevsA(guid, nullptr, nullptr, flags);
    }
    BOOL EnumInterface(HDEVINFO set, const GUID* guid, DWORD index,
                       SP_DEVICE_INTERFACE_DATA* interfaceData) override {
        return SetupDiEnumDeviceInterfaces(set, nullptr, guid, index, interfaceData);
    }
    BOOL GetInterfaceDetail(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* interfaceData,
                            SP_DEVICE_INTERFACE_DETAIL_DATA_A* detail, DWORD size,
                            DWORD* requiredSize) override {
        return SetupDiGetDeviceInterfaceDetailA(set, interfaceData, detail, size, requiredSize,
                                                nullptr);
    }
    BOOL DestroyDeviceList(HDEVINFO set) override { return SetupDiDestroyDeviceInfoList(set); }
    HANDLE OpenPath(const char* path, DWORD access, DWORD share, DWORD flags) override {
        return CreateFileA(path, access, share, nullptr, OPEN_EXISTING, flags, nullptr);
    }
    BOOLEAN GetAttributes(HANDLE device, HIDD_ATTRIBUTES* attributes) override {
        return HidD_GetAttributes(device, attributes);
    }
    BOOLEAN GetSerialNumber(HANDLE device, wchar_t* buffer, ULONG bytes) override {
        return HidD_GetSerialNumberString(device, buffer, bytes);
    }
    BOOL CloseHandle(HANDLE handle) override { return ::CloseHandle(handle); }
    HANDLE CreateManualResetEvent() override { return CreateEventA(nullptr, TRUE, FALSE, nullptr); }
    BOOL ResetEvent(HANDLE event) override { return ::ResetEvent(event); }
    BOOL WriteFile(HANDLE device, const void* data, DWORD size, DWORD* written,
                   OVERLAPPED* overlapped) override {
        return ::WriteFile(device, data, size, written, overlapped);
    }
    BOOL ReadFile(HANDLE device, void* data, DWORD size, DWORD* read,
                  OVERLAPPED* overlapped) override {
        return ::ReadFile(device, data, size, read, overlapped);
    }
    BOOL GetOverlappedResult(HANDLE device, OVERLAPPED* overlapped, DWORD* count,
                             BOOL wait) override {
        return ::GetOverlappedResult(device, overlapped, count, wait);
    }
    DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) override {
        return ::WaitForSingleObject(object, milliseconds);
    }
    BOOL CancelIo(HANDLE device) override { return ::CancelIo(device); }
    DWORD GetLastError() override { return ::GetLastError(); }
    void SetLastError(DWORD code) override { ::SetLastError(code); }
};

}  // namespace

Win32HidCalls& SystemWin32HidCalls() {
    // Built on the first call, and only once even if threads race to it.
    static SystemCalls calls;
    return calls;
}

}  // namespace fu
