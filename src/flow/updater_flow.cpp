#include "flow/updater_flow.h"

#include <algorithm>
#include <iostream>
#include <utility>

#include "device/hid_device_finder.h"
#include "isp/connection.h"
#include "isp/programming.h"
#include "language/translation.h"
#include "outcome/not_allowed_cause.h"
#include "update/update_service.h"

namespace fu {

FlowTimings FlowTimings::ScaledDown(int divisor) const {
    FlowTimings scaled = *this;
    for (auto* interval :
         {&scaled.firstAnimationFrame, &scaled.noDeviceFrame, &scaled.applicationFrame,
          &scaled.backToDevice, &scaled.resultDue, &scaled.resultPause, &scaled.readerTurn,
          &scaled.resultBeforeClose, &scaled.applicationPoll}) {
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
    link_.waitSlice = [this] { WaitSlice(); };
    EvaluateDeviceState();
}

void UpdaterFlow::Publish() {
    SetWords(state_.screen);
    view_.Show(state_.screen);
}

int UpdaterFlow::Position() const {
    return runPosition_;
}

void UpdaterFlow::SetPosition(int position) {
    runPosition_ = position;
    lastProgressAt_ = link_.clock.TickCount();
    Screen& screen = state_.screen;
    // Once the image is known, the bar's scale is the work it needs: full at the position
    // where its checksum is confirmed (the end command's step adds nothing seen).
    if (image_->length != 0) screen.progressMaximum = ProgressAfterWriting(image_->length) - 1;
    // A resent chunk steps the run back one; the bar shows only work done.
    screen.progress = std::max(screen.progress, std::min(position, screen.progressMaximum));
    if (position == progress_at::FirstChunkSent) {
        SetRunNote(note_words::Erasing);
    } else if (screen.note == Translate(note_words::Erasing) ||
               screen.note == Translate(note_words::NotAnsweredYet)) {
        SetRunNote("");
    }
    Publish();
}

void UpdaterFlow::SetRunNote(std::string_view words) {
    if (state_.closePending) return;
    state_.screen.note = Translate(words);
}

void UpdaterFlow::WaitSlice() {
    view_.ProcessPendingMessages();
    if (state_.phase != FlowState::Phase::Running) return;
    const auto quiet = Elapsed(lastProgressAt_, link_.clock.TickCount());
    // Read by the run's stop at the end of this slice: the connection ends at once.
    if (state_.closePending && quiet >= timings_.unansweredBeforeCut) closeCutsRun_ = true;
    if (quiet >= timings_.notAnsweredYet &&
        state_.screen.note != Translate(note_words::NotAnsweredYet) && !state_.closePending) {
        SetRunNote(note_words::NotAnsweredYet);
        Publish();
    }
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
    const DeviceState state = FindDeviceState();
    ShowDeviceScreen(state);
    return state;
}

void UpdaterFlow::ForgetKeptResultUnless(DeviceState state) {
    if (state != lastState_) keptNote_.clear();
}

void UpdaterFlow::ShowStateAfterRemoval(DeviceState state) {
    ForgetKeptResultUnless(state);
    ShowDeviceScreen(state);
}

DeviceState UpdaterFlow::FindDeviceState() {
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
    return state;
}

void UpdaterFlow::ShowDeviceScreen(DeviceState state) {
    Screen& screen = state_.screen;
    // A device screen has no strip but the ready one, and no failure line.
    screen.strip = Strip::None;
    screen.failure.reset();
    screen.failureWords.clear();
    screen.updateShown = screen.updateEnabled = false;
    lastState_ = state;
    // The "not allowed" line says what to do about the cause found now; a kept result waits.
    screen.note = state == DeviceState::NotAllowed
                      ? std::string(Translate(NotAllowedRemedy(settings_.notAllowedCause())))
                      : keptNote_;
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
            // A running plug-in animation goes on from its first frame at the next tick; any
            // other picture would say something no longer true, and the background alone is a
            // blank flash, so the first frame shows at once.
            if (screen.scene == Scene::PlugIn && state_.animating) {
                StartAnimation(Scene::PlugIn, timings_.noDeviceFrame);
                break;
            }
            StartAnimation(Scene::PlugIn, timings_.noDeviceFrame);
            screen.scene = Scene::PlugIn;
            screen.frame = 0;
            state_.nextFrame = 1;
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
                ShowStateAfterRemoval(FindDeviceState());
                break;
            }
            // The not-allowed screen leaves by itself once a notice changes the answer.
            if (state_.screen.scene == Scene::NotAllowed) {
                ShowStateAfterRemoval(FindDeviceState());
                break;
            }
            // What is there stays on screen until its arrival; a form other than the one shown
            // was unplugged and plugged, which ends the last result's line.
            const Presence application = Probe(ApplicationVendorId, ApplicationProductId);
            if (application == Presence::Present) {
                ForgetKeptResultUnless(DeviceState::ApplicationMode);
                break;
            }
            const Presence bootloader = Probe(BootloaderVendorId, BootloaderProductId);
            if (bootloader == Presence::Present) {
                ForgetKeptResultUnless(DeviceState::BootloaderReady);
                break;
            }
            const bool notAllowed =
                application == Presence::NotAllowed || bootloader == Presence::NotAllowed;
            ShowStateAfterRemoval(notAllowed ? DeviceState::NotAllowed : DeviceState::NoDevice);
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
    keptNote_.clear();
    closeCutsRun_ = false;
    Screen& screen = state_.screen;
    // A new run starts from an empty bar, its button already gone: nothing of the last run
    // shows meanwhile.
    screen.strip = Strip::Updating;
    screen.failure.reset();
    screen.failureWords.clear();
    screen.note.clear();
    screen.updateShown = screen.updateEnabled = false;
    screen.progress = runPosition_ = 0;
    screen.progressShown = true;
    lastProgressAt_ = link_.clock.TickCount();
    Publish();
    view_.GiveReaderATurn(timings_.readerTurn);
    // The one call of the run. Its record leaves open whether the application came back: the
    // window judges that later, on its result-due timer, and must not block for it here.
    // A close waits for the end command, unless the controller has stopped answering: then
    // the stop ends the connection at the next wait slice, and the record says so.
    StopWatch closeCut([this] { return closeCutsRun_; });
    RunRequest request;
    request.stop = &closeCut;
    const UpdateResult run = UpdateService(settings_).Run(
        session_, *this, [this] { OnBootloaderOpened(); }, request);
    // The window has no place for it; said on stderr, in the command line's words.
    if (!run.write.problem.empty()) {
        std::cerr << "firmware-updater: the record: " << run.write.problem << "\n";
    }
    lastOutcome_ = run.outcome;
    // A connection the close ended reads as a device gone; it was the reply that never came.
    if (closeCutsRun_) session_.failure.deviceGone = false;
    state_.phase = FlowState::Phase::ResultDue;
    runEndedAt_ = link_.clock.TickCount();
    // Only a written image waits for the controller to come back as its application; a failed
    // run is judged already, so its failure shows at once. A close polls for the return.
    auto wait = std::chrono::milliseconds(0);
    if (run.outcome == UpdateOutcome::Programmed) {
        wait = state_.closePending ? timings_.applicationPoll : timings_.resultDue;
        screen.strip = Strip::None;
        SetRunNote(note_words::CheckingRestart);
    }
    view_.StartTimer(FlowTimer::ResultDue, wait);
    if (run.outcome == UpdateOutcome::BootloaderNotFound) screen.progressShown = false;
    Publish();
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
        screen.note.clear();
        const std::string whatToDo(FailureWhatToDo(verdict.reason));
        if (success) {
            keptNote_ = Translate(note_words::Updated);
            lastState_ = DeviceState::ApplicationMode;
        } else {
            screen.failure = verdict.reason;
            screen.failureWords = verdict.why + '\n' + whatToDo;
            keptNote_ = std::string(Translate(note_words::LastUpdateFailed)) + ' ' + verdict.why +
                        '\n' + whatToDo;
            lastState_ =
                link_.deviceHandle.IsOpen() ? DeviceState::BootloaderReady : DeviceState::NoDevice;
        }
    }
    screen.progressShown = false;
    Publish();
    // The result stays up for its pause (shorter when a close waits); whatever arrives
    // meanwhile waits for its end.
    state_.phase = FlowState::Phase::ResultPause;
    resultShownAt_ = link_.clock.TickCount();
    view_.StartTimer(FlowTimer::ResultDue,
                     state_.closePending ? timings_.resultBeforeClose : timings_.resultPause);
}

bool UpdaterFlow::ApplicationStillAwaited() {
    // Only a close polls; otherwise the wait is one interval, as designed.
    if (!state_.closePending || lastOutcome_ != UpdateOutcome::Programmed) return false;
    if (Elapsed(runEndedAt_, link_.clock.TickCount()) >= timings_.resultDue) return false;
    return !ApplicationReturned(backend_);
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
            } else if (!ApplicationStillAwaited()) {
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
    if (state_.phase == Phase::Idle) {
        Close();
        return true;
    }
    // Cutting the transfer could leave the controller without firmware: the window closes
    // once the run has sent its end command and its result has been up a moment. Said at once.
    const bool first = !state_.closePending;
    state_.closePending = true;
    if (state_.phase == Phase::ResultPause) {
        const auto shownFor = Elapsed(resultShownAt_, link_.clock.TickCount());
        if (shownFor >= timings_.resultBeforeClose) {
            putOff_.clear();
            Close();
            return true;
        }
        if (first) view_.StartTimer(FlowTimer::ResultDue, timings_.resultBeforeClose - shownFor);
        return false;
    }
    if (state_.phase == Phase::ResultDue && lastOutcome_ == UpdateOutcome::Programmed && first) {
        view_.StartTimer(FlowTimer::ResultDue, timings_.applicationPoll);
    }
    state_.screen.note = Translate(note_words::ClosePending);
    Publish();
    return false;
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
