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
    const Case cases[] = {
        {"empty", {}, 0x0000},
        {"abc", {0x61, 0x62, 0x63}, 0x0126},
        {"257 x FF", std::vector<std::uint8_t>(257, 0xFF), 0xFFFF},
        {"258 x FF wraps", std::vector<std::uint8_t>(258, 0xFF), 0x00FE},
    };
    for (const Case& c : cases) EXPECT_EQ(Checksum16(c.bytes), c.sum) << c.name;
}

}  // namespace
}  // namespace fu
