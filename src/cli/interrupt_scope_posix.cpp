// Ctrl-C on POSIX systems: SIGINT sets a flag that the run reads between its steps.
#include <csignal>

#include "cli/interrupt_scope.h"

namespace fu {
namespace {

volatile std::sig_atomic_t interruptRequested = 0;
void (*previousHandler)(int) = SIG_DFL;

extern "C" void OnInterrupt(int) {
    interruptRequested = 1;
}

}  // namespace

InterruptScope::InterruptScope() {
    interruptRequested = 0;
    previousHandler = std::signal(SIGINT, OnInterrupt);
}

InterruptScope::~InterruptScope() {
    std::signal(SIGINT, previousHandler);
}

bool InterruptScope::Requested() const {
    return interruptRequested != 0;
}

}  // namespace fu
