/*
 * Maps the cause found for a refused controller to the English words that tell the person how to
 * get access, each marked with Translatable.
 */
#include "language/translation.h"
#include "outcome/not_allowed_cause.h"

namespace fu {

std::string_view NotAllowedRemedy(NotAllowedCause cause) {
    switch (cause) {
        case NotAllowedCause::NoUdevRule:
            return Translatable(
                "The firmware updater's udev rule is not installed. Install the firmware updater "
                "package or its udev rule, then unplug the controller and plug it in again.");
        case NotAllowedCause::NoActiveSeat:
            return Translatable(
                "The udev rule lets only the session in use at this computer's screen use the "
                "controller, and this session is not it, as over ssh. Run the updater from the "
                "desktop session.");
        case NotAllowedCause::RuleNotApplied:
            return Translatable(
                "The udev rule is installed but was not applied to the controller. Have udev "
                "reload its rules, then unplug the controller and plug it in again.");
        // Leaves the switch for the return below it, which thus also answers a value that matches
        // no case. With no default label here, a compiler that warns about unhandled enumerators
        // can point out a newly added cause.
        case NotAllowedCause::HeldByAnotherProgram:
            break;
    }
    return Translatable(
        "Close the program that uses the controller, for example the controller's own software "
        "or another updater, then unplug the controller and plug it in again.");
}

}  // namespace fu
