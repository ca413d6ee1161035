// @brief TForm1: the updater's one window, with its pictures, device tracking and the update run.
#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "device/clock.h"
#include "device/device_notice_source.h"
#include "device/hid_backend.h"
#include "image/embedded_firmware.h"
#include "isp/progress_port.h"
#include "isp/session.h"
#include "isp/update_run.h"
#include "ui/form_design.h"
#include "ui/picture.h"

namespace fu {

/// The outcome of an evaluation of the attached devices; never stored. NotAllowed: a receiver
/// in either form is listed but this account may not open it.
enum class DeviceState { NoDevice, ApplicationMode, BootloaderReady, NotAllowed };

/// The failure screen's two lines: why the update failed, then what to do.
QString FailureReasonText(UpdateOutcome outcome, const IspRunFailure& failure,
                          std::uint16_t expectedChecksum);

/// The image an Update writes and the checksum the device must then report.
struct FirmwareToWrite {
    HexLines lines = EmbeddedFirmwareLines();
    std::uint16_t expectedChecksum = EmbeddedFirmwareChecksum();
};

/// The window keeps its form design's names. It drives the backend, clock and notice source it
/// is given (all must outlive it) and owns the program's one IspLink, IspConnection and
/// FirmwareImage. Construction is the start-up sequence: it finds the devices and shows a screen.
class TForm1 final : public QWidget, private MessagePump, private ProgressPort {
  public:
    TForm1(HidBackend& backend, Clock& clock, DeviceNoticeSource& notices, FormTimings timings = {},
           FirmwareToWrite firmware = {});
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    Picture* Image1;
    Picture* Image2;
    Picture* Image3;
    Picture* Image4;
    Picture* Image5;
    Picture* Image6;
    Picture* Image7;
    Picture* Image8;
    Picture* Image9;
    Picture* Image10;
    Picture* Image11;
    Picture* Image12;
    Picture* Image13;
    Picture* Image14;
    Picture* Image15;
    Picture* Image16;
    Picture* Image17;
    Picture* Image18;
    Picture* Image19;
    /// The screen of a receiver this account may not open; a screen picture like Image2..12.
    Picture* ImageNotAllowed;
    QPushButton* Button3;
    /// On a failure screen: why it failed, then what to do.
    QLabel* FailureReason;
    QProgressBar* ProgressBar1;
    QTimer* Timer1;
    QTimer* Timer2;
    QTimer* Timer3;

    void Button3Click();
    void FormClose();
    void Timer1Timer();
    void Timer2Timer();
    void Timer3Timer();
    /// The device-change handler: the window's reaction to one arrival or removal notice.
    void DeviceChange(DeviceNotice notice);

    void HideScreens();
    void HideStrips();
    void StartAnimation(int first, int count,
                        std::optional<std::chrono::milliseconds> interval = std::nullopt);
    void StopAnimation();
    /// Needs the device handle empty; keeps the bootloader's handle when found.
    DeviceState EvaluateDeviceState();
    void ShowDeviceScreen(DeviceState state);
    void ReleaseDeviceHandle();
    /// The hook the update run calls once the bootloader is open.
    void OnBootloaderOpened();

    bool UpdateFinished = false;
    bool UpdateSucceeded = false;

    /// The transaction layer's record; its device handle is the window's one handle.
    const IspLink& Link() const { return link_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void ProcessPendingMessages() override;
    /// Keeps the window painted and taking a close while a reply is awaited; handles the same
    /// messages as the run's pumping, under the same guards.
    void KeepAlive();
    /// The result screen's pause: the window paints but acts on nothing until it ends.
    void PauseForResult();
    /// During the result pause a handler runs afterwards instead; true when it was put off.
    bool PutOffWhilePausing(std::function<void()> handler);
    int Position() const override;
    void SetPosition(int position) override;

    enum class Presence { Absent, Present, NotAllowed };
    Presence Probe(long vendorId, long productId);
    bool IsPresent(long vendorId, long productId);
    /// Renders the next picture not yet rendered, then lets the event loop turn.
    void PrepareOtherPictures();
    /// Brings what the screen now says to a screen reader; does nothing when nothing changed.
    void AnnounceScreen();

    HidBackend& backend_;
    Clock& clock_;
    DeviceNoticeSource& notices_;
    const FormTimings timings_;
    IspLink link_;
    IspConnection connection_;
    std::unique_ptr<FirmwareImage> image_;
    IspSession session_;

    int firstFrame_ = 0;
    int frameCount_ = 0;
    int animationCounter_ = 0;

    bool runInProgress_ = false;
    UpdateOutcome lastOutcome_ = UpdateOutcome::BootloaderNotFound;
    bool pausing_ = false;
    std::vector<std::function<void()>> putOff_;
    bool closeRequested_ = false;
    bool closed_ = false;
};

}  // namespace fu
