/*
 * Turns the arguments into one command, runs it on the parts borrowed through CommandLineSystem
 * and gives back an exit code. RunCommandLine reads the arguments to the end first, so a wrong one
 * ends the call before a device is listed or opened; a language takes effect as soon as it is
 * read. An update waits for the bootloader, builds a session, hands it to UpdateService with a
 * text progress bar and puts the verdict into words. One StopWatch, fed by the Ctrl-C scope,
 * serves both the wait and the run.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "cli/interrupt_scope.h"
#include "cli/report.h"
#include "cli/shown_argument.h"
#include "cli/windows_report.h"
#include "device/hid_device_finder.h"
#include "image/hex_text.h"
#include "image/intel_hex.h"
#include "isp/connection.h"
#include "isp/programming.h"
#include "language/language_option.h"
#include "language/translation.h"
#include "outcome/exit_code.h"
#include "outcome/failure_reason.h"
#include "outcome/not_allowed_words.h"
#include "pump/message_pump.h"
#include "update/update_service.h"

namespace fu {
namespace {

// Kept untranslated here and passed through Translate when it is printed, after the arguments are
// read, so --language counts wherever it stands. The exit codes are plain text: a change to
// ExitCode has to be made here by hand as well.
constexpr std::string_view Usage = Translatable(
    // Translators: keep the options (--list, ...), SECONDS and CODE as they are; {program} is
    // the program's name, {without} says what it does without an option, {languages} is the
    // list of the languages' codes.
    "Usage: {program} [OPTION]\n"
    "Updates the firmware of the controller's USB receiver. {without}\n"
    "\n"
    "  --list                 the receiver's forms that are attached, and whether this account\n"
    "                         may open each\n"
    "  --update [--wait SECONDS]\n"
    "                         updates the receiver in update mode without a window; waits up to\n"
    "                         SECONDS for it to appear\n"
    "  --report               what to paste into a bug report\n"
    "  --version              the program's version and the firmware image it carries\n"
    "  --language CODE        the language of the window and of these messages, over the\n"
    "                         system's: {languages}\n"
    "  --help                 this text\n"
    "\n"
    "Exit codes of --update: 0 updated, 1 other failure, 2 wrong argument, 3 no controller in\n"
    "update mode, 4 not allowed, 5 no answer, 6 damaged replies, 7 checksum mismatch,\n"
    "8 unplugged, 9 written but not started, 10 another update is running on this receiver,\n"
    "130 interrupted.\n");

int Code(ExitCode code) {
    return static_cast<int>(code);
}

int WrongArgument(CommandLineSystem& system, const std::string& message) {
    system.err << system.programName << ": " << message << "\n"
               << FillIn(Translate("Try '{program} --help'."), {{"program", system.programName}})
               << "\n";
    return Code(ExitCode::WrongArgument);
}

// The image's length as loaded; 0 when the built-in lines do not load.
std::uint32_t ImageLength(const CommandLineSystem& system) {
    auto image = std::make_unique<FirmwareImage>();
    NoMessagePump pump;
    return LoadFirmwareImage(*image, system.firmwareLines, pump) ? image->length : 0;
}

// The bar on a terminal, redrawn in place; elsewhere a line at each 10 %.
// 100 % is where the run leaves the bar after writing an image of `imageLength` bytes.
class TextProgress final : public ProgressPort {
  public:
    TextProgress(CommandLineSystem& system, std::uint32_t imageLength)
        : system_(system), end_(ProgressAfterWriting(imageLength)) {}
    int Position() const override { return position_; }
    // The position is stored before anything can return early, so Position() gives the run's own
    // value even when nothing is redrawn.
    void SetPosition(int position) override {
        position_ = position;
        // Whole-number division rounds down: with an end of 200, position 51 gives 25. The clamp
        // matters beyond looks, since a percentage above 100 would make `Width - filled` negative
        // and its cast to size_t a huge string length.
        const int percent = std::clamp(position * 100 / end_, 0, 100);
        if (system_.terminal) {
            if (percent == shown_) return;
            shown_ = percent;
            constexpr int Width = 40;
            const int filled = percent * Width / 100;
            // The carriage return puts the next bar over this one, and without a line end the
            // stream has to be flushed to show it. At 25 % there are 10 marks and 30 spaces.
            system_.out << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
                        << std::string(static_cast<std::size_t>(Width - filled), ' ') << "] "
                        << percent << " %" << std::flush;
            drawn_ = true;
        } else if (percent / 10 > shown_ / 10 || shown_ < 0) {
            // Rounded down to the ten reached: after 20, a position at 37 % writes 30, 39 % writes
            // nothing and 40 % writes the next line. The test for a negative `shown_` serves the
            // first call, since -1 / 10 is 0 and a start at 0 % would otherwise stay silent. A
            // position that falls back writes nothing.
            shown_ = percent / 10 * 10;
            system_.out << FillIn(Translate("Progress: {percent} %"),
                                  {{"percent", std::to_string(shown_)}})
                        << "\n"
                        << std::flush;
        }
    }
    // Ends the bar's line before other text.
    void Finish() {
        if (drawn_) system_.out << "\n";
        drawn_ = false;
    }

  private:
    CommandLineSystem& system_;
    int end_;
    int position_ = 0;
    int shown_ = -1;
    bool drawn_ = false;
};

int List(CommandLineSystem& system) {
    int found = 0;
    for (const HidInterfaceInfo& info : system.backend.ListInterfaces()) {
        const std::string form = ReceiverFormName(info.vendorId, info.productId);
        // An empty form name marks a HID interface that is not the receiver; it is neither opened
        // nor counted.
        if (form.empty()) continue;
        ++found;
        OpenFailure failure = OpenFailure::None;
        const bool opens = system.backend.Open(info.path, failure) != nullptr;
        system.out << info.path << "  " << HexValue(info.vendorId, 4).substr(2) << ":"
                   << HexValue(info.productId, 4).substr(2) << "  " << form << "  "
                   << (opens                                ? Translate("may open")
                       : failure == OpenFailure::NotAllowed ? Translate("not allowed")
                                                            : Translate("cannot open"))
                   << "\n";
    }
    if (found == 0) system.out << Translate("No receiver is attached.") << "\n";
    // Finding no receiver is an answer and not a failure, so it ends with the same code as
    // success.
    return Code(ExitCode::Updated);
}

// The checksum is the one expected of the image, not one worked out here; the length comes from
// loading the lines, and shows as 0 when they do not load.
int Version(CommandLineSystem& system) {
    system.out << "firmware-updater " << system.programVersion << "\n"
               << FillIn(
                      Translate("Firmware image: {caption}, checksum {checksum}, {length} bytes"),
                      {{"caption", system.imageCaption},
                       {"checksum", HexValue(system.expectedChecksum, 4)},
                       {"length", std::to_string(ImageLength(system))}})
               << "\n";
    return Code(ExitCode::Updated);
}

int Report(CommandLineSystem& system) {
    ReportInputs inputs;
    inputs.programVersion = system.programVersion;
    inputs.imageCaption = system.imageCaption;
    inputs.imageChecksum = system.expectedChecksum;
    inputs.imageLength = ImageLength(system);
    inputs.qtVersion = system.qtVersion;
    inputs.qtPluginFolder = system.qtPluginFolder;
    inputs.recordFile = system.recordFile;
    inputs.language = std::string(CurrentLanguage());
    system.writeReport(system.out, inputs);
    return Code(ExitCode::Updated);
}

// Waits for the bootloader, counting down on a terminal, saying once how long otherwise.
BootloaderSearch WaitShowingCountdown(CommandLineSystem& system, std::chrono::seconds wait,
                                      StopWatch& stop) {
    bool shown = false;
    const BootloaderSearch search =
        UpdateService::WaitForBootloader(system.backend, system.clock, wait, &stop, [&](long left) {
            if (system.terminal) {
                // Redrawn over itself. The two spaces at the end wipe what a shorter number leaves
                // behind: "9 s" after "10 s" is one character shorter.
                system.out << "\r"
                           << FillIn(Translate("Waiting for the controller in update mode: "
                                               "{seconds} s"),
                                     {{"seconds", std::to_string(left)}})
                           << "  " << std::flush;
            } else if (!shown) {
                // The first value of `left` is taken as the whole wait; later calls are passed
                // over, so a file or pipe gets one line and no countdown.
                system.out << FillIn(Translate("Waiting up to {seconds} s for the controller in "
                                               "update mode."),
                                     {{"seconds", std::to_string(left)}})
                           << "\n";
            }
            shown = true;
        });
    if (system.terminal && shown) system.out << "\n";
    return search;
}

// Says how the run ended and gives its exit code.
int ReportRun(CommandLineSystem& system, const UpdateResult& run) {
    // Trouble with the record is said on its own and leaves the exit code alone, as the update may
    // still have gone well.
    if (!run.write.problem.empty()) {
        system.err << system.programName << ": " << Translate("the record:") << " "
                   << run.write.problem << "\n";
    }
    switch (run.verdict.result) {
        case UpdateVerdict::Result::Interrupted:
            system.out << (run.outcome == UpdateOutcome::BootloaderNotFound
                               ? Translate("Stopped: nothing was sent to the controller.")
                               : Translate("Stopped: the controller was told to end the update."))
                       << "\n";
            return Code(ExitCode::Interrupted);
        case UpdateVerdict::Result::Updated:
            system.out << Translate("The firmware was updated.") << "\n";
            return Code(ExitCode::Updated);
        case UpdateVerdict::Result::Written:
        case UpdateVerdict::Result::Failed:
            break;
    }
    const FailureReason reason = run.verdict.reason;
    system.out << run.verdict.why << "\n"
               << CommandLineWhatToDo(reason, system.programName) << "\n";
    // A second look, for the USB IDs of the running application, tells a receiver in the wrong
    // mode from one that is absent. It adds a line and does not alter the exit code.
    if (reason == FailureReason::BootloaderNotFound &&
        FindHidDevice(system.backend, ApplicationVendorId, ApplicationProductId) != nullptr) {
        system.out << Translate(
                          "The controller is attached, running its application, not in "
                          "update mode.")
                   << "\n";
    }
    return Code(ExitCodeFor(reason));
}

int Update(CommandLineSystem& system, std::chrono::seconds wait) {
    // Begun before the wait so that Ctrl-C counts from the start. The stop watch asks this scope
    // through a reference, so the scope has to be declared first and is destroyed after it.
    InterruptScope interrupt;
    StopWatch stop([&interrupt] { return interrupt.Requested(); });

    const BootloaderSearch search = WaitShowingCountdown(system, wait, stop);
    // Stopped and NotAllowed end here, before a session exists. Other search results go on to the
    // run, whose verdict then says what happened, such as a bootloader that was not found.
    if (search == BootloaderSearch::Stopped) {
        system.out << Translate("Stopped.") << "\n";
        return Code(ExitCode::Interrupted);
    }
    if (search == BootloaderSearch::NotAllowed) {
        // The window's words: its headline, and what to do about the cause found.
        system.out << Translate(PlatformNotAllowedWords().lettering) << "\n"
                   << Translate(NotAllowedRemedy(system.notAllowedCause())) << " "
                   << FillIn(Translate("{program} --report says more."),
                             {{"program", system.programName}})
                   << "\n";
        return Code(ExitCode::NotAllowed);
    }

    IspLink link(system.clock);
    IspConnection connection;
    auto image = std::make_unique<FirmwareImage>();
    IspSession session{system.backend,          link, connection, *image, system.firmwareLines,
                       system.expectedChecksum, stop};

    // Loads the lines a first time to learn the bar's end; `image` is still unfilled, and the copy
    // loaded here is dropped again.
    TextProgress progress(system, ImageLength(system));
    UpdateSettings settings;
    settings.recordFile = system.recordFile;
    settings.programVersion = system.programVersion;
    settings.imageCaption = system.imageCaption;
    UpdateService service(std::move(settings));
    RunRequest request;
    request.awaitApplication = true;
    // The same stop watch as in the wait, so a Ctrl-C that arrives between the two is not lost.
    request.stop = &stop;
    const UpdateResult run = service.Run(session, progress, nullptr, request);
    // Has to come before the report, or its first words would stand on the bar's own line.
    progress.Finish();
    return ReportRun(system, run);
}

// Reads --language CODE (or --language=CODE) at `index`, leaving `index` on its last argument, and
// makes CODE the language of what follows; says what is wrong when it is missing or unknown.
std::string TakeLanguage(const std::vector<std::string>& arguments, std::size_t& index) {
    std::string code;
    if (arguments[index] == "--language") {
        if (index + 1 == arguments.size()) return std::string(Translate("--language needs CODE"));
        // Moves the caller's index onto CODE, and the caller's loop then steps past it: --language
        // at 0 leaves the index at 1, and reading goes on at 2.
        code = arguments[++index];
    } else {
        code = arguments[index].substr(std::string_view("--language=").size());
    }
    const std::string known = LanguageForOption(code);
    if (known.empty()) {
        return FillIn(Translate("no language '{code}'; --language takes {languages}"),
                      {{"code", ShownArgument(code)}, {"languages", LanguageOptionCodes()}});
    }
    // In force at once: errors in arguments further on are worded in the new language, those
    // before it in the old one.
    UseLanguage(known);
    return {};
}

}  // namespace

// Both functions hold the view by reference and look at it when they are called, so `systemView`
// has to live as long as this object.
CommandLineSystem::CommandLineSystem(HidBackend& hidBackend, Clock& tickSource,
                                     const SystemView& systemView, std::ostream& output,
                                     std::ostream& errors)
    : backend(hidBackend),
      clock(tickSource),
      writeReport([&systemView](std::ostream& to, const ReportInputs& inputs) {
          WriteProblemReport(to, systemView, inputs);
      }),
      notAllowedCause(
          [&systemView] { return UdevNotAllowedCause(systemView.Root(), systemView.UserId()); }),
      out(output),
      err(errors) {}

CommandLineSystem::CommandLineSystem(HidBackend& hidBackend, Clock& tickSource,
                                     const WindowsSystemView& systemView, std::ostream& output,
                                     std::ostream& errors)
    : backend(hidBackend),
      clock(tickSource),
      writeReport([&systemView](std::ostream& to, const ReportInputs& inputs) {
          WriteWindowsProblemReport(to, systemView, inputs);
      }),
      notAllowedCause([] { return NotAllowedCause::HeldByAnotherProgram; }),
      out(output),
      err(errors) {}

int RunCommandLine(const std::vector<std::string>& arguments, CommandLineSystem& system) {
    std::string command;
    // Optional, so that --wait 0 can be told from no --wait: `--list --wait 0` is refused,
    // `--list` is not.
    std::optional<std::chrono::seconds> wait;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // Windows' own way to ask for help, taken on both platforms.
        const std::string argument = arguments[i] == "/?" ? std::string("--help") : arguments[i];
        if (argument == "--list" || argument == "--update" || argument == "--report" ||
            argument == "--version" || argument == "--help") {
            // Repeating a command is refused as well, as in --list --list. A typed /? has become
            // --help by now and is shown that way.
            if (!command.empty()) {
                return WrongArgument(system, FillIn(Translate("{first} and {second} do not go "
                                                              "together"),
                                                    {{"first", command}, {"second", argument}}));
            }
            command = argument;
        } else if (argument == "--wait" || argument.rfind("--wait=", 0) == 0) {
            std::string value;
            if (argument == "--wait") {
                if (i + 1 == arguments.size()) {
                    return WrongArgument(system, std::string(Translate("--wait needs SECONDS")));
                }
                value = arguments[++i];
            } else {
                value = argument.substr(7);
            }
            // Six digits at most keep std::stoi within int, so it cannot throw; signs, spaces and
            // an empty value fail here too. 86400 passes, 86401 fails on the limit, and 1000000 on
            // its length before stoi is reached.
            const bool digits = !value.empty() && value.size() <= 6 &&
                                std::all_of(value.begin(), value.end(),
                                            [](char c) { return c >= '0' && c <= '9'; });
            if (!digits || std::stoi(value) > LongestWaitSeconds) {
                return WrongArgument(
                    system, FillIn(Translate("--wait takes whole seconds from 0 to {longest}, "
                                             "not '{value}'"),
                                   {{"longest", std::to_string(LongestWaitSeconds)},
                                    {"value", ShownArgument(value)}}));
            }
            wait = std::chrono::seconds(std::stoi(value));
        } else if (argument == "--language" || argument.rfind("--language=", 0) == 0) {
            if (const std::string problem = TakeLanguage(arguments, i); !problem.empty()) {
                return WrongArgument(system, problem);
            }
        } else {
            return WrongArgument(system, FillIn(Translate("unknown argument '{argument}'"),
                                                {{"argument", ShownArgument(argument)}}));
        }
    }
    // Tested after the loop, so --wait may stand before --update. Without a command it is refused
    // too, before the usage would be shown.
    if (wait && command != "--update") {
        return WrongArgument(system, std::string(Translate("--wait goes with --update")));
    }
    // No command, as with --language alone, is treated as a wish for help and ends with the code
    // for success.
    if (command.empty() || command == "--help") {
        system.out << FillIn(Translate(Usage), {{"program", system.programName},
                                                {"without", Translate(system.withoutOption)},
                                                {"languages", LanguageOptionCodes()}});
        return Code(ExitCode::Updated);
    }
    if (command == "--list") return List(system);
    if (command == "--version") return Version(system);
    if (command == "--report") return Report(system);
    // What is left is --update, by elimination: a command added to the list in the loop but not
    // tested above would start an update. Without --wait the wait is 0 seconds.
    return Update(system, wait.value_or(std::chrono::seconds(0)));
}

}  // namespace fu
