#include "sim/demo_fault.h"

namespace fu {
namespace {

// Packets 1 to 7 connect and start programming; from 8 on the image's continuation packets flow.
constexpr std::uint32_t MidTransferPacket = 20;
// Longer than anyone watches a demo.
constexpr std::chrono::microseconds NeverStarts = std::chrono::hours(24);

}  // namespace

void ArmDemoFault(SimulatedController& controller, DemoFault fault) {
    // Ordinals count from the record's start, so the fault lands in the next update's transfer.
    controller.ClearFaults();
    controller.ClearRecord();
    // Only "not started" holds the application back; whatever pace was set otherwise stays.
    if (controller.ApplicationStartDelay() == NeverStarts) {
        controller.SetApplicationStartDelay(SimulatedController::DefaultApplicationStartDelay);
    }
    switch (fault) {
        case DemoFault::None:
            break;
        case DemoFault::DamagedReply:
            controller.InjectFault(Fault(SimFault::WrongEcho, MidTransferPacket, false));
            break;
        case DemoFault::DeadDevice:
            controller.InjectFault(Fault(SimFault::NoReply, MidTransferPacket, true));
            break;
        case DemoFault::WrongChecksum:
            controller.InjectFault(Fault(SimFault::WrongChecksum, 1, true));
            break;
        case DemoFault::DamagedReplies:
            controller.InjectFault(Fault(SimFault::WrongEcho, MidTransferPacket, true));
            break;
        case DemoFault::NotStarted:
            controller.SetApplicationStartDelay(NeverStarts);
            break;
        case DemoFault::NotFoundAfterUpdate:
            break;  // acts at the press, DemoFaultAtUpdateStart
    }
}

void DemoFaultAtUpdateStart(SimulatedController& controller, DemoFault fault) {
    if (fault == DemoFault::NotFoundAfterUpdate) controller.Unplug();
}

}  // namespace fu
