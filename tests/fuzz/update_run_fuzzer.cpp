// The whole update run against a device whose every reply, delay and unplug the input decides,
// on simulated time. Checks that the run always ends with an outcome, reports Programmed only
// when the device's flash checksum is the expected one, closes every device it opened and never
// waits past a deadline.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "isp/update_run.h"
#include "sim/sim_backend.h"

namespace fu {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

[[noreturn]] void Violation(const char* what, long long value = 0) {
    std::fprintf(stderr, "update_run_fuzzer: %s (%lld)\n", what, value);
    std::abort();
}

// The reply deadlines as the protocol states them, by the command whose reply is awaited.
milliseconds ReplyDeadlineOf(std::uint32_t command) {
    return command == 0xA0 || command == 0xA3 || command == 0xC3 ? milliseconds(20000)
                                                                 : milliseconds(5000);
}

// How long a write may take before the host gives up on it, as the protocol states it.
constexpr milliseconds WriteLimit{1000};

// Tick counts are whole milliseconds, so a wait that ends one past the deadline can measure
// almost two more on the microsecond clock.
constexpr microseconds TickSlack{3000};

// Counts the devices the run holds open and times each write and each reply wait.
class WatchedBackend final : public HidBackend {
  public:
    WatchedBackend(HidBackend& inner, SimClock& clock, const IspLink& link)
        : inner_(inner), clock_(clock), link_(link) {}

    std::vector<HidInterfaceInfo> ListInterfaces() override { return inner_.ListInterfaces(); }
    std::unique_ptr<HidDevice> Open(const std::string& path, OpenFailure& failure) override;

    int OpenDevices() const { return openDevices_; }

    void BeforeWrite() { CheckWait(); }
    void AfterWrite(microseconds started) {
        const microseconds now = clock_.Now();
        if (now - started > WriteLimit + TickSlack) {
            Violation("a write outlasted its limit (us)", (now - started).count());
        }
        waitStart_ = now;
        waitDeadline_ = ReplyDeadlineOf(CommandCode(link_.currentCommand));
    }
    // The time since the last write is at most one reply wait: nothing else in the run takes
    // time between two packets or after the last one.
    void CheckWait() const {
        if (!waitStart_) return;
        const microseconds waited = clock_.Now() - *waitStart_;
        if (waited > waitDeadline_ + TickSlack) {
            Violation("a reply wait outlasted its deadline (us)", waited.count());
        }
    }
    void DeviceClosed() { --openDevices_; }
    SimClock& Clock() { return clock_; }

  private:
    HidBackend& inner_;
    SimClock& clock_;
    const IspLink& link_;
    int openDevices_ = 0;
    std::optional<microseconds> waitStart_;
    milliseconds waitDeadline_{0};
};

class WatchedDevice final : public HidDevice {
  public:
    WatchedDevice(std::unique_ptr<HidDevice> inner, WatchedBackend& backend)
        : inner_(std::move(inner)), backend_(backend) {}
    ~WatchedDevice() override { backend_.DeviceClosed(); }
    WatchedDevice(const WatchedDevice&) = delete;
    WatchedDevice& operator=(const WatchedDevice&) = delete;

    WriteStatus Write(std::span<const std::uint8_t> report, milliseconds limit) override {
        backend_.BeforeWrite();
        const microseconds started = backend_.Clock().Now();
        const WriteStatus status = inner_->Write(report, limit);
        backend_.AfterWrite(started);
        return status;
    }
    ReadReport Read(std::span<std::uint8_t> buffer, milliseconds limit) override {
        return inner_->Read(buffer, limit);
    }

  private:
    std::unique_ptr<HidDevice> inner_;
    WatchedBackend& backend_;
};

std::unique_ptr<HidDevice> WatchedBackend::Open(const std::string& path, OpenFailure& failure) {
    auto device = inner_.Open(path, failure);
    if (!device) return nullptr;
    ++openDevices_;
    return std::make_unique<WatchedDevice>(std::move(device), *this);
}

class FuzzProgress final : public ProgressPort {
  public:
    int Position() const override { return position_; }
    void SetPosition(int position) override {
        if (position < 0 || position > 540) Violation("progress position out of range", position);
        position_ = position;
    }

  private:
    int position_ = 0;
};

// The input's say over one packet's answer. Bytes 8 on of a reply are left alone: they carry
// what the device reports of itself, and a device that lies about its flash cannot be caught.
void Decide(FuzzedDataProvider& input, PacketResponse& response) {
    if (input.remaining_bytes() == 0) return;
    constexpr microseconds MaxDelay{25'000'000};
    switch (input.ConsumeIntegralInRange<int>(0, 15)) {
        case 8:  // no answer
            response.reports.clear();
            break;
        case 9:  // a late or early answer
            for (auto& report : response.reports) {
                report.delay =
                    microseconds(input.ConsumeIntegralInRange<long>(0, MaxDelay.count()));
            }
            break;
        case 10:  // a short report, or an empty one
            for (auto& report : response.reports) {
                report.report.resize(input.ConsumeIntegralInRange<std::size_t>(0, ReportSize));
            }
            break;
        case 11:  // a damaged echo or packet number
            for (auto& report : response.reports) {
                for (std::size_t i = 1; i <= 8 && i < report.report.size(); ++i) {
                    if (input.ConsumeBool())
                        report.report[i] = input.ConsumeIntegral<std::uint8_t>();
                }
            }
            break;
        case 12:  // a foreign or repeated report comes first
            if (!response.reports.empty()) {
                PlannedReport extra = response.reports.front();
                WriteLe32(std::span(extra.report).subspan(1), reply_offset::Number,
                          input.ConsumeIntegral<std::uint32_t>());
                response.reports.insert(response.reports.begin(), extra);
            }
            break;
        case 13:  // the same answer twice
            if (!response.reports.empty()) response.reports.push_back(response.reports.back());
            break;
        case 14:  // unplugged
            response.unplugAfter =
                microseconds(input.ConsumeIntegralInRange<long>(0, MaxDelay.count()));
            break;
        default:  // as the device would answer
            break;
    }
}

// A small image the input places, as Intel HEX lines: a few packets reach every state of the
// transfer (first chunk, continuations, the last short chunk, resends) at a fraction of the
// built-in image's cost, so many more runs fit in the fuzzer's time.
class FuzzImage {
  public:
    static constexpr std::uint32_t MaxLength = 1024;
    static constexpr std::uint32_t MaxStart = 0x7FF;
    static constexpr std::uint32_t PageBytes = 512;

    FuzzImage(std::uint32_t start, std::uint32_t length) {
        // Written by hand: formatting is a large share of a run's time under the sanitizers.
        const auto append = [](std::string& text, std::uint32_t value, int digits) {
            for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
                text += "0123456789ABCDEF"[(value >> shift) & 0xF];
        };
        lines_.reserve(length / 16 + 2);
        std::uint32_t sum = 0;
        for (std::uint32_t done = 0; done < length;) {
            const std::uint32_t count = std::min<std::uint32_t>(16, length - done);
            const std::uint32_t address = start + done;
            std::string& text = lines_.emplace_back(":");
            text.reserve(11 + 2 * count);
            append(text, count, 2);
            append(text, address, 4);
            text += "00";
            std::uint32_t recordSum = count + (address >> 8) + (address & 0xFF);
            for (std::uint32_t i = 0; i < count; ++i, ++done) {
                const std::uint32_t byte = (done * 37 + 11) & 0xFF;
                append(text, byte, 2);
                recordSum += byte;
                sum += byte;
            }
            append(text, (0x100 - (recordSum & 0xFF)) & 0xFF, 2);
        }
        lines_.emplace_back(":00000001FF");
        views_.assign(lines_.begin(), lines_.end());
        // The device sums to the end of the last 512-byte page the image reaches; erased bytes
        // read 0xFF.
        const std::uint32_t end = start + length;
        const std::uint32_t pageEnd = (end + PageBytes - 1) / PageBytes * PageBytes;
        checksum_ = static_cast<std::uint16_t>(sum + 0xFF * (pageEnd - end));
    }

    HexLines Lines() const { return views_; }
    std::uint16_t Checksum() const { return checksum_; }

  private:
    std::vector<std::string> lines_;
    std::vector<std::string_view> views_;
    std::uint16_t checksum_ = 0;
};

}  // namespace
}  // namespace fu

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace fu;
    FuzzedDataProvider input(data, size);

    // The first byte sets up the device; an input that runs out leaves a faithful device that
    // is plugged in, so even short inputs reach the end of the run.
    const auto setup = input.ConsumeIntegral<std::uint8_t>();
    const std::uint32_t startTicks = setup & 1 ? input.ConsumeIntegral<std::uint32_t>() : 0;
    SimClock clock(SimClock::Mode::Simulated, std::chrono::milliseconds(startTicks));
    SimulatedController controller(clock);
    if (setup & 2) controller.Bootloader().SetVersion(input.ConsumeIntegral<std::uint8_t>());
    if (setup & 4) controller.Bootloader().SetDeviceId(input.ConsumeIntegral<std::uint32_t>());
    if (!(setup & 8)) controller.PlugBootloader();
    // A write that hangs: the host gives up on it after its limit, or sees it through.
    if (setup & 16) {
        const auto ordinal = input.ConsumeIntegralInRange<std::uint32_t>(1, 40);
        const bool fromThenOn = input.ConsumeBool();
        controller.InjectFault(
            {.fault = SimFault::WritePending,
             .ordinal = ordinal,
             .fromThenOn = fromThenOn,
             .stall = microseconds(input.ConsumeIntegralInRange<long>(0, 2'000'000))});
    }
    const auto imageStart = input.ConsumeIntegralInRange<std::uint32_t>(0, FuzzImage::MaxStart);
    const FuzzImage fuzzImage(imageStart,
                              input.ConsumeIntegralInRange<std::uint32_t>(1, FuzzImage::MaxLength));
    // The next byte lets the first packets pass untouched, so faults land anywhere in a run of
    // some 40 packets without needing as many input bytes.
    const auto untouched = input.ConsumeIntegralInRange<std::uint32_t>(0, 40);
    controller.SetResponseHook(
        [&input, untouched](const PacketRecord& packet, PacketResponse& response) {
            if (packet.ordinal > untouched) Decide(input, response);
        });

    IspLink link(clock);
    IspConnection connection;
    static FirmwareImage image;  // large: one for the process, as in the program
    NoMessagePump pump;
    SimBackend simBackend(controller);
    WatchedBackend backend(simBackend, clock, link);
    IspSession session{backend, link, connection, image, fuzzImage.Lines(), fuzzImage.Checksum(),
                       pump};
    FuzzProgress progress;

    const UpdateOutcome outcome = RunFirmwareUpdate(session, progress, [] {});

    backend.CheckWait();
    if (backend.OpenDevices() != 0) Violation("devices left open", backend.OpenDevices());
    if (!link.deviceHandle.IsEnded()) Violation("handle not ended after the run");
    if (outcome == UpdateOutcome::Programmed &&
        controller.Bootloader().ImageChecksum() != fuzzImage.Checksum()) {
        Violation("Programmed, but the device's flash checksum differs",
                  controller.Bootloader().ImageChecksum());
    }
    return 0;
}
