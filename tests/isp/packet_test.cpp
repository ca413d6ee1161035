/*
 * Pins two fixed points of the packet format against literal tables: the 16-bit byte sum and the
 * numeric codes behind the command names.
 */
#include "isp/packet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace fu {
namespace {

TEST(Checksum16, SumsBytesWithoutSignModulo65536) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::uint16_t sum;
    };
    // 257 x 255 is 65535, the largest sum that fits; one more 0xFF makes 65790, which leaves 254
    // (0x00FE) after taking off 65536. A signed byte would count 0xFF as -1 and miss both.
    const Case cases[] = {
        {"empty", {}, 0x0000},
        {"abc", {0x61, 0x62, 0x63}, 0x0126},
        {"257 x FF", std::vector<std::uint8_t>(257, 0xFF), 0xFFFF},
        {"258 x FF wraps", std::vector<std::uint8_t>(258, 0xFF), 0x00FE},
    };
    for (const Case& c : cases) EXPECT_EQ(Checksum16(c.bytes), c.sum) << c.name;
}

// The command codes as they appear on the wire; nothing else ties the names to the numbers.
TEST(IspCommand, CodesAreTheBootloadersNumbers) {
    struct Case {
        IspCommand command;
        std::uint32_t code;
    };
    const Case cases[] = {
        {IspCommand::Continuation, 0x00},     {IspCommand::UpdateAprom, 0xA0},
        {IspCommand::ReadConfig, 0xA2},       {IspCommand::EraseClassA3, 0xA3},
        {IspCommand::SyncPacketNumber, 0xA4}, {IspCommand::GetVersion, 0xA6},
        {IspCommand::SetFlashSize, 0xAA},     {IspCommand::RunAprom, 0xAB},
        {IspCommand::GetDeviceId, 0xB1},      {IspCommand::EraseClassC3, 0xC3},
        {IspCommand::ReadChecksum, 0xC8},     {IspCommand::ResendNotice, 0xFF},
    };
    for (const Case& c : cases) EXPECT_EQ(CommandCode(c.command), c.code) << c.code;
}

}  // namespace
}  // namespace fu
