// @brief The record file: where it lives, appending a run to it, and reading it back.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "record/run_record.h"

namespace fu {

/// The record keeps at most this many runs, the newest last.
inline constexpr std::size_t RecordedRunLimit = 50;
/// A record file larger than this is not read (no run line comes near it): it is set aside.
inline constexpr std::uintmax_t RecordFileSizeLimit = 16 * 1024 * 1024;
inline constexpr const char* RecordFileName = "updates.jsonl";
inline constexpr const char* DamagedRecordFileName = "updates.jsonl.damaged";

/// Reads an environment variable; empty when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;
/// The process's own environment.
std::optional<std::string> ProcessEnvironment(const char* name);

/// The record file of this platform's user: $XDG_STATE_HOME/firmware-updater/updates.jsonl, or
/// ~/.local/state/... (Linux); the local application data folder's firmware-updater\ (Windows).
/// Empty when the environment names no home at all.
std::optional<std::filesystem::path> DefaultRecordFile(const EnvironmentLookup& environment);

/// How appending went. `problem` says why nothing was written, or what was set aside.
struct RecordWrite {
    bool written = false;
    bool setAside = false;  // a damaged record was renamed to updates.jsonl.damaged
    std::string problem;
};

/// Appends one run, keeps the newest RecordedRunLimit runs, and replaces the file in one rename
/// so a reader never sees half of it. Creates the folder (private to the user). A damaged file
/// is renamed aside first, over an older one, and a fresh record started. Never throws.
RecordWrite AppendRunRecord(const std::filesystem::path& file, const RunRecord& record);

/// The runs in the file, oldest first; empty when there is none or it cannot be read.
/// `damaged` is set when some line is not a record (nothing is then returned).
std::vector<RunRecord> ReadRunRecords(const std::filesystem::path& file, bool* damaged = nullptr);

}  // namespace fu
