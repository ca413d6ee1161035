// @brief SimulatedSetup: a clock, a simulated controller and a backend over it, built in order.
#pragma once

#include "sim/sim_backend.h"
#include "sim/sim_clock.h"
#include "sim/simulated_controller.h"

namespace fu {

/// Owns the three parts so that the backend and the devices it opened never outlive the
/// controller, nor the controller its clock.
struct SimulatedSetup {
    explicit SimulatedSetup(SimClock::Mode mode = SimClock::Mode::Simulated,
                            std::chrono::microseconds start = {})
        : clock(mode, start) {}
    SimulatedSetup(const SimulatedSetup&) = delete;
    SimulatedSetup& operator=(const SimulatedSetup&) = delete;

    SimClock clock;
    SimulatedController controller{clock};
    SimBackend backend{controller};
};

}  // namespace fu
