#include "fake_win32_calls.h"

#include <cstddef>
#include <cstring>

namespace fu {

void FakeWin32Calls::DeliverLateReport() {
    // After a cancel the caller may have released the buffer, so the report is copied only while
    // the read is still pending.
    if (reading_.state != State::Pending) return;
    std::memcpy(reading_.buffer, inputReport.data(), inputReport.size());
    reading_.state = State::Done;
}

int FakeWin32Calls::HandlesLeftOpen() const {
    int open = 0;
    // Closed handles stay in the map with a false flag, so the flags are counted and not the
    // entries.
    for (const auto& [handle, isOpen] : openHandles) open += isOpen ? 1 : 0;
    return open;
}

void FakeWin32Calls::HidGuid(GUID* guid) {
    *guid = GUID{0x4d1e55b2, 0xf16f, 0x11cf, {0x88, 0xcb, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};
}

HDEVINFO FakeWin32Calls::GetClassDevices(const GUID*, DWORD flags) {
    ++setRequests;
    if (flags != (DIGCF_PRESENT | DIGCF_DEVICEINTERFACE)) misuse.push_back("set flags");
    if (!setAvailable) {
        lastError_ = ERROR_NOT_ENOUGH_MEMORY;
        return INVALID_HANDLE_VALUE;
    }
    ++setsTaken;
    return reinterpret_cast<HDEVINFO>(static_cast<std::uintptr_t>(0x5000 + setsTaken));
}

BOOL FakeWin32Calls::EnumInterface(HDEVINFO, const GUID*, DWORD index,
                                   SP_DEVICE_INTERFACE_DATA* interfaceData) {
    if (interfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) {
        misuse.push_back("interface record size " + std::to_string(interfaceData->cbSize));
        return Fail(ERROR_INVALID_USER_BUFFER);
    }
    enumeratedIndices.push_back(index);
    if (index >= interfaces.size()) return Fail(ERROR_NO_MORE_ITEMS);
    // The index travels in the record's Reserved field, which is how GetInterfaceDetail finds the
    // same entry again.
    interfaceData->Reserved = index;
    return TRUE;
}

BOOL FakeWin32Calls::GetInterfaceDetail(HDEVINFO, SP_DEVICE_INTERFACE_DATA* interfaceData,
                                        SP_DEVICE_INTERFACE_DETAIL_DATA_A* detail, DWORD size,
                                        DWORD* requiredSize) {
    const std::string& path = interfaces.at(interfaceData->Reserved).path;
    // Header, characters and the terminating zero: with DevicePath at offset 4, a path of 10
    // characters needs 15 bytes.
    const DWORD needed = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) + path.size() + 1;
    // The first of the usual two calls: without a buffer it reports the size needed, and failing
    // with ERROR_INSUFFICIENT_BUFFER is its normal outcome.
    if (detail == nullptr) {
        if (requiredSize != nullptr) *requiredSize = needed;
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    // cbSize must hold the size of the fixed structure, not that of the larger buffer allocated
    // for the path.
    if (detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) {
        misuse.push_back("detail record size " + std::to_string(detail->cbSize));
        return Fail(ERROR_INVALID_USER_BUFFER);
    }
    if (size < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(detail->DevicePath, path.c_str(), path.size() + 1);
    return TRUE;
}

BOOL FakeWin32Calls::DestroyDeviceList(HDEVINFO) {
    ++setsDestroyed;
    return TRUE;
}

HANDLE FakeWin32Calls::OpenPath(const char* path, DWORD access, DWORD share, DWORD flags) {
    // Paths must match exactly, case included; of two equal paths the first is taken.
    std::size_t index = 0;
    while (index < interfaces.size() && interfaces[index].path != path) ++index;
    if (index == interfaces.size()) {
        lastError_ = ERROR_FILE_NOT_FOUND;
        return INVALID_HANDLE_VALUE;
    }
    // An open without access only asks; the system lets everyone do that.
    if (access != 0) {
        // Recorded before the scripted error is looked at, so refused attempts appear in `opens`
        // too.
        opens.push_back({path, access, share, flags});
        if (interfaces[index].openError != 0) {
            lastError_ = interfaces[index].openError;
            return INVALID_HANDLE_VALUE;
        }
    }
    // Handle values are not used twice, so a closed handle stays recognisable when it is closed or
    // used again.
    const HANDLE handle = reinterpret_cast<HANDLE>(nextHandle_++);
    openHandles[handle] = true;
    interfaceOf_[handle] = index;
    return handle;
}

const FakeInterface* FakeWin32Calls::InterfaceOf(HANDLE device) const {
    const auto found = interfaceOf_.find(device);
    // OpenPath fills both maps together, so at() finds each handle that interfaceOf_ knows. The
    // result points into `interfaces` and holds only until that vector changes.
    if (found == interfaceOf_.end() || !openHandles.at(device)) return nullptr;
    return &interfaces[found->second];
}

BOOLEAN FakeWin32Calls::GetAttributes(HANDLE device, HIDD_ATTRIBUTES* attributes) {
    const FakeInterface* found = InterfaceOf(device);
    if (found == nullptr) {
        misuse.push_back("attributes of a handle not open");
        return FALSE;
    }
    if (attributes->Size != sizeof(HIDD_ATTRIBUTES)) {
        misuse.push_back("attributes record size");
        return FALSE;
    }
    if (!found->attributesReadable) return FALSE;
    attributes->VendorID = found->vendorId;
    attributes->ProductID = found->productId;
    attributes->VersionNumber = 0x0100;
    return TRUE;
}

BOOLEAN FakeWin32Calls::GetSerialNumber(HANDLE device, wchar_t* buffer, ULONG bytes) {
    const FakeInterface* found = InterfaceOf(device);
    if (found == nullptr) {
        misuse.push_back("serial of a handle not open");
        return FALSE;
    }
    // As hid.dll: the string and its terminator must fit.
    if (found->serial.empty() || (found->serial.size() + 1) * sizeof(wchar_t) > bytes) return FALSE;
    std::memcpy(buffer, found->serial.c_str(), (found->serial.size() + 1) * sizeof(wchar_t));
    return TRUE;
}

BOOL FakeWin32Calls::CloseHandle(HANDLE handle) {
    const auto found = openHandles.find(handle);
    if (found == openHandles.end()) return TRUE;  // an event
    if (!found->second) misuse.push_back("handle closed twice");
    // A transfer does not note its device, so closing a file handle while either direction is
    // pending counts as misuse.
    if (writing_.state == State::Pending || reading_.state == State::Pending)
        misuse.push_back("handle closed with a transfer outstanding");
    found->second = false;
    return TRUE;
}

HANDLE FakeWin32Calls::CreateManualResetEvent() {
    ++eventsMade;
    // Events start at 0x9001, well away from file handles at 0x100, and are not entered in
    // openHandles; CloseHandle tells them apart by that.
    return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x9000 + eventsMade));
}

BOOL FakeWin32Calls::ResetEvent(HANDLE) {
    return TRUE;
}

BOOL FakeWin32Calls::WriteFile(HANDLE device, const void*, DWORD size, DWORD* written,
                               OVERLAPPED* overlapped) {
    if (InterfaceOf(device) == nullptr) return Fail(ERROR_INVALID_HANDLE);
    if (size != ReportSize) misuse.push_back("write of " + std::to_string(size) + " bytes");
    if (writing_.state == State::Pending) misuse.push_back("write record reused while pending");
    // Kept even when the write ends at once, so that WaitForSingleObject can tell a wait for a
    // write from a wait for a read.
    writeEvent_ = overlapped->hEvent;
    switch (write.completion) {
        case Completion::AtOnce:
            *written = size;
            return TRUE;
        case Completion::FailsAtOnce:
            return Fail(write.error);
        default:
            writing_ = {State::Pending, overlapped, nullptr, 0};
            // FALSE with ERROR_IO_PENDING is how an overlapped call says that it has started, not
            // that it has failed.
            return Fail(ERROR_IO_PENDING);
    }
}

BOOL FakeWin32Calls::ReadFile(HANDLE device, void* data, DWORD size, DWORD* count,
                              OVERLAPPED* overlapped) {
    if (InterfaceOf(device) == nullptr) return Fail(ERROR_INVALID_HANDLE);
    ++readsStarted;
    if (size != ReportSize) misuse.push_back("read of " + std::to_string(size) + " bytes");
    if (reading_.state == State::Pending) misuse.push_back("read record reused while pending");
    auto* buffer = static_cast<std::uint8_t*>(data);
    switch (read.completion) {
        case Completion::AtOnce:
            // The whole report is copied whatever `size` says, so the buffer must hold ReportSize
            // bytes.
            std::memcpy(buffer, inputReport.data(), inputReport.size());
            *count = ReportSize;
            // Also left as Done, so the caller may still fetch the result once through
            // GetOverlappedResult.
            reading_ = {State::Done, overlapped, buffer, 0};
            return TRUE;
        case Completion::FailsAtOnce:
            return Fail(read.error);
        default:
            reading_ = {State::Pending, overlapped, buffer, 0};
            return Fail(ERROR_IO_PENDING);
    }
}

BOOL FakeWin32Calls::GetOverlappedResult(HANDLE, OVERLAPPED* overlapped, DWORD* count, BOOL wait) {
    // The record's address tells the directions apart; one that is not the read's must be the
    // write's.
    const bool isRead = overlapped == reading_.record;
    Outstanding& transfer = isRead ? reading_ : writing_;
    if (overlapped != transfer.record) {
        misuse.push_back("result of an unknown record");
        return Fail(ERROR_INVALID_PARAMETER);
    }
    // Reads progress by being asked. With `after` = 3, two calls report ERROR_IO_INCOMPLETE and
    // the third fills the buffer and succeeds.
    if (isRead && transfer.state == State::Pending) {
        ++transfer.polls;
        if (transfer.polls >= read.after && read.completion == Completion::Later) {
            std::memcpy(transfer.buffer, inputReport.data(), inputReport.size());
            transfer.state = State::Done;
        } else if (transfer.polls >= read.after && read.completion == Completion::EndsInError) {
            transfer.state = State::Failed;
        }
    }
    switch (transfer.state) {
        case State::Pending:
            // Windows would block here for good: nothing will complete this transfer.
            if (wait) misuse.push_back(isRead ? "waited on a live read" : "waited on a live write");
            return Fail(ERROR_IO_INCOMPLETE);
        case State::Done:
            // Back to Idle, so asking again for the same outcome ends up as misuse below.
            transfer.state = State::Idle;
            *count = ReportSize;
            return TRUE;
        case State::Failed:
            transfer.state = State::Idle;
            return Fail(isRead ? read.error : write.error);
        case State::Cancelled:
            transfer.state = State::Idle;
            return Fail(ERROR_OPERATION_ABORTED);
        case State::Idle:
            break;
    }
    misuse.push_back("result of a transfer already reported");
    return Fail(ERROR_INVALID_PARAMETER);
}

DWORD FakeWin32Calls::WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    if (object == writeEvent_ && writing_.state == State::Pending) {
        writeWaits.push_back(milliseconds);
        // Each wait is judged by itself: a write with `after` = 50 completes in a wait of 100 ms,
        // but five waits of 20 ms all time out.
        if (write.completion == Completion::Later && write.after <= milliseconds) {
            writing_.state = State::Done;
            return WAIT_OBJECT_0;
        }
        if (write.completion == Completion::EndsInError && write.after <= milliseconds) {
            writing_.state = State::Failed;
            return WAIT_OBJECT_0;
        }
        return WAIT_TIMEOUT;
    }
    // A write that is no longer pending has its event signalled, so the wait succeeds at once.
    if (object == writeEvent_) {
        writeWaits.push_back(milliseconds);
        return WAIT_OBJECT_0;
    }
    // Any other object is taken for a read's event. It times out here, because reads move on in
    // GetOverlappedResult or DeliverLateReport.
    readWaits.push_back(milliseconds);
    return WAIT_TIMEOUT;
}

BOOL FakeWin32Calls::CancelIo(HANDLE) {
    ++cancels;
    // Only pending transfers change: one already done keeps its result. A cancelled one must still
    // be collected, which yields ERROR_OPERATION_ABORTED.
    if (writing_.state == State::Pending) writing_.state = State::Cancelled;
    if (reading_.state == State::Pending) reading_.state = State::Cancelled;
    return TRUE;
}

}  // namespace fu
