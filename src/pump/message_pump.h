// @brief The hook through which long operations let the window handle its pending messages.
#pragma once

namespace fu {

class MessagePump {
  public:
    virtual ~MessagePump() = default;
    /// Lets the window's thread handle the messages that are waiting, then returns.
    virtual void ProcessPendingMessages() = 0;
};

/// Below the window there is nothing to pump.
class NoMessagePump final : public MessagePump {
  public:
    void ProcessPendingMessages() override {}
};

}  // namespace fu
