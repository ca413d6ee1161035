// update-bench: the whole update of the built-in image against the simulated controller.
// With the default latency (each reply one 1 ms USB frame after its packet) the run should
// cost little more than the floor: the connection's 100 ms wait plus one frame per transaction,
// and the host should sleep, not spin, meanwhile. With zero latency it gives the host's own
// cost per transaction.
#include <sys/prctl.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "image/embedded_firmware.h"
#include "isp/update_run.h"
#include "sim/simulated_setup.h"

namespace {

using namespace fu;
using namespace std::chrono;

class NullProgress final : public ProgressPort {
  public:
    int Position() const override { return position_; }
    void SetPosition(int position) override { position_ = position; }

  private:
    int position_ = 0;
};

duration<double> ProcessorTime() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](timeval t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return duration<double>(seconds(usage.ru_utime) + seconds(usage.ru_stime));
}

struct RunFigures {
    duration<double> wall;
    duration<double> processor;
    std::size_t transactions;  // packets that awaited a reply
    UpdateOutcome outcome;
};

RunFigures RunOnce(SimClock::Mode mode, microseconds latency) {
    SimulatedSetup sim(mode);
    sim.controller.SetReplyLatency(latency);
    sim.controller.SetEraseLatency(latency);  // one frame like every other reply
    sim.controller.Bootloader().SetVersion(35);
    sim.controller.PlugBootloader();
    auto image = std::make_unique<FirmwareImage>();
    IspLink link(sim.clock);
    IspConnection connection;
    NoMessagePump pump;
    NullProgress progress;
    IspSession session{
        sim.backend, link, connection, *image, EmbeddedFirmwareLines(), EmbeddedFirmwareChecksum(),
        pump};

    const auto processorStart = ProcessorTime();
    const auto wallStart = steady_clock::now();
    const UpdateOutcome outcome = RunFirmwareUpdate(session, progress, {});
    const duration<double> wall = steady_clock::now() - wallStart;
    const auto processor = ProcessorTime() - processorStart;
    // Every packet but the end command awaits a reply.
    const std::size_t transactions = sim.controller.Packets().size() - 1;
    return {wall, processor, transactions, outcome};
}

template <typename T>
T Median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const bool costOnly = argc > 1 && std::string_view(argv[1]) == "--cost-only";
    // Timer slack would add up to 50 us to each of the simulated device's 1 ms waits; the figures
    // are about the host, so the device's clock is made as punctual as the kernel allows.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);

    constexpr int Runs = 5;
    constexpr microseconds Frame{1000};
    constexpr milliseconds ConnectionWait{100};
    std::vector<double> ratios, shares, walls;
    std::size_t transactions = 0;
    bool allProgrammed = true;
    for (int i = 0; i < (costOnly ? 0 : Runs); ++i) {
        const RunFigures run = RunOnce(SimClock::Mode::Real, Frame);
        transactions = run.transactions;
        allProgrammed = allProgrammed && run.outcome == UpdateOutcome::Programmed;
        const duration<double> floor = ConnectionWait + run.transactions * Frame;
        walls.push_back(run.wall.count() * 1e3);
        ratios.push_back(run.wall / floor);
        shares.push_back(run.processor / run.wall);
    }
    const double floorMs =
        duration<double, std::milli>(ConnectionWait + transactions * Frame).count();

    constexpr int CostRuns = 50;
    std::vector<double> costs;
    for (int i = 0; i < CostRuns; ++i) {
        const RunFigures run = RunOnce(SimClock::Mode::Simulated, microseconds(0));
        allProgrammed = allProgrammed && run.outcome == UpdateOutcome::Programmed;
        costs.push_back(duration<double, std::micro>(run.wall).count() /
                        static_cast<double>(run.transactions));
    }

    if (costOnly) {
        std::printf("host cost %.2f us per transaction\n", Median(costs));
        return 0;
    }
    const double ratio = Median(ratios), share = Median(shares), cost = Median(costs);
    std::printf(
        "update of the built-in image, %zu transactions, 1 ms reply latency, %d runs (median, "
        "min..max)\n",
        transactions, Runs);
    std::printf("  wall time          %8.1f ms   (%.1f..%.1f)\n", Median(walls),
                *std::min_element(walls.begin(), walls.end()),
                *std::max_element(walls.begin(), walls.end()));
    std::printf("  floor              %8.1f ms   (100 ms wait + %zu x 1 ms)\n", floorMs,
                transactions);
    std::printf("  wall / floor       %8.3f      (target <= 1.05; %.3f..%.3f)\n", ratio,
                *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
    std::printf("  processor / wall   %8.2f %%    (target <= 5 %%; %.2f..%.2f)\n", share * 100,
                *std::min_element(shares.begin(), shares.end()) * 100,
                *std::max_element(shares.begin(), shares.end()) * 100);
    std::printf("zero latency, simulated time, %d runs\n", CostRuns);
    std::printf("  host cost          %8.2f us per transaction (target <= 10; %.2f..%.2f)\n", cost,
                *std::min_element(costs.begin(), costs.end()),
                *std::max_element(costs.begin(), costs.end()));

    const bool met = allProgrammed && ratio <= 1.05 && share <= 0.05 && cost <= 10.0;
    std::printf("%s\n", met ? "targets met" : "TARGETS MISSED");
    return met ? 0 : 1;
}
