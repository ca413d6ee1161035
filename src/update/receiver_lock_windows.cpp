// The receiver's lock on Windows: a named mutex in the global namespace, named from the
// interface path, so that every session sees it; the system abandons it with its process.
#include <windows.h>

#include <cctype>
#include <cstdio>

#include "update/receiver_lock_system.h"

namespace fu {

std::string ReceiverLockKey(const std::string& interfacePath) {
    if (interfacePath.empty()) return {};
    // Interface paths differ in case between listings; a mutex's name may hold no backslash
    // past its namespace and only MAX_PATH characters, so the name carries a hash of the path.
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : interfacePath) {
        hash ^= static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
        hash *= 1099511628211ULL;
    }
    char name[64];
    std::snprintf(name, sizeof name, "Global\\firmware-updater-receiver-%016llx",
                  static_cast<unsigned long long>(hash));
    return name;
}

ReceiverLock::State TakeSystemLock(const std::string& interfacePath, std::intptr_t& handle) {
    const std::string name = ReceiverLockKey(interfacePath);
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    if (mutex == nullptr) return ReceiverLock::State::Unlocked;
    const DWORD waited = WaitForSingleObject(mutex, 0);
    // An abandoned mutex is one whose holder died: the receiver is free again.
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
        handle = reinterpret_cast<std::intptr_t>(mutex);
        return ReceiverLock::State::Held;
    }
    CloseHandle(mutex);
    return waited == WAIT_TIMEOUT ? ReceiverLock::State::Busy : ReceiverLock::State::Unlocked;
}

void DropSystemLock(std::intptr_t handle) {
    if (handle == -1) return;
    HANDLE mutex = reinterpret_cast<HANDLE>(handle);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

}  // namespace fu
