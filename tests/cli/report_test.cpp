// --report on a fixture folder tree standing for sysfs, /dev, /etc and /run: the system's
// lines, each receiver node with why it may not be opened, and the last runs of the record.
#include "cli/report.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/fixture_system.h"
#include "outcome/not_allowed_cause.h"
#include "record/record_file.h"
#include "record/scratch_folder.h"
#include "sim/simulated_setup.h"

namespace fu {
namespace {

namespace fs = std::filesystem;

// Each test here builds its own ReportRig, changes its folder tree, environment or inputs, and
// compares the text that WriteProblemReport makes of them. The report is made when Report() is
// called, so whatever a test arranges has to be in place before that call. The table test also
// hands the same fixture system to the command line, with a simulated receiver that refuses to
// open, so that the report and --update are judged on one set of facts. Tests of the record write
// real lines with AppendRunRecord or put a bad file in the record's place.
constexpr const char* BootloaderHidId = "0003:00000416:0000A316";
// Bus, vendor and product as sysfs writes them, padded to eight digits; the report shows only the
// last four of vendor and product, here 0C12:1CF6.
constexpr const char* ApplicationHidId = "0003:00000C12:00001CF6";

// Starts with a wayland session but no rule, seat file, receiver node or record, so a test adds
// just the facts it is about.
struct ReportRig {
    ReportRig() : system(folder.path / "root") {
        system.Write("etc/os-release",
                     "NAME=\"Debian GNU/Linux\"\n"
                     "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
        system.Write("proc/sys/kernel/osrelease", "6.1.0-28-amd64\n");
        system.environment = {{"HOME", "/home/someone"},
                              {"XDG_SESSION_TYPE", "wayland"},
                              {"WAYLAND_DISPLAY", "wayland-0"}};
        inputs.programVersion = "9.8.7";
        inputs.imageCaption = "Caption_F858";
        inputs.imageChecksum = 0xF858;
        inputs.imageLength = 20940;
        inputs.qtVersion = "6.4.2";
        inputs.qtPluginFolder = "/usr/lib/qt6/plugins";
        // Empty files do, since only the names count: libqxcb.so becomes "xcb". They are written
        // in the order xcb, offscreen, while the expected line has them sorted.
        system.Write("usr/lib/qt6/plugins/platforms/libqxcb.so", "");
        system.Write("usr/lib/qt6/plugins/platforms/libqoffscreen.so", "");
        inputs.recordFile = folder.path / "root/home/someone/.local/state/fu/updates.jsonl";
        // Set after the whole map is assigned above, which would otherwise put back the fixed
        // path. HOME has to be a leading part of recordFile, or the report could not shorten the
        // record's path to "~".
        system.environment["HOME"] = (folder.path / "root/home/someone").string();
    }
    // The folder is relative to the fixture's root and has no leading slash; the report prints it
    // with one, as "/lib/udev/rules.d/...".
    void InstallRule(const std::string& ruleFolder = "lib/udev/rules.d") {
        system.Write(ruleFolder + "/60-firmware-updater.rules", "# rule\n");
    }
    // The fixture's account is uid 1000, so Seat(1000) puts it at the seat and Seat(1001) puts
    // somebody else there. Without a call there is no seat file at all, which is a third case.
    void Seat(std::uint32_t activeUser) {
        system.Write("run/systemd/seats/seat0",
                     "IS_SEAT0=1\nACTIVE=c1\nACTIVE_UID=" + std::to_string(activeUser) + "\n");
    }
    // Uses a new stream and the present state of the tree, so a test may call it again after a
    // change and get only the new text.
    std::string Report() {
        std::ostringstream out;
        WriteProblemReport(out, system, inputs);
        return out.str();
    }

    // Must stay declared before system: members are built in this order, and system takes its root
    // from folder.path.
    ScratchFolder folder;
    FixtureSystem system;
    ReportInputs inputs;
};

// The mode shuts out other accounts, and no ACL entry or canOpen is set, so a test has to grant
// access explicitly.
NodeFacts RootOnly() {
    NodeFacts facts;
    facts.mode = 0600;
    return facts;
}

TEST(ProblemReport, SaysWhoAmIWhereAndWhatTheProgramCarries) {
    ReportRig rig;
    rig.InstallRule();
    rig.Seat(1000);
    // Differs from LANG on purpose: the line must show the language in use, pt_BR, apart from the
    // variables, and a variable that is not set as an empty value.
    rig.inputs.language = "pt_BR";
    rig.system.environment["LANG"] = "pt_PT.UTF-8";
    const std::string report = rig.Report();
    // Compares the whole head of the report, so an added, missing or reordered line fails. Were
    // the heading absent, find would give npos and substr the full text, which would not match
    // either.
    EXPECT_EQ(report.substr(0, report.find("Receiver nodes")),
              "firmware-updater 9.8.7\n"
              "Image: Caption_F858, checksum 0xF858, 20940 bytes\n"
              "System: Debian GNU/Linux 12 (bookworm), kernel 6.1.0-28-amd64\n"
              "Language: pt_BR (LANGUAGE= LC_ALL= LC_MESSAGES= LANG=pt_PT.UTF-8)\n"
              "Session: wayland, Wayland display\n"
              "Qt: 6.4.2, platform chosen from the session; platform plugins: offscreen xcb\n"
              "This account: uid 1000, active at seat0\n"
              "udev rule: installed, /lib/udev/rules.d/60-firmware-updater.rules\n");
    EXPECT_NE(report.find("Receiver nodes: none\n"), std::string::npos);
}

// The report names the cause the window and --update find on the same system, and --update
// says that cause's remedy alone.
TEST(ProblemReport, ANodeThisAccountMayNotOpenSaysTheCauseTheWindowFinds) {
    struct Row {
        const char* name;
        const char* ruleFolder;  // null: no rule
        // Null writes no seat file; 1001 writes one that names another account. Both must end as
        // NoActiveSeat.
        std::optional<std::uint32_t> seatUser;
        bool ssh;
        std::vector<AclUser> acl;
        // Searched for as a part of the report, so a row may give only the beginning of the
        // sentence.
        const char* reason;
        // Expected both from UdevNotAllowedCause and, through its remedy, from the output of
        // --update.
        NotAllowedCause cause;
    };
    using enum NotAllowedCause;
    const char* packaged = "lib/udev/rules.d";
    // The rows fix the order in which causes are judged. A missing rule comes first: NoRuleNorSeat
    // lacks both and is NoUdevRule. A missing seat comes next, and only with rule and seat present
    // is it RuleNotApplied. An ssh session changes the wording, not the cause. The rule counts
    // only in a rules.d folder, so "etc/udev" alone gives NoUdevRule.
    const std::vector<Row> rows = {
        {"NoRule",
         nullptr,
         1000,
         false,
         {},
         "may not open it: no rule: 60-firmware-updater.rules",
         NoUdevRule},
        {"NoRuleNorSeat", nullptr, std::nullopt, true, {}, "may not open it: no rule", NoUdevRule},
        {"NoSeat",
         packaged,
         std::nullopt,
         false,
         {},
         "may not open it: no seat: no session",
         NoActiveSeat},
        {"AnotherUserAtTheSeat",
         packaged,
         1001,
         false,
         {{1001, true, true}},
         "may not open it: no seat: no session",
         NoActiveSeat},
        {"OverSsh",
         packaged,
         std::nullopt,
         true,
         {},
         "a session without a seat (ssh)",
         NoActiveSeat},
        {"AtTheSeatButNoAcl",
         packaged,
         1000,
         false,
         {},
         "the node's ACL does not name this account",
         RuleNotApplied},
        // A local copy of the rule counts as the packaged one does: no rule is blamed.
        {"LocalRuleInEtc",
         "etc/udev/rules.d",
         1000,
         false,
         {},
         "the node's ACL does not name this account",
         RuleNotApplied},
        {"RuleInRun",
         "run/udev/rules.d",
         1000,
         false,
         {},
         "the node's ACL does not name",
         RuleNotApplied},
        {"RuleInUsrLib",
         "usr/lib/udev/rules.d",
         std::nullopt,
         false,
         {},
         "no seat: no session",
         NoActiveSeat},
        {"RuleInAnotherFolder", "etc/udev", 1000, false, {}, "no rule", NoUdevRule},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new rig for each row, since a rule or seat file left by the row before would change
        // the cause.
        ReportRig rig;
        if (row.ruleFolder) rig.InstallRule(row.ruleFolder);
        if (row.seatUser) rig.Seat(*row.seatUser);
        if (row.ssh) rig.system.environment["SSH_CONNECTION"] = "10.0.0.1 5 10.0.0.2 22";
        NodeFacts facts = RootOnly();
        facts.aclUsers = row.acl;
        rig.system.AddHidraw("hidraw2", BootloaderHidId, "SN0123456789ABCD", facts);
        const std::string report = rig.Report();
        // Stops after "ACL " because what follows depends on the row's aclUsers.
        EXPECT_NE(
            report.find("Receiver nodes: 1\n"
                        "  /dev/hidraw2  0416:A316 (bootloader)  \"Receiver\"  serial ...ABCD\n"
                        "    owner root:root, mode 0600, ACL "),
            std::string::npos)
            << report;
        EXPECT_NE(report.find(row.reason), std::string::npos) << report;
        // This condition also keeps a null ruleFolder away from std::string, which may not be
        // built from null: the rows without a folder all expect NoUdevRule.
        if (row.cause != NoUdevRule) {
            EXPECT_NE(report.find("udev rule: installed, /" + std::string(row.ruleFolder) +
                                  "/60-firmware-updater.rules\n"),
                      std::string::npos)
                << report;
            EXPECT_EQ(report.find("no rule"), std::string::npos) << report;
        }
        // The serial number is shortened everywhere.
        EXPECT_EQ(report.find("SN0123"), std::string::npos);

        // Asks for the cause directly from the same root and uid, so a mismatch can be told from a
        // mere change in the report's wording.
        EXPECT_EQ(UdevNotAllowedCause(rig.system.Root(), rig.system.UserId()), row.cause);
        SimulatedSetup sim;
        sim.controller.PlugBootloader();
        // The simulated receiver is plugged in but refuses to open, so the run ends as not allowed
        // rather than not found. The folder tree is still the row's, and the remedy has to follow
        // from it.
        sim.backend.SetOpenAllowed(false);
        std::ostringstream out, err;
        CommandLineSystem commandLine{sim.backend, sim.clock, rig.system, out, err};
        EXPECT_EQ(RunCommandLine({"--update"}, commandLine), 4);
        // Checks presence and absence together: in the NoSeat row the remedy for NoActiveSeat must
        // appear and the other two must not.
        for (const NotAllowedCause cause : {NoUdevRule, NoActiveSeat, RuleNotApplied}) {
            EXPECT_EQ(out.str().find(NotAllowedRemedy(cause)) != std::string::npos,
                      cause == row.cause)
                << out.str();
        }
    }
}

TEST(ProblemReport, ListsOnlyTheReceiversNodesAndWhichMayBeOpened) {
    ReportRig rig;
    rig.InstallRule();
    rig.Seat(1000);
    NodeFacts allowed = RootOnly();
    // The ACL entry is what gets printed, as "user 1000:rw"; canOpen is a separate fact, so both
    // are set to describe a node that opens.
    allowed.aclUsers = {{1000, true, true}};
    allowed.canOpen = true;
    // Neither of the receiver's two ids, so it must be left out of the list and of the count,
    // which is 2 for three nodes.
    rig.system.AddHidraw("hidraw0", "0003:0000046D:0000C52B", "mouse", RootOnly());
    // A serial this short shows none of its characters, only "...", while the empty one below is
    // "none".
    rig.system.AddHidraw("hidraw1", ApplicationHidId, "ab", allowed);
    // No facts stand for a device that sysfs lists but that has no node under /dev.
    rig.system.AddHidraw("hidraw4", BootloaderHidId, "", std::nullopt);
    const std::string report = rig.Report();
    // If the heading were missing, substr would throw at npos and the test would fail there.
    const auto nodes = report.substr(report.find("Receiver nodes"));
    EXPECT_EQ(nodes.substr(0, nodes.find("Record")),
              "Receiver nodes: 2\n"
              "  /dev/hidraw1  0C12:1CF6 (application)  \"Receiver\"  serial ...\n"
              "    owner root:root, mode 0600, ACL user 1000:rw\n"
              "    this account may open it\n"
              "  /dev/hidraw4  0416:A316 (bootloader)  \"Receiver\"  serial none\n"
              "    no device node: udev has not made it (yet)\n");
}

TEST(ProblemReport, TheLastFiveRunsOfTheRecordNewestLast) {
    ReportRig rig;
    // Seven runs for a list of five: days 03 to 07 must show. Only the seventh fails, so the last
    // entry alone has a reason and a failed stage.
    for (int i = 1; i <= 7; ++i) {
        RunRecord run;
        run.start = "2026-12-0" + std::to_string(i) + "T10:00:00Z";
        run.result = i == 7 ? "Unplugged" : "Updated";
        // An empty reason must leave no colon behind: the line ends right after "Updated".
        run.why = i == 7 ? "The controller was unplugged." : "";
        run.devicePath = "/dev/hidraw2";
        run.bootloaderVersion = 38;
        // Shorter than eight hex digits, to show the padding: 0x12345 is printed as 0x00012345.
        run.deviceId = 0x12345;
        run.lastError = i == 7 ? "IspTimeout" : "IspNoError";
        run.wallTime = std::chrono::milliseconds(2500);
        // The report names the stage whose state is "failed", here "failed in write".
        run.stages = {{"open", "ok", {}}, {"write", i == 7 ? "failed" : "ok", {}}};
        ASSERT_TRUE(AppendRunRecord(*rig.inputs.recordFile, run).written);
    }
    const std::string report = rig.Report();
    const auto record = report.substr(report.find("Record: "));
    EXPECT_EQ(record.substr(0, record.find('\n')),
              "Record: ~/.local/state/fu/updates.jsonl (7 runs)");
    // Day 02 is the newest run that falls outside the last five, so it would be the first to show
    // if the limit were off by one.
    EXPECT_EQ(report.find("2026-12-02"), std::string::npos);
    EXPECT_NE(report.find("2026-12-03T10:00:00Z  Updated\n"), std::string::npos);
    EXPECT_NE(report.find("2026-12-07T10:00:00Z  Unplugged: The controller was unplugged.\n"
                          "    /dev/hidraw2, bootloader version 38, device ID 0x00012345, last "
                          "error IspTimeout, 2500 ms, failed in write\n"),
              std::string::npos)
        << report;
    // The home folder is not shown.
    EXPECT_EQ(report.find(rig.folder.path.string()), std::string::npos) << report;
}

// Attempts that reached no receiver, and the demo's runs of its simulated one, are listed apart
// from the real runs; a demo never run says nothing.
TEST(ProblemReport, AttemptsAndTheDemosRunsAreListedApartFromTheRuns) {
    ReportRig rig;
    const auto run = [](const std::string& start, const std::string& outcome,
                        const std::string& result, const std::string& why) {
        RunRecord line;
        line.start = start;
        line.outcome = outcome;
        line.result = result;
        line.why = why;
        return line;
    };
    const fs::path& file = *rig.inputs.recordFile;
    // Runs and attempts alternate, so the report has to sort them apart. The third line failed but
    // did reach a receiver, so it counts as a run: 2 runs and 2 attempts.
    const RunRecord lines[] = {
        run("2026-12-01T10:00:00Z", "Programmed", "Updated", ""),
        run("2026-12-02T10:00:00Z", "BootloaderNotFound", "BootloaderNotFound", "None found."),
        run("2026-12-03T10:00:00Z", "ProgrammingFailed", "NoAnswer", "No answer."),
        run("2026-12-04T10:00:00Z", "BootloaderNotFound", "BootloaderNotFound", "Not allowed."),
    };
    for (const RunRecord& line : lines) ASSERT_TRUE(AppendRunRecord(file, line).written);
    // Taken before the demo's file exists; the second report below is the one with a demo section.
    EXPECT_EQ(rig.Report().find("Demo record"), std::string::npos);

    ASSERT_TRUE(AppendRunRecord(DemoRecordFile(file),
                                run("2026-12-05T10:00:00Z", "Programmed", "Updated", ""))
                    .written);
    const std::string report = rig.Report();
    const std::string record = report.substr(report.find("Record: "));
    EXPECT_EQ(record.substr(0, record.find('\n')),
              "Record: ~/.local/state/fu/updates.jsonl (2 runs; 2 attempts that reached no "
              "receiver)");
    const std::string attempts =
        "  Attempts that reached no receiver:\n"
        "    2026-12-02T10:00:00Z  BootloaderNotFound: None found.\n"
        "    2026-12-04T10:00:00Z  BootloaderNotFound: Not allowed.\n";
    const std::string demo =
        "Demo record: ~/.local/state/fu/demo-updates.jsonl (1 run of the simulated receiver)\n"
        "    2026-12-05T10:00:00Z  Updated\n";
    // Has to stop the test on failure, because the position is used as an offset in the next
    // check. That check takes everything after the attempts, so the demo section must also be the
    // end of the report.
    ASSERT_NE(report.find(attempts), std::string::npos) << report;
    EXPECT_EQ(report.substr(report.find(attempts) + attempts.size()), demo);
    // The real runs come before the attempts, the attempt lines only after their heading.
    EXPECT_LT(report.find("2026-12-03T10:00:00Z  NoAnswer"), report.find(attempts));
}

TEST(ProblemReport, ADamagedRecordIsSaidNotRead) {
    ReportRig rig;
    // Relative to the fixture's root, this is the same file as inputs.recordFile; the two paths
    // must be kept in step.
    rig.system.Write("home/someone/.local/state/fu/updates.jsonl", "{not json\n");
    const std::string report = rig.Report();
    EXPECT_NE(report.find("(0 runs; 1 damaged line, set aside by the next run)"), std::string::npos)
        << report;
}

TEST(ProblemReport, ARecordThatCannotBeReadIsSaidSoWithItsReasonNotAsNoRuns) {
    ReportRig rig;
    // Written only to make the folder, because mkfifo creates no parent folders.
    rig.system.Write("home/someone/.local/state/fu/.keep", "");
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
    // reader that opened it without checking its type would hang the test.
    ASSERT_EQ(mkfifo(rig.inputs.recordFile->c_str(), 0600), 0);
    const std::string report = rig.Report();
    const auto record = report.substr(report.find("Record: "));
    // The path occurs a second time inside the reason, and must be shortened to "~" there as well.
    EXPECT_EQ(record.substr(0, record.find('\n')),
              "Record: ~/.local/state/fu/updates.jsonl (cannot be read: "
              "~/.local/state/fu/updates.jsonl is a FIFO; it was left as it is)");
}

}  // namespace
}  // namespace fu
