/*
 * Takes one update from the press to a judged and stored result. Run gathers what the record
 * needs, takes the receiver's lock, hangs its observer and the stop's check on the link, calls
 * RunFirmwareUpdate, takes the hooks off again, and passes the outcome through Judge into the
 * record. The StopWatch is shared with the caller: Run lends it the session, and its check, made
 * from inside the link's waits, ends the connection. ApplicationReturned and Judge stand outside
 * the class, so a caller that does not let Run wait can finish the judgement itself.
 */
#include "update/update_service.h"

#include <algorithm>
#include <utility>

#include "device/hid_device_finder.h"
#include "image/embedded_firmware.h"
#include "isp/connection.h"
#include "language/translation.h"
#include "record/finished_run.h"
#include "update/receiver_lock.h"

namespace fu {
namespace {

// The device found is a temporary, released at the end of the expression: the probe keeps no
// handle.
bool Present(HidBackend& backend, long vendorId, long productId) {
    return FindHidDevice(backend, vendorId, productId) != nullptr;
}

// The interface the run's finder will take: the first listed in the bootloader's form.
std::optional<HidInterfaceInfo> FirstBootloaderInterface(HidBackend& backend) {
    for (const HidInterfaceInfo& info : backend.ListInterfaces()) {
        if (info.vendorId == BootloaderVendorId && info.productId == BootloaderProductId) {
            return info;
        }
    }
    // Without an interface Run has no path to lock, so it goes on unlocked and RunFirmwareUpdate
    // settles the outcome.
    return std::nullopt;
}

}  // namespace

UpdateSettings DefaultUpdateSettings() {
    UpdateSettings settings;
    settings.recordFile = DefaultRecordFile(ProcessEnvironment);
    settings.programVersion = UPDATER_VERSION;
    settings.imageCaption = std::string(EmbeddedFirmwareCaption());
    return settings;
}

UpdateSettings DemoUpdateSettings() {
    UpdateSettings settings = DefaultUpdateSettings();
    // An empty path stays empty, so a demo without a home writes no record either.
    if (settings.recordFile) settings.recordFile = DemoRecordFile(*settings.recordFile);
    settings.notAllowedCause = DemoNotAllowedCause;
    return settings;
}

void StopWatch::Check() {
    // Does nothing until a stop is asked for, outside a run (no session lent), or once the
    // connection has been ended.
    if (!Requested() || ended_ || session_ == nullptr) return;
    // Set before the call: should ending the connection wait on the link, the wait slice would
    // come back here and must not end it twice.
    ended_ = true;
    EndConnection(*session_);
}

bool ApplicationReturned(HidBackend& backend, DeviceHandle* bootloader) {
    std::unique_ptr<HidDevice> found =
        FindHidDevice(backend, BootloaderVendorId, BootloaderProductId);
    const bool bootloaderGone = found == nullptr;
    // The caller's handle is replaced either way: by the open bootloader, or by nothing once it is
    // gone.
    if (bootloader != nullptr) bootloader->Assign(std::move(found));
    // When no caller took the device, it is let go here, before the application is looked for.
    found.reset();
    return bootloaderGone && Present(backend, ApplicationVendorId, ApplicationProductId);
}

// The order of the cases decides: a stop outranks even a programmed image. After that
// `applicationStarted` has three values: true gives Updated, empty gives Written, and false falls
// through to Failed although the outcome is Programmed.
UpdateVerdict Judge(UpdateOutcome outcome, const IspRunFailure& failure,
                    std::uint16_t expectedChecksum, std::optional<bool> applicationStarted,
                    bool interrupted) {
    UpdateVerdict verdict;
    using Result = UpdateVerdict::Result;
    if (interrupted) {
        verdict.result = Result::Interrupted;
        verdict.why = Translate("Stopped by the user.");
    } else if (outcome == UpdateOutcome::Programmed && applicationStarted == true) {
        verdict.result = Result::Updated;
    } else if (outcome == UpdateOutcome::Programmed && !applicationStarted) {
        // Tests for an empty optional, not for a false value: nobody has asked after the
        // application yet.
        verdict.result = Result::Written;
    } else {
        verdict.result = Result::Failed;
        verdict.reason = FailureReasonFor(outcome, failure, expectedChecksum);
        verdict.why = FailureWhy(verdict.reason, failure, expectedChecksum);
    }
    return verdict;
}

BootloaderSearch UpdateService::WaitForBootloader(HidBackend& backend, Clock& clock,
                                                  std::chrono::seconds wait, const StopWatch* stop,
                                                  const std::function<void(long)>& secondsLeft) {
    const auto stopped = [stop] { return stop != nullptr && stop->Requested(); };
    // The bootloader may take a moment to appear, and its node a moment more to be ours.
    OpenFailure failure = OpenFailure::None;
    const Ticks start = clock.TickCount();
    // No real count is -1, so the first one is told.
    long shownLeft = -1;
    bool found = false;
    for (;;) {
        // Cleared each round, so that only the last attempt decides between NotAllowed and
        // NotFound.
        failure = OpenFailure::None;
        if (FindHidDevice(backend, BootloaderVendorId, BootloaderProductId, failure)) {
            found = true;
            break;
        }
        const auto elapsed = Elapsed(start, clock.TickCount());
        // Checked after the attempt, so a wait of zero still tries once.
        if (elapsed >= wait) break;
        // Rounded up: with a 3 s wait, 0 ms and 250 ms elapsed both give 3, told once, and 1000 ms
        // gives 2. Zero is never told, as the loop has ended by then.
        const long left =
            static_cast<long>(std::chrono::ceil<std::chrono::seconds>(wait - elapsed).count());
        if (left != shownLeft) {
            if (secondsLeft) secondsLeft(left);
            shownLeft = left;
        }
        if (stopped()) return BootloaderSearch::Stopped;
        // The last sleep is cut to what is left of the wait; one more attempt follows it.
        clock.Sleep(std::min<std::chrono::milliseconds>(PresencePoll, wait - elapsed));
    }
    // A stop asked for during the last attempt wins, even over a bootloader that was found.
    if (stopped()) return BootloaderSearch::Stopped;
    if (failure == OpenFailure::NotAllowed) return BootloaderSearch::NotAllowed;
    return found ? BootloaderSearch::Found : BootloaderSearch::NotFound;
}

// Probes first and checks the time afterwards, so the application gets a last chance after the
// final sleep: 5000 ms at 250 ms a poll makes 20 sleeps and 21 probes if the probes took no time.
// False means stopped or timed out; Run tells them apart by asking the stop again.
bool UpdateService::AwaitApplication(HidBackend& backend, Clock& clock, const StopWatch* stop) {
    const Ticks since = clock.TickCount();
    for (;;) {
        if (ApplicationReturned(backend)) return true;
        if ((stop != nullptr && stop->Requested()) ||
            Elapsed(since, clock.TickCount()) >= ApplicationReturnWait) {
            return false;
        }
        clock.Sleep(PresencePoll);
    }
}

UpdateResult UpdateService::Run(IspSession& session, ProgressPort& progress,
                                const std::function<void()>& onBootloaderOpened,
                                const RunRequest& request) {
    // Comes before the interfaces are listed, since the callback may take the simulated receiver
    // away.
    if (settings_.runStarting) settings_.runStarting();
    FinishedRun run;
    run.start = settings_.now();
    run.programVersion = settings_.programVersion;
    run.imageCaption = settings_.imageCaption;
    // Listed before anything is opened: the lock needs the path.
    run.device = FirstBootloaderInterface(session.backend);
    // What an earlier run read must not pass for this run's.
    session.connection.bootloaderVersion = 0;
    session.connection.deviceId = 0;
    session.connection.configWords = {};

    IspLink& link = session.link;
    StopWatch* const stop = request.stop;
    std::function<void()> previousSlice;
    if (stop != nullptr) {
        // From here until the session is taken back, Check may end this connection. Clearing
        // `ended_` lets one StopWatch serve several runs.
        stop->session_ = &session;
        stop->ended_ = false;
        // The caller's own slice (a window's pumping) goes on beside the stop's check.
        previousSlice = link.waitSlice;
        // The caller's pump goes first, so a stop it brings in is acted on in the same slice.
        link.waitSlice = [stop, pump = previousSlice] {
            if (pump) pump();
            stop->Check();
        };
    }
    RunWatch watch(link.clock);
    // Held until the run has ended, application wait included; a receiver another run holds is
    // left alone, not even opened.
    const std::optional<ReceiverLock> lock =
        run.device ? std::optional<ReceiverLock>(std::in_place, run.device->path) : std::nullopt;
    // Only Busy keeps the run from starting; Unlocked goes on without a lock. The failure is
    // cleared because RunFirmwareUpdate is skipped and Judge would otherwise read an earlier
    // run's.
    if (lock && lock->Taken() == ReceiverLock::State::Busy) {
        session.failure = {};
        run.outcome = UpdateOutcome::ReceiverBusy;
    } else {
        IspObserver* const previous = std::exchange(link.observer, &watch);
        run.outcome = RunFirmwareUpdate(session, progress, onBootloaderOpened);
        link.observer = previous;
    }
    // Taken before the application wait, which therefore does not count towards the run's end.
    run.runEnd = watch.Now();

    const auto stopped = [stop] { return stop != nullptr && stop->Requested(); };
    if (run.outcome == UpdateOutcome::Programmed && request.awaitApplication && !stopped()) {
        run.applicationStarted = AwaitApplication(session.backend, link.clock, stop);
    }
    // Put back only after the application wait. The slice holds a pointer to the caller's
    // StopWatch, so it must not stay on the link after the run.
    if (stop != nullptr) {
        link.waitSlice = std::move(previousSlice);
        stop->session_ = nullptr;
    }
    // The stop is asked again here, so one that came during the application wait also gives
    // Interrupted.
    run.verdict = Judge(run.outcome, session.failure, session.expectedChecksum,
                        run.applicationStarted, stopped());

    UpdateResult result;
    result.outcome = run.outcome;
    result.applicationStarted = run.applicationStarted;
    result.verdict = run.verdict;
    result.record = RecordOfRun(run, session, watch);
    result.write = StoreRun(settings_.recordFile, result.record);
    return result;
}

}  // namespace fu
