/*
 * Runs the updater flow without a window: the flow calls back into the rig to show screens, start
 * timers and pump messages, and the rig feeds it notices, posted actions and ticks. Turn handles
 * what is due at the present simulated time, and RunFor alternates turns with jumps of the clock
 * to the next timer or controller event. A run started from a tick or a posted action pumps
 * through ProcessPendingMessages, so Turn can be entered again while an outer one is still
 * working.
 */
#include "flow_rig.h"

#include <algorithm>

namespace fu {

void PrintTo(DeviceState state, std::ostream* out) {
    // Indexed by the enumerator's value, so the order must follow DeviceState and a new state
    // needs its entry here.
    constexpr const char* names[] = {"NoDevice", "ApplicationMode", "BootloaderReady",
                                     "NotAllowed"};
    *out << names[static_cast<int>(state)];
}

FlowRig::FlowRig(UsbForm form, Notices notices, FlowTimings flowTimings)
    : timings(flowTimings), notices_(notices) {
    // The form is set before the rig observes the controller, so this first form queues no notice.
    controller.SetForm(form);
    // Nothing passes between the end command and the next look at the bus.
    controller.SetApplicationStartDelay({});
    controller.AddObserver(*this);
}

FlowRig::~FlowRig() {
    // Members die in reverse order, which would take timers_, posted_ and handler_ before flow.
    // Resetting it first leaves the rig whole for whatever the flow calls while it is torn down.
    flow.reset();
    controller.RemoveObserver(*this);
}

UpdaterFlow& FlowRig::Start() {
    UpdateSettings settings = DefaultUpdateSettings();
    // The machine's own udev rules and seats never decide a test.
    settings.notAllowedCause = [this] { return notAllowedCause; };
    // The member is read as each run starts, so a hook assigned after Start still takes effect.
    settings.runStarting = [this] {
        if (runStarting) runStarting();
    };
    flow = std::make_unique<UpdaterFlow>(backend, clock, *this, *this, timings, FirmwareToWrite{},
                                         std::move(settings));
    flow->Start();
    return *flow;
}

void FlowRig::Show(const Screen& screen) {
    shown.push_back(screen);
}

void FlowRig::StartTimer(FlowTimer timer, std::chrono::milliseconds interval) {
    Timer& t = timers_[static_cast<std::size_t>(timer)];
    t.active = true;
    t.interval = interval;
    // A restart counts from now: at 100 ms with an interval of 40 ms the timer is next due at 140
    // ms, whatever was due before. Its observer stays.
    t.due = clock.Now() + interval;
}

void FlowRig::StopTimer(FlowTimer timer) {
    timers_[static_cast<std::size_t>(timer)].active = false;
}

bool FlowRig::TimerActive(FlowTimer timer) const {
    return timers_[static_cast<std::size_t>(timer)].active;
}

std::chrono::milliseconds FlowRig::TimerInterval(FlowTimer timer) const {
    return timers_[static_cast<std::size_t>(timer)].interval;
}

void FlowRig::OnTick(FlowTimer timer, std::function<void()> observer) {
    timers_[static_cast<std::size_t>(timer)].observer = std::move(observer);
}

void FlowRig::Post(std::function<void()> action) {
    posted_.push_back(std::move(action));
}

void FlowRig::PostNotice(DeviceNotice notice) {
    Post([this, notice] {
        // The handler is looked up at delivery, so a notice still queued after Unregister is
        // dropped. The copy keeps the function alive if it unregisters itself while running.
        if (Handler handler = handler_) handler(notice);
    });
}

void FlowRig::DeviceArrived(UsbForm) {
    if (notices_ == Notices::Live) PostNotice(DeviceNotice::InterfaceArrival);
}

void FlowRig::DeviceRemoved(UsbForm) {
    if (notices_ == Notices::Live) PostNotice(DeviceNotice::Removal);
}

// Missed ticks are caught up one per call: due at 100 ms with an interval of 40 ms and the clock
// at 190 ms, three calls fire and leave it due at 220 ms. The due time moves before the tick is
// handled, so a nested turn does not fire the same tick again.
bool FlowRig::FireDueTimer() {
    Timer* earliest = nullptr;
    std::size_t which = 0;
    for (std::size_t i = 0; i < timers_.size(); ++i) {
        Timer& t = timers_[i];
        // On equal due times the lower FlowTimer value goes first, as only a strictly earlier
        // timer replaces the one found.
        if (t.active && t.due <= clock.Now() && (!earliest || t.due < earliest->due)) {
            earliest = &t;
            which = i;
        }
    }
    if (!earliest) return false;
    // Repeats until stopped; a restart within the tick sets its own next time.
    earliest->due +=
        std::max<std::chrono::microseconds>(earliest->interval, std::chrono::microseconds(1));
    const auto at = clock.Now();
    if (flow) flow->TimerTick(static_cast<FlowTimer>(which));
    // Stored after the handling, because ticks nested in it write this field too; the observer
    // then reads the time of its own tick.
    lastTickAt_ = at;
    if (earliest->observer) earliest->observer();
    return true;
}

void FlowRig::Turn() {
    controller.Update();
    // What was posted before this turn; what its handling posts waits for the next one.
    for (std::size_t n = posted_.size(); n > 0 && !posted_.empty(); --n) {
        // Taken off the queue before it runs: the action may pump a nested turn, which would
        // otherwise run it again. That nested turn may also empty the queue, hence the second loop
        // condition.
        auto action = std::move(posted_.front());
        posted_.pop_front();
        action();
    }
    // Bounded: a timer of no interval is due again at once.
    for (int i = 0; i < 8 && FireDueTimer(); ++i) {
    }
}

void FlowRig::ProcessPendingMessages() {
    Turn();
}

void FlowRig::RunFor(std::chrono::microseconds duration) {
    const auto end = clock.Now() + duration;
    for (;;) {
        Turn();
        // Time stands still while messages are queued.
        if (!posted_.empty()) continue;
        std::chrono::microseconds next = end;
        for (const Timer& t : timers_) {
            if (t.active) next = std::min(next, t.due);
        }
        if (const auto event = controller.NextEventTime()) next = std::min(next, *event);
        if (next > clock.Now()) clock.WaitUntil(next);
        // The clock may be past the end if a tick ran a whole update. The last turn handles what
        // falls due exactly at the end.
        if (clock.Now() >= end && posted_.empty()) {
            Turn();
            return;
        }
    }
}

bool FlowRig::RunUntil(const std::function<bool()>& condition, std::chrono::microseconds limit) {
    const auto end = clock.Now() + limit;
    // The condition is tested before the limit, so one that already holds costs no time, and one
    // met in the last 1 ms step still counts.
    while (!condition()) {
        if (clock.Now() >= end) return false;
        RunFor(std::chrono::milliseconds(1));
    }
    return true;
}

// The note is not compared, so a device's screen that still carries the last result's line counts
// as idle.
std::optional<DeviceState> FlowRig::IdleScreen() const {
    if (!flow || flow->State().phase != FlowState::Phase::Idle) return std::nullopt;
    const Screen& screen = flow->Shown();
    const FlowState& state = flow->State();
    const bool plain = screen.strip == Strip::None && !screen.updateShown && !screen.failure;
    if (screen.scene == Scene::BootloaderReady && screen.strip == Strip::Ready &&
        screen.updateShown && screen.updateEnabled && !screen.failure &&
        !TimerActive(FlowTimer::Animation)) {
        return DeviceState::BootloaderReady;
    }
    if (plain && screen.scene == Scene::ApplicationRunning && state.animating &&
        state.animatedScene == Scene::ApplicationRunning &&
        TimerInterval(FlowTimer::Animation) == timings.applicationFrame) {
        return DeviceState::ApplicationMode;
    }
    // Never the background alone: a blank frame is no screen.
    if (plain && screen.scene == Scene::PlugIn && state.animating &&
        state.animatedScene == Scene::PlugIn &&
        TimerInterval(FlowTimer::Animation) == timings.noDeviceFrame) {
        return DeviceState::NoDevice;
    }
    if (plain && screen.scene == Scene::NotAllowed && !TimerActive(FlowTimer::Animation)) {
        return DeviceState::NotAllowed;
    }
    return std::nullopt;
}

std::string Describe(const Screen& screen) {
    constexpr const char* scenes[] = {"Blank",           "PlugIn",    "ApplicationRunning",
                                      "BootloaderReady", "Updating",  "Success",
                                      "Failure",         "NotAllowed"};
    constexpr const char* strips[] = {"", "PlugIn", "Ready", "Updating", "Success", "Failure"};
    std::string text = scenes[static_cast<int>(screen.scene)];
    // Frames count from 0 but are told from 1: Updating at frame 1 reads "Updating2".
    if (FrameCount(screen.scene) > 1) text += std::to_string(screen.frame + 1);
    if (screen.strip != Strip::None)
        text += std::string(" ") + strips[static_cast<int>(screen.strip)];
    if (screen.failure) text += " FailureLine";
    if (screen.updateShown) text += screen.updateEnabled ? " Update" : " Update(disabled)";
    if (screen.progressShown) text += " Progress";
    if (!screen.note.empty()) text += " Note";
    return text;
}

}  // namespace fu
