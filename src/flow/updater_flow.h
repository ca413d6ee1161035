// @brief UpdaterFlow: everything the window decides, from device notices to the update's result.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "device/clock.h"
#include "device/device_notice.h"
#include "device/device_notice_source.h"
#include "device/hid_backend.h"
#include "flow/flow_view.h"
#include "flow/screen.h"
#include "image/embedded_firmware.h"
#include "isp/progress_port.h"
#include "isp/session.h"
#include "isp/update_run.h"
#include "update/update_service.h"

namespace fu {

/// The outcome of an evaluation of the attached devices. NotAllowed: a receiver in either form
/// is listed but this account may not open it.
enum class DeviceState { NoDevice, ApplicationMode, BootloaderReady, NotAllowed };

/// Every interval the behaviour runs on. The product uses the designed values; tests scale them.
struct FlowTimings {
    std::chrono::milliseconds firstAnimationFrame{200};  // until an animation sets its pace
    std::chrono::milliseconds noDeviceFrame{500};
    std::chrono::milliseconds applicationFrame{200};
    std::chrono::milliseconds backToDevice{4000};
    std::chrono::milliseconds resultDue{5000};
    std::chrono::milliseconds resultPause{4000};  // the result stays up, acting on nothing
    // Before the transfer keeps the thread busy, a screen reader's turn to take in "Updating"
    // (at most this; the view ends it once the reader has stopped asking): it asks the window
    // many questions per screen, which a run answers only between chunks (2 s late, measured
    // with Orca 43).
    std::chrono::milliseconds readerTurn{2000};
    /// A reply awaited this long is said not to have come yet (the device's own deadline, up to
    /// 20 s for the erase, does not change).
    std::chrono::milliseconds notAnsweredYet{5000};
    /// With a close asked for, a reply awaited this long means the controller stopped
    /// answering: the connection is ended at the next wait slice rather than waited out.
    std::chrono::milliseconds unansweredBeforeCut{250};
    /// With a close asked for, the result stays up this long before the window closes; the
    /// application's return is looked for this often meanwhile.
    std::chrono::milliseconds resultBeforeClose{1000};
    std::chrono::milliseconds applicationPoll{250};

    /// Every interval divided by `divisor`, keeping their order and ratios; but for the two
    /// that measure the device's replies, which keep the device's pace.
    FlowTimings ScaledDown(int divisor) const;
};

/// The image an Update writes and the checksum the device must then report.
struct FirmwareToWrite {
    HexLines lines = EmbeddedFirmwareLines();
    std::uint16_t expectedChecksum = EmbeddedFirmwareChecksum();
};

/// Where the behaviour stands: one value, changed only by its inputs.
struct FlowState {
    enum class Phase {
        Idle,         // the attached device's screen, or a result whose pause is over
        Running,      // an update runs (its messages are pumped)
        ResultDue,    // the run returned; its result shows once the wait is over
        ResultPause,  // the result shows; what arrives waits until its pause is over
        Closed,       // the window is closed and reacts to nothing
    };
    Phase phase = Phase::Idle;
    /// A close asked for during a run or the result's pause, carried out at its end.
    bool closePending = false;
    /// The animation the animation timer runs: its scene, the frame its next tick shows, and
    /// its pace (an animation that sets none keeps the last one's).
    bool animating = false;
    Scene animatedScene = Scene::Blank;
    int nextFrame = 0;
    std::chrono::milliseconds animationInterval{};
    Screen screen;
};

/// The window's behaviour without a toolkit. It drives the backend, clock and notice source
/// it is given and its view (all must outlive it), and owns the program's one IspLink,
/// IspConnection and FirmwareImage. Start() is the start-up sequence.
class UpdaterFlow final : private ProgressPort {
  public:
    UpdaterFlow(HidBackend& backend, Clock& clock, DeviceNoticeSource& notices, FlowView& view,
                FlowTimings timings = {}, FirmwareToWrite firmware = {},
                UpdateSettings settings = DefaultUpdateSettings());
    ~UpdaterFlow() override;
    UpdaterFlow(const UpdaterFlow&) = delete;
    UpdaterFlow& operator=(const UpdaterFlow&) = delete;

    /// Finds the devices, shows their screen and starts following notices.
    void Start();

    // Inputs.
    void DeviceChange(DeviceNotice notice);
    /// The Update press. Returns once the run (if one starts) has returned.
    void PressUpdate();
    /// A close asked for; true when the window may close now, false when it is put off until
    /// the run or the result's pause is over (the view is then told to close).
    bool RequestClose();
    void TimerTick(FlowTimer timer);

    const FlowState& State() const { return state_; }
    const Screen& Shown() const { return state_.screen; }
    /// The transaction layer's record; its device handle is the window's one handle.
    const IspLink& Link() const { return link_; }

  private:
    /// What arrived during the result's pause, handled in order once it is over.
    using PutOff = std::variant<DeviceNotice, FlowTimer, std::monostate>;  // monostate: a press

    int Position() const override;
    void SetPosition(int position) override;

    void Publish();
    void StartAnimation(Scene scene, std::optional<std::chrono::milliseconds> interval);
    void StopAnimation();
    void NextFrame();
    enum class Presence { Absent, Present, NotAllowed };
    Presence Probe(long vendorId, long productId);
    /// Needs the device handle empty; keeps the bootloader's handle when found.
    DeviceState FindDeviceState();
    DeviceState EvaluateDeviceState();
    void ShowDeviceScreen(DeviceState state);
    /// A removal that leaves another device state than the one last shown: the person acted on
    /// the last result, whose note goes.
    void ShowStateAfterRemoval(DeviceState state);
    void ForgetKeptResultUnless(DeviceState state);
    void WaitSlice();
    /// A note of the run's own, unless the close's note holds the line.
    void SetRunNote(std::string_view words);
    bool ApplicationStillAwaited();
    void BackToDevice();
    void RunUpdate();
    void OnBootloaderOpened();
    void ShowResult();
    void EndResultPause();
    void Close();

    HidBackend& backend_;
    DeviceNoticeSource& notices_;
    FlowView& view_;
    const FlowTimings timings_;
    const UpdateSettings settings_;
    IspLink link_;
    IspConnection connection_;
    std::unique_ptr<FirmwareImage> image_;
    IspSession session_;
    UpdateOutcome lastOutcome_ = UpdateOutcome::BootloaderNotFound;
    /// The run's own position; the bar shows it clamped to its scale, never going back.
    int runPosition_ = 0;
    Ticks lastProgressAt_{};
    Ticks runEndedAt_{};
    Ticks resultShownAt_{};
    /// Set in a wait slice once a close finds the controller not answering; the run's stop.
    bool closeCutsRun_ = false;
    /// How the last update ended, kept on the device screens until a press or an unplug.
    std::string keptNote_;
    DeviceState lastState_ = DeviceState::NoDevice;
    FlowState state_;
    std::vector<PutOff> putOff_;
};

}  // namespace fu
