// @brief The text of `firmware-updater --report`: what a person pastes into a bug report.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "cli/system_view.h"

namespace fu {

/// How many runs of the record the report shows, the newest last.
inline constexpr std::size_t ReportedRunCount = 5;
inline constexpr const char* UdevRuleName = "60-firmware-updater.rules";

struct ReportInputs {
    std::string programVersion;
    std::string imageCaption;
    std::uint16_t imageChecksum = 0;
    std::uint32_t imageLength = 0;
    std::string qtVersion;       // empty where the program has no Qt
    std::string qtPluginFolder;  // where its platform plugins are looked for
    std::optional<std::filesystem::path> recordFile;
    std::string language;  // the code of the language the person sees ("en", "de", ...)
};

/// Writes the report. Serial numbers are shortened to their last four characters and the home
/// folder is written as ~; nothing else personal is read.
void WriteProblemReport(std::ostream& out, const SystemView& system, const ReportInputs& inputs);

/// The form the receiver shows with these IDs ("bootloader", "application"), or empty.
std::string ReceiverFormName(std::uint16_t vendorId, std::uint16_t productId);

}  // namespace fu
