// @brief What both platforms' reports say alike: the program and its image, the record's runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace fu {

/// How many runs of the record the report shows, the newest last.
inline constexpr std::size_t ReportedRunCount = 5;

struct ReportInputs {
    std::string programVersion;
    std::string imageCaption;
    std::uint16_t imageChecksum = 0;
    std::uint32_t imageLength = 0;
    std::string qtVersion;       // empty where the program has no Qt
    std::string qtPluginFolder;  // where its platform plugins are looked for
    std::optional<std::filesystem::path> recordFile;
};

/// A path as the report shows it: the account's own folder replaced by a stand-in.
using ShownPath = std::function<std::string(const std::string&)>;

/// The form the receiver shows with these IDs ("bootloader", "application"), or empty.
std::string ReceiverFormName(std::uint16_t vendorId, std::uint16_t productId);

/// A serial number cut to its last four characters ("...1234"; "none" when it is empty).
std::string ShortenedSerial(const std::string& serial);

/// Four upper-case hex digits, without "0x".
std::string Hex4(std::uint32_t value);

/// "firmware-updater <version>" and the image's line.
void WriteProgramLines(std::ostream& out, const ReportInputs& inputs);

/// The record's path and its newest runs; the attempts that reached no receiver and the demo's
/// runs apart.
void WriteRecordSection(std::ostream& out, const ReportInputs& inputs, const ShownPath& shown);

}  // namespace fu
