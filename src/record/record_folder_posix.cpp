// Where the record lives on Linux and other XDG systems.
#include "record/record_file.h"

namespace fu {

std::optional<std::filesystem::path> DefaultRecordFile(const EnvironmentLookup& environment) {
    std::filesystem::path folder;
    // XDG base directories must be absolute; a relative one is ignored.
    if (auto state = environment("XDG_STATE_HOME");
        state && !state->empty() && (*state)[0] == '/') {
        folder = *state;
    } else if (auto home = environment("HOME"); home && !home->empty()) {
        folder = std::filesystem::path(*home) / ".local" / "state";
    } else {
        return std::nullopt;
    }
    return folder / "firmware-updater" / RecordFileName;
}

}  // namespace fu
