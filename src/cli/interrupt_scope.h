// @brief InterruptScope: the person's Ctrl-C taken as a request to stop, for as long as it lives.
#pragma once

namespace fu {

/// Takes Ctrl-C (SIGINT; on Windows also Ctrl+Break and the console window closing) for as long
/// as it lives, then gives back what was there. One at a time. On Windows a closing console
/// waits, at most about 4 s, until the scope ends, so that the end command can go out first.
class InterruptScope {
  public:
    InterruptScope();
    ~InterruptScope();
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;
    /// Whether the person asked to stop since the scope began.
    bool Requested() const;
};

}  // namespace fu
