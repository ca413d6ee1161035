#include "cli/report.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

#include "device/hid_device_finder.h"
#include "image/hex_text.h"
#include "record/record_file.h"

namespace fu {
namespace fs = std::filesystem;
namespace {

// Where udev looks for rules, most local first.
constexpr const char* RuleFolders[] = {"etc/udev/rules.d", "run/udev/rules.d", "lib/udev/rules.d",
                                       "usr/lib/udev/rules.d"};

std::string FirstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// KEY=value lines (os-release, uevent, logind's seat files); quotes around a value dropped.
std::map<std::string, std::string> KeyValues(const fs::path& file) {
    std::map<std::string, std::string> values;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string value = line.substr(equals + 1);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        values[line.substr(0, equals)] = value;
    }
    return values;
}

std::string Shortened(const std::string& serial) {
    if (serial.size() <= 4) return serial.empty() ? "none" : "...";
    return "..." + serial.substr(serial.size() - 4);
}

// Four upper-case hex digits, without "0x".
std::string Hex4(std::uint32_t value) {
    return HexValue(value & 0xFFFF, 4).substr(2);
}

std::string Mode(std::uint32_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
    return text;
}

struct ReceiverNode {
    std::string name;  // hidraw0
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string productName;
    std::string serial;
};

// The hidraw nodes of the receiver's two forms, by the IDs in their HID device's uevent.
std::vector<ReceiverNode> ReceiverNodes(const fs::path& root) {
    std::vector<ReceiverNode> nodes;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(root / "sys/class/hidraw", error)) {
        const auto uevent = KeyValues(entry.path() / "device" / "uevent");
        const auto id = uevent.find("HID_ID");
        if (id == uevent.end()) continue;
        unsigned bus = 0, vendor = 0, product = 0;
        if (std::sscanf(id->second.c_str(), "%x:%x:%x", &bus, &vendor, &product) != 3) continue;
        if (ReceiverFormName(static_cast<std::uint16_t>(vendor),
                             static_cast<std::uint16_t>(product))
                .empty()) {
            continue;
        }
        ReceiverNode node;
        node.name = entry.path().filename().string();
        node.vendorId = static_cast<std::uint16_t>(vendor);
        node.productId = static_cast<std::uint16_t>(product);
        if (auto name = uevent.find("HID_NAME"); name != uevent.end())
            node.productName = name->second;
        if (auto serial = uevent.find("HID_UNIQ"); serial != uevent.end())
            node.serial = serial->second;
        nodes.push_back(std::move(node));
    }
    std::sort(nodes.begin(), nodes.end(),
              [](const ReceiverNode& a, const ReceiverNode& b) { return a.name < b.name; });
    return nodes;
}

// The seats at which this account's session is the active one (logind's view).
std::vector<std::string> SeatsOf(const fs::path& root, std::uint32_t userId) {
    std::vector<std::string> seats;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(root / "run/systemd/seats", error)) {
        const auto seat = KeyValues(entry.path());
        const auto active = seat.find("ACTIVE_UID");
        if (active != seat.end() && active->second == std::to_string(userId)) {
            seats.push_back(entry.path().filename().string());
        }
    }
    std::sort(seats.begin(), seats.end());
    return seats;
}

std::string WithoutHome(const std::string& path, const SystemView& system) {
    const auto home = system.Environment("HOME");
    if (home && home->size() > 1 && path.rfind(*home + "/", 0) == 0) {
        return "~" + path.substr(home->size());
    }
    return path;
}

}  // namespace

std::string ReceiverFormName(std::uint16_t vendorId, std::uint16_t productId) {
    if (vendorId == BootloaderVendorId && productId == BootloaderProductId) return "bootloader";
    if (vendorId == ApplicationVendorId && productId == ApplicationProductId) return "application";
    return {};
}

namespace {

// What each receiver node's lines need to say why this account may not open it.
struct AccessContext {
    std::uint32_t userId = 0;
    std::vector<std::string> seats;
    bool overSsh = false;
    std::string rule;  // the installed rule's path, empty when none is
};

void WriteSystem(std::ostream& out, const fs::path& root) {
    const auto release = KeyValues(root / "etc/os-release");
    const auto pretty = release.find("PRETTY_NAME");
    out << "System: " << (pretty != release.end() ? pretty->second : "unknown") << ", kernel "
        << FirstLine(root / "proc/sys/kernel/osrelease") << "\n";
}

// Which platforms Qt can choose from: a Wayland session without the wayland plugin runs the
// window through XWayland.
void WritePlatformPlugins(std::ostream& out, const fs::path& root,
                          const std::string& pluginFolder) {
    std::vector<std::string> plugins;
    std::error_code error;
    const fs::path folder = root / fs::path(pluginFolder).relative_path() / "platforms";
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        std::string name = entry.path().stem().string();
        if (name.rfind("libq", 0) == 0) plugins.push_back(name.substr(4));
    }
    std::sort(plugins.begin(), plugins.end());
    out << "; platform plugins:";
    for (const std::string& plugin : plugins) out << " " << plugin;
    if (plugins.empty()) out << " none found";
}

std::string InstalledRule(const fs::path& root) {
    std::error_code error;
    for (const char* folder : RuleFolders) {
        if (fs::exists(root / folder / UdevRuleName, error)) {
            return "/" + std::string(folder) + "/" + UdevRuleName;
        }
    }
    return {};
}

// The ACL's entries; says whether one gives this account reading and writing.
bool WriteAcl(std::ostream& out, const NodeFacts& facts, std::uint32_t userId) {
    if (facts.aclUsers.empty()) out << "none";
    bool aclNamesUs = false;
    for (std::size_t i = 0; i < facts.aclUsers.size(); ++i) {
        const AclUser& user = facts.aclUsers[i];
        aclNamesUs = aclNamesUs || (user.userId == userId && user.read && user.write);
        out << (i ? ", " : "") << "user " << user.userId << ":" << (user.read ? "r" : "-")
            << (user.write ? "w" : "-");
    }
    out << "\n";
    return aclNamesUs;
}

void WriteWhyNotOpen(std::ostream& out, const AccessContext& access, bool aclNamesUs) {
    out << "    this account may not open it: ";
    if (access.rule.empty()) {
        out << "no rule: " << UdevRuleName << " is not installed, so no one at the seat is "
            << "given access\n";
    } else if (access.seats.empty() && access.overSsh) {
        out << "a session without a seat (ssh): the rule gives access only to the user at "
            << "the seat; run it from the desktop session\n";
    } else if (access.seats.empty()) {
        out << "no seat: no session of this account is active at a seat, and the rule "
            << "gives access only to the user at the seat\n";
    } else if (!aclNamesUs) {
        out << "the node's ACL does not name this account: reload udev's rules, then "
            << "unplug the receiver and plug it in again\n";
    } else {
        out << "unknown (the ACL names this account)\n";
    }
}

void WriteReceiverNode(std::ostream& out, const SystemView& system, const ReceiverNode& node,
                       const AccessContext& access) {
    const std::string path = "/dev/" + node.name;
    out << "  " << path << "  " << Hex4(node.vendorId) << ":" << Hex4(node.productId) << " ("
        << ReceiverFormName(node.vendorId, node.productId) << ")";
    if (!node.productName.empty()) out << "  \"" << node.productName << "\"";
    out << "  serial " << Shortened(node.serial) << "\n";
    const std::optional<NodeFacts> facts = system.Node(system.Root() / "dev" / node.name);
    if (!facts) {
        out << "    no device node: udev has not made it (yet)\n";
        return;
    }
    out << "    owner " << system.UserName(facts->ownerId) << ":"
        << system.GroupName(facts->groupId) << ", mode " << Mode(facts->mode) << ", ACL ";
    const bool aclNamesUs = WriteAcl(out, *facts, access.userId);
    if (facts->canOpen) {
        out << "    this account may open it\n";
        return;
    }
    WriteWhyNotOpen(out, access, aclNamesUs);
}

void WriteRun(std::ostream& out, const RunRecord& run) {
    out << "  " << run.start << "  " << run.result;
    if (!run.why.empty()) out << ": " << run.why;
    out << "\n    " << (run.devicePath.empty() ? "no device" : run.devicePath);
    if (run.bootloaderVersion) {
        out << ", bootloader version " << static_cast<unsigned>(*run.bootloaderVersion);
    }
    if (run.deviceId) out << ", device ID " << HexValue(*run.deviceId, 8);
    out << ", last error " << run.lastError << ", " << run.wallTime.count() << " ms";
    for (const StageRecord& stage : run.stages) {
        if (stage.outcome != "ok") {
            out << ", " << stage.outcome << " in " << stage.stage;
            break;
        }
    }
    out << "\n";
}

// A run in one line: when, how it ended, and why.
void WriteRunLine(std::ostream& out, const RunRecord& run) {
    out << "    " << run.start << "  " << run.result;
    if (!run.why.empty()) out << ": " << run.why;
    out << "\n";
}

std::string Counted(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "<heading>: <file>" and, when it cannot be read, why (its path shown as the heading's is).
// Returns the read only when there is one.
std::optional<RecordRead> WriteRecordHeading(std::ostream& out, const SystemView& system,
                                             const char* heading, const fs::path& file) {
    RecordRead read = ReadRunRecords(file);
    const std::string path = file.string();
    out << heading << ": " << WithoutHome(path, system);
    if (read.unreadable.empty()) return read;
    std::string reason = read.unreadable;
    for (std::size_t at = reason.find(path); at != std::string::npos;
         at = reason.find(path, at + 1)) {
        reason.replace(at, path.size(), WithoutHome(path, system));
    }
    out << " (cannot be read: " << reason << ")\n";
    return std::nullopt;
}

std::string DamagedWords(std::size_t damagedLines) {
    if (damagedLines == 0) return "";
    return "; " + Counted(damagedLines, "damaged line", "damaged lines") +
           ", set aside by the next run";
}

// The newest `limit` of `runs`, a line each.
void WriteRunLines(std::ostream& out, const std::vector<RunRecord>& runs, std::size_t limit) {
    const std::size_t first = runs.size() > limit ? runs.size() - limit : 0;
    for (std::size_t i = first; i < runs.size(); ++i) WriteRunLine(out, runs[i]);
}

// The runs that reached a receiver in full; the attempts that did not apart, a line each.
void WriteRecord(std::ostream& out, const SystemView& system, const ReportInputs& inputs) {
    if (!inputs.recordFile) {
        out << "Record: none (no home folder)\n";
        return;
    }
    const std::optional<RecordRead> read =
        WriteRecordHeading(out, system, "Record", *inputs.recordFile);
    if (!read) return;
    std::vector<RunRecord> runs, attempts;
    for (const RunRecord& run : read->runs) (ReachedReceiver(run) ? runs : attempts).push_back(run);
    out << " (" << Counted(runs.size(), "run", "runs");
    if (!attempts.empty()) {
        out << "; " << Counted(attempts.size(), "attempt", "attempts")
            << " that reached no receiver";
    }
    out << DamagedWords(read->damagedLines) << ")\n";
    const std::size_t first = runs.size() > ReportedRunCount ? runs.size() - ReportedRunCount : 0;
    for (std::size_t i = first; i < runs.size(); ++i) WriteRun(out, runs[i]);
    if (attempts.empty()) return;
    out << "  Attempts that reached no receiver:\n";
    WriteRunLines(out, attempts, ReportedRunCount);
}

// The demo editions' runs of their simulated receiver: said only when there are any.
void WriteDemoRecord(std::ostream& out, const SystemView& system, const ReportInputs& inputs) {
    if (!inputs.recordFile) return;
    const fs::path file = DemoRecordFile(*inputs.recordFile);
    const RecordRead peek = ReadRunRecords(file);
    if (peek.runs.empty() && peek.damagedLines == 0 && peek.unreadable.empty()) return;
    const std::optional<RecordRead> read = WriteRecordHeading(out, system, "Demo record", file);
    if (!read) return;
    out << " (" << Counted(read->runs.size(), "run", "runs") << " of the simulated receiver"
        << DamagedWords(read->damagedLines) << ")\n";
    WriteRunLines(out, read->runs, ReportedRunCount);
}

}  // namespace

void WriteProblemReport(std::ostream& out, const SystemView& system, const ReportInputs& inputs) {
    const fs::path root = system.Root();
    const auto env = [&](const char* name) { return system.Environment(name).value_or(""); };

    out << "firmware-updater " << inputs.programVersion << "\n";
    out << "Image: " << inputs.imageCaption << ", checksum 0x" << Hex4(inputs.imageChecksum) << ", "
        << inputs.imageLength << " bytes\n";
    WriteSystem(out, root);
    // The report stays English; which language the person saw, and what asked for it.
    out << "Language: " << (inputs.language.empty() ? "en" : inputs.language)
        << " (LANGUAGE=" << env("LANGUAGE") << " LC_ALL=" << env("LC_ALL")
        << " LC_MESSAGES=" << env("LC_MESSAGES") << " LANG=" << env("LANG") << ")\n";

    AccessContext access;
    const std::string sessionType = env("XDG_SESSION_TYPE");
    access.overSsh = !env("SSH_CONNECTION").empty() || !env("SSH_TTY").empty();
    out << "Session: " << (sessionType.empty() ? "unknown" : sessionType)
        << (env("WAYLAND_DISPLAY").empty() ? "" : ", Wayland display")
        << (env("DISPLAY").empty() ? "" : ", X11 display") << (access.overSsh ? ", over ssh" : "")
        << "\n";
    const std::string platform = env("QT_QPA_PLATFORM");
    out << "Qt: " << (inputs.qtVersion.empty() ? "none" : inputs.qtVersion) << ", platform "
        << (platform.empty() ? "chosen from the session" : platform);
    if (!inputs.qtPluginFolder.empty()) WritePlatformPlugins(out, root, inputs.qtPluginFolder);
    out << "\n";

    access.userId = system.UserId();
    access.seats = SeatsOf(root, access.userId);
    out << "This account: uid " << access.userId << ", "
        << (access.seats.empty() ? std::string("active at no seat")
                                 : "active at " + access.seats.front())
        << "\n";

    access.rule = InstalledRule(root);
    out << "udev rule: "
        << (access.rule.empty() ? std::string("not installed") : "installed, " + access.rule)
        << "\n";

    const std::vector<ReceiverNode> nodes = ReceiverNodes(root);
    out << "Receiver nodes: " << (nodes.empty() ? "none" : std::to_string(nodes.size())) << "\n";
    for (const ReceiverNode& node : nodes) WriteReceiverNode(out, system, node, access);

    WriteRecord(out, system, inputs);
    WriteDemoRecord(out, system, inputs);
}

}  // namespace fu
