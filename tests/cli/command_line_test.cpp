// The command line over the simulated controller: one row per exit code of --update, the
// arguments it refuses, --list, --version, and Ctrl-C in the middle of the transfer.
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line_rig.h"
#include "cli/fixture_system.h"
#include "cli/shown_argument.h"
#include "image/embedded_firmware.h"
#include "isp/link.h"
#include "isp/packet.h"
#include "language/language_choice.h"
#include "language/translation.h"
#include "outcome/not_allowed_cause.h"
#include "outcome/not_allowed_words.h"
#include "record/record_file.h"
#include "record/scratch_folder.h"
#include "sim/simulated_setup.h"
#include "update/receiver_lock.h"
#include "update/update_service.h"

namespace fu {
namespace {

namespace fs = std::filesystem;

// Runs the command line in the test's own process and checks what its caller would see: exit code,
// both output streams, the run record and the packets that reached the simulated controller. Each
// test builds its own rigs, arranges the controller, clock or settings, and only then runs. Events
// in the middle of a run come from hooks the run itself triggers: a packet observer or a clock
// that acts when it is read, so their timing follows simulated time. The SIGINT handler is the one
// thing here that belongs to the whole process, so the Ctrl-C tests must leave it at its default.
TEST(CommandLineUpdate, ExitCodePerOutcome) {
    // arrange prepares a new rig before the run; says is a piece of text that must occur somewhere
    // in standard output.
    struct Row {
        const char* name;
        std::function<void(CommandLineRig&)> arrange;
        std::vector<std::string> arguments;
        int exitCode;
        std::string says;
    };
    const auto plugged = [](CommandLineRig& rig) { rig.sim.controller.PlugBootloader(); };
    // The fault is copied into the returned lambda, which outlives this call; a reference to the
    // parameter would dangle by the time the row runs.
    const auto withFault = [](FaultPlan fault) {
        return [fault](CommandLineRig& rig) {
            rig.sim.controller.PlugBootloader();
            rig.sim.controller.InjectFault(fault);
        };
    };
    const std::vector<Row> rows = {
        {"Updated", plugged, {"--update"}, 0, "The firmware was updated."},
        {"NotFound",
         [](CommandLineRig&) {},
         {"--update"},
         3,
         "No controller in update mode was found."},
        {"NotFoundAfterTheWait",
         [](CommandLineRig&) {},
         {"--update", "--wait", "2"},
         3,
         "No controller in update mode was found."},
        {"NotFoundButRunningItsApplication",
         [](CommandLineRig& rig) { rig.sim.controller.PlugApplication(); },
         {"--update"},
         3,
         "running its application"},
        {"NotAllowed",
         [](CommandLineRig& rig) {
             // The controller is present but may not be opened, which is what separates exit 4
             // from the 3 of the NotFound rows.
             rig.sim.controller.PlugBootloader();
             rig.sim.backend.SetOpenAllowed(false);
         },
         {"--update"},
         4,
         // The window's own headline on this platform; the cause, the fixture's: no rule.
         std::string(PlatformNotAllowedWords().lettering) + "\n" +
             std::string(NotAllowedRemedy(NotAllowedCause::NoUdevRule))},
        {"NoAnswer",
         withFault(Fault(SimFault::NoReply, 3)),
         {"--update"},
         5,
         "The controller did not answer."},
        {"DamagedReplies",
         withFault(Fault(SimFault::WrongEcho, 3)),
         {"--update"},
         6,
         "The controller's replies were damaged."},
        {"ChecksumMismatch",
         withFault(Fault(SimFault::WrongChecksum, 1, true)),
         {"--update"},
         7,
         "The checksum did not match"},
        {"Unplugged",
         withFault(Fault(SimFault::UnplugAfter, 100)),
         {"--update"},
         8,
         "The controller was unplugged."},
        {"NotStarted",
         [](CommandLineRig& rig) {
             // An hour outlasts the run's wait for the application, so the image is written but
             // its start is not seen.
             rig.sim.controller.PlugBootloader();
             rig.sim.controller.SetApplicationStartDelay(std::chrono::hours(1));
         },
         {"--update"},
         9,
         "The firmware was written, but the controller did not start it."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new rig for each row keeps output and record apart, so the one record counted below is
        // that row's own.
        CommandLineRig rig;
        row.arrange(rig);
        EXPECT_EQ(rig.Run(row.arguments), row.exitCode);
        EXPECT_NE(rig.out.str().find(row.says), std::string::npos) << rig.out.str();
        // A failure's next step is this command's own, not the window's button; a pulled
        // controller's steps start from plugging it in.
        if (row.exitCode != 0 && row.exitCode != 4) {
            EXPECT_NE(rig.out.str().find("Reset while plugging"), std::string::npos)
                << rig.out.str();
            EXPECT_NE(rig.out.str().find("run firmware-updater --update again."), std::string::npos)
                << rig.out.str();
            EXPECT_EQ(rig.out.str().find("press Update"), std::string::npos) << rig.out.str();
            // Both sides are booleans: the phrase must be missing for exit 8 and present for the
            // other failures checked here. With exit 5 the text is found, so the left side is
            // false, and 5 == 8 is false too.
            EXPECT_EQ(rig.out.str().find("Unplug the controller") == std::string::npos,
                      row.exitCode == 8)
                << rig.out.str();
        }
        // Failed updates are told on standard output as well; these rows leave standard error
        // empty.
        EXPECT_EQ(rig.err.str(), "");
        // Every run that went for the bootloader leaves one line; "not allowed" never ran.
        EXPECT_EQ(ReadRunRecords(*rig.commandLine.recordFile).runs.size(),
                  row.exitCode == 4 ? 0u : 1u);
    }
}

TEST(CommandLineUpdate, AReceiverAnotherRunHoldsIsLeftAloneWithExitTen) {
    CommandLineRig rig;
    const std::string node = (rig.folder.path / "hidraw7").string();
    // The temporary stream creates an empty file and closes it at the end of this statement,
    // before the lock is taken on it.
    std::ofstream(node) << "";
    // The run must meet the very path that is locked below; under another path the two would not
    // collide.
    rig.sim.backend.SetBootloaderPath(node);
    rig.sim.controller.PlugBootloader();
    {
        // The lock lives only as long as this block. The last run of the test relies on its being
        // released at the closing brace.
        const ReceiverLock otherRun(node);
        ASSERT_EQ(otherRun.Taken(), ReceiverLock::State::Held);
        EXPECT_EQ(rig.Run({"--update"}), 10);
    }
    EXPECT_NE(rig.out.str().find("Another update is running on this receiver.\n"
                                 "Leave the controller plugged in"),
              std::string::npos)
        << rig.out.str();
    EXPECT_TRUE(rig.sim.controller.Packets().empty());
    const std::vector<RunRecord> lines = ReadRunRecords(*rig.commandLine.recordFile).runs;
    // Stops the test here if the count is wrong, since lines[0] is read next.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].outcome, "ReceiverBusy");
    EXPECT_EQ(lines[0].result, "ReceiverBusy");
    // Once the other run has ended, the same command updates.
    EXPECT_EQ(rig.Run({"--update"}), 0) << rig.out.str();
}

// The simulated clock, with the receiver plugged in once it reads `plugAt` or later.
class PluggingClock final : public Clock {
  public:
    PluggingClock(SimulatedSetup& sim, std::chrono::milliseconds plugAt)
        : sim_(sim), plugAt_(plugAt) {}
    // The receiver arrives as a side effect of the run reading the time, so no second thread is
    // needed. With plugAt at 3 s, a reading at 2.9 s changes nothing and the first one at 3 s or
    // later plugs it in. The flag is set before the call, so a nested reading could not plug it in
    // twice.
    Ticks TickCount() override {
        if (!plugged_ && sim_.clock.Now() >= plugAt_) {
            plugged_ = true;
            sim_.controller.PlugBootloader();
        }
        return sim_.clock.TickCount();
    }
    // Moves simulated time on but never plugs anything in; an arrival that falls within a sleep
    // happens at the next TickCount.
    void Sleep(std::chrono::milliseconds duration) override { sim_.clock.Sleep(duration); }

  private:
    SimulatedSetup& sim_;
    std::chrono::milliseconds plugAt_;
    bool plugged_ = false;
};

TEST(CommandLineUpdate, WaitsForTheBootloaderToArrive) {
    CommandLineRig rig;
    PluggingClock clock(rig.sim, std::chrono::seconds(3));
    // The rig's own command line was built on the plain simulated clock, so a second one is made
    // on the plugging clock. It shares the rig's streams, and the settings an update needs are
    // copied over below.
    CommandLineSystem commandLine{rig.sim.backend, clock, rig.system, rig.out, rig.err};
    commandLine.firmwareLines = rig.commandLine.firmwareLines;
    commandLine.expectedChecksum = rig.commandLine.expectedChecksum;
    commandLine.recordFile = rig.commandLine.recordFile;
    EXPECT_EQ(RunCommandLine({"--update", "--wait=10"}, commandLine), 0) << rig.out.str();
    EXPECT_NE(rig.out.str().find("Waiting up to 10 s"), std::string::npos);
    // The two bounds show that the arrival ended the wait: the run cannot succeed before 3 s, and
    // finishing under 10 s means that it did not use up the time allowed.
    EXPECT_GE(rig.sim.clock.Now(), std::chrono::seconds(3));
    EXPECT_LT(rig.sim.clock.Now(), std::chrono::seconds(10));
}

TEST(CommandLineUpdate, ProgressAsALinePerTenPercentOffATerminal) {
    CommandLineRig rig;
    rig.sim.controller.PlugBootloader();
    ASSERT_EQ(rig.Run({"--update"}), 0);
    std::string expected;
    // Builds eleven lines, from 0 % to 100 % inclusive.
    for (int percent = 0; percent <= 100; percent += 10) {
        expected += "Progress: " + std::to_string(percent) + " %\n";
    }
    // Comparing from the first character also fixes the order: a skipped or repeated step, or
    // other text before or between the lines, shifts everything after it and fails.
    EXPECT_EQ(rig.out.str().substr(0, expected.size()), expected) << rig.out.str();
}

TEST(CommandLineUpdate, ProgressAsABarOnATerminal) {
    CommandLineRig rig;
    // This flag alone selects the bar; the output is still a string stream.
    rig.commandLine.terminal = true;
    rig.sim.controller.PlugBootloader();
    ASSERT_EQ(rig.Run({"--update"}), 0);
    const std::string text = rig.out.str();
    // The carriage return takes the cursor back to the start of the line, so a new bar is drawn
    // over the one before.
    EXPECT_NE(text.find("\r[####"), std::string::npos);
    EXPECT_EQ(text.find("Progress:"), std::string::npos);
    // The bar's line is ended before the result.
    EXPECT_NE(text.find(" %\nThe firmware was updated.\n"), std::string::npos) << text;
}

TEST(CommandLineUpdate, CtrlCMidTransferSendsTheEndCommandThenExits130) {
    CommandLineRig rig;
    rig.sim.controller.PlugBootloader();
    // The person presses Ctrl-C as the device takes the 100th packet, in the transfer.
    struct PressAt final : SimObserver {
        void PacketReceived(const PacketRecord& packet) override {
            // raise runs the handler on this thread before it returns, so the interrupt falls at
            // packet 100 in every run. The exact comparison makes it a single press.
            if (packet.ordinal == 100) std::raise(SIGINT);
        }
    } press;
    rig.sim.controller.AddObserver(press);
    const int code = rig.Run({"--update"});
    // press is declared after rig and so is destroyed before it; removing it keeps the controller
    // from holding on to an observer that no longer exists.
    rig.sim.controller.RemoveObserver(press);
    EXPECT_EQ(code, 130);
    const std::vector<std::uint32_t> commands = rig.DeliveredCommands();
    // The end command is the last thing the device received, right after the interrupted one
    // or its successor.
    ASSERT_GE(commands.size(), 101u);
    // The 100 packets and the end command make 101; 102 allows for one more packet sent before the
    // interrupt was noticed.
    EXPECT_LE(commands.size(), 102u);
    EXPECT_EQ(commands.back(), CommandCode(IspCommand::RunAprom));
    EXPECT_NE(rig.out.str().find("told to end the update"), std::string::npos) << rig.out.str();
    const std::vector<RunRecord> runs = ReadRunRecords(*rig.commandLine.recordFile).runs;
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].result, "Interrupted");
    // The SIGINT handler is given back: a later Ctrl-C is the shell's again.
    EXPECT_EQ(std::signal(SIGINT, SIG_DFL), SIG_DFL);
}

// The simulated clock, which presses Ctrl-C (raises SIGINT) once it reads `pressAt` or later.
class CtrlCClock final : public Clock {
  public:
    explicit CtrlCClock(SimulatedSetup& sim) : sim_(sim) {}
    // Raises SIGINT from inside the run's own reading of the time, and only once: pressed is set
    // first, so neither a nested nor a later reading raises it again. While pressAt is empty this
    // is the plain simulated clock.
    Ticks TickCount() override {
        if (pressAt && !pressed && sim_.clock.Now() >= *pressAt) {
            pressed = true;
            std::raise(SIGINT);
        }
        return sim_.clock.TickCount();
    }
    void Sleep(std::chrono::milliseconds duration) override { sim_.clock.Sleep(duration); }

    // In simulated time; empty means no press. It may be set before the run or, by an observer,
    // during it.
    std::optional<std::chrono::microseconds> pressAt;
    // Lets a test confirm that the press really came before it judges what followed.
    bool pressed = false;

  private:
    SimulatedSetup& sim_;
};

// A rig whose command line runs on a CtrlCClock.
struct CtrlCRig {
    // clock can take rig.sim here because rig is declared before it and is already complete.
    CtrlCRig() : clock(rig.sim) {
        commandLine.firmwareLines = rig.commandLine.firmwareLines;
        commandLine.expectedChecksum = rig.commandLine.expectedChecksum;
        commandLine.recordFile = rig.commandLine.recordFile;
    }
    // Runs on the pressing clock. Calling rig.Run instead would use the plain one, and Ctrl-C
    // would never come.
    int Run(const std::vector<std::string>& arguments) {
        return RunCommandLine(arguments, commandLine);
    }

    CommandLineRig rig;
    CtrlCClock clock;
    // Shares the streams of rig, so the output of a run is read from rig.out and rig.err.
    CommandLineSystem commandLine{rig.sim.backend, clock, rig.system, rig.out, rig.err};
};

TEST(CommandLineUpdate, CtrlCWhileTheReceiverIsSilentStopsAtTheNextWaitSlice) {
    CtrlCRig ctrlC;
    SimulatedSetup& sim = ctrlC.rig.sim;
    sim.controller.PlugBootloader();
    // The receiver takes the 50th packet and never answers it; Ctrl-C comes 100 ms into the wait.
    constexpr std::uint32_t Silent = 50;
    sim.controller.InjectFault(Fault(SimFault::NoReply, Silent));
    // A local class cannot use the function's automatic variables, so the rig is passed in; Silent
    // is usable because it is a constant.
    struct PressDuringTheWait final : SimObserver {
        explicit PressDuringTheWait(CtrlCRig& rig) : rig_(rig) {}
        void PacketReceived(const PacketRecord& packet) override {
            if (packet.ordinal == Silent) {
                // Counting from the packet's own time puts the press 100 ms into the silence,
                // however long the first 49 packets took. This only sets the moment; the signal is
                // raised by the first clock reading at or after it.
                rig_.clock.pressAt = packet.time + std::chrono::milliseconds(100);
            }
        }
        CtrlCRig& rig_;
    } press(ctrlC);
    sim.controller.AddObserver(press);
    const int code = ctrlC.Run({"--update"});
    sim.controller.RemoveObserver(press);
    EXPECT_EQ(code, 130) << ctrlC.rig.out.str();
    // Without a press the timings below would mean nothing, and pressAt must hold a value before
    // it is dereferenced.
    ASSERT_TRUE(ctrlC.clock.pressed);
    ASSERT_TRUE(ctrlC.clock.pressAt);
    const std::chrono::microseconds pressedAt = *ctrlC.clock.pressAt;
    // The end command went out at the next slice of the wait, not after the reply's deadline.
    const PacketRecord& last = sim.controller.Packets().back();
    EXPECT_EQ(ReadLe32(last.packet, 0), CommandCode(IspCommand::RunAprom));
    EXPECT_GE(last.time, pressedAt);
    // One slice may already be under way when the press comes; the second leaves room for the
    // command to go out.
    EXPECT_LE(last.time - pressedAt, 2 * IspWaitSlice);
    // And the run was over soon after, far short of the deadline.
    EXPECT_LT(sim.clock.Now() - pressedAt, IspShortDeadline / 5);
    EXPECT_NE(ctrlC.rig.out.str().find("told to end the update"), std::string::npos)
        << ctrlC.rig.out.str();
}

TEST(CommandLineUpdate, CtrlCDuringTheWaitStopsItAtOnce) {
    CtrlCRig ctrlC;
    // No receiver arrives; Ctrl-C comes 2 s into a wait of an hour.
    const std::chrono::microseconds pressedAt = std::chrono::seconds(2);
    // Set before the run, as no packet will arrive from which an observer could set it.
    ctrlC.clock.pressAt = pressedAt;
    EXPECT_EQ(ctrlC.Run({"--update", "--wait", "3600"}), 130);
    EXPECT_TRUE(ctrlC.clock.pressed);
    // With no receiver there is no update to end, so the message is the plain "Stopped." and no
    // end command is sent.
    EXPECT_NE(ctrlC.rig.out.str().find("Stopped.\n"), std::string::npos) << ctrlC.rig.out.str();
    // At once: within the poll the press came in, not at the wait's end.
    EXPECT_LE(ctrlC.rig.sim.clock.Now() - pressedAt, PresencePoll);
    EXPECT_TRUE(ctrlC.rig.sim.controller.Packets().empty());
    // signal returns the handler it replaces, so this asks whether the run put the default back.
    // The call also sets the default itself, so a failure here does not carry over to later tests.
    EXPECT_EQ(std::signal(SIGINT, SIG_DFL), SIG_DFL);
}

TEST(CommandLineUpdate, ARecordThatCannotBeWrittenIsSaidOnStandardErrorOnly) {
    CommandLineRig rig;
    rig.sim.controller.PlugBootloader();
    // The record belongs at state/updates.jsonl, so a plain file named state makes it impossible
    // to create the folder.
    std::ofstream(rig.folder.path / "state") << "not a folder";
    // Trouble with the record does not change the exit code: the update itself succeeded.
    EXPECT_EQ(rig.Run({"--update"}), 0);
    EXPECT_NE(rig.out.str().find("The firmware was updated."), std::string::npos);
    EXPECT_NE(rig.err.str().find("firmware-updater: the record: cannot create"), std::string::npos)
        << rig.err.str();
}

TEST(CommandLineArguments, WrongArgumentsExitTwoWithAMessage) {
    struct Row {
        std::vector<std::string> arguments;
        const char* says;
    };
    // The longest wait is 86400 s, so 86401 is the first value above the range. "-1" is taken as
    // the value of --wait, not as an option of its own. In the escape row the doubled backslash
    // expects the four visible characters \x1b in place of the control character.
    const std::vector<Row> rows = {
        {{"--frobnicate"}, "unknown argument '--frobnicate'"},
        {{"update"}, "unknown argument 'update'"},
        {{"--update", "--wait"}, "--wait needs SECONDS"},
        {{"--update", "--wait", "ten"}, "--wait takes whole seconds"},
        {{"--update", "--wait", "-1"}, "--wait takes whole seconds"},
        {{"--update", "--wait", "86401"}, "--wait takes whole seconds"},
        // More digits than an int holds: the range message, not an internal error.
        {{"--update", "--wait", "99999999999"}, "--wait takes whole seconds from 0 to 86400"},
        {{"--update", "--wait=99999999999999999999999"}, "from 0 to 86400, not '9999"},
        // An echoed argument is shortened and its control characters escaped.
        {{"--\x1b[31mred"}, "unknown argument '--\\x1b[31mred'"},
        {{std::string(131000, 'x')}, "unknown argument 'xxxxxxxxxx"},
        {{"--update", "--wait="}, "--wait takes whole seconds"},
        {{"--list", "--wait", "3"}, "--wait goes with --update"},
        {{"--list", "--update"}, "--list and --update do not go together"},
        {{"--help", "--language"}, "--language needs CODE"},
        {{"--language", "xx", "--help"}, "no language 'xx'; --language takes en, de,"},
        {{"--language=", "--list"}, "no language ''"},
    };
    for (const Row& row : rows) {
        // The last argument names the row, in its display form because one of them is 131000
        // characters long. Each row therefore needs at least one argument.
        SCOPED_TRACE(ShownArgument(row.arguments.back()));
        CommandLineRig rig;
        // A controller is ready to be updated, so the empty packet list at the end shows that the
        // refusal came first.
        rig.sim.controller.PlugBootloader();
        EXPECT_EQ(rig.Run(row.arguments), 2);
        EXPECT_NE(rig.err.str().find(row.says), std::string::npos) << rig.err.str();
        EXPECT_NE(rig.err.str().find("--help"), std::string::npos);
        EXPECT_EQ(rig.out.str(), "");
        // Holds for the 131000-character argument too, so the echo has to be cut and not merely
        // escaped.
        EXPECT_LT(rig.err.str().size(), 200u);
        EXPECT_EQ(rig.err.str().find('\x1b'), std::string::npos);
        // Nothing was sent to the device.
        EXPECT_TRUE(rig.sim.controller.Packets().empty());
    }
}

// Windows' own way to ask, /?, is --help on both platforms; the usage names the program as run.
TEST(CommandLineArguments, HelpAndSlashQuestionMarkPrintTheUsage) {
    // The empty list stands for a run without arguments, which prints the usage and exits 0 as
    // well.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--help"}, {"/?"}, {}}) {
        // front() on an empty vector is undefined, hence the separate label.
        SCOPED_TRACE(arguments.empty() ? "(none)" : arguments.front());
        CommandLineRig rig;
        rig.commandLine.programName = "firmware-updater-cli";
        EXPECT_EQ(rig.Run(arguments), 0);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test: 0 if the text begins so, npos otherwise.
        EXPECT_EQ(rig.out.str().rfind("Usage: firmware-updater-cli [OPTION]\n", 0), 0u)
            << rig.out.str();
        EXPECT_NE(rig.out.str().find("130 interrupted"), std::string::npos);
        EXPECT_EQ(rig.err.str(), "");
    }
    CommandLineRig rig;
    // The message says --help although /? was typed, since both are one option by the time
    // conflicts are checked.
    EXPECT_EQ(rig.Run({"/?", "--list"}), 2);
    EXPECT_NE(rig.err.str().find("--help and --list do not go together"), std::string::npos)
        << rig.err.str();
}

TEST(CommandLineList, EachAttachedFormWithWhetherItMayBeOpened) {
    CommandLineRig rig;
    // An interface with other IDs, which must not appear in the listing even though it is attached
    // and may be opened.
    rig.sim.backend.AddInterface({"/dev/hidraw7", 0x046D, 0xC52B});
    rig.sim.backend.AddInterface({"/dev/hidraw3", 0x0C12, 0x1CF6}, OpenFailure::NotAllowed);
    rig.sim.controller.PlugBootloader();
    EXPECT_EQ(rig.Run({"--list"}), 0);
    // The whole text is compared, so this also fixes the order of the rows, the spacing and the
    // absence of hidraw7.
    EXPECT_EQ(rig.out.str(),
              "/dev/hidraw3  0C12:1CF6  application  not allowed\n"
              "sim:bootloader  0416:A316  bootloader  may open\n");
    // Listing never speaks to the device.
    EXPECT_TRUE(rig.sim.controller.Packets().empty());

    // Finding nothing is a valid answer for --list and exits 0, whereas --update exits 3.
    CommandLineRig empty;
    EXPECT_EQ(empty.Run({"--list"}), 0);
    EXPECT_EQ(empty.out.str(), "No receiver is attached.\n");
}

// The messages follow --language, while exit codes and the report's words do not change.
TEST(CommandLineLanguage, MessagesInTheLanguageAskedFor) {
    CommandLineRig english;
    EXPECT_EQ(english.Run({"--help"}), 0);
    EXPECT_NE(english.out.str().find("  --language CODE        the language"), std::string::npos);

    CommandLineRig help;
    EXPECT_EQ(help.Run({"--language", "pseudo", "--help"}), 0);
    // The pseudo language puts messages in ⟦ brackets and accents their letters, so translated
    // text can be told from plain English at sight.
    EXPECT_TRUE(help.out.str().starts_with("⟦Ûûšàà")) << help.out.str();
    // The language codes stay unaccented inside the translated text, since they have to be typed
    // exactly.
    EXPECT_NE(help.out.str().find("en, de, es"), std::string::npos) << help.out.str();

    CommandLineRig none;
    EXPECT_EQ(none.Run({"--update", "--language=pseudo"}), 3);
    // Both checks are needed: the English wording must be gone, and its accented form must have
    // taken its place.
    EXPECT_EQ(none.out.str().find("No controller"), std::string::npos) << none.out.str();
    EXPECT_NE(none.out.str().find("⟦Ñöö çööñţŕööĺĺééŕ"), std::string::npos) << none.out.str();

    // What to do names the command as typed, inside the language's own sentence.
    CommandLineRig german;
    EXPECT_EQ(german.Run({"--update", "--language", "de"}), 3);
    EXPECT_NE(german.out.str().find("Empfänger abziehen, beim Einstecken Reset gedrückt halten und "
                                    "erneut firmware-updater --update ausführen."),
              std::string::npos)
        << german.out.str();

    CommandLineRig report;
    EXPECT_EQ(report.Run({"--language", "pseudo", "--report"}), 0);
    // The opening bracket marks a translated message, so its absence shows that none reached the
    // report.
    EXPECT_EQ(report.out.str().find("⟦"), std::string::npos);
}

TEST(CommandLineVersion, NamesTheProgramAndTheImageItCarries) {
    CommandLineRig rig;
    EXPECT_EQ(rig.Run({"--version"}), 0);
    // The caption is read from the embedded image, but the checksum and size are written out here
    // and must be changed along with it.
    EXPECT_EQ(rig.out.str(),
              "firmware-updater 9.8.7\nFirmware image: " + std::string(EmbeddedFirmwareCaption()) +
                  ", checksum 0xF858, 20940 bytes\n");
}

}  // namespace
}  // namespace fu
