// The report's view of a Windows system: RtlGetVersion, the registry's product name, and each of
// the receiver's HID interfaces as SetupAPI lists them, opened as the update would open them.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <new>

#include "cli/local_windows_system_view.h"
#include "cli/report_common.h"
#include "device/hid_device_finder.h"

namespace fu {
namespace {

constexpr DWORD SharedReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;
// Given in bytes, as GetSerialNumber takes it: 128 wide characters, room for 126 and the
// terminator.
constexpr ULONG SerialBytes = 256;  // hid.dll's strings are at most 126 characters

// With the default length of -1 the count from Windows includes the terminator, which is cut off
// again; with a length given there is none to cut. A length of 0 or a failed conversion gives an
// empty string.
std::string Utf8(const wchar_t* text, int length = -1) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data(), size, nullptr, nullptr);
    if (length < 0) utf8.pop_back();  // the terminator
    return utf8;
}

std::string RegistryText(const wchar_t* name) {
    wchar_t value[256] = {};
    // The size is in bytes, not characters. A value that does not fit, is missing or is not a
    // string gives an empty text; RegGetValueW itself sees to the terminator.
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", name,
                     RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) {
        return {};
    }
    return Utf8(value);
}

std::string InterfacePath(Win32HidCalls& calls, HDEVINFO set, SP_DEVICE_INTERFACE_DATA& data) {
    DWORD required = 0;
    // The first call has no buffer and is there to learn the size, so its result is ignored; a
    // size that leaves no room for a path gives an empty one.
    calls.GetInterfaceDetail(set, &data, nullptr, 0, &required);
    constexpr DWORD pathOffset = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
    if (required <= pathOffset) return {};
    std::unique_ptr<std::byte[]> buffer(new (std::nothrow) std::byte[required]());
    if (!buffer) return {};
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buffer.get());
    // SetupAPI wants the size of the fixed structure here, not of the buffer, and refuses the call
    // otherwise.
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    if (!calls.GetInterfaceDetail(set, &data, detail, required, nullptr)) return {};
    return std::string(detail->DevicePath, strnlen(detail->DevicePath, required - pathOffset));
}

// The IDs in an interface path (\\?\hid#vid_0416&pid_a316#...), for one that can no longer be
// asked: it went between the listing and the open.
bool IdsFromPath(const std::string& path, ReceiverInterface& receiver) {
    // Lower case first, as sscanf matches the literal letters exactly. vid_0416&pid_a316 gives
    // 0x0416 and 0xA316; %4x stops after four digits, so both fit 16 bits. `receiver` stays
    // untouched unless both are read.
    std::string lower(path);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::size_t at = lower.find("vid_");
    unsigned vendor = 0, product = 0;
    if (at == std::string::npos ||
        std::sscanf(lower.c_str() + at, "vid_%4x&pid_%4x", &vendor, &product) != 2) {
        return false;
    }
    receiver.vendorId = static_cast<std::uint16_t>(vendor);
    receiver.productId = static_cast<std::uint16_t>(product);
    return true;
}

// The interface's IDs and serial through an open without access (which asks for no sharing);
// false when it cannot be asked.
bool Identify(Win32HidCalls& calls, ReceiverInterface& receiver) {
    const HANDLE handle = calls.OpenPath(receiver.path.c_str(), 0, SharedReadWrite, 0);
    if (handle == INVALID_HANDLE_VALUE) return false;
    HIDD_ATTRIBUTES attributes{};
    attributes.Size = sizeof attributes;
    const bool known = calls.GetAttributes(handle, &attributes);
    if (known) {
        receiver.vendorId = attributes.VendorID;
        receiver.productId = attributes.ProductID;
        wchar_t serial[SerialBytes / sizeof(wchar_t)] = {};
        if (calls.GetSerialNumber(handle, serial, SerialBytes)) receiver.serial = Utf8(serial);
    }
    calls.CloseHandle(handle);
    return known;
}

// Opens it as the update does (reading and writing, shared, overlapped) and closes it again.
std::uint32_t OpenError(Win32HidCalls& calls, const std::string& path) {
    const HANDLE handle = calls.OpenPath(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                         SharedReadWrite, FILE_FLAG_OVERLAPPED);
    if (handle == INVALID_HANDLE_VALUE) {
        // Read at once, before another call can overwrite it. 0 is this function's word for
        // success, so a failure that left no error code becomes ERROR_GEN_FAILURE.
        const DWORD error = calls.GetLastError();
        return error == 0 ? ERROR_GEN_FAILURE : error;
    }
    calls.CloseHandle(handle);
    return 0;
}

}  // namespace

std::optional<std::string> LocalWindowsSystemView::Environment(const char* name) const {
    const std::wstring wideName(name, name + std::char_traits<char>::length(name));
    // With no buffer the answer is the size including the terminator, so a set but empty variable
    // gives 1 and 0 means there is none. The second call answers without the terminator, as Utf8
    // needs it: "abc" gives 4, then 3.
    const DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
    return Utf8(value.c_str(), static_cast<int>(length));
}

WindowsVersion LocalWindowsSystemView::Version() const {
    WindowsVersion version;
    // GetVersionEx answers what the manifest claims; ntdll says what runs.
    using GetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    using WineVersion = const char*(CDECL*)();
    // The handle adds no reference, so it is not freed. Further down, a lookup that fails leaves
    // its own fields as they were and the others are still tried.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) return version;
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    // NOLINTNEXTLINE(bugprone-casting-through-void): GetProcAddress's documented use.
    const auto getVersion = reinterpret_cast<GetVersion>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    if (getVersion != nullptr && getVersion(&info) == 0) {
        version.major = info.dwMajorVersion;
        version.minor = info.dwMinorVersion;
        version.build = info.dwBuildNumber;
    }
    version.productName = RegistryText(L"ProductName");
    version.displayVersion = RegistryText(L"DisplayVersion");
    // Wine's ntdll exports this name and Windows' own does not, so a null pointer means no Wine.
    const auto wine = reinterpret_cast<WineVersion>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")));
    if (wine != nullptr) version.wineVersion = wine();
    return version;
}

std::vector<ReceiverInterface> LocalWindowsSystemView::ReceiverInterfaces() const {
    std::vector<ReceiverInterface> found;
    GUID hidClass{};
    calls_.HidGuid(&hidClass);
    const HDEVINFO set = calls_.GetClassDevices(&hidClass, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) return found;
    for (DWORD index = 0; index < static_cast<DWORD>(MaxExaminedInterfaces); ++index) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        if (!calls_.EnumInterface(set, &hidClass, index, &data)) break;
        ReceiverInterface receiver;
        receiver.path = InterfacePath(calls_, set, data);
        if (receiver.path.empty()) continue;
        // The order matters: the device's own answer comes first, the path serves when it cannot
        // be asked, and with neither the interface is left out.
        if (!Identify(calls_, receiver) && !IdsFromPath(receiver.path, receiver)) continue;
        // Filtered before the open for reading and writing, so HID devices other than the receiver
        // are not opened that way.
        if (ReceiverFormName(receiver.vendorId, receiver.productId).empty()) continue;
        receiver.openError = OpenError(calls_, receiver.path);
        found.push_back(std::move(receiver));
    }
    // The loop is left by its condition or by break, not by a return, so the list is freed here on
    // each path.
    calls_.DestroyDeviceList(set);
    return found;
}

}  // namespace fu
