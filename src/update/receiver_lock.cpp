#include "update/receiver_lock.h"

#include <mutex>
#include <set>

#include "update/receiver_lock_system.h"

namespace fu {
namespace {

// The runs of this process, which the system's lock alone would not keep apart: a named mutex
// is its owner's again on a second wait.
std::mutex heldGuard;
std::set<std::string>& HeldHere() {
    static std::set<std::string> held;
    return held;
}

}  // namespace

ReceiverLock::ReceiverLock(const std::string& interfacePath)
    : key_(ReceiverLockKey(interfacePath)) {
    if (key_.empty()) return;
    {
        const std::lock_guard<std::mutex> guard(heldGuard);
        if (!HeldHere().insert(key_).second) {
            state_ = State::Busy;
            key_.clear();
            return;
        }
    }
    state_ = TakeSystemLock(interfacePath, system_);
    if (state_ != State::Held) {
        const std::lock_guard<std::mutex> guard(heldGuard);
        HeldHere().erase(key_);
        key_.clear();
    }
}

ReceiverLock::~ReceiverLock() {
    if (key_.empty()) return;
    DropSystemLock(system_);
    const std::lock_guard<std::mutex> guard(heldGuard);
    HeldHere().erase(key_);
}

}  // namespace fu
