// Where the record lives on Windows: the local application data folder.
#include "record/record_file.h"

namespace fu {

std::optional<std::filesystem::path> DefaultRecordFile(const EnvironmentLookup& environment) {
    const auto local = environment("LOCALAPPDATA");
    if (!local || local->empty()) return std::nullopt;
    return std::filesystem::path(*local) / "firmware-updater" / RecordFileName;
}

}  // namespace fu
