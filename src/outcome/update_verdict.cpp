/*
 * Gives the word for a judged update, falling back on the failure reason's name when no other
 * result applies.
 */
#include "outcome/update_verdict.h"

#include "outcome/exit_code.h"

namespace fu {

std::string_view VerdictName(const UpdateVerdict& verdict) {
    switch (verdict.result) {
        case UpdateVerdict::Result::Updated:
            return "Updated";
        case UpdateVerdict::Result::Written:
            return "Written";
        case UpdateVerdict::Result::Interrupted:
            return "Interrupted";
        case UpdateVerdict::Result::Failed:
            // `reason` counts only from here on; for the other results it may still hold its
            // default.
            break;
    }
    return FailureReasonName(verdict.reason);
}

}  // namespace fu
