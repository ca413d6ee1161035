#include "outcome/not_allowed_cause.h"

namespace fu {

// Any account may open a HID device here; the open is refused only while another program holds
// the receiver for itself, and Windows says nothing finer than that.
NotAllowedCause FindNotAllowedCause() {
    return NotAllowedCause::HeldByAnotherProgram;
}

NotAllowedCause DemoNotAllowedCause() {
    return NotAllowedCause::HeldByAnotherProgram;
}

}  // namespace fu
