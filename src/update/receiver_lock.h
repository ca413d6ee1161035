// @brief ReceiverLock: one run at a time on one receiver, across the program's instances.
#pragma once

#include <cstdint>
#include <string>

namespace fu {

/// Held while a run talks to the receiver at `interfacePath`; another instance of the program
/// (window or command line, any account where the device is shared) or another run in this one
/// finds it busy. The system drops it with the process, so a crash leaves no stale lock.
class ReceiverLock {
  public:
    enum class State {
        Held,
        Busy,      // another run holds it
        Unlocked,  // nothing to tie a lock to, or the system would not lock: the run goes on
    };

    /// Tries once, without waiting: a run that finds the receiver busy leaves it alone.
    explicit ReceiverLock(const std::string& interfacePath);
    ~ReceiverLock();
    ReceiverLock(const ReceiverLock&) = delete;
    ReceiverLock& operator=(const ReceiverLock&) = delete;

    State Taken() const { return state_; }

  private:
    State state_ = State::Unlocked;
    std::string key_;
    std::intptr_t system_ = -1;
};

}  // namespace fu
