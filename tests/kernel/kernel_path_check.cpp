// @brief Runs the whole update through hidapi, hidraw and the kernel's HID core against the
// controller that another process presents over uhid, and says what it observed.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "device/clock.h"
#include "device/hid_device_finder.h"
#include "device/hidapi_backend.h"
#include "device/hidraw_monitor.h"
#include "image/embedded_firmware.h"
#include "isp/update_run.h"

// Spawns the controller named on the command line, runs the firmware update against the HID device
// it presents, and prints an ok or FAIL line for each expectation. The order matters: the monitor
// opens first, then the controller starts, the bootloader is awaited, the update runs, and
// outcome, listing, notices and open descriptors are compared with what the mode should give. The
// recorded progress serves twice, as the sequence to compare and as the clock for the unplug
// timing. The controller is stopped before its piped report is read, and the collected verdict
// becomes the exit status.
extern char** environ;

namespace fu {
namespace {

using std::chrono::milliseconds;
using SteadyTime = std::chrono::steady_clock::time_point;

// Generous bounds for an emulated guest without hardware acceleration.
constexpr milliseconds AppearanceLimit{10000};
constexpr milliseconds ControllerExitLimit{5000};

// Both vectors grow together, so an index names a position and the moment it was set. Before the
// first step the position reads as 0.
class RecordingProgress final : public ProgressPort {
  public:
    int Position() const override { return positions_.empty() ? 0 : positions_.back(); }
    void SetPosition(int position) override {
        positions_.push_back(position);
        times_.push_back(std::chrono::steady_clock::now());
    }
    const std::vector<int>& Positions() const { return positions_; }
    // When the transfer last moved on: the run's own closing step comes after it.
    SteadyTime LastTransferStep() const {
        // The last entry is the closing step, so the one before it is wanted. With fewer than two
        // entries the clock's epoch comes back, and the time measured from it is normally far
        // beyond the unplug bound.
        return times_.size() >= 2 ? times_[times_.size() - 2] : SteadyTime{};
    }

  private:
    std::vector<int> positions_;
    std::vector<SteadyTime> times_;
};

// The positions a run without resends sets, given what it read from the device.
std::vector<int> ExpectedPositions(int bootloaderVersion, std::uint32_t imageLength) {
    std::vector<int> expected{1, 2, 3, 4, 5, 6, 7, 8};
    // Bootloaders below version 35 go through two more steps, 9 and 10. Position 12 is expected
    // for no version.
    if (bootloaderVersion < 35) expected.insert(expected.end(), {9, 10});
    expected.insert(expected.end(), {11, 13, 14, 15, 16, 17, 18});
    // The first 48 bytes need no continuation, and the rest is split into 56-byte pieces, rounded
    // up: 160 bytes leave 112, and (112 + 55) / 56 gives 2. The guard keeps the unsigned
    // subtraction from wrapping on shorter images.
    const std::uint32_t continuations = imageLength > 48 ? (imageLength - 48 + 55) / 56 : 0;
    int position = 18;
    for (std::uint32_t i = 0; i < continuations; ++i) {
        // The cap is reached at the 521st continuation (18 + 521). Later ones still add an entry,
        // so 539 repeats in the expected list.
        position = std::min(position + 1, 539);
        expected.push_back(position);
    }
    // The closing step is one past the last position: 21 after two continuations, 540 once the cap
    // was reached.
    expected.push_back(position + 1);
    return expected;
}

// Enumerates afresh on each call, so the answer follows devices that come and go.
bool IsListed(HidBackend& backend, long vendorId, long productId) {
    const auto list = backend.ListInterfaces();
    return std::any_of(list.begin(), list.end(), [&](const HidInterfaceInfo& info) {
        return info.vendorId == vendorId && info.productId == productId;
    });
}

// The device appears asynchronously after uhid creates it.
bool AwaitListed(HidBackend& backend, long vendorId, long productId) {
    const auto until = std::chrono::steady_clock::now() + AppearanceLimit;
    while (!IsListed(backend, vendorId, productId)) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(milliseconds(20));
    }
    return true;
}

// Resolves this process's own descriptor links. The prefix test also catches a node that is
// already removed but still held open, since the kernel only appends a suffix to such a link's
// target.
int OpenHidrawDescriptors() {
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        if (!error && target.string().starts_with("/dev/hidraw")) ++count;
    }
    return count;
}

struct NoticeCount {
    int arrivals = 0;
    int removals = 0;
};

// Adds to the totals rather than replacing them, so one count can span several calls.
void Drain(HidrawMonitor& monitor, NoticeCount& count) {
    for (DeviceNotice notice : monitor.ReadNotices()) {
        (notice == DeviceNotice::InterfaceArrival ? count.arrivals : count.removals) += 1;
    }
}

// Waits for the notices the kernel sends a little after the node changes.
void AwaitNotices(HidrawMonitor& monitor, NoticeCount& count, int arrivals, int removals) {
    const auto until = std::chrono::steady_clock::now() + AppearanceLimit;
    for (;;) {
        Drain(monitor, count);
        // At least the wanted numbers end the wait, and so does the deadline, without telling
        // which. The caller therefore compares the totals itself, and a surplus notice fails
        // there.
        if ((count.arrivals >= arrivals && count.removals >= removals) ||
            std::chrono::steady_clock::now() > until) {
            return;
        }
        std::this_thread::sleep_for(milliseconds(20));
    }
}

// Ends the controller and reports whether it exited cleanly within its bound.
bool StopController(pid_t pid) {
    kill(pid, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + ControllerExitLimit;
    int status = 0;
    // With WNOHANG, 0 means the child is still running. The uhid controller looks at its stop flag
    // at least every 100 ms while idle, well within the limit.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            // SIGKILL cannot be caught, so the blocking wait that follows ends and reaps the
            // child. The result stays false although the process is gone.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(milliseconds(10));
    }
    // Death by a signal does not count as clean: the controller has to turn SIGTERM into a normal
    // return with status 0.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Takes ownership of the descriptor and reads until end of file, which a pipe delivers only once
// every write end is closed.
std::string ReadAll(int fd) {
    std::string text;
    char chunk[4096];
    for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, n);
    close(fd);
    return text;
}

// One failed check makes the verdict fail for good, but later checks still run and print, so a
// single run shows everything that is wrong.
class Verdict {
  public:
    explicit Verdict(std::string_view mode) : mode_(mode) {}
    void Check(bool holds, const std::string& what) {
        std::printf("kernel-path-check %s: %s %s\n", mode_.c_str(), holds ? "ok  " : "FAIL",
                    what.c_str());
        passed_ = passed_ && holds;
    }
    int Finish() const {
        std::printf("kernel-path-check %s: %s\n", mode_.c_str(), passed_ ? "PASSED" : "FAILED");
        std::fflush(stdout);
        return passed_ ? 0 : 1;
    }

  private:
    std::string mode_;
    bool passed_ = true;
};

std::string Join(const std::vector<int>& values) {
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Long runs of consecutive positions print as a range.
        std::size_t j = i;
        while (j + 1 < values.size() && values[j + 1] == values[j] + 1) ++j;
        if (!text.empty()) text += ' ';
        text += std::to_string(values[i]);
        // Only three or more consecutive values shrink to a range: 1 to 8, 11, 13, 14 prints as
        // "1..8 11 13 14". Repeated values are not consecutive and print singly.
        if (j > i + 1) {
            text += ".." + std::to_string(values[j]);
            i = j;
        }
    }
    return text;
}

int Run(std::string_view mode, char** controllerArgs) {
    Verdict verdict(mode);
    const bool unplug = mode == "unplug";

    // The monitor exists before the controller creates anything, so it sees every arrival.
    HidrawMonitor monitor;
    verdict.Check(monitor.FileDescriptor() >= 0, "hidraw monitor listening");
    NoticeCount notices;

    // The controller reports what its flash holds on its standard output.
    int output[2];
    pid_t controller = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const bool piped = pipe(output) == 0;
    if (piped) {
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, output[0]);
    }
    // The program path is used as given, without a PATH search. Success is a return of 0; failures
    // come back as the return value.
    const bool started = piped && posix_spawn(&controller, controllerArgs[0], &actions, nullptr,
                                              controllerArgs, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started) {
        verdict.Check(false, std::string("start ") + controllerArgs[0]);
        return verdict.Finish();
    }
    // The parent's copy of the write end has to go, or ReadAll would never see end of file.
    close(output[1]);

    HidapiBackend backend;
    verdict.Check(AwaitListed(backend, BootloaderVendorId, BootloaderProductId),
                  "bootloader listed by hidapi");

    SystemClock clock;
    IspLink link(clock);
    IspConnection connection;
    const auto image = std::make_unique<FirmwareImage>();
    NoMessagePump pump;
    IspSession session{
        backend, link, connection, *image, EmbeddedFirmwareLines(), EmbeddedFirmwareChecksum(),
        pump};
    RecordingProgress progress;
    const auto start = std::chrono::steady_clock::now();
    const UpdateOutcome outcome = RunFirmwareUpdate(session, progress, [] {});
    const auto end = std::chrono::steady_clock::now();
    const auto ms = [](auto duration) {
        return std::chrono::duration_cast<milliseconds>(duration).count();
    };
    // The mode is a string_view, which promises no terminating zero, hence the temporary strings
    // for %s.
    std::printf("kernel-path-check %s: outcome %s after %lld ms, bootloader version %d\n",
                std::string(mode).c_str(), std::string(UpdateOutcomeName(outcome)).c_str(),
                static_cast<long long>(ms(end - start)), connection.bootloaderVersion);
    std::printf("kernel-path-check %s: positions %s\n", std::string(mode).c_str(),
                Join(progress.Positions()).c_str());

    if (!unplug) {
        verdict.Check(outcome == UpdateOutcome::Programmed, "outcome Programmed");
        verdict.Check(
            progress.Positions() == ExpectedPositions(connection.bootloaderVersion, image->length),
            "progress positions of a run without resends");
        verdict.Check(AwaitListed(backend, ApplicationVendorId, ApplicationProductId),
                      "application listed after the end command");
        // No wait is needed here: the uhid controller destroys the bootloader before it creates
        // the application, which is listed by now.
        verdict.Check(!IsListed(backend, BootloaderVendorId, BootloaderProductId),
                      "bootloader gone");
        // Bootloader and application arrived; the bootloader left.
        AwaitNotices(monitor, notices, 2, 1);
    } else {
        verdict.Check(outcome == UpdateOutcome::ProgrammingFailed, "outcome ProgrammingFailed");
        // This span includes the 100 ms the uhid controller sleeps between receiving the chosen
        // packet and destroying the device, so about 400 ms of the bound remain for the host.
        const auto afterLastStep = end - progress.LastTransferStep();
        std::printf("kernel-path-check unplug: returned %lld ms after the transfer's last step\n",
                    static_cast<long long>(ms(afterLastStep)));
        // The removal ends the reply wait at once; its deadline is not waited out.
        verdict.Check(afterLastStep <= std::chrono::milliseconds(500),
                      "failed within 0.5 s of the removal");
        verdict.Check(!IsListed(backend, BootloaderVendorId, BootloaderProductId),
                      "bootloader gone");
        // The application never appears in this mode, so one arrival and one removal are all there
        // is to wait for.
        AwaitNotices(monitor, notices, 1, 1);
    }
    std::printf("kernel-path-check %s: notices: %d arrivals, %d removals\n",
                std::string(mode).c_str(), notices.arrivals, notices.removals);
    verdict.Check(notices.arrivals == (unplug ? 1 : 2) && notices.removals == 1,
                  "monitor saw each arrival and removal once");
    verdict.Check(link.deviceHandle.IsEnded() && link.deviceHandle.Device() == nullptr,
                  "device handle ended");
    // The link, backend and monitor are still alive here, so a count of zero shows the run itself
    // released the node, not a destructor.
    verdict.Check(OpenHidrawDescriptors() == 0, "no hidraw node left open");
    verdict.Check(StopController(controller), "controller exited cleanly");
    // Read only after the controller has ended, so its whole report must fit in the pipe's buffer;
    // a full pipe would block the controller.
    const std::string report = ReadAll(output[0]);
    std::fputs(report.c_str(), stdout);
    if (unplug) {
        // This phrase and the checksum text below must match the controller's printed wording
        // exactly.
        verdict.Check(report.find("unplugged on packet") != std::string::npos,
                      "controller unplugged mid-transfer");
    } else {
        char expected[64];
        // An incomplete flash prints "incomplete image" instead, so the match needs both the
        // checksum and the whole image.
        std::snprintf(expected, sizeof expected, "flash checksum 0x%04X, whole image",
                      EmbeddedFirmwareChecksum());
        verdict.Check(report.find(expected) != std::string::npos,
                      std::string("device's ") + expected);
    }
    return verdict.Finish();
}

}  // namespace
}  // namespace fu

int main(int argc, char** argv) {
    // kernel-path-check update|unplug -- controller [arguments...]
    if (argc < 4 || std::strcmp(argv[2], "--") != 0 ||
        (std::strcmp(argv[1], "update") != 0 && std::strcmp(argv[1], "unplug") != 0)) {
        // Status 2 sets a usage error apart from a failed check, which returns 1.
        std::fprintf(stderr, "usage: %s update|unplug -- controller [arguments...]\n", argv[0]);
        return 2;
    }
    // The tail of argv keeps its terminating null pointer, which posix_spawn needs to find the end
    // of the arguments.
    return fu::Run(argv[1], argv + 3);
}
