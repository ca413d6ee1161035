// @brief Measures the processor time a receive uses while it waits out its deadline on a
// device that never answers (the simulated controller on the real clock).
//
// Usage: receive-wait [command in hex, default a0]  (a0: 20000 ms deadline; a6: 5000 ms)

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "device/hid_device_finder.h"
#include "isp/link.h"
#include "sim/simulated_setup.h"

namespace {

std::chrono::microseconds ProcessorTime() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto of = [](const timeval& t) {
        return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
    };
    return of(usage.ru_utime) + of(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace fu;
    const auto command = argc > 1 ? static_cast<IspCommand>(std::strtoul(argv[1], nullptr, 16))
                                  : IspCommand::UpdateAprom;

    SimulatedSetup setup(SimClock::Mode::Real);
    setup.controller.PlugBootloader();
    setup.controller.InjectFault(SimFault::NoReply, 1, true);
    IspLink link(setup.clock);
    link.deviceHandle.Assign(FindHidDevice(setup.backend, BootloaderVendorId, BootloaderProductId));
    // As when the first programming packet's reply is awaited: counter 4 during the wait.
    link.packetCounter = 3;
    link.currentCommand = command;
    PreparePacket(link, command);
    if (!SendPacket(link)) {
        std::fprintf(stderr, "receive-wait: the packet could not be sent\n");
        return 1;
    }

    const auto wallStart = std::chrono::steady_clock::now();
    const auto cpuStart = ProcessorTime();
    const bool received = ReceiveReply(link);
    const auto cpu = ProcessorTime() - cpuStart;
    const auto wall = std::chrono::steady_clock::now() - wallStart;

    const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::printf(
        "command 0x%02X: deadline %lld ms, waited %.1f ms, processor time %.3f ms, last error %d\n",
        static_cast<unsigned>(command), static_cast<long long>(ReplyDeadline(command).count()),
        ms(wall), ms(cpu), static_cast<int>(link.lastError));
    return !received && link.lastError == IspError::IspTimeout ? 0 : 1;
}
