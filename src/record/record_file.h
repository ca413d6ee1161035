// @brief The record file: where it lives, appending a run to it, and reading it back.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "record/run_record.h"

namespace fu {

/// The record keeps at most this many runs that reached the receiver, the newest last.
inline constexpr std::size_t RecordedRunLimit = 50;
/// ...and, apart from them, this many attempts that never did (none found, or not allowed).
inline constexpr std::size_t RecordedAttemptLimit = 10;
/// A record file larger than this is not read (no run line comes near it): it is set aside.
inline constexpr std::uintmax_t RecordFileSizeLimit = std::uintmax_t{16} * 1024 * 1024;
inline constexpr const char* RecordFileName = "updates.jsonl";
/// The demo editions' runs, of a simulated receiver, go beside the real record, never in it.
inline constexpr const char* DemoRecordFileName = "demo-updates.jsonl";

/// Reads an environment variable; empty when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;
/// The process's own environment.
std::optional<std::string> ProcessEnvironment(const char* name);

/// The record file of this platform's user: $XDG_STATE_HOME/firmware-updater/updates.jsonl, or
/// ~/.local/state/... (Linux); the local application data folder's firmware-updater\ (Windows).
/// Empty when the environment names no home at all.
std::optional<std::filesystem::path> DefaultRecordFile(const EnvironmentLookup& environment);
/// The demo editions' record, in the same folder as `record`.
std::filesystem::path DemoRecordFile(const std::filesystem::path& record);

/// A writer waits this long for another writer's lock before it gives up.
inline constexpr std::chrono::milliseconds RecordLockWait{10'000};
/// The newest this many set-aside files of damaged lines are kept.
inline constexpr std::size_t SetAsideFileLimit = 5;

/// How appending went. `problem` says why nothing was written, or what was set aside.
struct RecordWrite {
    bool written = false;
    bool setAside = false;  // damaged lines (or a record too large to read) were set aside
    std::string problem;
};

/// What appending may be told; the defaults are the program's.
struct RecordWriteOptions {
    std::chrono::milliseconds lockWait = RecordLockWait;
    std::size_t runLimit = RecordedRunLimit;
    std::size_t attemptLimit = RecordedAttemptLimit;
};

/// Appends one run, keeps the newest `runLimit` runs that reached the receiver and, counted
/// apart, the newest `attemptLimit` that did not (in their order), and replaces the file in one
/// rename of a fresh file, so a reader never sees half of it and a failed write leaves the earlier
/// one whole. Writers take turns on a lock in the folder; one that waits longer than `lockWait`
/// gives up. Creates the folder (private to the user). Lines that are not runs are moved to a file
/// named <record>.damaged-<UTC time> and the good ones kept. A link or anything but a regular file
/// of this account at one of the record's names, or at its folder, is refused and left as it is.
/// Never throws.
RecordWrite AppendRunRecord(const std::filesystem::path& file, const RunRecord& record,
                            const RecordWriteOptions& options = {});

/// What reading the record found.
struct RecordRead {
    std::vector<RunRecord> runs;   // oldest first
    std::size_t damagedLines = 0;  // lines that are not runs; the next write sets them aside
    std::string unreadable;        // why the record could not be read at all; empty when it was
};

/// The runs in the file. A missing file (or folder) is no runs and no problem.
RecordRead ReadRunRecords(const std::filesystem::path& file);

}  // namespace fu
