// @brief RunRecord: what one update run leaves behind for a later report, and its JSON form.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fu {

/// One step of a run and how it ended: "ok", "failed", or "interrupted".
struct StageRecord {
    std::string stage;
    std::string outcome;
    std::chrono::milliseconds time{};
};

/// One packet sent ("sent") or reply read ("received"), as hex, `at` from the run's start.
struct PacketTrace {
    std::string direction;
    std::string hex;
    std::chrono::milliseconds at{};
};

/// Everything a record line holds. Values that a run never learned stay empty.
struct RunRecord {
    std::string start;  // UTC, ISO 8601, to the second
    std::string programVersion;
    std::string imageCaption;
    std::uint16_t imageChecksum = 0;
    std::optional<std::uint32_t> imageLength;
    std::string devicePath;
    std::optional<std::uint16_t> vendorId;
    std::optional<std::uint16_t> productId;
    std::optional<std::uint8_t> bootloaderVersion;
    std::optional<std::uint32_t> deviceId;
    std::optional<std::array<std::uint32_t, 2>> configWords;
    std::vector<StageRecord> stages;
    std::string outcome;  // the run's UpdateOutcome name
    std::string result;   // "Updated", a FailureReason name, "Interrupted" or "Written"
    std::string why;      // the words a person was shown; empty after success
    std::string lastError;
    std::optional<std::uint16_t> reportedChecksum;
    std::uint16_t expectedChecksum = 0;
    bool deviceGone = false;
    /// Whether the application came back afterwards; empty when this run did not wait for it.
    std::optional<bool> applicationStarted;
    std::chrono::milliseconds wallTime{};
    /// The last packets and replies, oldest first; only for a failed run.
    std::vector<PacketTrace> packets;
};

/// Whether the run opened the receiver: a run that found none, was not allowed to open it, or
/// found it busy with another run is an attempt, and does not count toward the record's runs.
bool ReachedReceiver(const RunRecord& record);

/// One line of JSON, without the line end.
std::string RunRecordToJson(const RunRecord& record);
/// Reads one line back; empty when it is not a record (damaged, foreign, or cut short).
std::optional<RunRecord> RunRecordFromJson(const std::string& line);

}  // namespace fu
