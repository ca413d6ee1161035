#include "cli/windows_report.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace fu {
namespace {

// The Windows error codes the report explains (winerror.h).
constexpr std::uint32_t ErrorFileNotFound = 2;
constexpr std::uint32_t ErrorPathNotFound = 3;
constexpr std::uint32_t ErrorAccessDenied = 5;
constexpr std::uint32_t ErrorSharingViolation = 32;
constexpr std::uint32_t ErrorDeviceNotConnected = 1167;

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Windows' paths compare without case.
bool StartsWithFolder(const std::string& path, const std::string& folder) {
    if (folder.size() < 3 || path.size() <= folder.size()) return false;
    const char next = path[folder.size()];
    return (next == '\\' || next == '/') && Lower(path.substr(0, folder.size())) == Lower(folder);
}

// The account's folders as the variables that name them, so no user name is pasted.
std::string ShownWindowsPath(const std::string& path, const WindowsSystemView& system) {
    for (const char* variable : {"LOCALAPPDATA", "USERPROFILE"}) {
        const auto folder = system.Environment(variable);
        if (folder && StartsWithFolder(path, *folder)) {
            return "%" + std::string(variable) + "%" + path.substr(folder->size());
        }
    }
    return path;
}

// The path with the serial number in it, if any, cut as the serial is.
std::string ShownInterfacePath(const ReceiverInterface& receiver) {
    std::string path = receiver.path;
    if (receiver.serial.size() <= 4) return path;
    const std::string lowerSerial = Lower(receiver.serial);
    for (std::size_t at = Lower(path).find(lowerSerial); at != std::string::npos;
         at = Lower(path).find(lowerSerial, at + 1)) {
        path.replace(at, receiver.serial.size(), ShortenedSerial(receiver.serial));
    }
    return path;
}

void WriteVersion(std::ostream& out, const WindowsVersion& version) {
    out << "System: Windows " << version.major << "." << version.minor << " build "
        << version.build;
    if (!version.productName.empty()) {
        out << " (" << version.productName;
        if (!version.displayVersion.empty()) out << ", " << version.displayVersion;
        out << ")";
    }
    if (!version.wineVersion.empty()) out << ", under Wine " << version.wineVersion;
    out << "\n";
}

void WriteWhyNotOpen(std::ostream& out, std::uint32_t error) {
    out << "    this account may not open it: ";
    switch (error) {
        case ErrorSharingViolation:
            out << "another program holds it without sharing (sharing violation); close that "
                   "program, then unplug the receiver and plug it in again\n";
            return;
        case ErrorAccessDenied:
            out << "access refused (access denied); Windows, or a program that guards devices, "
                   "refuses it to this account\n";
            return;
        case ErrorFileNotFound:
        case ErrorPathNotFound:
        case ErrorDeviceNotConnected:
            out << "gone (Windows error " << error
                << "); it was unplugged, or changed form, while it was looked at\n";
            return;
        default:
            out << "Windows error " << error << "\n";
    }
}

void WriteInterface(std::ostream& out, const ReceiverInterface& receiver) {
    out << "  " << ShownInterfacePath(receiver) << "  " << Hex4(receiver.vendorId) << ":"
        << Hex4(receiver.productId) << " ("
        << ReceiverFormName(receiver.vendorId, receiver.productId) << ")  serial "
        << ShortenedSerial(receiver.serial) << "\n";
    if (receiver.openError == 0) {
        out << "    this account may open it\n";
    } else {
        WriteWhyNotOpen(out, receiver.openError);
    }
}

}  // namespace

void WriteWindowsProblemReport(std::ostream& out, const WindowsSystemView& system,
                               const ReportInputs& inputs) {
    WriteProgramLines(out, inputs);
    WriteVersion(out, system.Version());
    const std::vector<ReceiverInterface> interfaces = system.ReceiverInterfaces();
    out << "Receiver interfaces: "
        << (interfaces.empty() ? "none" : std::to_string(interfaces.size())) << "\n";
    for (const ReceiverInterface& receiver : interfaces) WriteInterface(out, receiver);
    WriteRecordSection(out, inputs,
                       [&](const std::string& path) { return ShownWindowsPath(path, system); });
}

}  // namespace fu
