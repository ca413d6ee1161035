// @brief What goes wrong on the demo's next update, and how the simulated controller is told.
#pragma once

#include "sim/simulated_controller.h"

namespace fu {

enum class DemoFault { None, DamagedReply, DeadDevice, WrongChecksum };

/// Clears the controller's faults and record, then plans `fault` for the packets of the next
/// update. Call again whenever a new update may start from packet one (on each bootloader plug).
void ArmDemoFault(SimulatedController& controller, DemoFault fault);

}  // namespace fu
