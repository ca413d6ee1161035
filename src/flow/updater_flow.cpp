#include "flow/updater_flow.h"

#include <iostream>
#include <utility>

#include "device/hid_device_finder.h"
#include "isp/connection.h"
#include "language/translation.h"
#include "update/update_service.h"

namespace fu {

FlowTimings FlowTimings::ScaledDown(int divisor) const {
    FlowTimings scaled = *this;
    for (auto* interval :
         {&scaled.firstAnimationFrame, &scaled.noDeviceFrame, &scaled.applicationFrame,
          &scaled.backToDevice, &scaled.resultDue, &scaled.resultPause, &scaled.readerTurn}) {
        *interval /= divisor;
    }
    return scaled;
}

UpdaterFlow::UpdaterFlow(HidBackend& backend, Clock& clock, DeviceNoticeSource& notices,
                         FlowView& view, FlowTimings timings, FirmwareToWrite firmware,
                         UpdateSettings settings)
    : backend_(backend),
      notices_(notices),
      view_(view),
      timings_(timings),
      settings_(std::move(settings)),
      link_(clock),
      image_(std::make_unique<FirmwareImage>()),
      session_{backend, link_, connection_, *image_, firmware.lines, firmware.expectedChecksum,
               view} {
    state_.animationInterval = timings_.firstAnimationFrame;
}

UpdaterFlow::~UpdaterFlow() {
    if (state_.phase != FlowState::Phase::Closed) Close();
}

void UpdaterFlow::Start() {
    connection_.connected = false;
    connection_.bootloaderVersion = 0;
    notices_.Register([this](DeviceNotice notice) { DeviceChange(notice); });
    // Keeps the window painted and taking a close while a reply is awaited; what arrives is
    // handled under the same rules as during the run's own pumping.
    link_.waitSlice = [this] { view_.ProcessPendingMessages(); };
    EvaluateDeviceState();
}

void UpdaterFlow::Publish() {
    SetWords(state_.screen);
    view_.Show(state_.screen);
}

int UpdaterFlow::Position() const {
    return state_.screen.progress;
}

void UpdaterFlow::SetPosition(int position) {
    state_.screen.progress = position;
    Publish();
}

void UpdaterFlow::StartAnimation(Scene scene, std::optional<std::chrono::milliseconds> interval) {
    state_.animating = true;
    state_.animatedScene = scene;
    state_.nextFrame = 0;
    if (interval) state_.animationInterval = *interval;
    view_.StartTimer(FlowTimer::Animation, state_.animationInterval);
}

void UpdaterFlow::StopAnimation() {
    state_.animating = false;
    view_.StopTimer(FlowTimer::Animation);
}

void UpdaterFlow::NextFrame() {
    state_.screen.scene = state_.animatedScene;
    state_.screen.frame = state_.nextFrame;
    state_.nextFrame = (state_.nextFrame + 1) % FrameCount(state_.animatedScene);
    Publish();
}

UpdaterFlow::Presence UpdaterFlow::Probe(long vendorId, long productId) {
    // Only asks: the device is closed again as soon as it is found.
    OpenFailure failure = OpenFailure::None;
    if (FindHidDevice(backend_, vendorId, productId, failure)) return Presence::Present;
    return failure == OpenFailure::NotAllowed ? Presence::NotAllowed : Presence::Absent;
}

DeviceState UpdaterFlow::EvaluateDeviceState() {
    OpenFailure failure = OpenFailure::None;
    link_.deviceHandle.Assign(
        FindHidDevice(backend_, BootloaderVendorId, BootloaderProductId, failure));
    DeviceState state = DeviceState::NoDevice;
    if (link_.deviceHandle.IsOpen()) {
        state = DeviceState::BootloaderReady;
    } else if (failure == OpenFailure::NotAllowed) {
        state = DeviceState::NotAllowed;
    } else {
        switch (Probe(ApplicationVendorId, ApplicationProductId)) {
            case Presence::Present:
                state = DeviceState::ApplicationMode;
                break;
            case Presence::NotAllowed:
                state = DeviceState::NotAllowed;
                break;
            case Presence::Absent:
                break;
        }
    }
    ShowDeviceScreen(state);
    return state;
}

void UpdaterFlow::ShowDeviceScreen(DeviceState state) {
    Screen& screen = state_.screen;
    // A device screen has no strip but the ready one, and no failure line.
    screen.strip = Strip::None;
    screen.failure.reset();
    screen.failureWords.clear();
    screen.updateShown = screen.updateEnabled = false;
    switch (state) {
        case DeviceState::BootloaderReady:
            StopAnimation();
            screen.scene = Scene::BootloaderReady;
            screen.frame = 0;
            screen.strip = Strip::Ready;
            screen.updateShown = screen.updateEnabled = true;
            break;
        case DeviceState::ApplicationMode:
            StopAnimation();
            StartAnimation(Scene::ApplicationRunning, timings_.applicationFrame);
            screen.scene = Scene::ApplicationRunning;
            screen.frame = 0;
            break;
        case DeviceState::NoDevice:
            // The picture that is up stays until the first tick; only "not allowed" would
            // then say something no longer true.
            if (screen.scene == Scene::NotAllowed) screen.scene = Scene::Blank;
            StartAnimation(Scene::PlugIn, timings_.noDeviceFrame);
            break;
        case DeviceState::NotAllowed:
            StopAnimation();
            screen.scene = Scene::NotAllowed;
            screen.frame = 0;
            break;
    }
    Publish();
}

void UpdaterFlow::DeviceChange(DeviceNotice notice) {
    using Phase = FlowState::Phase;
    // A run's transfer and handle are not to be disturbed; its result step evaluates the
    // devices afterwards anyway.
    if (state_.phase == Phase::Running || state_.phase == Phase::Closed) return;
    if (state_.phase == Phase::ResultPause) {
        putOff_.emplace_back(notice);
        return;
    }
    switch (notice) {
        case DeviceNotice::InterfaceArrival:
            if (link_.deviceHandle.IsEmpty()) EvaluateDeviceState();
            break;
        case DeviceNotice::Removal: {
            // The result step looks at the devices itself.
            if (state_.phase == Phase::ResultDue) break;
            if (!link_.deviceHandle.IsEmpty()) {
                link_.deviceHandle.Release();
                EvaluateDeviceState();
                break;
            }
            // The not-allowed screen leaves by itself once a notice changes the answer.
            if (state_.screen.scene == Scene::NotAllowed) {
                EvaluateDeviceState();
                break;
            }
            const Presence application = Probe(ApplicationVendorId, ApplicationProductId);
            if (application == Presence::Present) break;
            const Presence bootloader = Probe(BootloaderVendorId, BootloaderProductId);
            if (bootloader == Presence::Present) break;
            const bool notAllowed =
                application == Presence::NotAllowed || bootloader == Presence::NotAllowed;
            ShowDeviceScreen(notAllowed ? DeviceState::NotAllowed : DeviceState::NoDevice);
            break;
        }
    }
}

void UpdaterFlow::PressUpdate() {
    using Phase = FlowState::Phase;
    // A press handled while a run pumps messages must not start a second run.
    if (state_.phase == Phase::Running || state_.phase == Phase::Closed) return;
    if (state_.phase == Phase::ResultPause) {
        putOff_.emplace_back(std::monostate{});
        return;
    }
    // A new run supersedes whatever is left of the last one's result: its timers go, so no
    // step of an old result can run during this run or between it and its own result.
    view_.StopTimer(FlowTimer::BackToDevice);
    view_.StopTimer(FlowTimer::ResultDue);
    RunUpdate();
}

void UpdaterFlow::RunUpdate() {
    state_.phase = FlowState::Phase::Running;
    Screen& screen = state_.screen;
    screen.strip = Strip::Updating;
    screen.failure.reset();
    screen.failureWords.clear();
    screen.progressShown = true;
    Publish();
    view_.GiveReaderATurn(timings_.readerTurn);
    // The one call of the run. Its record leaves open whether the application came back: the
    // window judges that later, on its result-due timer, and must not block for it here.
    // A close does not stop the run: it waits for the end command (RequestClose).
    const UpdateResult run = UpdateService(settings_).Run(
        session_, *this, [this] { OnBootloaderOpened(); }, RunRequest{});
    // The window has no place for it; said on stderr, in the command line's words.
    if (!run.write.problem.empty()) {
        std::cerr << "firmware-updater: the record: " << run.write.problem << "\n";
    }
    const UpdateOutcome outcome = run.outcome;
    lastOutcome_ = outcome;
    state_.phase = FlowState::Phase::ResultDue;
    // The result waits for the controller to come back as its application; a run that found it
    // pulled out, or busy with another run, has nothing to wait for, so its failure shows at once.
    const bool nothingToAwait =
        session_.failure.deviceGone || outcome == UpdateOutcome::ReceiverBusy;
    view_.StartTimer(FlowTimer::ResultDue,
                     nothingToAwait ? std::chrono::milliseconds(0) : timings_.resultDue);
    if (outcome == UpdateOutcome::BootloaderNotFound) {
        screen.progressShown = false;
        Publish();
    }
    // A close asked for during the run waited for the end command; it is carried out now.
    if (state_.closePending) {
        Close();
        view_.CloseWindow();
    }
}

void UpdaterFlow::OnBootloaderOpened() {
    state_.screen.updateShown = state_.screen.updateEnabled = false;
    // The busy frames keep the pace of the last idle screen's animation.
    StartAnimation(Scene::Updating, std::nullopt);
    Publish();
}

void UpdaterFlow::ShowResult() {
    Screen& screen = state_.screen;
    if (!link_.deviceHandle.IsEmpty()) {
        link_.deviceHandle.Release();
        const bool returned = ApplicationReturned(backend_, &link_.deviceHandle);
        const UpdateVerdict verdict =
            Judge(lastOutcome_, session_.failure, session_.expectedChecksum, returned, false);
        const bool success = verdict.result == UpdateVerdict::Result::Updated;
        StopAnimation();
        screen.scene = success ? Scene::Success : Scene::Failure;
        screen.frame = 0;
        view_.StartTimer(FlowTimer::BackToDevice, timings_.backToDevice);
        screen.strip = success ? Strip::Success : Strip::Failure;
        if (!success) {
            screen.failure = verdict.reason;
            screen.failureWords =
                verdict.why + '\n' + std::string(FailureWhatToDoFor(verdict.reason));
        }
    }
    screen.progressShown = false;
    Publish();
    // The result stays up for its pause; whatever arrives meanwhile waits for its end.
    state_.phase = FlowState::Phase::ResultPause;
    view_.StartTimer(FlowTimer::ResultDue, timings_.resultPause);
}

void UpdaterFlow::EndResultPause() {
    view_.StopTimer(FlowTimer::ResultDue);
    state_.phase = FlowState::Phase::Idle;
    // A close asked for during the pause closes the window now, and nothing put off runs.
    if (state_.closePending) {
        putOff_.clear();
        Close();
        view_.CloseWindow();
        return;
    }
    for (const PutOff& input : std::exchange(putOff_, {})) {
        if (state_.phase == FlowState::Phase::Closed) break;
        if (const auto* notice = std::get_if<DeviceNotice>(&input)) {
            DeviceChange(*notice);
        } else if (const auto* timer = std::get_if<FlowTimer>(&input)) {
            TimerTick(*timer);
        } else {
            PressUpdate();
        }
    }
}

void UpdaterFlow::BackToDevice() {
    StopAnimation();
    state_.screen.scene = Scene::Blank;
    link_.deviceHandle.Release();
    EvaluateDeviceState();
    view_.StopTimer(FlowTimer::BackToDevice);
}

void UpdaterFlow::TimerTick(FlowTimer timer) {
    using Phase = FlowState::Phase;
    if (state_.phase == Phase::Closed) return;
    switch (timer) {
        case FlowTimer::Animation:
            if (state_.animating) NextFrame();
            break;
        case FlowTimer::ResultDue:
            if (state_.phase == Phase::ResultPause) {
                EndResultPause();
            } else {
                ShowResult();
            }
            break;
        case FlowTimer::BackToDevice:
            if (state_.phase == Phase::ResultPause) {
                putOff_.emplace_back(timer);
                return;
            }
            BackToDevice();
            break;
    }
}

bool UpdaterFlow::RequestClose() {
    using Phase = FlowState::Phase;
    if (state_.phase == Phase::Closed) return true;
    if (state_.phase == Phase::Running || state_.phase == Phase::ResultPause) {
        // Cutting the transfer could leave the controller without firmware: close once the
        // run has sent its end command (or, during the result's pause, once it is over).
        state_.closePending = true;
        return false;
    }
    Close();
    return true;
}

void UpdaterFlow::Close() {
    state_.phase = FlowState::Phase::Closed;
    notices_.Unregister();
    EndConnection(session_);
    link_.deviceHandle.Release();
    // A closed window reacts to nothing more, even while the object lives on.
    state_.animating = false;
    view_.StopTimer(FlowTimer::Animation);
    view_.StopTimer(FlowTimer::BackToDevice);
    view_.StopTimer(FlowTimer::ResultDue);
}

}  // namespace fu
