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
#include "outcome/not_allowed_cause.h"
#include "record/record_file.h"

namespace fu {
namespace fs = std::filesystem;
namespace {

// A file that is missing or empty gives an empty string, since getline then leaves line empty.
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
        // Splits at the first equals sign, so a value may itself contain more of them. Lines
        // without one, such as blank lines, are skipped.
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string value = line.substr(equals + 1);
        // The size check keeps a value that is a single quote character from counting as its own
        // opening and closing quote. "Linux 1" in quotes becomes Linux 1; quotes that do not match
        // stay.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        // When a key appears twice, the later line wins.
        values[line.substr(0, equals)] = value;
    }
    return values;
}

std::string Mode(std::uint32_t mode) {
    char text[8];
    // Octal with leading zeros, as chmod takes it: the mode bits 0660 print as 0660, not as
    // decimal 432.
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
    return text;
}

// One hidraw node that passed the ID check in ReceiverNodes. The product name and serial stay
// empty when the uevent does not give them; the report then leaves out the name and writes the
// serial as "none".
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
    // With the error argument, a folder that is missing or cannot be opened gives an empty loop
    // instead of an exception, so the result is an empty list.
    for (const auto& entry : fs::directory_iterator(root / "sys/class/hidraw", error)) {
        const auto uevent = KeyValues(entry.path() / "device" / "uevent");
        const auto id = uevent.find("HID_ID");
        if (id == uevent.end()) continue;
        unsigned bus = 0, vendor = 0, product = 0;
        // The value is three hexadecimal numbers with colons between them: 0003:00001234:0000ABCD
        // gives bus 3, vendor 0x1234 and product 0xABCD. Unless all three are read, the node is
        // skipped.
        if (std::sscanf(id->second.c_str(), "%x:%x:%x", &bus, &vendor, &product) != 3) continue;
        // An empty form name means the IDs belong to another device. Because of this filter, the
        // report finds a form name for each node it lists.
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
    // Directory order is not defined, so sorting keeps reports comparable. The order is by text:
    // hidraw10 comes before hidraw2.
    std::sort(nodes.begin(), nodes.end(),
              [](const ReceiverNode& a, const ReceiverNode& b) { return a.name < b.name; });
    return nodes;
}

std::string WithoutHome(const std::string& path, const SystemView& system) {
    const auto home = system.Environment("HOME");
    // The added slash keeps /home/user from matching /home/user2, and the size check leaves paths
    // alone when HOME is just "/". With HOME=/home/user, /home/user/a/b becomes ~/a/b.
    if (home && home->size() > 1 && path.rfind(*home + "/", 0) == 0) {
        return "~" + path.substr(home->size());
    }
    return path;
}

// What each receiver node's lines need to say why this account may not open it.
struct AccessContext {
    std::uint32_t userId = 0;
    std::vector<std::string> seats;
    bool overSsh = false;
    std::string rule;  // the installed rule's path, empty when none is
    NotAllowedCause cause = NotAllowedCause::NoUdevRule;  // as the window and --update find it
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
    if (access.cause == NotAllowedCause::NoUdevRule) {
        out << "no rule: " << UdevRuleName << " is not installed, so no one at the seat is "
            << "given access\n";
    } else if (access.cause == NotAllowedCause::NoActiveSeat && access.overSsh) {
        out << "a session without a seat (ssh): the rule gives access only to the user at "
            << "the seat; run it from the desktop session\n";
    } else if (access.cause == NotAllowedCause::NoActiveSeat) {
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
    out << "  serial " << ShortenedSerial(node.serial) << "\n";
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

}  // namespace

void WriteProblemReport(std::ostream& out, const SystemView& system, const ReportInputs& inputs) {
    const fs::path root = system.Root();
    const auto env = [&](const char* name) { return system.Environment(name).value_or(""); };

    WriteProgramLines(out, inputs);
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
    access.seats = ActiveSeatsOf(root, access.userId);
    out << "This account: uid " << access.userId << ", "
        << (access.seats.empty() ? std::string("active at no seat")
                                 : "active at " + access.seats.front())
        << "\n";

    access.rule = InstalledUdevRule(root);
    access.cause = UdevNotAllowedCause(root, access.userId);
    out << "udev rule: "
        << (access.rule.empty() ? std::string("not installed") : "installed, " + access.rule)
        << "\n";

    const std::vector<ReceiverNode> nodes = ReceiverNodes(root);
    out << "Receiver nodes: " << (nodes.empty() ? "none" : std::to_string(nodes.size())) << "\n";
    for (const ReceiverNode& node : nodes) WriteReceiverNode(out, system, node, access);

    WriteRecordSection(out, inputs,
                       [&](const std::string& path) { return WithoutHome(path, system); });
}

}  // namespace fu
