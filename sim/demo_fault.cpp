#include "sim/demo_fault.h"

namespace fu {
namespace {

// Packets 1 to 7 connect and start programming; from 8 on the image's continuation packets flow.
constexpr std::uint32_t MidTransferPacket = 20;

}  // namespace

void ArmDemoFault(SimulatedController& controller, DemoFault fault) {
    // Ordinals count from the record's start, so the fault lands in the next update's transfer.
    controller.ClearFaults();
    controller.ClearRecord();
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
    }
}

}  // namespace fu
