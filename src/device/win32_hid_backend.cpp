#include "device/win32_hid_backend.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "device/hid_device_finder.h"

namespace fu {
namespace {

constexpr DWORD ReadWrite = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD SharedReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD OverlappedFlags = FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL;

// This account may not have the receiver: the system refuses it, or another program holds it for
// itself (no sharing). Either way it is there, and waiting will not help.
bool RefusedToUs(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
}

DWORD Milliseconds(std::chrono::milliseconds duration) {
    if (duration.count() <= 0) return 0;
    // INFINITE (0xFFFFFFFF) must never come out of a bounded wait.
    return duration.count() >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(duration.count());
}

class Win32HidDevice final : public HidDevice {
  public:
    Win32HidDevice(Win32HidCalls& calls, HANDLE handle, HANDLE writeEvent, HANDLE readEvent)
        : calls_(calls), handle_(handle), writeEvent_(writeEvent), readEvent_(readEvent) {}
    ~Win32HidDevice() override {
        CancelRead();
        calls_.CloseHandle(handle_);
    }
    Win32HidDevice(const Win32HidDevice&) = delete;
    Win32HidDevice& operator=(const Win32HidDevice&) = delete;

    WriteStatus Write(std::span<const std::uint8_t> report,
                      std::chrono::milliseconds limit) override {
        calls_.ResetEvent(writeEvent_);
        write_ = OVERLAPPED{};  // offsets 0
        write_.hEvent = writeEvent_;
        DWORD count = 0;
        if (calls_.WriteFile(handle_, report.data(), static_cast<DWORD>(report.size()), &count,
                             &write_)) {
            return WriteStatus::Written;
        }
        const DWORD error = calls_.GetLastError();
        if (error == ERROR_SUCCESS) return WriteStatus::Written;
        if (error != ERROR_IO_PENDING) return WriteStatus::Failed;
        const DWORD waited = calls_.WaitForSingleObject(writeEvent_, Milliseconds(limit));
        if (waited != WAIT_OBJECT_0) {
            // The record may be reused only once the cancelled write has let go of it.
            calls_.CancelIo(handle_);
            const bool landed = calls_.GetOverlappedResult(handle_, &write_, &count, TRUE);
            if (landed) return WriteStatus::Written;  // it completed before the cancellation
            return waited == WAIT_TIMEOUT ? WriteStatus::TimedOut : WriteStatus::Failed;
        }
        // A completed write may have completed in an error (the device was pulled out).
        const bool written = calls_.GetOverlappedResult(handle_, &write_, &count, FALSE);
        calls_.ResetEvent(writeEvent_);
        calls_.SetLastError(ERROR_SUCCESS);
        return written ? WriteStatus::Written : WriteStatus::Failed;
    }

    ReadReport Read(std::span<std::uint8_t> buffer, std::chrono::milliseconds limit) override {
        if (!reading_) {
            calls_.ResetEvent(readEvent_);
            read_ = OVERLAPPED{};
            read_.hEvent = readEvent_;
            DWORD count = 0;
            if (!calls_.ReadFile(handle_, report_.data(), static_cast<DWORD>(report_.size()),
                                 &count, &read_)) {
                const DWORD error = calls_.GetLastError();
                if (error != ERROR_IO_PENDING && error != ERROR_SUCCESS) {
                    return {ReadOutcome::ReadFailed, 0};
                }
                if (error == ERROR_IO_PENDING) {
                    reading_ = true;
                    return Poll(buffer, limit);
                }
            }
            // Completed at once.
            calls_.ResetEvent(readEvent_);
            if (!calls_.GetOverlappedResult(handle_, &read_, &count, FALSE)) {
                return {ReadOutcome::ReadFailed, 0};
            }
            return Deliver(buffer, count);
        }
        return Poll(buffer, limit);
    }

    void CancelRead() override {
        if (!reading_) return;
        reading_ = false;
        calls_.CancelIo(handle_);
        // Wait for the cancellation to land: the record and the report area are ours again
        // only then. A report that made it before the cancellation is dropped with the read.
        DWORD count = 0;
        calls_.GetOverlappedResult(handle_, &read_, &count, TRUE);
        calls_.ResetEvent(readEvent_);
    }

  private:
    ReadReport Poll(std::span<std::uint8_t> buffer, std::chrono::milliseconds limit) {
        // One slice at most, on the read's own event: the caller paces the polls.
        if (limit.count() > 0) calls_.WaitForSingleObject(readEvent_, Milliseconds(limit));
        DWORD count = 0;
        if (calls_.GetOverlappedResult(handle_, &read_, &count, FALSE)) {
            reading_ = false;
            calls_.ResetEvent(readEvent_);
            return Deliver(buffer, count);
        }
        if (calls_.GetLastError() == ERROR_IO_INCOMPLETE) return {ReadOutcome::ReadPending, 0};
        reading_ = false;
        return {ReadOutcome::ReadFailed, 0};
    }

    // Reads land in the device's own report area and are copied out only once complete, so a
    // read that outlives its caller's buffer can never write into it.
    ReadReport Deliver(std::span<std::uint8_t> buffer, DWORD count) {
        const std::size_t size = std::min({std::size_t{count}, report_.size(), buffer.size()});
        std::memcpy(buffer.data(), report_.data(), size);
        return {ReadOutcome::ReadCompleted, size};
    }

    Win32HidCalls& calls_;
    HANDLE handle_;
    HANDLE writeEvent_;
    HANDLE readEvent_;
    OVERLAPPED write_{};
    OVERLAPPED read_{};
    std::array<std::uint8_t, ReportSize> report_{};
    bool reading_ = false;
};

// The device path of one interface of the set; none when the platform gives no usable one.
std::optional<std::string> InterfacePath(Win32HidCalls& calls, HDEVINFO set,
                                         SP_DEVICE_INTERFACE_DATA& interfaceData) {
    DWORD required = 0;
    calls.GetInterfaceDetail(set, &interfaceData, nullptr, 0, &required);
    // A size too small for the record's head would have the fetch write past the buffer.
    constexpr DWORD pathOffset = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
    if (required <= pathOffset) return std::nullopt;
    std::unique_ptr<std::byte[]> buffer(new (std::nothrow) std::byte[required]());
    if (!buffer) return std::nullopt;
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buffer.get());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    if (!calls.GetInterfaceDetail(set, &interfaceData, detail, required, nullptr)) {
        return std::nullopt;
    }
    // Bounded by the buffer, whatever the platform left in it.
    const char* text = detail->DevicePath;
    return std::string(text, strnlen(text, required - pathOffset));
}

}  // namespace

Win32HidBackend::Win32HidBackend(Win32HidCalls& calls)
    : calls_(calls),
      writeEvent_(calls.CreateManualResetEvent()),
      readEvent_(calls.CreateManualResetEvent()) {}

Win32HidBackend::~Win32HidBackend() {
    if (writeEvent_ != nullptr) calls_.CloseHandle(writeEvent_);
    if (readEvent_ != nullptr) calls_.CloseHandle(readEvent_);
}

std::vector<HidInterfaceInfo> Win32HidBackend::ListInterfaces() {
    std::vector<HidInterfaceInfo> listing;
    OpenFailure ignored = OpenFailure::None;
    Walk(nullptr, &listing, ignored);
    return listing;
}

std::unique_ptr<HidDevice> Win32HidBackend::Open(const std::string& path, OpenFailure& failure) {
    const HANDLE handle =
        calls_.OpenPath(path.c_str(), ReadWrite, SharedReadWrite, OverlappedFlags);
    if (handle == INVALID_HANDLE_VALUE) {
        failure = RefusedToUs(calls_.GetLastError()) ? OpenFailure::NotAllowed : OpenFailure::Other;
        return nullptr;
    }
    failure = OpenFailure::None;
    return Wrap(handle);
}

std::unique_ptr<HidDevice> Win32HidBackend::OpenFirstMatch(long vendorId, long productId,
                                                           OpenFailure& failure) {
    const Match wanted{vendorId, productId};
    failure = OpenFailure::None;
    const HANDLE handle = Walk(&wanted, nullptr, failure);
    if (handle == nullptr) return nullptr;
    failure = OpenFailure::None;
    return Wrap(handle);
}

std::unique_ptr<HidDevice> Win32HidBackend::Wrap(HANDLE handle) {
    return std::make_unique<Win32HidDevice>(calls_, handle, writeEvent_, readEvent_);
}

HANDLE Win32HidBackend::Walk(const Match* wanted, std::vector<HidInterfaceInfo>* listing,
                             OpenFailure& failure) {
    GUID hidClass{};
    calls_.HidGuid(&hidClass);
    for (DWORD index = 0; index < static_cast<DWORD>(MaxExaminedInterfaces); ++index) {
        // A fresh set for every index: the index counts in the set as it is now.
        const HDEVINFO set =
            calls_.GetClassDevices(&hidClass, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
        if (set == INVALID_HANDLE_VALUE) continue;
        SP_DEVICE_INTERFACE_DATA interfaceData{};
        interfaceData.cbSize = sizeof interfaceData;
        if (!calls_.EnumInterface(set, &hidClass, index, &interfaceData)) {
            calls_.DestroyDeviceList(set);
            return nullptr;
        }
        const std::optional<std::string> found = InterfacePath(calls_, set, interfaceData);
        if (!found) {
            calls_.DestroyDeviceList(set);
            continue;
        }
        const std::string& path = *found;
        const HANDLE handle =
            calls_.OpenPath(path.c_str(), ReadWrite, SharedReadWrite, OverlappedFlags);
        const DWORD openError = handle == INVALID_HANDLE_VALUE ? calls_.GetLastError() : 0;
        calls_.DestroyDeviceList(set);
        if (handle == INVALID_HANDLE_VALUE) {
            if (wanted != nullptr && RefusedToUs(openError) && DeniedMatch(path, *wanted))
                failure = OpenFailure::NotAllowed;
            continue;
        }
        HIDD_ATTRIBUTES attributes{};
        attributes.Size = sizeof attributes;
        if (!calls_.GetAttributes(handle, &attributes)) {
            calls_.CloseHandle(handle);
            continue;
        }
        if (listing != nullptr)
            listing->push_back({path, attributes.VendorID, attributes.ProductID});
        if (wanted != nullptr && attributes.VendorID == wanted->vendorId &&
            attributes.ProductID == wanted->productId) {
            return handle;
        }
        calls_.CloseHandle(handle);
    }
    return nullptr;
}

// Keyboards, mice and other system-owned HID interfaces refuse everyone reading and writing, and
// other programs may hold devices of their own; an open without access still tells the IDs (it
// asks for no sharing), so only a refused match counts as not allowed.
bool Win32HidBackend::DeniedMatch(const std::string& path, const Match& wanted) {
    const HANDLE handle = calls_.OpenPath(path.c_str(), 0, SharedReadWrite, 0);
    if (handle == INVALID_HANDLE_VALUE) return false;
    HIDD_ATTRIBUTES attributes{};
    attributes.Size = sizeof attributes;
    const bool matches = calls_.GetAttributes(handle, &attributes) &&
                         attributes.VendorID == wanted.vendorId &&
                         attributes.ProductID == wanted.productId;
    calls_.CloseHandle(handle);
    return matches;
}

}  // namespace fu
