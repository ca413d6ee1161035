// @brief UpdateService: one update from the press to its judged result, for the window and the
// command line alike. It finds the receiver, runs RunFirmwareUpdate watched for the record,
// waits for the application when asked to, takes a stop request, judges the result once, and
// hands the record the finished run.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "device/clock.h"
#include "device/device_handle.h"
#include "device/hid_backend.h"
#include "isp/progress_port.h"
#include "isp/session.h"
#include "isp/update_run.h"
#include "outcome/not_allowed_cause.h"
#include "outcome/update_verdict.h"
#include "pump/message_pump.h"
#include "record/record_file.h"
#include "record/run_record.h"

namespace fu {

/// How often presence is asked while waiting for the bootloader or the application.
inline constexpr std::chrono::milliseconds PresencePoll{250};
/// How long a written controller has to come back as its application (as the window waits).
inline constexpr std::chrono::milliseconds ApplicationReturnWait{5000};

/// The program's settings for a run's record: its version, its built-in image's caption, the
/// user's record file.
struct UpdateSettings {
    /// None: no record is written (the environment names no home).
    std::optional<std::filesystem::path> recordFile;
    std::string programVersion;
    std::string imageCaption;
    /// The wall-clock start written in the record.
    std::function<std::chrono::system_clock::time_point()> now = [] {
        return std::chrono::system_clock::now();
    };
    /// Why a receiver that is there may not be opened; the window asks each time it finds one
    /// refused.
    std::function<NotAllowedCause()> notAllowedCause = FindNotAllowedCause;
    /// Called as each run starts, before it looks for the bootloader: the demo editions' fault
    /// "not found after Update" takes the simulated receiver away here. None: nothing.
    std::function<void()> runStarting;
};

/// The program's own: its version, its built-in image, the user's record file.
UpdateSettings DefaultUpdateSettings();
/// The demo editions': the program's, but their runs of a simulated receiver go to their own
/// record beside the user's.
UpdateSettings DemoUpdateSettings();

/// A stop request (Ctrl-C): asked between the run's steps. A connection that stands is ended as
/// soon as it is seen, from within the run's waits; the run then fails on its next exchange.
class StopWatch final : public MessagePump {
  public:
    explicit StopWatch(std::function<bool()> requested) : requested_(std::move(requested)) {}
    bool Requested() const { return requested_ && requested_(); }
    void ProcessPendingMessages() override { Check(); }

  private:
    friend class UpdateService;
    void Check();

    std::function<bool()> requested_;
    IspSession* session_ = nullptr;
    bool ended_ = false;
};

/// What the bootloader search found.
enum class BootloaderSearch { Found, NotAllowed, NotFound, Stopped };

/// What one run asks for beyond the run itself.
struct RunRequest {
    /// After a run that wrote and verified the image, wait for the application's return; when
    /// false, the result leaves it open ("Written") and the caller judges it later (the window,
    /// on its own timer, with ApplicationReturned and Judge).
    bool awaitApplication = false;
    /// The session's message pump when the run takes a stop request; null: it takes none (the
    /// window's close waits for the run's end command).
    StopWatch* stop = nullptr;
};

struct UpdateResult {
    UpdateOutcome outcome = UpdateOutcome::BootloaderNotFound;
    /// Set when the run waited for the application.
    std::optional<bool> applicationStarted;
    UpdateVerdict verdict;
    RunRecord record;
    RecordWrite write;
};

/// The application's return, judged here alone: the bootloader no longer opens and the
/// application does. `bootloader`, when given, keeps the bootloader's handle if it still opens.
bool ApplicationReturned(HidBackend& backend, DeviceHandle* bootloader = nullptr);

/// The one judgement of a run: from its outcome, its saved failure, whether the application
/// came back (empty: not asked) and whether the person stopped it.
UpdateVerdict Judge(UpdateOutcome outcome, const IspRunFailure& failure,
                    std::uint16_t expectedChecksum, std::optional<bool> applicationStarted,
                    bool interrupted);

class UpdateService {
  public:
    explicit UpdateService(UpdateSettings settings = DefaultUpdateSettings())
        : settings_(std::move(settings)) {}

    /// Waits up to `wait` for the bootloader to open, polling; `secondsLeft` is told each whole
    /// second still to wait (first with the full wait), only while waiting.
    static BootloaderSearch WaitForBootloader(HidBackend& backend, Clock& clock,
                                              std::chrono::seconds wait, const StopWatch* stop,
                                              const std::function<void(long)>& secondsLeft);

    /// One update over `session`, judged and recorded. The link's observer and wait slice are
    /// restored afterwards. A failure to write the record only shows in the result's `write`.
    UpdateResult Run(IspSession& session, ProgressPort& progress,
                     const std::function<void()>& onBootloaderOpened, const RunRequest& request);

    const UpdateSettings& Settings() const { return settings_; }

  private:
    bool AwaitApplication(HidBackend& backend, Clock& clock, const StopWatch* stop);

    UpdateSettings settings_;
};

}  // namespace fu
