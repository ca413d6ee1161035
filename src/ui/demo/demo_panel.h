// @brief The demo edition's control panel: plug the simulated controller and choose its fault.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include "sim/simulated_controller.h"

namespace fu {

/// What goes wrong on the next update, if anything.
enum class DemoFault { None, DamagedReply, DeadDevice, WrongChecksum };

/// A small separate window. Also lets the controller's scheduled events (the application
/// starting after an update) happen as their time comes.
class DemoPanel final : public QWidget {
  public:
    explicit DemoPanel(SimulatedController& controller);

    void PlugApplication();
    void PlugBootloader();
    void Unplug();
    void ChooseFault(DemoFault fault);

  private:
    /// Arms the chosen fault for the packets of the next update.
    void ArmFault();
    void ShowForm();

    SimulatedController& controller_;
    DemoFault fault_ = DemoFault::None;
    QComboBox* faultChoice_;
    QLabel* formLabel_;
    QTimer eventTimer_;
};

}  // namespace fu
