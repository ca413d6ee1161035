#include "record/run_record.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "image/hex_text.h"

namespace fu {
namespace {

using json = nlohmann::ordered_json;

template <typename T>
json Optional(const std::optional<T>& value, int digits) {
    return value ? json(HexValue(*value, digits)) : json(nullptr);
}

// Hex text as written by HexValue; anything else is a damaged record.
template <typename T>
bool ReadHex(const json& field, std::optional<T>& value) {
    if (field.is_null()) return true;
    if (!field.is_string()) return false;
    const std::string text = field.get<std::string>();
    // Three characters are the least that holds the prefix and one digit.
    if (text.size() < 3 || text.rfind("0x", 0) != 0) return false;
    std::size_t used = 0;
    unsigned long long number = 0;
    // The conversion throws standard exceptions that are not json exceptions, so the handler in
    // RunRecordFromJson would not catch them.
    try {
        number = std::stoull(text.substr(2), &used, 16);
    } catch (const std::exception&) {
        return false;
    }
    // The first test refuses trailing text: "0x12G4" stops after 2 of 4 characters. The second is
    // the largest value of T: for 16 bits the limit is 65535, so "0x1FFFF" is refused. The outer
    // cast is needed because ~ works on a promoted int.
    if (used != text.size() - 2 || number > static_cast<unsigned long long>(T(~T(0)))) {
        return false;
    }
    value = static_cast<T>(number);
    return true;
}

}  // namespace

bool ReachedReceiver(const RunRecord& record) {
    // The outcome of a run whose open failed, whatever the reason (older records carry it too),
    // and of one that left a receiver another run held.
    return record.outcome != "BootloaderNotFound" && record.outcome != "ReceiverBusy";
}

std::string RunRecordToJson(const RunRecord& record) {
    json stages = json::array();
    for (const StageRecord& stage : record.stages) {
        stages.push_back(
            {{"stage", stage.stage}, {"outcome", stage.outcome}, {"ms", stage.time.count()}});
    }
    json packets = json::array();
    for (const PacketTrace& packet : record.packets) {
        packets.push_back(
            {{"ms", packet.at.count()}, {"dir", packet.direction}, {"hex", packet.hex}});
    }
    json config = nullptr;
    if (record.configWords) {
        // A braced list of two plain strings becomes a JSON array, whereas the lists of key and
        // value pairs elsewhere become objects.
        config = {HexValue((*record.configWords)[0], 8), HexValue((*record.configWords)[1], 8)};
    }
    // The ordered json type keeps the keys in the order written here, so lines in the file share
    // one layout.
    const json line = {
        {"start", record.start},
        {"program", record.programVersion},
        {"image",
         {{"caption", record.imageCaption},
          {"checksum", HexValue(record.imageChecksum, 4)},
          {"length", record.imageLength ? json(*record.imageLength) : json(nullptr)}}},
        {"device",
         {{"path", record.devicePath},
          {"vendorId", Optional(record.vendorId, 4)},
          {"productId", Optional(record.productId, 4)}}},
        {"connection",
         {{"bootloaderVersion",
           record.bootloaderVersion ? json(*record.bootloaderVersion) : json(nullptr)},
          {"deviceId", Optional(record.deviceId, 8)},
          {"config", config}}},
        {"stages", stages},
        {"result",
         {{"outcome", record.outcome},
          {"result", record.result},
          {"why", record.why},
          {"lastError", record.lastError},
          {"reportedChecksum", Optional(record.reportedChecksum, 4)},
          {"expectedChecksum", HexValue(record.expectedChecksum, 4)},
          {"deviceGone", record.deviceGone},
          {"applicationStarted",
           record.applicationStarted ? json(*record.applicationStarted) : json(nullptr)}}},
        {"wallMs", record.wallTime.count()},
        {"packets", packets},
    };
    // Without an indent argument dump puts everything on one line and escapes line breaks inside
    // strings, which the line-by-line file format depends on.
    return line.dump();
}

namespace {

// The image, device and connection objects; json's exceptions pass to the caller.
bool ReadImageAndDevice(const json& root, RunRecord& record) {
    const json& image = root.at("image");
    record.imageCaption = image.at("caption").get<std::string>();
    std::optional<std::uint16_t> checksum;
    if (!ReadHex(image.at("checksum"), checksum) || !checksum) return false;
    record.imageChecksum = *checksum;
    if (!image.at("length").is_null()) {
        record.imageLength = image.at("length").get<std::uint32_t>();
    }
    const json& device = root.at("device");
    record.devicePath = device.at("path").get<std::string>();
    const json& connection = root.at("connection");
    if (!ReadHex(device.at("vendorId"), record.vendorId) ||
        !ReadHex(device.at("productId"), record.productId) ||
        !ReadHex(connection.at("deviceId"), record.deviceId)) {
        return false;
    }
    if (!connection.at("bootloaderVersion").is_null()) {
        record.bootloaderVersion = connection.at("bootloaderVersion").get<std::uint8_t>();
    }
    const json& config = connection.at("config");
    if (!config.is_null()) {
        std::optional<std::uint32_t> first, second;
        if (!config.is_array() || config.size() != 2 || !ReadHex(config[0], first) ||
            !ReadHex(config[1], second) || !first || !second) {
            return false;
        }
        record.configWords = std::array<std::uint32_t, 2>{*first, *second};
    }
    return true;
}

// The result object; json's exceptions pass to the caller.
bool ReadResult(const json& root, RunRecord& record) {
    const json& result = root.at("result");
    record.outcome = result.at("outcome").get<std::string>();
    record.result = result.at("result").get<std::string>();
    record.why = result.at("why").get<std::string>();
    record.lastError = result.at("lastError").get<std::string>();
    std::optional<std::uint16_t> expected;
    if (!ReadHex(result.at("reportedChecksum"), record.reportedChecksum) ||
        !ReadHex(result.at("expectedChecksum"), expected) || !expected) {
        return false;
    }
    record.expectedChecksum = *expected;
    record.deviceGone = result.at("deviceGone").get<bool>();
    if (!result.at("applicationStarted").is_null()) {
        record.applicationStarted = result.at("applicationStarted").get<bool>();
    }
    return true;
}

}  // namespace

std::optional<RunRecord> RunRecordFromJson(const std::string& line) {
    const json root = json::parse(line, nullptr, false);
    if (root.is_discarded() || !root.is_object()) return std::nullopt;
    RunRecord record;
    try {
        record.start = root.at("start").get<std::string>();
        record.programVersion = root.at("program").get<std::string>();
        if (!ReadImageAndDevice(root, record)) return std::nullopt;
        for (const json& stage : root.at("stages")) {
            record.stages.push_back({stage.at("stage").get<std::string>(),
                                     stage.at("outcome").get<std::string>(),
                                     std::chrono::milliseconds(stage.at("ms").get<long long>())});
        }
        if (!ReadResult(root, record)) return std::nullopt;
        record.wallTime = std::chrono::milliseconds(root.at("wallMs").get<long long>());
        for (const json& packet : root.at("packets")) {
            record.packets.push_back({packet.at("dir").get<std::string>(),
                                      packet.at("hex").get<std::string>(),
                                      std::chrono::milliseconds(packet.at("ms").get<long long>())});
        }
    } catch (const json::exception&) {
        // A field missing or of another type: the line is not one of ours.
        return std::nullopt;
    }
    return record;
}

}  // namespace fu
