/*
 * Keeps the run history as a text file with one JSON record per line. Appending reads and checks
 * the existing lines, adds the new one, drops the oldest beyond the limit, writes a temporary file
 * and renames it over the old one. ReadLines serves both appending and reading back, and its
 * FileState decides what follows: a missing file starts a new record, a damaged one is moved
 * aside, and an unreadable one is left untouched.
 */
#include "record/record_file.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fu {
namespace fs = std::filesystem;
namespace {

enum class FileState { Missing, Read, Damaged, Unreadable };

// The file's lines, each checked to be a record.
FileState ReadLines(const fs::path& file, std::vector<std::string>& lines,
                    std::vector<RunRecord>* records) {
    std::error_code error;
    // With an error code, exists returns false both for an absent file and for a failed query; the
    // code tells them apart.
    if (!fs::exists(file, error)) return error ? FileState::Unreadable : FileState::Missing;
    const std::uintmax_t size = fs::file_size(file, error);
    if (error) return FileState::Unreadable;
    // Checked before opening, so an oversized file is not loaded into memory.
    if (size > RecordFileSizeLimit) return FileState::Damaged;
    std::ifstream in(file, std::ios::binary);
    if (!in) return FileState::Unreadable;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::optional<RunRecord> record = RunRecordFromJson(line);
        // Lines read before the bad one stay in the output vectors, so callers must discard them
        // on Damaged.
        if (!record) return FileState::Damaged;
        if (records) records->push_back(std::move(*record));
        lines.push_back(std::move(line));
    }
    // A read that stopped before the end (an I/O error) is not the whole record.
    if (in.bad()) return FileState::Unreadable;
    return FileState::Read;
}

}  // namespace

std::optional<std::string> ProcessEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

RecordWrite AppendRunRecord(const fs::path& file, const RunRecord& record) {
    RecordWrite result;
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    if (error) {
        result.problem = "cannot create " + file.parent_path().string() + ": " + error.message();
        return result;
    }
    // Replacing the permissions also narrows a folder that existed before this call.
    fs::permissions(file.parent_path(), fs::perms::owner_all, fs::perm_options::replace, error);

    std::vector<std::string> lines;
    // Only the raw text is needed here: kept lines are written back as they were read, not
    // converted again.
    switch (ReadLines(file, lines, nullptr)) {
        case FileState::Missing:
        case FileState::Read:
            break;
        case FileState::Damaged: {
            lines.clear();
            const fs::path aside = file.parent_path() / DamagedRecordFileName;
            fs::rename(file, aside, error);
            if (error) {
                result.problem = "cannot set the damaged record aside: " + error.message();
                return result;
            }
            result.setAside = true;
            result.problem = "the record was damaged; it was set aside as " + aside.string();
            break;
        }
        case FileState::Unreadable:
            // Rewriting a record we could not read would lose it.
            result.problem = "cannot read " + file.string();
            return result;
    }
    lines.push_back(RunRecordToJson(record));
    // With 50 runs in the file the new one makes 51, so drop is 1 and the oldest line goes.
    const std::size_t drop = lines.size() > RecordedRunLimit ? lines.size() - RecordedRunLimit : 0;

    // The temporary file sits in the same folder, so the rename does not have to cross file
    // systems.
    fs::path temporary = file;
    temporary += ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        for (std::size_t i = drop; i < lines.size(); ++i) out << lines[i] << '\n';
        // Flushing first brings buffered write errors into the stream state, which the next test
        // reads. The enclosing block closes the file before the rename.
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temporary, error);
            result.problem = "cannot write " + temporary.string();
            return result;
        }
    }
    fs::rename(temporary, file, error);
    if (error) {
        fs::remove(temporary, error);
        result.problem = "cannot replace " + file.string() + ": " + error.message();
        return result;
    }
    result.written = true;
    return result;
}

std::vector<RunRecord> ReadRunRecords(const fs::path& file, bool* damaged) {
    std::vector<std::string> lines;
    std::vector<RunRecord> records;
    const FileState state = ReadLines(file, lines, &records);
    // An oversized file counts as damaged too, while a missing or unreadable one leaves the flag
    // false.
    if (damaged) *damaged = state == FileState::Damaged;
    if (state != FileState::Read) return {};
    return records;
}

}  // namespace fu
