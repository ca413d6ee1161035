#include "image/intel_hex.h"

namespace fu {

// Placeholder: the reader lands with the firmware image work.
std::uint32_t ParseHexField(std::string_view, std::size_t, std::size_t) { return 0; }
bool ReadHexLines(HexLines, std::size_t, FirmwareImage&, MessagePump&) { return false; }
bool LoadFirmwareImage(FirmwareImage&, HexLines, MessagePump&) { return false; }

}  // namespace fu
