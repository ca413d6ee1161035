// @brief The program's own window (what main.cpp builds: hidapi, the hidraw notices and the real
// clock) against the receiver as a real USB device, along a person's path: each screen is timed
// as it appears and saved as a picture. Starts as root to run the receiver, then becomes an
// ordinary user before the window exists, as on a desktop.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "device/clock.h"
#include "device/hid_device_finder.h"
#include "device/hidapi_backend.h"
#include "ui/form_design.h"
#include "ui/hidraw_notice_source.h"
#include "ui/screen_placement.h"
#include "ui/updater_window.h"

extern char** environ;

namespace fu {
namespace {

using std::chrono::milliseconds;
using Steady = std::chrono::steady_clock;

// Generous bounds for an emulated guest without hardware acceleration.
constexpr milliseconds ArrivalLimit{8000};
constexpr milliseconds UpdateLimit{60000};
constexpr milliseconds CommandLimit{8000};
// A pulled receiver ends the run at once, and its failure shows at once too.
constexpr milliseconds RemovalToFailureLimit{500};
// A packet well inside the programming, after the connection and the erase.
constexpr unsigned UnplugPacket = 40;
// Where the receiver holds the window's run while the command line tries the same receiver.
constexpr unsigned HoldPacket = 60;
constexpr const char* HoldRelease = "/tmp/usb-receiver-go-on";
constexpr const char* CommandLineOutput = "/tmp/cli-during-window.out";
// The update's floor: the erase, then one USB frame for each transaction.
constexpr long long EraseFloorMs = 100;

long long Now() {
    return std::chrono::duration_cast<milliseconds>(Steady::now().time_since_epoch()).count();
}

void Say(const char* format, auto... values) {
    // Without values the text is printed as it stands: the release build rejects a format that is
    // not a literal when nothing follows it (-Werror=format-security).
    if constexpr (sizeof...(values) == 0) {
        std::fputs(format, stdout);
    } else {
        std::printf(format, values...);
    }
    std::fflush(stdout);
}

// The receiver, run as root, with its command channel.
class ReceiverProcess {
  public:
    bool Start(const char* program) {
        int input[2], output[2];
        if (pipe(input) != 0 || pipe(output) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, input[1]);
        posix_spawn_file_actions_addclose(&actions, output[0]);
        char* arguments[] = {const_cast<char*>(program), const_cast<char*>("--commands"), nullptr};
        const bool started =
            posix_spawn(&pid_, program, &actions, nullptr, arguments, environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        close(output[1]);
        commands_ = input[1];
        replies_ = output[0];
        return started;
    }

    // Sends one command and waits for its answer; the receiver's own events are kept.
    std::string Command(const std::string& command) {
        const std::string line = command + "\n";
        if (write(commands_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
            return "error: receiver gone";
        }
        const auto until = Steady::now() + CommandLimit;
        for (;;) {
            if (auto answer = NextLine(); !answer.empty()) {
                if (answer.starts_with("ok") || answer.starts_with("error")) return answer;
                continue;
            }
            const auto left = std::chrono::duration_cast<milliseconds>(until - Steady::now());
            if (left.count() <= 0 || !Fill(static_cast<int>(left.count()))) {
                return "error: no answer to '" + command + "'";
            }
        }
    }

    // The receiver's events so far (unplugs, the end command, its reset), oldest first.
    const std::vector<std::string>& Events() {
        while (Fill(0)) {
        }
        while (!NextLine().empty()) {
        }
        return events_;
    }

    bool Stop() {
        Command("quit");
        close(commands_);
        int status = 0;
        const auto until = Steady::now() + std::chrono::seconds(5);
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            // It runs as root and this process no longer does: it can only be asked.
            if (Steady::now() > until) return false;
            QTest::qWait(10);
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

  private:
    bool Fill(int waitMs) {
        pollfd readable{replies_, POLLIN, 0};
        if (poll(&readable, 1, waitMs) <= 0) return false;
        char chunk[1024];
        const ssize_t n = read(replies_, chunk, sizeof chunk);
        if (n <= 0) return false;
        buffer_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    // The next whole line; events are logged and kept, and passed on as well.
    std::string NextLine() {
        const auto end = buffer_.find('\n');
        if (end == std::string::npos) return {};
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        Say("  receiver: %s\n", line.c_str());
        if (line.starts_with("event ")) events_.push_back(line.substr(6));
        return line;
    }

    pid_t pid_ = 0;
    int commands_ = -1;
    int replies_ = -1;
    std::string buffer_;
    std::vector<std::string> events_;
};

// The screens a person tells apart, by the pictures that make them.
QString ScreenOfPicture(const QString& name) {
    for (const PictureDesign& picture : PictureDesigns) {
        if (ToQString(picture.name) != name) continue;
        if (picture.role == PictureRole::Strip) {
            return picture.strip == Strip::Updating ? QStringLiteral("updating") : QString();
        }
        switch (picture.scene) {
            case Scene::PlugIn:
                return QStringLiteral("nothing attached");
            case Scene::BootloaderReady:
                return QStringLiteral("bootloader ready");
            case Scene::Updating:
                return QStringLiteral("updating");
            case Scene::Success:
                return QStringLiteral("success");
            case Scene::Failure:
                return QStringLiteral("failure");
            case Scene::ApplicationRunning:
                return QStringLiteral("application running");
            case Scene::NotAllowed:
                return QStringLiteral("not allowed");
            case Scene::Blank:
                break;
        }
    }
    return {};
}

struct ScreenChange {
    QString screen;
    long long time = 0;
};

// Notes each screen the moment its picture is shown (even inside a handler that then blocks the
// thread), and saves a picture of it once the handler has finished drawing it.
class ScreenWatch final : public QObject {
  public:
    ScreenWatch(UpdaterWindow& window, QString folder)
        : window_(window), folder_(std::move(folder)) {
        // On the whole application: pictures made after this point are seen as well.
        qApp->installEventFilter(this);
        grabber_.setInterval(20);
        connect(&grabber_, &QTimer::timeout, this, [this] { SavePending(); });
        grabber_.start();
    }
    ~ScreenWatch() override { qApp->removeEventFilter(this); }

    QString Current() const { return changes_.empty() ? QString() : changes_.back().screen; }
    const std::vector<ScreenChange>& Changes() const { return changes_; }
    // The first time `screen` appeared at or after `since`, or -1.
    long long Appeared(const QString& screen, long long since) const {
        for (const ScreenChange& change : changes_) {
            if (change.screen == screen && change.time >= since) return change.time;
        }
        return -1;
    }

    // Saves a picture of the screen now up, if it has not been saved yet. A screen drawn
    // exactly as an earlier one becomes a link to it: the pictures leave the guest through a
    // slow serial port.
    void SavePending() {
        if (!grabPending_) return;
        grabPending_ = false;
        const QString name = QStringLiteral("%1-%2.png")
                                 .arg(++saved_, 2, 10, QLatin1Char('0'))
                                 .arg(QString(Current()).replace(' ', '-'));
        const QImage image = window_.grab().toImage();
        const QByteArray digest = QCryptographicHash::hash(
            QByteArrayView(image.constBits(), image.sizeInBytes()), QCryptographicHash::Sha1);
        const QString path = folder_ + '/' + name;
        if (const auto earlier = savedPictures_.constFind(digest);
            earlier != savedPictures_.cend()) {
            QFile::link(*earlier, path);
        } else if (image.save(path)) {
            savedPictures_.insert(digest, name);
        } else {
            Say("window-path-check: cannot save %s\n", qPrintable(path));
        }
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            const QString screen = ScreenOfPicture(watched->objectName());
            if (!screen.isEmpty() && screen != Current()) {
                changes_.push_back({screen, Now()});
                grabPending_ = true;
            }
        }
        return false;
    }

  private:
    UpdaterWindow& window_;
    QString folder_;
    QTimer grabber_;
    std::vector<ScreenChange> changes_;
    bool grabPending_ = false;
    int saved_ = 0;
    QHash<QByteArray, QString> savedPictures_;
};

class Verdict {
  public:
    void Check(bool holds, const std::string& what) {
        Say("window-path-check: %s %s\n", holds ? "ok  " : "FAIL", what.c_str());
        passed_ = passed_ && holds;
    }
    int Finish() const {
        Say("window-path-check: %s\n", passed_ ? "PASSED" : "FAILED");
        return passed_ ? 0 : 1;
    }

  private:
    bool passed_ = true;
};

class PathRun {
  public:
    PathRun(UpdaterWindow& window, HidBackend& backend, ReceiverProcess& receiver,
            ScreenWatch& watch, Verdict& verdict)
        : window_(window),
          backend_(backend),
          receiver_(receiver),
          watch_(watch),
          verdict_(verdict) {}

    // Waits, handling the window's events, until `screen` is up; prints when it appeared.
    bool AwaitScreen(const QString& screen, milliseconds limit, long long since) {
        const auto until = Steady::now() + limit;
        while (watch_.Appeared(screen, since) < 0 && Steady::now() < until) QTest::qWait(10);
        const long long at = watch_.Appeared(screen, since);
        if (at < 0) {
            verdict_.Check(false, "screen '" + screen.toStdString() + "' within " +
                                      std::to_string(limit.count()) + " ms (screen now '" +
                                      watch_.Current().toStdString() + "')");
            return false;
        }
        Say("window-path-check: screen '%s' after %lld ms\n", qPrintable(screen), at - since);
        watch_.SavePending();
        return true;
    }

    long long Do(const std::string& command) {
        const long long at = Now();
        const std::string answer = receiver_.Command(command);
        verdict_.Check(answer.starts_with("ok"), "receiver: " + command);
        return at;
    }

    // A real click on the Update button, delivered from its own event so that this script and
    // the screen watch go on while the click's handler runs the update.
    void ClickUpdate() {
        clickStart_ = clickEnd_ = -1;
        QTimer::singleShot(0, &window_, [this] {
            clickStart_ = Now();
            QTest::mouseClick(window_.findChild<QPushButton*>(QStringLiteral("updateButton")),
                              Qt::LeftButton);
            clickEnd_ = Now();
        });
        const auto until = Steady::now() + milliseconds(3000);
        while (clickStart_ < 0 && Steady::now() < until) QTest::qWait(5);
    }
    long long ClickStart() const { return clickStart_; }
    long long ClickEnd() const { return clickEnd_; }

    // When the window's backend first lists and no longer lists each window, from `since`.
    void WatchForms(long long since, milliseconds limit, long long& bootloaderGone,
                    long long& applicationListed) {
        bootloaderGone = applicationListed = -1;
        const auto until = Steady::now() + limit;
        while (Steady::now() < until && (bootloaderGone < 0 || applicationListed < 0)) {
            bool bootloader = false, application = false;
            for (const HidInterfaceInfo& info : backend_.ListInterfaces()) {
                bootloader |=
                    info.vendorId == BootloaderVendorId && info.productId == BootloaderProductId;
                application |=
                    info.vendorId == ApplicationVendorId && info.productId == ApplicationProductId;
            }
            if (!bootloader && bootloaderGone < 0) bootloaderGone = Now() - since;
            if (application && applicationListed < 0) applicationListed = Now() - since;
            QTest::qWait(5);
        }
    }

    // udev's word on the node: the uaccess tag, in the old and in the current list of tags.
    void Tags() {
        const std::string answer = receiver_.Command("tags");
        const auto tagged = [&](std::string_view key) {
            const auto at = answer.find(key);
            if (at == std::string::npos) return false;
            const std::string value = answer.substr(at, answer.find(' ', at + 1) - at);
            return value.find(":uaccess:") != std::string::npos;
        };
        verdict_.Check(tagged(" TAGS=") && tagged(" CURRENT_TAGS="),
                       "udev tagged the node uaccess: " + answer.substr(answer.find(' ') + 1));
    }

  private:
    UpdaterWindow& window_;
    HidBackend& backend_;
    ReceiverProcess& receiver_;
    ScreenWatch& watch_;
    Verdict& verdict_;
    long long clickStart_ = -1;
    long long clickEnd_ = -1;
};

long long EventTime(const std::vector<std::string>& events, std::string_view starts) {
    for (const std::string& event : events) {
        if (!event.starts_with(starts)) continue;
        const auto at = event.rfind(" at ");
        if (at != std::string::npos) return std::atoll(event.c_str() + at + 4);
    }
    return -1;
}

std::string Find(const std::vector<std::string>& events, std::string_view starts) {
    for (const std::string& event : events) {
        if (event.starts_with(starts)) return event;
    }
    return {};
}

std::string FindLast(const std::vector<std::string>& events, std::string_view starts) {
    for (auto event = events.rbegin(); event != events.rend(); ++event) {
        if (event->starts_with(starts)) return *event;
    }
    return {};
}

// `firmware-updater --update` as this user, started while the window's run is held by the
// receiver mid-update, from the event loop that the run pumps; the hold ends once it has exited.
class CommandLineDuringTheRun {
  public:
    explicit CommandLineDuringTheRun(ReceiverProcess& receiver) : receiver_(receiver) {
        QObject::connect(&poll_, &QTimer::timeout, [this] { Poll(); });
        poll_.start(10);
    }
    int exitCode = -1;

  private:
    void Poll() {
        if (pid_ < 0) {
            if (FindLast(receiver_.Events(), "holding packet").empty()) return;
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, CommandLineOutput,
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
            posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
            char* arguments[] = {const_cast<char*>("firmware-updater"),
                                 const_cast<char*>("--update"), nullptr};
            if (posix_spawn(&pid_, "/usr/local/bin/firmware-updater", &actions, nullptr, arguments,
                            environ) != 0) {
                pid_ = 0;
            }
            posix_spawn_file_actions_destroy(&actions);
            return;
        }
        int status = 0;
        if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == 0) return;
        if (pid_ > 0 && WIFEXITED(status)) exitCode = WEXITSTATUS(status);
        FILE* release = std::fopen(HoldRelease, "w");
        if (release != nullptr) std::fclose(release);
        poll_.stop();
    }

    ReceiverProcess& receiver_;
    QTimer poll_;
    pid_t pid_ = -1;
};

// While the window updates, the command line is told the receiver is busy and leaves it alone.
void CommandLineTriedDuringTheWindowsRun(PathRun& run, ReceiverProcess& receiver,
                                         Verdict& verdict) {
    Say("window-path-check: -- the command line tried while the window updates --\n");
    long long at = run.Do("plug bootloader");
    run.AwaitScreen("bootloader ready", ArrivalLimit, at);
    run.Do("hold-at " + std::to_string(HoldPacket));
    CommandLineDuringTheRun commandLine(receiver);
    run.ClickUpdate();
    while (run.ClickEnd() < 0 && Now() - run.ClickStart() < UpdateLimit.count()) QTest::qWait(5);
    run.AwaitScreen("success", UpdateLimit, run.ClickStart());
    Say("window-path-check: $ firmware-updater --update (while the window updates)\n");
    if (FILE* said = std::fopen(CommandLineOutput, "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, said) != nullptr) Say("window-path-check:   %s", line);
        std::fclose(said);
    }
    Say("window-path-check: its exit code: %d\n", commandLine.exitCode);
    verdict.Check(commandLine.exitCode == 10, "the command line exited 10: another update runs");
    const std::string end = FindLast(receiver.Events(), "end command");
    verdict.Check(end.find("whole image") != std::string::npos,
                  "the window's run wrote the whole image all the same: " + end);
    run.AwaitScreen("application running", milliseconds(12000), run.ClickEnd());
    at = run.Do("unplug");
    run.AwaitScreen("nothing attached", ArrivalLimit, at);
}

int Path(UpdaterWindow& window, HidBackend& backend, ReceiverProcess& receiver,
         ScreenWatch& watch) {
    Verdict verdict;
    PathRun run(window, backend, receiver, watch, verdict);
    const long long start = Now();

    Say("window-path-check: -- a person's path --\n");
    // This account is the seat's active user, as on a desktop: the rule's uaccess tag opens the
    // node to it.
    run.Do("seat " + std::to_string(getuid()));
    run.AwaitScreen("nothing attached", milliseconds(3000), start);
    long long at = run.Do("plug application");
    run.AwaitScreen("application running", ArrivalLimit, at);
    run.Tags();
    // Replugged with Reset held: out, then in as the bootloader.
    run.Do("unplug");
    at = run.Do("plug bootloader");
    if (run.AwaitScreen("bootloader ready", ArrivalLimit, at)) {
        run.Tags();
        const QPushButton* updateButton =
            window.findChild<QPushButton*>(QStringLiteral("updateButton"));
        verdict.Check(updateButton->isVisible() && updateButton->isEnabled(),
                      "Update button shown and enabled");
    }
    run.ClickUpdate();
    run.AwaitScreen("updating", milliseconds(1000), run.ClickStart());
    while (run.ClickEnd() < 0 && Now() - run.ClickStart() < UpdateLimit.count()) QTest::qWait(5);
    const long long runEnd = run.ClickEnd();
    long long bootloaderGone = -1, applicationListed = -1;
    run.WatchForms(runEnd, ArrivalLimit, bootloaderGone, applicationListed);
    run.AwaitScreen("success", UpdateLimit, run.ClickStart());
    run.AwaitScreen("application running", milliseconds(12000), runEnd);
    {
        const auto& events = receiver.Events();
        const std::string end = Find(events, "end command");
        verdict.Check(end.find("whole image") != std::string::npos,
                      "the receiver holds the whole image: " + end);
        unsigned packets = 0, replies = 0;
        std::sscanf(end.c_str(), "end command after %u packets (%u replies)", &packets, &replies);
        const long long wall = runEnd - run.ClickStart();
        const long long floor = EraseFloorMs + replies;
        Say("window-path-check: update wall time %lld ms through the USB stack, floor %lld ms "
            "(100 ms erase + %u transactions x 1 ms frame), %.2fx\n",
            wall, floor, replies,
            floor > 0 ? static_cast<double>(wall) / static_cast<double>(floor) : 0.0);
        // The receiver's reset is its unbind after the end command; both clocks are the guest's.
        const long long reset = EventTime(events, "reset at");
        Say("window-path-check: re-enumeration as the window's backend saw it: bootloader gone "
            "%lld ms and application listed %lld ms after the receiver's reset\n",
            bootloaderGone + runEnd - reset, applicationListed + runEnd - reset);
        verdict.Check(applicationListed >= 0 && bootloaderGone >= 0,
                      "re-enumerated from bootloader to application");
    }
    at = run.Do("unplug");
    run.AwaitScreen("nothing attached", ArrivalLimit, at);

    Say("window-path-check: -- pulled out mid-update --\n");
    at = run.Do("plug bootloader");
    run.AwaitScreen("bootloader ready", ArrivalLimit, at);
    run.Do("unplug-at " + std::to_string(UnplugPacket));
    run.ClickUpdate();
    while (run.ClickEnd() < 0 && Now() - run.ClickStart() < UpdateLimit.count()) QTest::qWait(5);
    run.AwaitScreen("failure", UpdateLimit, run.ClickStart());
    {
        const long long removal = EventTime(receiver.Events(), "unplugged on packet");
        const long long failure = watch.Appeared("failure", run.ClickStart());
        Say("window-path-check: removal to the run's end %lld ms, to the failure screen %lld ms\n",
            run.ClickEnd() - removal, failure - removal);
        verdict.Check(
            removal >= 0 && failure >= 0 && failure - removal <= RemovalToFailureLimit.count(),
            "the failure screen within 500 ms of the removal");
        Say("window-path-check: failure reason: %s\n",
            qPrintable(window.findChild<QLabel*>(QStringLiteral("failureLine"))
                           ->text()
                           .replace('\n', " / ")));
    }
    run.AwaitScreen("nothing attached", milliseconds(12000), run.ClickEnd());

    CommandLineTriedDuringTheWindowsRun(run, receiver, verdict);

    Say("window-path-check: -- not allowed, then allowed --\n");
    run.Do("seat none");
    at = run.Do("plug bootloader");
    if (run.AwaitScreen("not allowed", ArrivalLimit, at)) {
        const QWidget* picture = window.PictureOf(*ScenePicture(Scene::NotAllowed, 0));
        Say("window-path-check: it says: %s\n", qPrintable(picture->accessibleDescription()));
    }
    run.Tags();
    {
        bool listed = false, allowed = false;
        for (const HidInterfaceInfo& info : backend.ListInterfaces()) {
            if (info.vendorId != BootloaderVendorId || info.productId != BootloaderProductId) {
                continue;
            }
            listed = true;
            allowed = allowed || access(info.path.c_str(), R_OK | W_OK) == 0;
        }
        verdict.Check(listed && !allowed, "listed by hidapi but may not be opened");
    }
    run.Do("seat " + std::to_string(getuid()));
    run.Do("unplug");
    at = run.Do("plug bootloader");
    run.AwaitScreen("bootloader ready", ArrivalLimit, at);
    run.Do("unplug");

    Say("window-path-check: screens in order:");
    for (const ScreenChange& change : watch.Changes()) {
        Say(" %s (%lld ms)", qPrintable(change.screen), change.time - start);
    }
    Say("\n");
    return verdict.Finish();
}

bool BecomeUser(uid_t user, const std::string& home) {
    mkdir(home.c_str(), 0700);
    if (chown(home.c_str(), user, user) != 0) return false;
    if (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0) return false;
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    // The account must hold no way back to root, or "not allowed" would prove nothing.
    return setuid(0) != 0;
}

}  // namespace
}  // namespace fu

int main(int argc, char** argv) {
    // window-path-check RECEIVER SCREENS-FOLDER UID
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s receiver screens-folder uid\n", argv[0]);
        return 2;
    }
    const uid_t user = static_cast<uid_t>(std::strtoul(argv[3], nullptr, 10));
    // A receiver that has ended shows as a failed command, not as the end of this program.
    std::signal(SIGPIPE, SIG_IGN);
    fu::ReceiverProcess receiver;
    if (!receiver.Start(argv[1])) {
        std::printf("window-path-check: cannot start %s\n", argv[1]);
        return 1;
    }
    mkdir(argv[2], 0777);
    chmod(argv[2], 0777);
    if (!fu::BecomeUser(user, "/tmp/user-" + std::to_string(user))) {
        std::printf("window-path-check: cannot become user %u\n", static_cast<unsigned>(user));
        return 1;
    }
    const long long startup = fu::Now();
    QApplication application(argc, argv);
    int result = 1;
    {
        fu::HidapiBackend backend;
        fu::SystemClock clock;
        fu::HidrawNoticeSource notices;
        fu::UpdaterWindow window(backend, clock, notices);
        fu::OpenWindowAt(window, fu::DesignedPosition);
        window.show();
        fu::Say("window-path-check: window up as uid %u after %lld ms, platform %s\n",
                static_cast<unsigned>(getuid()), fu::Now() - startup,
                qPrintable(QGuiApplication::platformName()));
        fu::ScreenWatch watch(window, QString::fromLocal8Bit(argv[2]));
        result = fu::Path(window, backend, receiver, watch);
        window.close();
        QTest::qWait(50);
    }
    if (!receiver.Stop()) {
        std::printf("window-path-check: the receiver did not end cleanly\n");
        result = 1;
    }
    return result;
}
