// The record's folder on Windows: the folder held open so that it cannot be renamed or replaced
// while in use, and every file opened without following reparse points (links, junctions).
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>

#include <thread>
#include <vector>

#include "record/record_store.h"

namespace fu {
namespace {

constexpr std::chrono::milliseconds LockPollInterval{10};

// The system's reason, captured by the caller right after the call that failed.
std::string Reason(DWORD error) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string reason = length > 0 && text != nullptr ? std::string(text, length)
                                                       : "error " + std::to_string(error);
    if (text != nullptr) LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                               reason.back() == ' ' || reason.back() == '.')) {
        reason.pop_back();
    }
    return reason;
}

HANDLE AsHandle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// What a file that is not a plain file is, for a refusal; empty for a plain file.
std::string WhatItIs(DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return "is a link";
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "is a folder";
    return {};
}

// Whether an open file or folder (opened with READ_CONTROL) belongs to this account: its user, or
// the owner its token gives new objects (an elevated administrator's are the Administrators').
bool OwnedByThisAccount(HANDLE object) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(object, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                        nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    // A file system that keeps no owners (FAT) has nobody else's files either.
    bool ours = owner == nullptr;
    HANDLE token = nullptr;
    if (!ours && OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        for (const TOKEN_INFORMATION_CLASS kind : {TokenUser, TokenOwner}) {
            DWORD size = 0;
            GetTokenInformation(token, kind, nullptr, 0, &size);
            std::vector<unsigned char> buffer(size);
            if (size == 0 || !GetTokenInformation(token, kind, buffer.data(), size, &size))
                continue;
            const PSID sid = kind == TokenUser
                                 ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid
                                 : reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner;
            if (EqualSid(sid, owner)) ours = true;
        }
        CloseHandle(token);
    }
    LocalFree(descriptor);
    return ours;
}

bool WriteAll(HANDLE file, std::string_view content) {
    while (!content.empty()) {
        const DWORD chunk =
            content.size() > 1u << 30 ? 1u << 30 : static_cast<DWORD>(content.size());
        DWORD written = 0;
        if (!WriteFile(file, content.data(), chunk, &written, nullptr)) return false;
        content.remove_prefix(written);
    }
    return true;
}

}  // namespace

RecordFolder::RecordFolder(const std::filesystem::path& folder, bool create) : folder_(folder) {
    if (create) {
        std::error_code parentError;
        std::filesystem::create_directories(folder.parent_path(), parentError);
        if (parentError) {
            problem_ =
                "cannot create " + folder.parent_path().string() + ": " + parentError.message();
            return;
        }
        // The local application data folder is the account's own; a folder made in it inherits
        // that, so a folder made here needs no mode of its own.
        if (!CreateDirectoryW(folder.c_str(), nullptr)) {
            if (const DWORD error = GetLastError(); error != ERROR_ALREADY_EXISTS) {
                problem_ = "cannot create " + folder_.string() + ": " + Reason(error);
                return;
            }
        }
    }
    // No FILE_SHARE_DELETE: while this handle is open, the folder cannot be renamed or removed.
    const HANDLE handle =
        CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (!create && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)) {
            missing_ = true;
        } else {
            problem_ = "cannot open " + folder_.string() + ": " + Reason(error);
        }
        return;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle, &information)) {
        const DWORD error = GetLastError();
        CloseHandle(handle);
        problem_ = "cannot open " + folder_.string() + ": " + Reason(error);
        return;
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(handle);
        problem_ =
            (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
                ? folder_.string() + " is a link; the record is kept only in a folder of " +
                      "its own, and the link was left as it is"
                : "cannot create " + folder_.string() +
                      ": something that is not a folder is in its place, and was left as it is";
        return;
    }
    if (!OwnedByThisAccount(handle)) {
        CloseHandle(handle);
        problem_ = folder_.string() +
                   " belongs to another account; the record is kept only in a folder of its own";
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(handle);
}

RecordFolder::~RecordFolder() {
    if (lock_ != NoHandle) CloseHandle(AsHandle(lock_));  // drops the lock
    if (handle_ != NoHandle) CloseHandle(AsHandle(handle_));
}

bool RecordFolder::Lock(const std::string& name, std::chrono::milliseconds wait) {
    const std::filesystem::path path = folder_ / name;
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        problem_ = "cannot open " + Shown(name) + ": " + Reason(error);
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file, &information) ||
        !WhatItIs(information.dwFileAttributes).empty() || !OwnedByThisAccount(file)) {
        CloseHandle(file);
        const std::string what = WhatItIs(information.dwFileAttributes);
        problem_ = Shown(name) + " " + (what.empty() ? "belongs to another account" : what) +
                   "; it was left as it is";
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        OVERLAPPED whole{};
        if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                       MAXDWORD, &whole)) {
            break;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
            CloseHandle(file);
            problem_ = "cannot lock " + Shown(name) + ": " + Reason(error);
            return false;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            CloseHandle(file);
            problem_ = "another writer held " + Shown(name) + " for " +
                       std::to_string(wait.count()) + " ms; this run was not written";
            return false;
        }
        std::this_thread::sleep_for(LockPollInterval);
    }
    lock_ = reinterpret_cast<std::intptr_t>(file);
    return true;
}

RecordEntry RecordFolder::Inspect(const std::string& name) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW((folder_ / name).c_str(), GetFileExInfoStandard, &data)) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return RecordEntry::Missing;
        }
        problem_ = "cannot look at " + Shown(name) + ": " + Reason(error);
        return RecordEntry::Other;
    }
    if (const std::string what = WhatItIs(data.dwFileAttributes); !what.empty()) {
        problem_ = Shown(name) + " " + what + "; it was left as it is";
        return RecordEntry::Other;
    }
    return RecordEntry::OwnFile;
}

RecordFileRead RecordFolder::Read(const std::string& name, std::uintmax_t limit,
                                  std::string& content) {
    content.clear();
    const HANDLE file =
        CreateFileW((folder_ / name).c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return RecordFileRead::Missing;
        }
        problem_ = "cannot read " + Shown(name) + ": " + Reason(error);
        return RecordFileRead::Failed;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    std::string what = GetFileInformationByHandle(file, &information)
                           ? WhatItIs(information.dwFileAttributes)
                           : "cannot be looked at (" + Reason(GetLastError()) + ")";
    if (what.empty() && GetFileType(file) != FILE_TYPE_DISK) what = "is not a regular file";
    if (what.empty() && !OwnedByThisAccount(file)) what = "belongs to another account";
    if (!what.empty()) {
        CloseHandle(file);
        problem_ = Shown(name) + " " + what + "; it was left as it is";
        return RecordFileRead::Failed;
    }
    const std::uintmax_t size =
        (static_cast<std::uintmax_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    if (size > limit) {
        CloseHandle(file);
        return RecordFileRead::TooLarge;
    }
    content.resize(static_cast<std::size_t>(size));
    std::size_t filled = 0;
    while (filled < content.size()) {
        DWORD got = 0;
        if (!ReadFile(file, content.data() + filled, static_cast<DWORD>(content.size() - filled),
                      &got, nullptr)) {
            const DWORD error = GetLastError();
            CloseHandle(file);
            problem_ = "cannot read " + Shown(name) + ": " + Reason(error);
            return RecordFileRead::Failed;
        }
        if (got == 0) break;
        filled += got;
    }
    content.resize(filled);
    CloseHandle(file);
    return RecordFileRead::Read;
}

bool RecordFolder::CreateNew(const std::string& name, std::string_view content, bool& existed) {
    existed = false;
    const std::filesystem::path path = folder_ / name;
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        existed = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
        problem_ = "cannot create " + Shown(name) + ": " + Reason(error);
        return false;
    }
    if (!WriteAll(file, content) || !FlushFileBuffers(file)) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        DeleteFileW(path.c_str());
        problem_ = "cannot write " + Shown(name) + ": " + Reason(error);
        return false;
    }
    CloseHandle(file);
    return true;
}

bool RecordFolder::Replace(const std::string& name, std::string_view content) {
    // The process id keeps writers apart; the lock keeps a process's own writes in turn.
    const std::string temporary = name + ".new-" + std::to_string(GetCurrentProcessId());
    bool existed = false;
    if (!CreateNew(temporary, content, existed)) {
        if (existed && Inspect(temporary) == RecordEntry::OwnFile) {
            problem_ = Shown(temporary) + " exists; it was left as it is";
        }
        return false;
    }
    if (!MoveOver(temporary, name)) {
        DeleteFileW((folder_ / temporary).c_str());
        return false;
    }
    return true;
}

bool RecordFolder::MoveOver(const std::string& from, const std::string& to) {
    // A link at `to` is refused before its place is taken: MoveFileExW would replace the link.
    if (Inspect(to) == RecordEntry::Other) return false;
    if (!MoveFileExW((folder_ / from).c_str(), (folder_ / to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        problem_ = "cannot replace " + Shown(to) + ": " + Reason(error);
        return false;
    }
    return true;
}

bool RecordFolder::Remove(const std::string& name) {
    if (Inspect(name) != RecordEntry::OwnFile) return false;
    if (!DeleteFileW((folder_ / name).c_str())) {
        const DWORD error = GetLastError();
        problem_ = "cannot remove " + Shown(name) + ": " + Reason(error);
        return false;
    }
    return true;
}

std::vector<std::string> RecordFolder::Names() {
    std::vector<std::string> names;
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW((folder_ / L"*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        // A name this code page cannot spell is none of the record's own.
        const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name.c_str(), -1,
                                               nullptr, 0, nullptr, nullptr);
        if (length <= 1) continue;
        std::string narrow(static_cast<std::size_t>(length), '\0');
        BOOL lossy = FALSE;
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name.c_str(), -1, narrow.data(), length,
                            nullptr, &lossy);
        if (lossy) continue;
        narrow.resize(static_cast<std::size_t>(length - 1));
        names.push_back(std::move(narrow));
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return names;
}

}  // namespace fu
