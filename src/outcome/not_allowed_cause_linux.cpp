/*
 * Looks for the cause on the running system, using / and the process's real user ID.
 */
#include <unistd.h>

#include "outcome/not_allowed_cause.h"

namespace fu {

NotAllowedCause FindNotAllowedCause() {
    return UdevNotAllowedCause("/", static_cast<std::uint32_t>(getuid()));
}

NotAllowedCause DemoNotAllowedCause() {
    return NotAllowedCause::NoUdevRule;
}

}  // namespace fu
