#include "record/record_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "record/record_store.h"

namespace fu {
namespace fs = std::filesystem;
namespace {

// The record's lines, split into runs and lines that are not.
struct RecordLines {
    std::vector<std::string> good;
    std::vector<RunRecord> runs;
    std::string damaged;  // the damaged lines, each with its newline
    std::size_t damagedLines = 0;
};

RecordLines SplitLines(std::string_view content) {
    RecordLines lines;
    while (!content.empty()) {
        const std::size_t end = content.find('\n');
        std::string_view line = content.substr(0, end);
        content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
        // Both editions write LF; a record carried through a Windows editor or a checkout that
        // turned it to CRLF reads the same, and is written back with LF.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        if (std::optional<RunRecord> run = RunRecordFromJson(std::string(line))) {
            lines.runs.push_back(std::move(*run));
            lines.good.emplace_back(line);
        } else {
            lines.damaged.append(line).push_back('\n');
            ++lines.damagedLines;
        }
    }
    return lines;
}

// Set-aside files are <record>.damaged-YYYYMMDDTHHMMSSZ, then -2, -3... within one second.
struct SetAsideName {
    std::string stamp;
    unsigned sequence = 1;
    std::string name;
};

std::optional<SetAsideName> ParseSetAsideName(const std::string& name, const std::string& prefix) {
    constexpr std::size_t StampLength = 16;  // 20261231T162200Z
    if (name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    const std::string_view rest = std::string_view(name).substr(prefix.size());
    if (rest.size() < StampLength) return std::nullopt;
    for (std::size_t i = 0; i < StampLength; ++i) {
        const char c = rest[i];
        const bool expected = i == 8 ? c == 'T' : i == 15 ? c == 'Z' : c >= '0' && c <= '9';
        if (!expected) return std::nullopt;
    }
    SetAsideName parsed{std::string(rest.substr(0, StampLength)), 1, name};
    const std::string_view suffix = rest.substr(StampLength);
    if (suffix.empty()) return parsed;
    if (suffix.size() < 2 || suffix.size() > 6 || suffix[0] != '-') return std::nullopt;
    unsigned sequence = 0;
    for (const char c : suffix.substr(1)) {
        if (c < '0' || c > '9') return std::nullopt;
        sequence = sequence * 10 + static_cast<unsigned>(c - '0');
    }
    parsed.sequence = sequence;
    return parsed;
}

std::string UtcStamp() {
    using namespace std::chrono;
    const auto now = floor<seconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date(day);
    const hh_mm_ss time(now - day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02u%02uT%02d%02d%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

// Writes `damaged` (or, when it is empty, moves the whole record) to a new time-named file,
// never over an earlier one, then keeps the newest SetAsideFileLimit. Returns the name, or
// nothing with the folder's problem.
std::optional<std::string> SetAside(RecordFolder& folder, const std::string& record,
                                    const std::string& damaged) {
    const std::string prefix = record + ".damaged-";
    std::vector<SetAsideName> earlier;
    for (const std::string& name : folder.Names()) {
        std::optional<SetAsideName> parsed = ParseSetAsideName(name, prefix);
        if (!parsed) continue;
        if (folder.Inspect(name) != RecordEntry::OwnFile) return std::nullopt;
        earlier.push_back(std::move(*parsed));
    }
    const std::string stamp = UtcStamp();
    std::optional<SetAsideName> chosen;
    for (unsigned sequence = 1; !chosen; ++sequence) {
        const std::string name =
            prefix + stamp + (sequence > 1 ? "-" + std::to_string(sequence) : "");
        bool existed = false;
        if (folder.CreateNew(name, damaged, existed)) {
            chosen = SetAsideName{stamp, sequence, name};
        } else if (!existed || folder.Inspect(name) != RecordEntry::OwnFile || sequence > 999) {
            return std::nullopt;
        }
    }
    if (damaged.empty() && !folder.MoveOver(record, chosen->name)) return std::nullopt;

    earlier.push_back(*chosen);
    std::sort(earlier.begin(), earlier.end(), [](const SetAsideName& a, const SetAsideName& b) {
        return a.stamp != b.stamp ? a.stamp < b.stamp : a.sequence < b.sequence;
    });
    if (earlier.size() > SetAsideFileLimit) {
        for (std::size_t i = 0; i < earlier.size() - SetAsideFileLimit; ++i) {
            folder.Remove(earlier[i].name);
        }
    }
    return chosen->name;
}

std::string Megabytes(std::uintmax_t bytes) {
    return std::to_string(bytes / (std::uintmax_t{1024} * 1024)) + " MiB";
}

// The record's lines as they stand; false (the reason in the folder's Problem()) when it cannot
// be read, as rewriting a record we could not read would lose it.
bool ReadRecordLines(RecordFolder& folder, const std::string& name, RecordLines& lines) {
    std::string content;
    switch (folder.Read(name, RecordFileSizeLimit, content)) {
        case RecordFileRead::Missing:
            return true;
        case RecordFileRead::Read:
            lines = SplitLines(content);
            return true;
        case RecordFileRead::TooLarge:
            // No run line comes near the limit: the file is not a record, and is moved whole.
            lines.damagedLines = 1;
            return true;
        case RecordFileRead::Failed:
            break;
    }
    return false;
}

// What was set aside, and where, for the person.
std::string SetAsideWords(const RecordLines& lines, const std::string& shown) {
    if (lines.damaged.empty()) {
        return "the record was larger than " + Megabytes(RecordFileSizeLimit) +
               "; it was set aside as " + shown;
    }
    return std::to_string(lines.damagedLines) +
           (lines.damagedLines == 1 ? " damaged line" : " damaged lines") +
           " of the record set aside in " + shown;
}

// The record's new content: `line` (of `run`) after its good lines, less the oldest runs beyond
// `runLimit` and the oldest attempts beyond `attemptLimit`, counted apart so that attempts never
// push out a run.
std::string KeptLines(RecordLines& lines, const RunRecord& run, std::string line,
                      const RecordWriteOptions& options) {
    lines.good.push_back(std::move(line));
    lines.runs.push_back(run);
    std::vector<bool> kept(lines.good.size(), false);
    std::size_t runs = 0, attempts = 0;
    for (std::size_t i = lines.good.size(); i-- > 0;) {
        std::size_t& count = ReachedReceiver(lines.runs[i]) ? runs : attempts;
        const std::size_t limit =
            ReachedReceiver(lines.runs[i]) ? options.runLimit : options.attemptLimit;
        kept[i] = count < limit;
        if (kept[i]) ++count;
    }
    std::string content;
    for (std::size_t i = 0; i < lines.good.size(); ++i) {
        if (kept[i]) content.append(lines.good[i]) += '\n';
    }
    return content;
}

}  // namespace

std::optional<std::string> ProcessEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

RecordWrite AppendRunRecord(const fs::path& file, const RunRecord& record,
                            const RecordWriteOptions& options) {
    RecordWrite result;
    const std::string name = file.filename().string();
    RecordFolder folder(file.parent_path(), true);
    if (!folder.IsOpen()) {
        result.problem = folder.Problem();
        return result;
    }
    if (!folder.Lock(name + ".lock", options.lockWait)) {
        result.problem = folder.Problem();
        return result;
    }

    // A writer makes its temporary only while it holds the lock, so one found now was left by a
    // writer that died; only regular files of this account are removed.
    for (const std::string& entry : folder.Names()) {
        if (entry.rfind(name + ".new-", 0) == 0) folder.Remove(entry);
    }

    RecordLines lines;
    if (!ReadRecordLines(folder, name, lines)) {
        result.problem = folder.Problem();
        return result;
    }
    if (lines.damagedLines > 0) {
        const std::optional<std::string> aside = SetAside(folder, name, lines.damaged);
        if (!aside) {
            result.problem = folder.Problem();
            return result;
        }
        result.setAside = true;
        result.problem = SetAsideWords(lines, folder.Shown(*aside));
    }

    const std::string replacement = KeptLines(lines, record, RunRecordToJson(record), options);
    if (!folder.Replace(name, replacement)) {
        result.problem = folder.Problem();
        return result;
    }
    result.written = true;
    return result;
}

fs::path DemoRecordFile(const fs::path& record) {
    return record.parent_path() / DemoRecordFileName;
}

RecordRead ReadRunRecords(const fs::path& file) {
    RecordRead result;
    RecordFolder folder(file.parent_path(), false);
    if (folder.IsMissing()) return result;
    if (!folder.IsOpen()) {
        result.unreadable = folder.Problem();
        return result;
    }
    std::string content;
    switch (folder.Read(file.filename().string(), RecordFileSizeLimit, content)) {
        case RecordFileRead::Missing:
            break;
        case RecordFileRead::Read: {
            RecordLines lines = SplitLines(content);
            result.runs = std::move(lines.runs);
            result.damagedLines = lines.damagedLines;
            break;
        }
        case RecordFileRead::TooLarge:
            result.unreadable = file.string() + " is larger than " +
                                Megabytes(RecordFileSizeLimit) +
                                ", more than any record; the next run sets it aside";
            break;
        case RecordFileRead::Failed:
            result.unreadable = folder.Problem();
            break;
    }
    return result;
}

}  // namespace fu
