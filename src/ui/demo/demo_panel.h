// @brief The demo edition's control panel: plug the simulated controller and choose its fault.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "sim/demo_fault.h"
#include "sim/sim_backend.h"
#include "sim/simulated_controller.h"
#include "ui/demo/sim_notice_source.h"

namespace fu {

/// A small separate window. Also lets the controller's scheduled events (the application
/// starting after an update) happen as their time comes.
class DemoPanel final : public QWidget {
  public:
    /// With the backend and the window's notice source the panel can also take this account's
    /// rights to the receiver away ("Not allowed"); without them that choice is disabled.
    explicit DemoPanel(SimulatedController& controller, SimBackend* backend = nullptr,
                       SimNoticeSource* notices = nullptr);

    void PlugApplication();
    void PlugBootloader();
    void Unplug();
    void ChooseFault(DemoFault fault);
    /// An update starts: the chosen fault's part at the press, before the bootloader is looked
    /// for.
    void UpdateStarting() { DemoFaultAtUpdateStart(controller_, fault_); }
    /// Toggles whether this account may open the receiver, and raises a device notice as a
    /// replug after a change of rights would.
    void ToggleNotAllowed();
    /// The panel and `updater` are one demo: closing the panel closes `updater` (put off during
    /// a run, as any close), which ends the demo. `updater` must outlive the panel.
    void CloseWith(QWidget& updater) { updater_ = &updater; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    QWidget* updater_ = nullptr;
    /// Arms the chosen fault for the packets of the next update.
    void ArmFault();
    /// Takes the account's rights to the receiver away while the button is down.
    void FollowNotAllowed(bool notAllowed);
    void ShowForm();

    SimulatedController& controller_;
    SimBackend* backend_;
    SimNoticeSource* notices_;
    QPushButton* notAllowed_;
    DemoFault fault_ = DemoFault::None;
    QComboBox* faultChoice_;
    QLabel* formLabel_;
    QTimer eventTimer_;
};

}  // namespace fu
