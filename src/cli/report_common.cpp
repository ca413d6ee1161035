#include "cli/report_common.h"

#include <optional>
#include <vector>

#include "device/hid_device_finder.h"
#include "image/hex_text.h"
#include "record/record_file.h"

namespace fu {
namespace fs = std::filesystem;

std::string ReceiverFormName(std::uint16_t vendorId, std::uint16_t productId) {
    if (vendorId == BootloaderVendorId && productId == BootloaderProductId) return "bootloader";
    if (vendorId == ApplicationVendorId && productId == ApplicationProductId) return "application";
    return {};
}

std::string ShortenedSerial(const std::string& serial) {
    if (serial.size() <= 4) return serial.empty() ? "none" : "...";
    return "..." + serial.substr(serial.size() - 4);
}

std::string Hex4(std::uint32_t value) {
    return HexValue(value & 0xFFFF, 4).substr(2);
}

void WriteProgramLines(std::ostream& out, const ReportInputs& inputs) {
    out << "firmware-updater " << inputs.programVersion << "\n";
    out << "Image: " << inputs.imageCaption << ", checksum 0x" << Hex4(inputs.imageChecksum) << ", "
        << inputs.imageLength << " bytes\n";
}

namespace {

void WriteRun(std::ostream& out, const RunRecord& run) {
    out << "  " << run.start << "  " << run.result;
    if (!run.why.empty()) out << ": " << run.why;
    out << "\n    " << (run.devicePath.empty() ? "no device" : run.devicePath);
    if (run.bootloaderVersion) {
        out << ", bootloader version " << static_cast<unsigned>(*run.bootloaderVersion);
    }
    if (run.deviceId) out << ", device ID " << HexValue(*run.deviceId, 8);
    out << ", last error " << run.lastError << ", " << run.wallTime.count() << " ms";
    for (const StageRecord& stage : run.stages) {
        if (stage.outcome != "ok") {
            out << ", " << stage.outcome << " in " << stage.stage;
            break;
        }
    }
    out << "\n";
}

// A run in one line: when, how it ended, and why.
void WriteRunLine(std::ostream& out, const RunRecord& run) {
    out << "    " << run.start << "  " << run.result;
    if (!run.why.empty()) out << ": " << run.why;
    out << "\n";
}

std::string Counted(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "<heading>: <file>" and, when it cannot be read, why (its path shown as the heading's is).
// Returns the read only when there is one.
std::optional<RecordRead> WriteRecordHeading(std::ostream& out, const ShownPath& shown,
                                             const char* heading, const fs::path& file) {
    RecordRead read = ReadRunRecords(file);
    const std::string path = file.string();
    out << heading << ": " << shown(path);
    if (read.unreadable.empty()) return read;
    std::string reason = read.unreadable;
    for (std::size_t at = reason.find(path); at != std::string::npos;
         at = reason.find(path, at + 1)) {
        reason.replace(at, path.size(), shown(path));
    }
    out << " (cannot be read: " << reason << ")\n";
    return std::nullopt;
}

std::string DamagedWords(std::size_t damagedLines) {
    if (damagedLines == 0) return "";
    return "; " + Counted(damagedLines, "damaged line", "damaged lines") +
           ", set aside by the next run";
}

// The newest `limit` of `runs`, a line each.
void WriteRunLines(std::ostream& out, const std::vector<RunRecord>& runs, std::size_t limit) {
    const std::size_t first = runs.size() > limit ? runs.size() - limit : 0;
    for (std::size_t i = first; i < runs.size(); ++i) WriteRunLine(out, runs[i]);
}

// The runs that reached a receiver in full; the attempts that did not apart, a line each.
void WriteRecord(std::ostream& out, const ShownPath& shown, const ReportInputs& inputs) {
    if (!inputs.recordFile) {
        out << "Record: none (no home folder)\n";
        return;
    }
    const std::optional<RecordRead> read =
        WriteRecordHeading(out, shown, "Record", *inputs.recordFile);
    if (!read) return;
    std::vector<RunRecord> runs, attempts;
    for (const RunRecord& run : read->runs) (ReachedReceiver(run) ? runs : attempts).push_back(run);
    out << " (" << Counted(runs.size(), "run", "runs");
    if (!attempts.empty()) {
        out << "; " << Counted(attempts.size(), "attempt", "attempts")
            << " that reached no receiver";
    }
    out << DamagedWords(read->damagedLines) << ")\n";
    const std::size_t first = runs.size() > ReportedRunCount ? runs.size() - ReportedRunCount : 0;
    for (std::size_t i = first; i < runs.size(); ++i) WriteRun(out, runs[i]);
    if (attempts.empty()) return;
    out << "  Attempts that reached no receiver:\n";
    WriteRunLines(out, attempts, ReportedRunCount);
}

// The demo editions' runs of their simulated receiver: said only when there are any.
void WriteDemoRecord(std::ostream& out, const ShownPath& shown, const ReportInputs& inputs) {
    if (!inputs.recordFile) return;
    const fs::path file = DemoRecordFile(*inputs.recordFile);
    const RecordRead peek = ReadRunRecords(file);
    if (peek.runs.empty() && peek.damagedLines == 0 && peek.unreadable.empty()) return;
    const std::optional<RecordRead> read = WriteRecordHeading(out, shown, "Demo record", file);
    if (!read) return;
    out << " (" << Counted(read->runs.size(), "run", "runs") << " of the simulated receiver"
        << DamagedWords(read->damagedLines) << ")\n";
    WriteRunLines(out, read->runs, ReportedRunCount);
}

}  // namespace

void WriteRecordSection(std::ostream& out, const ReportInputs& inputs, const ShownPath& shown) {
    WriteRecord(out, shown, inputs);
    WriteDemoRecord(out, shown, inputs);
}

}  // namespace fu
