// @brief The Windows edition's whole update through SetupAPI, hid.dll and overlapped I/O, run
// under Wine in the kernel test's guest, where Wine's HID bridge carries the reports to the
// receiver's hidraw node. Says what it observed, one line per finding.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "device/clock.h"
#include "device/hid_device_finder.h"
#include "device/win32_hid_backend.h"
#include "image/embedded_firmware.h"
#include "isp/update_run.h"

namespace fu {
namespace {

using std::chrono::milliseconds;
using Steady = std::chrono::steady_clock;

// Wine's bus sees a new hidraw node through inotify and an emulated guest is slow.
constexpr milliseconds AppearanceLimit{60000};
constexpr milliseconds ShortLimit{5000};
// The update's floor: the connection's 100 ms wait, then one USB frame for each transaction.
constexpr long long ConnectionWaitMs = 100;

// Counts the reports that came back, one per transaction.
class CountingDevice final : public HidDevice {
  public:
    CountingDevice(std::unique_ptr<HidDevice> inner, long& replies)
        : inner_(std::move(inner)), replies_(replies) {}
    WriteStatus Write(std::span<const std::uint8_t> report, milliseconds limit) override {
        return inner_->Write(report, limit);
    }
    ReadReport Read(std::span<std::uint8_t> buffer, milliseconds limit) override {
        const ReadReport read = inner_->Read(buffer, limit);
        if (read.outcome == ReadOutcome::ReadCompleted) ++replies_;
        return read;
    }
    void CancelRead() override { inner_->CancelRead(); }

  private:
    std::unique_ptr<HidDevice> inner_;
    long& replies_;
};

class CountingBackend final : public HidBackend {
  public:
    std::vector<HidInterfaceInfo> ListInterfaces() override { return inner_.ListInterfaces(); }
    std::unique_ptr<HidDevice> Open(const std::string& path, OpenFailure& failure) override {
        return Count(inner_.Open(path, failure));
    }
    std::unique_ptr<HidDevice> OpenFirstMatch(long vendorId, long productId,
                                              OpenFailure& failure) override {
        return Count(inner_.OpenFirstMatch(vendorId, productId, failure));
    }
    long replies = 0;

  private:
    std::unique_ptr<HidDevice> Count(std::unique_ptr<HidDevice> device) {
        if (!device) return device;
        return std::make_unique<CountingDevice>(std::move(device), replies);
    }
    Win32HidBackend inner_;
};

class RecordingProgress final : public ProgressPort {
  public:
    int Position() const override { return position_; }
    void SetPosition(int position) override {
        position_ = position;
        previous_ = last_;
        last_ = Steady::now();
    }
    // When the transfer last moved on: the run's own closing step comes after it.
    Steady::time_point LastTransferStep() const { return previous_; }

  private:
    int position_ = 0;
    Steady::time_point last_{};
    Steady::time_point previous_{};
};

long long Ms(Steady::duration duration) {
    return std::chrono::duration_cast<milliseconds>(duration).count();
}

bool AwaitPresent(HidBackend& backend, long vendorId, long productId, bool present,
                  milliseconds limit = AppearanceLimit) {
    const auto until = Steady::now() + limit;
    for (;;) {
        if ((FindHidDevice(backend, vendorId, productId) != nullptr) == present) return true;
        if (Steady::now() > until) return false;
        std::this_thread::sleep_for(milliseconds(100));
    }
}

class Verdict {
  public:
    explicit Verdict(std::string mode) : mode_(std::move(mode)) {}
    void Say(const std::string& text) const {
        std::printf("wine-path-check %s: %s\n", mode_.c_str(), text.c_str());
        std::fflush(stdout);
    }
    void Check(bool holds, const std::string& what) {
        Say(std::string(holds ? "ok   " : "FAIL ") + what);
        passed_ = passed_ && holds;
    }
    int Finish() const {
        Say(passed_ ? "PASSED" : "FAILED");
        return passed_ ? 0 : 1;
    }

  private:
    std::string mode_;
    bool passed_ = true;
};

int Run(const std::string& mode) {
    Verdict verdict(mode);
    const bool unplug = mode == "unplug";
    CountingBackend backend;
    const auto looking = Steady::now();
    const bool found = AwaitPresent(backend, BootloaderVendorId, BootloaderProductId, true);
    verdict.Check(found, "bootloader found through SetupAPI after " +
                             std::to_string(Ms(Steady::now() - looking)) + " ms");

    SystemClock clock;
    IspLink link(clock);
    IspConnection connection;
    const auto image = std::make_unique<FirmwareImage>();
    NoMessagePump pump;
    IspSession session{
        backend, link, connection, *image, EmbeddedFirmwareLines(), EmbeddedFirmwareChecksum(),
        pump};
    RecordingProgress progress;
    const auto start = Steady::now();
    const UpdateOutcome outcome = RunFirmwareUpdate(session, progress, [] {});
    const auto end = Steady::now();
    const long long wall = Ms(end - start);
    verdict.Say("outcome " + std::string(UpdateOutcomeName(outcome)) + " after " +
                std::to_string(wall) + " ms, bootloader version " +
                std::to_string(connection.bootloaderVersion));
    if (outcome != UpdateOutcome::Programmed) {
        // Last error 0 with the device present: the channel failed, e.g. a write not done in time.
        verdict.Say("failed with last error " +
                    std::to_string(static_cast<int>(session.failure.lastError)) +
                    (session.failure.deviceGone ? ", device gone" : ", device present") +
                    " after " + std::to_string(backend.replies) + " replies");
    }

    if (!unplug) {
        const long long floor = ConnectionWaitMs + backend.replies;
        char line[160];
        std::snprintf(line, sizeof line,
                      "update wall time %lld ms through Wine's HID bridge, floor %lld ms "
                      "(100 ms + %ld replies x 1 ms), %.1f x the floor",
                      wall, floor, backend.replies, static_cast<double>(wall) / floor);
        verdict.Say(line);
        verdict.Check(outcome == UpdateOutcome::Programmed, "outcome Programmed");
        // Said, not checked: Wine's bus in the guest does not take up interfaces that appear
        // after it started (see the kernel test's notes).
        const auto waiting = Steady::now();
        const bool application =
            AwaitPresent(backend, ApplicationVendorId, ApplicationProductId, true, ShortLimit);
        verdict.Say(std::string(application ? "application found" : "application not found") +
                    " through SetupAPI within " + std::to_string(Ms(Steady::now() - waiting)) +
                    " ms of the end command");
    } else {
        verdict.Check(outcome == UpdateOutcome::ProgrammingFailed, "outcome ProgrammingFailed");
        const long long after = Ms(end - progress.LastTransferStep());
        verdict.Say("returned " + std::to_string(after) + " ms after the transfer's last step");
        // The removal ends the reply wait at once; its deadline is not waited out.
        verdict.Check(after <= 500, "failed within 0.5 s of the removal");
    }
    verdict.Check(link.deviceHandle.IsEnded() && link.deviceHandle.Device() == nullptr,
                  "device handle ended");
    return verdict.Finish();
}

}  // namespace
}  // namespace fu

int main(int argc, char** argv) {
    if (argc != 2 || (std::strcmp(argv[1], "update") != 0 && std::strcmp(argv[1], "unplug") != 0)) {
        std::fprintf(stderr, "usage: %s update|unplug\n", argv[0]);
        return 2;
    }
    return fu::Run(argv[1]);
}
