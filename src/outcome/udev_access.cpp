#include <algorithm>
#include <fstream>
#include <system_error>

#include "outcome/not_allowed_cause.h"

namespace fu {
namespace fs = std::filesystem;
namespace {

// Where udev looks for rules, most local first.
constexpr std::string_view RuleFolders[] = {"etc/udev/rules.d", "run/udev/rules.d",
                                            "lib/udev/rules.d", "usr/lib/udev/rules.d"};

// logind's seat file: KEY=value lines; ACTIVE_UID is the account of the active session.
std::string ActiveUid(const fs::path& seatFile) {
    std::ifstream in(seatFile);
    std::string line;
    constexpr std::string_view key = "ACTIVE_UID=";
    while (std::getline(in, line)) {
        if (line.starts_with(key)) return line.substr(key.size());
    }
    return {};
}

}  // namespace

std::string InstalledUdevRule(const fs::path& root) {
    std::error_code error;
    for (std::string_view folder : RuleFolders) {
        if (fs::exists(root / folder / UdevRuleName, error)) {
            return "/" + std::string(folder) + "/" + std::string(UdevRuleName);
        }
    }
    return {};
}

std::vector<std::string> ActiveSeatsOf(const fs::path& root, std::uint32_t userId) {
    std::vector<std::string> seats;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(root / "run/systemd/seats", error)) {
        if (ActiveUid(entry.path()) == std::to_string(userId)) {
            seats.push_back(entry.path().filename().string());
        }
    }
    std::sort(seats.begin(), seats.end());
    return seats;
}

// uaccess gives the node to the active session's account only, so without the rule or a seat
// nothing can; with both, the node was made before the rule applied.
NotAllowedCause UdevNotAllowedCause(const fs::path& root, std::uint32_t userId) {
    if (InstalledUdevRule(root).empty()) return NotAllowedCause::NoUdevRule;
    if (ActiveSeatsOf(root, userId).empty()) return NotAllowedCause::NoActiveSeat;
    return NotAllowedCause::RuleNotApplied;
}

}  // namespace fu
