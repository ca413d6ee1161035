// @brief UpdaterWindow: the updater's one window, a Qt view over the window's behaviour.
#pragma once

#include <QHash>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <array>
#include <memory>

#include "design/design_table.h"
#include "flow/updater_flow.h"
#include "ui/picture.h"

namespace fu {

/// Builds the widgets of the design, shows the flow's screen on them through the design table,
/// moves the focus and the words for a reader, and runs the flow's timers. It decides nothing.
/// The backend, clock and notice source must outlive it. Construction is the start-up sequence.
class UpdaterWindow final : public QWidget, private FlowView {
  public:
    UpdaterWindow(HidBackend& backend, Clock& clock, DeviceNoticeSource& notices,
                  FlowTimings timings = {}, FirmwareToWrite firmware = {},
                  UpdateSettings settings = DefaultUpdateSettings());
    ~UpdaterWindow() override;
    UpdaterWindow(const UpdaterWindow&) = delete;
    UpdaterWindow& operator=(const UpdaterWindow&) = delete;

    UpdaterFlow& Flow() { return *flow_; }
    const UpdaterFlow& Flow() const { return *flow_; }
    /// The widget of a picture of the design table.
    Picture* PictureOf(const PictureDesign& design) const;
    QTimer* TimerOf(FlowTimer timer) const { return timers_[static_cast<std::size_t>(timer)]; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    // The construction's steps, in the order the widgets stack and take the focus.
    void SetUpFrame();
    void CreatePictures();
    void CreateUpdateButton();
    void CreateProgressBar();
    void CreateFailureLine();
    void CreateTimers();

    void Show(const Screen& screen) override;
    void StartTimer(FlowTimer timer, std::chrono::milliseconds interval) override;
    void StopTimer(FlowTimer timer) override;
    void CloseWindow() override;
    void GiveReaderATurn(std::chrono::milliseconds duration) override;
    void ProcessPendingMessages() override;
    /// Starts drawing the pictures shown now on other threads, beside the window's start; a
    /// picture drawn alike is started once.
    void DrawFirstScreenAside();
    /// Renders the next picture not yet rendered, then lets the event loop turn.
    void PrepareOtherPictures();

    QPushButton* updateButton_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    /// On a failure screen: why it failed, then what to do.
    QLabel* failureLine_ = nullptr;
    std::array<Picture*, PictureDesigns.size()> pictures_{};
    /// Pictures drawn alike (the application's two frames) share the first one's pixmap.
    QHash<QByteArray, const Picture*> pictureOfDesign_;
    std::array<QTimer*, TimerDesigns.size()> timers_{};
    bool updateCouldAct_ = false;
    std::unique_ptr<UpdaterFlow> flow_;
};

}  // namespace fu
