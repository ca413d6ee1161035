// @brief UpdateVerdict: how one update ended, as the update service judges it once.
#pragma once

#include <string>
#include <string_view>

#include "outcome/failure_reason.h"

namespace fu {

/// The judged result of one update: what the record keeps and the views and the command line say.
struct UpdateVerdict {
    enum class Result {
        Updated,      // written, verified, and the application came back
        Written,      // written and verified; whether the application came back is left open
        Interrupted,  // the person stopped the run
        Failed,       // `reason` says why
    };
    Result result = Result::Failed;
    FailureReason reason = FailureReason::BootloaderNotFound;  // meaningful when Failed
    std::string why;  // the failure's words ("Stopped by the user." when interrupted)
};

/// As the record writes it: "Updated", "Written", "Interrupted", or the reason's name.
std::string_view VerdictName(const UpdateVerdict& verdict);

}  // namespace fu
