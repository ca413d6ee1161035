// @brief RunAndRecordFirmwareUpdate: an update run that leaves a line in the user's record.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "isp/progress_port.h"
#include "isp/session.h"
#include "isp/update_run.h"
#include "record/record_file.h"
#include "record/run_record.h"

namespace fu {

/// A failed run's record keeps this many of the last packets sent and replies read.
inline constexpr std::size_t PacketRingSize = 16;

/// What a run's record says beyond what the run itself learns, and where it goes.
struct RecordSettings {
    /// None: no record is written (the environment names no home).
    std::optional<std::filesystem::path> file;
    std::string programVersion;
    std::string imageCaption;
    /// Called after a run that wrote and verified the image: whether the application came back.
    /// Empty: the caller judges that later, and the record leaves it open.
    std::function<bool()> awaitApplication;
    /// Whether the person stopped the run (asked after it ended).
    std::function<bool()> interrupted;
    /// The wall-clock start written in the record.
    std::function<std::chrono::system_clock::time_point()> now = [] {
        return std::chrono::system_clock::now();
    };
};

/// The program's own settings: its version, its built-in image, the user's record file.
RecordSettings DefaultRecordSettings();

struct RecordedRun {
    UpdateOutcome outcome = UpdateOutcome::BootloaderNotFound;
    /// Set when settings.awaitApplication was asked.
    std::optional<bool> applicationStarted;
    RunRecord record;
    RecordWrite write;
};

/// RunFirmwareUpdate, watched through the link's observer (restored afterwards), then one line
/// appended to the record. The record is written after the run ends and a failure to write it
/// only shows in the result's `write`.
RecordedRun RunAndRecordFirmwareUpdate(IspSession& session, ProgressPort& progress,
                                       const std::function<void()>& onBootloaderOpened,
                                       const RecordSettings& settings);

}  // namespace fu
