// @brief The window's behaviour over a simulated controller, with a fake view on simulated time.
#pragma once

#include <array>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "flow/updater_flow.h"
#include "sim/sim_backend.h"
#include "sim/sim_clock.h"
#include "sim/simulated_controller.h"

namespace fu {

void PrintTo(DeviceState state, std::ostream* out);

enum class Notices {
    Live,    // the controller's arrivals and removals reach the flow as notices
    Silent,  // nothing reaches it unless the test calls DeviceChange itself
};

/// A view without a toolkit: it keeps the screen it was last shown, runs its timers and posted
/// messages on the simulated clock, and is the flow's notice source. Time passes only through
/// the run's waits and RunFor; the timers tick as a toolkit's would, also while the run pumps.
class FlowRig final : public FlowView, public DeviceNoticeSource, private SimObserver {
  public:
    explicit FlowRig(UsbForm form, Notices notices = Notices::Live,
                     FlowTimings timings = FlowTimings{});
    ~FlowRig() override;

    /// Creates the flow and runs its start-up sequence against the controller as it is.
    UpdaterFlow& Start();

    /// Lets `duration` of simulated time pass, handling what falls due on the way.
    void RunFor(std::chrono::microseconds duration);
    /// Lets time pass until `condition` holds; false when it did not within `limit`.
    bool RunUntil(const std::function<bool()>& condition,
                  std::chrono::microseconds limit = std::chrono::seconds(60));
    /// Delivers `action` at the view's next turn, as a toolkit delivers an input.
    void Post(std::function<void()> action);
    /// A notice as if the platform had reported one, delivered at the next turn.
    void PostNotice(DeviceNotice notice);

    bool TimerActive(FlowTimer timer) const;
    std::chrono::milliseconds TimerInterval(FlowTimer timer) const;
    /// Called after each tick of `timer` has been handled.
    void OnTick(FlowTimer timer, std::function<void()> observer);
    /// When the last tick was due, before its handling (a run in it) moved the clock on.
    std::chrono::microseconds LastTickAt() const { return lastTickAt_; }

    /// The idle screen shown, when the flow shows one completely.
    std::optional<DeviceState> IdleScreen() const;

    // FlowView
    void Show(const Screen& screen) override;
    void StartTimer(FlowTimer timer, std::chrono::milliseconds interval) override;
    void StopTimer(FlowTimer timer) override;
    void CloseWindow() override { windowClosed = true; }
    void ProcessPendingMessages() override;

    // DeviceNoticeSource
    void Register(Handler handler) override { handler_ = std::move(handler); }
    void Unregister() override { handler_ = nullptr; }

    SimClock clock{SimClock::Mode::Simulated};
    SimulatedController controller{clock};
    SimBackend backend{controller};
    FlowTimings timings;
    /// What the flow finds keeps a refused receiver out; asked each time, so a test may change it.
    NotAllowedCause notAllowedCause = NotAllowedCause::NoUdevRule;
    /// Called as each run starts, before it looks for the bootloader (the demo's hook).
    std::function<void()> runStarting;
    std::unique_ptr<UpdaterFlow> flow;
    /// Every screen shown, in order.
    std::vector<Screen> shown;
    bool windowClosed = false;

  private:
    struct Timer {
        bool active = false;
        std::chrono::milliseconds interval{};
        std::chrono::microseconds due{};
        std::function<void()> observer;
    };
    void DeviceArrived(UsbForm form) override;
    void DeviceRemoved(UsbForm form) override;
    /// Handles what is due now: the controller's events, posted messages, then timers.
    void Turn();
    bool FireDueTimer();

    Notices notices_;
    Handler handler_;
    std::deque<std::function<void()>> posted_;
    std::array<Timer, 3> timers_;
    std::chrono::microseconds lastTickAt_{};
};

/// A screen in a few words, e.g. "BootloaderReady Ready Update" or "Updating2 Updating
/// Progress": the scene (with its frame when animated), the strip, then what else is up.
std::string Describe(const Screen& screen);

}  // namespace fu
