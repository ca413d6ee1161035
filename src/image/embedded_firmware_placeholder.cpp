/*
 * Supplies an empty record list, with which LoadFirmwareImage fails for lack of an End Of File
 * record.
 */
#include "image/embedded_firmware.h"

namespace fu {

HexLines EmbeddedFirmwareLines() { return {}; }
std::uint16_t EmbeddedFirmwareChecksum() { return 0xF858; }
std::string_view EmbeddedFirmwareCaption() { return "Quenrath_KRV210K0_V12_20180313_1120_F858"; }

}  // namespace fu
