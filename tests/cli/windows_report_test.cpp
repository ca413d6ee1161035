// --report on Windows, against a scripted system: the Windows version and build, each of the
// receiver's interfaces with why it did not open in Windows' terms, and the record's last runs.
// Plain text over a view, so it runs on both builds.
#include "cli/windows_report.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "record/record_file.h"
#include "record/scratch_folder.h"

namespace fu {
namespace {

// Holds the answers a Windows system would give as plain fields, which the tests fill in before
// WriteWindowsProblemReport reads them through the WindowsSystemView interface. WindowsReportRig
// joins it to a scratch folder and to fixed program inputs, and returns the report as a string.
// The tests then check the head of the report, the lines for each interface and the record's
// section. The record is a real file in the scratch folder, while interfaces and their open errors
// are only scripted values.
class ScriptedWindows final : public WindowsSystemView {
  public:
    // A variable that is not in the map is reported as unset, which is different from one set to
    // an empty string.
    std::optional<std::string> Environment(const char* name) const override {
        const auto found = environment.find(name);
        if (found == environment.end()) return std::nullopt;
        return found->second;
    }
    WindowsVersion Version() const override { return version; }
    std::vector<ReceiverInterface> ReceiverInterfaces() const override { return interfaces; }

    std::map<std::string, std::string> environment;
    // In order: major, minor, build, product name, display version and Wine version; an empty text
    // means that the system does not give it.
    WindowsVersion version{10, 0, 19045, "Windows 10 Pro", "22H2", ""};
    std::vector<ReceiverInterface> interfaces;
};

struct WindowsReportRig {
    WindowsReportRig() {
        // Written as Windows writes it, whatever the build's own separator.
        const std::string local =
            (folder.path / "Users" / "someone" / "AppData" / "Local").string();
        // The local folder lies inside the profile folder, so both variables match the start of
        // the record's path; the report is expected to use the longer one, %LOCALAPPDATA%.
        system.environment = {{"LOCALAPPDATA", local},
                              {"USERPROFILE", (folder.path / "Users" / "someone").string()}};
        inputs.programVersion = "9.8.7";
        inputs.imageCaption = "Caption_F858";
        inputs.imageChecksum = 0xF858;
        inputs.imageLength = 20940;
        // Has to be the LOCALAPPDATA folder above plus the program's own part, or the path could
        // not be shortened.
        inputs.recordFile = folder.path / "Users" / "someone" / "AppData" / "Local" /
                            "firmware-updater" / "updates.jsonl";
    }
    std::string Report() const {
        std::ostringstream out;
        WriteWindowsProblemReport(out, system, inputs);
        return out.str();
    }

    ScratchFolder folder;
    ScriptedWindows system;
    ReportInputs inputs;
};

// The part between the second and third # is not a serial number, so the report must print this
// path unchanged.
constexpr const char* BootloaderPath =
    "\\\\?\\hid#vid_0416&pid_a316#6&1b2c3d4&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";

TEST(WindowsProblemReport, NamesTheProgramTheImageAndTheWindowsThatRunsIt) {
    struct Row {
        const char* name;
        WindowsVersion version;
        const char* line;
    };
    // An empty text takes its punctuation with it: no display version drops the comma, and no
    // names at all drop the brackets. Windows 11 still calls itself "Windows 10 Pro" in the
    // registry, so the build number is what tells the two apart.
    const std::vector<Row> rows = {
        {"Windows 11",
         {10, 0, 22631, "Windows 10 Pro", "23H2", ""},
         "System: Windows 10.0 build 22631 (Windows 10 Pro, 23H2)\n"},
        {"Windows 7, no display version",
         {6, 1, 7601, "Windows 7 Ultimate", "", ""},
         "System: Windows 6.1 build 7601 (Windows 7 Ultimate)\n"},
        {"Wine",
         {6, 1, 7601, "Microsoft Windows 7", "", "8.0"},
         "System: Windows 6.1 build 7601 (Microsoft Windows 7), under Wine 8.0\n"},
        {"no registry", {10, 0, 19045, "", "", ""}, "System: Windows 10.0 build 19045\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WindowsReportRig rig;
        rig.system.version = row.version;
        // Position 0 means the report begins with this text. The cut at 200 has to stay longer
        // than the longest expected head, about 170 characters in the Wine row.
        EXPECT_EQ(rig.Report().substr(0, 200).find(
                      std::string("firmware-updater 9.8.7\n"
                                  "Image: Caption_F858, checksum 0xF858, 20940 bytes\n") +
                      row.line + "Receiver interfaces: none\n"),
                  0u)
            << rig.Report();
    }
}

TEST(WindowsProblemReport, EachInterfaceSaysWhetherItOpenedAndWhyNotInWindowsTerms) {
    struct Row {
        // The Windows error code from opening the interface; 0 means it opened.
        std::uint32_t openError;
        const char* says;
    };
    // Codes 2 and 1167 both read as gone, and 31 stands for a code without an explanation of its
    // own, shown by its number. Rows whose text has no final newline leave the rest of the line
    // open.
    const std::vector<Row> rows = {
        {0, "    this account may open it\n"},
        {32,
         "    this account may not open it: another program holds it without sharing "
         "(sharing violation); close that program, then unplug the receiver and plug it in "
         "again\n"},
        {5, "    this account may not open it: access refused (access denied)"},
        {2, "    this account may not open it: gone (Windows error 2); it was unplugged"},
        {1167, "    this account may not open it: gone (Windows error 1167)"},
        {31, "    this account may not open it: Windows error 31\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.openError);
        WindowsReportRig rig;
        rig.system.interfaces = {{BootloaderPath, 0x0416, 0xA316, "", row.openError}};
        const std::string report = rig.Report();
        EXPECT_NE(report.find(std::string("Receiver interfaces: 1\n  ") + BootloaderPath +
                              "  0416:A316 (bootloader)  serial none\n" + row.says),
                  std::string::npos)
            << report;
    }
}

TEST(WindowsProblemReport, BothFormsListedInOrderWithTheirSerialsCutInThePathToo) {
    WindowsReportRig rig;
    // The path has the serial in capitals and the serial field has it in small letters, so finding
    // it in the path must ignore case; both places then show "...abcd". The second serial, "12",
    // is too short to show any of it and becomes "...".
    rig.system.interfaces = {
        {"\\\\?\\HID#VID_0C12&PID_1CF6#SN0123456789ABCD#{4d1e55b2}", 0x0C12, 0x1CF6,
         "sn0123456789abcd", 32},
        {BootloaderPath, 0x0416, 0xA316, "12", 0},
    };
    const std::string report = rig.Report();
    EXPECT_NE(report.find("Receiver interfaces: 2\n"
                          "  \\\\?\\HID#VID_0C12&PID_1CF6#...abcd#{4d1e55b2}  0C12:1CF6 "
                          "(application)  serial ...abcd\n"
                          "    this account may not open it: another program"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find(std::string("  ") + BootloaderPath +
                          "  0416:A316 (bootloader)  serial ...\n    this account may open it\n"),
              std::string::npos)
        << report;
    // Searches the whole report, so a serial left uncut in either place fails.
    EXPECT_EQ(report.find("0123456789"), std::string::npos) << report;
}

TEST(WindowsProblemReport, TheRecordsPathWithoutTheAccountsFolderAndItsLastFiveRuns) {
    WindowsReportRig rig;
    // Seven runs, of which days 03 to 07 must be listed. Their outcome is left unset, and they
    // still count as runs, not as attempts.
    for (int i = 1; i <= 7; ++i) {
        RunRecord run;
        run.start = "2026-12-0" + std::to_string(i) + "T10:00:00Z";
        run.result = i == 7 ? "Unplugged" : "Updated";
        run.why = i == 7 ? "The controller was unplugged." : "";
        run.devicePath = BootloaderPath;
        run.wallTime = std::chrono::milliseconds(2500);
        run.lastError = "IspNoError";
        run.stages = {{"open", "ok", {}}};
        ASSERT_TRUE(AppendRunRecord(*rig.inputs.recordFile, run).written);
    }
    const std::string report = rig.Report();
    // Joined as a path so that the separators are those of the build the test runs on, as in the
    // record's own path.
    const std::string shown =
        (std::filesystem::path("%LOCALAPPDATA%") / "firmware-updater" / "updates.jsonl").string();
    EXPECT_NE(report.find("Record: " + shown + " (7 runs)\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("2026-12-02"), std::string::npos) << report;
    EXPECT_NE(report.find("2026-12-03T10:00:00Z  Updated\n"), std::string::npos) << report;
    EXPECT_NE(report.find("2026-12-07T10:00:00Z  Unplugged: The controller was unplugged.\n"),
              std::string::npos)
        << report;
    // The scratch folder is the start of the account's folder here, so finding it anywhere would
    // mean that a path was printed in full.
    EXPECT_EQ(report.find(rig.folder.path.string()), std::string::npos) << report;
}

}  // namespace
}  // namespace fu
