// The image the repository ships in place of the maker's, and the one the build embedded.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "image/device_checksum.h"
#include "image/embedded_firmware.h"
#include "image/hex_text.h"
#include "image/intel_hex.h"

namespace fu {
namespace {

std::string ReadText(const char* path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

class StandInImage : public testing::Test {
  protected:
    std::string text_ = ReadText(STAND_IN_HEX);
    std::vector<std::string_view> lines_ = SplitHexLines(text_);
    std::unique_ptr<FirmwareImage> image_ = std::make_unique<FirmwareImage>();
    NoMessagePump pump_;
};

TEST_F(StandInImage, HasTheMakersShape) {
    ASSERT_EQ(lines_.size(), 1u + 1309 + 1 + 1 + 1);
    EXPECT_EQ(lines_.front(), ":020000040000FA");
    std::uint32_t next = 0;
    for (std::size_t index = 1; index <= 1309; ++index) {
        const std::string_view line = lines_[index];
        const std::uint32_t count = index < 1309 ? 16 : 12;
        ASSERT_EQ(ParseHexField(line, 7, 2), 0u) << "line " << index + 1;
        EXPECT_EQ(ParseHexField(line, 1, 2), count) << "line " << index + 1;
        EXPECT_EQ(ParseHexField(line, 3, 4), next) << "line " << index + 1;
        next += count;
    }
    EXPECT_EQ(next, 0x51CCu);
    EXPECT_EQ(lines_[1310], ":04000005000000D522");
    EXPECT_EQ(lines_[1311], ":00000001FF");
    EXPECT_EQ(lines_[1312], "");
}

TEST_F(StandInImage, LoadsWithEveryRecordChecksumGood) {
    HexLoadFailure failure;
    ASSERT_TRUE(LoadFirmwareImage(*image_, lines_, pump_, &failure))
        << "line " << failure.lineNumber << ": " << failure.reason;
    EXPECT_EQ(image_->startAddress, 0u);
    EXPECT_EQ(image_->length, 20940u);
}

// The device sums from the start address to the end of the last 512-byte page written, and its
// erased flash reads 0xFF.
TEST_F(StandInImage, DeviceChecksumAfterProgrammingIsF858) {
    ASSERT_TRUE(LoadFirmwareImage(*image_, lines_, pump_));
    EXPECT_EQ(PageRoundedChecksum(*image_), 0xF858u);
}

// Whatever image the build was configured with, the program must see its lines unchanged.
TEST(EmbeddedFirmware, HoldsTheConfiguredFileLineForLine) {
    const std::string text = ReadText(CONFIGURED_HEX);
    const std::vector<std::string_view> lines = SplitHexLines(text);
    const HexLines embedded = EmbeddedFirmwareLines();
    ASSERT_EQ(embedded.size(), lines.size());
    for (std::size_t index = 0; index < lines.size(); ++index) {
        EXPECT_EQ(embedded[index], lines[index]) << "line " << index + 1;
    }
    auto image = std::make_unique<FirmwareImage>();
    NoMessagePump pump;
    EXPECT_TRUE(LoadFirmwareImage(*image, embedded, pump));
}

}  // namespace
}  // namespace fu
