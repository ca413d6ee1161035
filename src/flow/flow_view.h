// @brief The ports through which the window's behaviour drives a view: its screen and its timers.
#pragma once

#include <chrono>

#include "flow/screen.h"
#include "pump/message_pump.h"

namespace fu {

/// The view's timers, named for what their tick means.
enum class FlowTimer {
    Animation,     // the next frame of the scene's animation is due (repeats)
    ResultDue,     // the run's result is due; while the result shows, its pause is over
    BackToDevice,  // back from the result to the attached device's screen
};

/// What a view offers the behaviour. Its messages are pumped through MessagePump while an
/// update runs and while a reply is awaited.
class FlowView : public MessagePump {
  public:
    /// Shows `screen` as it is now; called whenever any part of it changed.
    virtual void Show(const Screen& screen) = 0;
    /// Starts (or restarts) `timer` to tick every `interval` until stopped.
    virtual void StartTimer(FlowTimer timer, std::chrono::milliseconds interval) = 0;
    virtual void StopTimer(FlowTimer timer) = 0;
    /// Closes the window now; the view then asks RequestClose, which allows it.
    virtual void CloseWindow() = 0;
    /// Handles what arrives for `duration`, at once as it arrives: a screen reader's turn to
    /// take in a new screen before work that lets messages through only now and then. A view
    /// that no reader questions (a test's) need not wait.
    virtual void GiveReaderATurn(std::chrono::milliseconds /*duration*/) {}
};

}  // namespace fu
