// @brief The demo panel's words, which both demo editions' panels (Qt, Win32) show.
#pragma once

#include <string_view>

#include "sim/demo_fault.h"
#include "sim/simulated_controller.h"

namespace fu::demo_words {

inline constexpr std::string_view PanelTitle = "Simulated controller";
inline constexpr std::string_view PlugApplication = "Plug in running its &application";
inline constexpr std::string_view PlugBootloader = "Plug in with &Reset held (bootloader)";
inline constexpr std::string_view Unplug = "&Unplug";
inline constexpr std::string_view NotAllowed = "&Not allowed";
inline constexpr std::string_view FaultChoice = "Fault on the next update";

/// The fault's name in the panel's choice.
constexpr std::string_view FaultName(DemoFault fault) {
    switch (fault) {
        case DemoFault::None:
            return "None";
        case DemoFault::DamagedReply:
            return "One damaged reply (resent)";
        case DemoFault::DeadDevice:
            return "A dead device";
        case DemoFault::WrongChecksum:
            return "A wrong final checksum";
        case DemoFault::DamagedReplies:
            return "Damaged replies";
        case DemoFault::NotStarted:
            return "Written but not started";
        case DemoFault::NotFoundAfterUpdate:
            return "Not found after Update";
    }
    return {};
}

/// The panel's line on the controller's form (a refused one has each platform's words).
constexpr std::string_view FormLine(UsbForm form) {
    switch (form) {
        case UsbForm::Absent:
            return "Controller: unplugged";
        case UsbForm::Application:
            return "Controller: running its application";
        case UsbForm::Bootloader:
            return "Controller: in its bootloader";
    }
    return {};
}

}  // namespace fu::demo_words
