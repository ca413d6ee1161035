// @brief Why an attached receiver may not be opened here: the cause the program finds, and what
// to do about it. Found once, below the views, so that the window, its readers, the command line
// and the report all name the same cause.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fu {

enum class NotAllowedCause {
    NoUdevRule,            // the udev rule is in none of udev's rule folders
    NoActiveSeat,          // the rule is there, but no session of this account is active at a seat
    RuleNotApplied,        // rule and seat, yet the node still keeps us out: rules not reloaded,
                           // or the receiver was plugged in before the rule came
    HeldByAnotherProgram,  // Windows: another program holds the receiver for itself
};

inline constexpr std::string_view UdevRuleName = "60-firmware-updater.rules";

/// The installed rule's path ("/usr/lib/udev/rules.d/60-firmware-updater.rules"), the first of
/// udev's folders under `root` that holds it; empty when none does.
std::string InstalledUdevRule(const std::filesystem::path& root);
/// The seats at which `userId`'s session is the active one, as logind lists them under `root`,
/// sorted.
std::vector<std::string> ActiveSeatsOf(const std::filesystem::path& root, std::uint32_t userId);
/// The cause on a Linux system whose / is `root`, for the account `userId`.
NotAllowedCause UdevNotAllowedCause(const std::filesystem::path& root, std::uint32_t userId);

/// The cause on the system this program runs on, looked at now.
NotAllowedCause FindNotAllowedCause();
/// The demo editions' simulated receiver is refused for the cause a person meets first on this
/// platform, whatever this system's rules.
NotAllowedCause DemoNotAllowedCause();

/// What to do about `cause`, in English, marked for the catalogue; shown through Translate.
/// Written for the ear as well as the eye: no command, file name or bracket.
std::string_view NotAllowedRemedy(NotAllowedCause cause);

}  // namespace fu
