// @brief The demo panel's window class and child control IDs, which other programs (tests,
// probes) look for. Plain constants.
#pragma once

namespace fu {

inline constexpr const wchar_t* DemoPanelClass = L"FirmwareUpdaterDemoPanel";

inline constexpr int FormLineId = 10;  // a STATIC: what the controller is doing
inline constexpr int PlugApplicationId = 11;
inline constexpr int PlugBootloaderId = 12;
inline constexpr int UnplugId = 13;
inline constexpr int NotAllowedId = 14;  // a push-like check box
inline constexpr int FaultGroupId = 20;  // the group box around the fault choices
/// The fault radio buttons, one per DemoFaultChoices entry, in its order.
inline constexpr int NoFaultId = 21;
inline constexpr int DamagedReplyId = 22;
inline constexpr int DeadDeviceId = 23;
inline constexpr int WrongChecksumId = 24;
inline constexpr int DamagedRepliesId = 25;
inline constexpr int NotStartedId = 26;
inline constexpr int NotFoundAfterUpdateId = 27;

}  // namespace fu
