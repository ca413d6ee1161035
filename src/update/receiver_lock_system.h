// @brief The system's side of ReceiverLock, one backend file per platform.
#pragma once

#include <cstdint>
#include <string>

#include "update/receiver_lock.h"

namespace fu {

/// What this process keeps the run's lock under; empty when the path names nothing to lock.
std::string ReceiverLockKey(const std::string& interfacePath);
/// Takes the system's lock for the receiver without waiting; when Held, `handle` keeps it.
ReceiverLock::State TakeSystemLock(const std::string& interfacePath, std::intptr_t& handle);
void DropSystemLock(std::intptr_t handle);

}  // namespace fu
