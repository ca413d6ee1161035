// The receiver's lock on POSIX systems: flock on its device node itself, which every account
// that may open the node can see, and which the kernel drops with the last descriptor.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "update/receiver_lock_system.h"

namespace fu {

std::string ReceiverLockKey(const std::string& interfacePath) {
    // A path that names no file (a libusb bus address) has no node to tie the lock to.
    struct stat status {};
    if (interfacePath.empty() || stat(interfacePath.c_str(), &status) != 0) return {};
    return interfacePath;
}

ReceiverLock::State TakeSystemLock(const std::string& interfacePath, std::intptr_t& handle) {
    // Read-only is enough for flock, and the run itself says why when it cannot open the node.
    const int descriptor =
        open(interfacePath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) return ReceiverLock::State::Unlocked;
    int result = 0;
    do {
        result = flock(descriptor, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        handle = descriptor;
        return ReceiverLock::State::Held;
    }
    const bool busy = errno == EWOULDBLOCK;
    close(descriptor);
    return busy ? ReceiverLock::State::Busy : ReceiverLock::State::Unlocked;
}

void DropSystemLock(std::intptr_t handle) {
    if (handle >= 0) close(static_cast<int>(handle));
}

}  // namespace fu
