// isp-trace: runs one whole update against the simulated controller and prints what happened,
// one line per event, so a scenario can be read at a glance and compared line by line.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/embedded_firmware.h"
#include "image/hex_text.h"
#include "isp/update_run.h"
#include "sim/simulated_setup.h"

namespace {

using namespace fu;

// Exit status for bad arguments and for an image file that can't be read. A run that gets past
// both ends with 0, whatever the update's outcome.
constexpr int UsageError = 2;

// Defaults describe a complete run, so the tool works with no arguments. ParseOptions range-checks
// each number before storing it, which the narrowing casts there and in main rely on.
struct Options {
    int version = 35;
    std::uint32_t deviceId = 0x00012345;
    long latencyUs = 1000;
    // Left empty unless --erase-ms is given, in which case main overrides the controller's own
    // erase latency; an explicit 0 still counts as given.
    std::optional<long> eraseMs;
    std::optional<std::string> imagePath;
    /// What the device must report once the image is written.
    std::uint16_t expectedChecksum = EmbeddedFirmwareChecksum();
    bool noBootloader = false;
    bool bytes = false;
    bool realTime = false;
    // Collected in command-line order, one entry per --fault. Repeating any other option that
    // takes a value keeps only the last one.
    std::vector<FaultPlan> faults;
};

void PrintUsage() {
    std::fputs(
        "usage: isp-trace [--version N] [--device-id N] [--latency-us N] [--erase-ms N]\n"
        "                 [--image FILE] [--expect 0xHHHH] [--no-bootloader] [--bytes]\n"
        "                 [--real-time]\n"
        "                 [--fault KIND@K]...   KIND: noreply badecho short stale writestall "
        "unplug\n",
        stderr);
}

// 64-bit throughout: `long` is 32 bits on Windows and could not hold a device ID.
std::optional<std::int64_t> ParseNumber(std::string_view text) {
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

std::optional<FaultPlan> ParseFault(std::string_view text) {
    const auto at = text.find('@');
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view kind = text.substr(0, at);
    const auto ordinal = ParseNumber(text.substr(at + 1));
    if (!ordinal || *ordinal < 1 || *ordinal > std::int64_t{0xFFFFFFFF}) return std::nullopt;
    static constexpr std::pair<std::string_view, SimFault> kinds[] = {
        {"noreply", SimFault::NoReply},         {"badecho", SimFault::WrongEcho},
        {"short", SimFault::ShortReply},        {"stale", SimFault::StaleReplyFirst},
        {"writestall", SimFault::WritePending}, {"unplug", SimFault::UnplugBefore},
    };
    for (const auto& [name, fault] : kinds) {
        if (name == kind) {
            FaultPlan plan;
            plan.fault = fault;
            plan.ordinal = static_cast<std::uint32_t>(*ordinal);
            return plan;
        }
    }
    return std::nullopt;
}

std::optional<Options> ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const auto value = [&]() -> std::optional<std::string_view> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string_view(argv[++i]);
        };
        const auto number = [&](std::int64_t low,
                                std::int64_t high) -> std::optional<std::int64_t> {
            const auto text = value();
            if (!text) return std::nullopt;
            const auto parsed = ParseNumber(*text);
            if (!parsed || *parsed < low || *parsed > high) return std::nullopt;
            return parsed;
        };
        if (arg == "--version") {
            const auto n = number(0, 255);
            if (!n) return std::nullopt;
            options.version = static_cast<int>(*n);
        } else if (arg == "--device-id") {
            const auto n = number(0, 0xFFFFFFFF);
            if (!n) return std::nullopt;
            options.deviceId = static_cast<std::uint32_t>(*n);
        } else if (arg == "--latency-us") {
            const auto n = number(0, 10'000'000);
            if (!n) return std::nullopt;
            options.latencyUs = static_cast<long>(*n);
        } else if (arg == "--erase-ms") {
            const auto n = number(0, 100'000);
            if (!n) return std::nullopt;
            options.eraseMs = static_cast<long>(*n);
        } else if (arg == "--image") {
            const auto path = value();
            if (!path) return std::nullopt;
            options.imagePath = std::string(*path);
        } else if (arg == "--expect") {
            const auto n = number(0, 0xFFFF);
            if (!n) return std::nullopt;
            options.expectedChecksum = static_cast<std::uint16_t>(*n);
        } else if (arg == "--fault") {
            const auto text = value();
            const auto plan = text ? ParseFault(*text) : std::nullopt;
            if (!plan) return std::nullopt;
            options.faults.push_back(*plan);
        } else if (arg == "--no-bootloader") {
            options.noBootloader = true;
        } else if (arg == "--bytes") {
            options.bytes = true;
        } else if (arg == "--real-time") {
            options.realTime = true;
        } else {
            return std::nullopt;
        }
    }
    return options;
}

class TracePrinter final : public SimObserver, public ProgressPort {
  public:
    explicit TracePrinter(bool bytes) : bytes_(bytes) {}

    void PacketReceived(const PacketRecord& record) override {
        if (!record.delivered) return;
        const auto& packet = record.packet;
        std::printf("pkt %u cmd=%s num=%u\n", record.ordinal,
                    HexValue(ReadLe32(packet, packet_offset::Command), 2).c_str(),
                    ReadLe32(packet, packet_offset::Number));
        if (bytes_) std::printf("data %s\n", HexBytes(packet).c_str());
    }
    void ReplySent(const ReplyRecord& reply) override {
        const std::span<const std::uint8_t> report(reply.report);
        // A short report may not reach the number or even the echo.
        const auto field = [&](std::size_t offset, std::size_t width) -> unsigned long {
            if (report.size() < 1 + offset + width) return 0;
            return width == 2 ? ReadLe16(report.subspan(1), offset)
                              : ReadLe32(report.subspan(1), offset);
        };
        std::printf(
            "rep %u num=%lu echo=%s\n", reply.ordinal, field(reply_offset::Number, 4),
            HexValue(static_cast<std::uint32_t>(field(reply_offset::ChecksumEcho, 2)), 4).c_str());
    }

    int Position() const override { return position_; }
    void SetPosition(int position) override {
        // Stored so that Position() returns the last value set. A line is printed on every call,
        // even if the value hasn't changed.
        position_ = position;
        std::printf("pos %d\n", position);
    }

  private:
    bool bytes_;
    int position_ = 0;
};

// Binary mode keeps line endings as they are in the file. An empty file yields an empty string;
// nullopt means it couldn't be opened.
std::optional<std::string> ReadText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(file), {});
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = ParseOptions(argc, argv);
    if (!options) {
        PrintUsage();
        return UsageError;
    }

    std::string fileText;
    std::vector<std::string_view> fileLines;
    HexLines hexLines = EmbeddedFirmwareLines();
    if (options->imagePath) {
        auto text = ReadText(*options->imagePath);
        if (!text) {
            std::fprintf(stderr, "isp-trace: cannot read %s\n", options->imagePath->c_str());
            return UsageError;
        }
        fileText = std::move(*text);
        fileLines = SplitHexLines(fileText);
        hexLines = fileLines;
    }

    SimulatedSetup sim(options->realTime ? SimClock::Mode::Real : SimClock::Mode::Simulated);
    auto& controller = sim.controller;
    controller.Bootloader().SetVersion(static_cast<std::uint8_t>(options->version));
    controller.Bootloader().SetDeviceId(options->deviceId);
    controller.SetReplyLatency(std::chrono::microseconds(options->latencyUs));
    if (options->eraseMs) controller.SetEraseLatency(std::chrono::milliseconds(*options->eraseMs));
    for (const FaultPlan& plan : options->faults) controller.InjectFault(plan);
    if (!options->noBootloader) controller.PlugBootloader();

    TracePrinter printer(options->bytes);
    controller.AddObserver(printer);

    auto image = std::make_unique<FirmwareImage>();
    IspLink link(sim.clock);
    IspConnection connection;
    NoMessagePump pump;
    IspSession session{sim.backend, link, connection, *image, hexLines, options->expectedChecksum,
                       pump};
    const UpdateOutcome outcome = RunFirmwareUpdate(session, printer, {});
    controller.RemoveObserver(printer);

    std::printf("outcome %s\n", std::string(UpdateOutcomeName(outcome)).c_str());
    std::printf("checksum %s\n", HexValue(controller.Bootloader().ImageChecksum(), 4).c_str());
    return 0;
}
