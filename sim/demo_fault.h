// @brief What goes wrong on the demo's next update, and how the simulated controller is told.
#pragma once

#include <array>

#include "sim/simulated_controller.h"

namespace fu {

/// DamagedReply is one damaged reply, which a resend mends (the update succeeds); the others
/// but None each end in the failure the window shows for them.
enum class DemoFault {
    None,
    DamagedReply,
    DeadDevice,
    WrongChecksum,
    DamagedReplies,       // every reply from mid-transfer on: the resends run out
    NotStarted,           // written and verified, but the application never comes up
    NotFoundAfterUpdate,  // pulled out as Update is pressed: the update finds no bootloader
};

/// The panels' choices, in their order.
inline constexpr std::array<DemoFault, 7> DemoFaultChoices{DemoFault::None,
                                                           DemoFault::DamagedReply,
                                                           DemoFault::DeadDevice,
                                                           DemoFault::WrongChecksum,
                                                           DemoFault::DamagedReplies,
                                                           DemoFault::NotStarted,
                                                           DemoFault::NotFoundAfterUpdate};

/// Clears the controller's faults and record, then plans `fault` for the packets of the next
/// update. Call again whenever a new update may start from packet one (on each bootloader plug).
void ArmDemoFault(SimulatedController& controller, DemoFault fault);

/// What `fault` does as an update starts, before the update looks for the bootloader (the
/// window's probes must not trigger it): "not found after Update" unplugs the controller.
void DemoFaultAtUpdateStart(SimulatedController& controller, DemoFault fault);

}  // namespace fu
