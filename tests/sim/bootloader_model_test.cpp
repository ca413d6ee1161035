/*
 * Feeds a BootloaderModel with hand-built packets and compares its replies, flash contents and
 * checksums with values worked out here. Packet lays down command and number, FirstChunk and
 * Continuation add image bytes, and Transfer strings them into a whole download; Pattern supplies
 * images and Sum the expected checksums. No model is shared between tests, and the order of
 * packets matters: an erase packet sets the image's start and length, and continuations append to
 * what has come so far.
 */
#include "sim/bootloader_model.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace fu {
namespace {

// Bytes not set here stay zero, which keeps the sum echoed in the reply predictable.
IspPacketBytes Packet(wire::Command command, std::uint32_t number = 1) {
    IspPacketBytes packet{};
    wire::Put32(packet, 0, static_cast<std::uint32_t>(command));
    wire::Put32(packet, 4, number);
    return packet;
}

// The length field holds the size of the whole image, not of the piece in this packet; from it the
// model can tell when the image is complete.
IspPacketBytes FirstChunk(std::uint32_t start, std::span<const std::uint8_t> image) {
    IspPacketBytes packet = Packet(wire::Command::EraseAndProgram);
    wire::Put32(packet, 8, start);
    wire::Put32(packet, 12, static_cast<std::uint32_t>(image.size()));
    // A 3-byte image copies 3 bytes and leaves the other 45 payload bytes zero.
    std::copy_n(image.begin(), std::min<std::size_t>(48, image.size()), packet.begin() + 16);
    return packet;
}

// The chunk may hold at most 56 bytes, since it is copied unclipped to offsets 8 to 63.
IspPacketBytes Continuation(std::span<const std::uint8_t> chunk) {
    IspPacketBytes packet = Packet(wire::Command::Continuation);
    std::copy(chunk.begin(), chunk.end(), packet.begin() + 8);
    return packet;
}

// Steps of 7 make neighbours differ and values repeat only after 256 bytes, so a chunk stored 48
// or 56 bytes out of place shows up.
std::vector<std::uint8_t> Pattern(std::size_t length) {
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return bytes;
}

// Sends an image as the host does: the first 48 bytes with 0xA0, then chunks of 56.
void Transfer(BootloaderModel& model, std::uint32_t start, std::span<const std::uint8_t> image) {
    model.HandlePacket(FirstChunk(start, image));
    // An image of 600 bytes goes as 48, nine chunks of 56 and a last one of 48; up to 48 bytes
    // need no continuation.
    for (std::size_t sent = 48; sent < image.size(); sent += 56) {
        model.HandlePacket(
            Continuation(image.subspan(sent, std::min<std::size_t>(56, image.size() - sent))));
    }
}

// The 0u makes the running total an unsigned int, so carries out of a byte are kept and only the
// result is cut to 16 bits.
std::uint16_t Sum(std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint16_t>(std::accumulate(bytes.begin(), bytes.end(), 0u));
}

TEST(BootloaderModel, RepliesNumberedOnWithTheEchoOfWhatCame) {
    BootloaderModel model;
    for (const wire::Command command :
         {wire::Command::Sync, wire::Command::GetVersion, wire::Command::GetDeviceId,
          wire::Command::ReadConfig, wire::Command::SetFlashSize, wire::Command::EraseAndProgram,
          wire::Command::Continuation, wire::Command::Resend, wire::Command::ReadChecksum}) {
        IspPacketBytes packet = Packet(command, 0x01020304);
        // A value in the last byte makes the echo differ if the sum stops short of the packet's
        // end.
        packet[63] = 0x99;
        const BootloaderResponse response = model.HandlePacket(packet);
        ASSERT_TRUE(response.reply) << static_cast<std::uint32_t>(command);
        EXPECT_EQ(wire::Get16(*response.reply, 0), Sum(packet))
            << static_cast<std::uint32_t>(command);
        EXPECT_EQ(wire::Get32(*response.reply, 4), 0x01020305u)
            << static_cast<std::uint32_t>(command);
    }
    // Run stays out of the loop because it gets no reply, only a request to end.
    const BootloaderResponse end = model.HandlePacket(Packet(wire::Command::Run));
    EXPECT_FALSE(end.reply);
    EXPECT_TRUE(end.endRequested);
}

// Literal wire bytes, so that the model's own reading of the wire is checked, not trusted.
TEST(BootloaderModel, ReadsAndAnswersTheLiteralWireLayout) {
    BootloaderModel model;
    model.SetVersion(0x26);
    IspPacketBytes getVersion{};
    getVersion[0] = 0xA6;  // command, little-endian
    getVersion[4] = 0x07;  // packet number 0x0107
    getVersion[5] = 0x01;
    getVersion[63] = 0xF0;
    const BootloaderResponse response = model.HandlePacket(getVersion);
    ASSERT_TRUE(response.reply);
    IspPacketBytes expected{};
    expected[0] = 0xA6 + 0x07 + 0x01 + 0xF0 - 0x100;  // 16-bit sum 0x019E, low byte first
    expected[1] = 0x01;
    expected[4] = 0x08;  // the number plus one
    expected[5] = 0x01;
    expected[8] = 0x26;  // the version
    EXPECT_EQ(*response.reply, expected);

    IspPacketBytes run{};
    run[0] = 0xAB;
    EXPECT_TRUE(model.HandlePacket(run).endRequested);
}

// Zero is a valid version and device id and must come back as zero, not as a default.
TEST(BootloaderModel, IdentifiesItselfAsSet) {
    BootloaderModel model;
    model.SetVersion(0);
    model.SetDeviceId(0);
    model.SetConfiguration(0x11223344, 0x55667788);
    EXPECT_EQ(model.HandlePacket(Packet(wire::Command::GetVersion)).reply->at(8), 0);
    EXPECT_EQ(wire::Get32(*model.HandlePacket(Packet(wire::Command::GetDeviceId)).reply, 8), 0u);
    const auto config = *model.HandlePacket(Packet(wire::Command::ReadConfig)).reply;
    EXPECT_EQ(wire::Get32(config, 8), 0x11223344u);
    EXPECT_EQ(wire::Get32(config, 12), 0x55667788u);

    IspPacketBytes flashSize = Packet(wire::Command::SetFlashSize);
    wire::Put32(flashSize, 8, 0x11000);
    model.HandlePacket(flashSize);
    EXPECT_EQ(model.AnnouncedFlashSize(), 0x11000u);
}

// Pages are 512 bytes. An image of 0x200 bytes at 0x300 ends at 0x500, its last page at 0x600, so
// 0x100 erased bytes join the sum.
TEST(BootloaderModel, ChecksumRunsToTheEndOfTheLastPageTheImageReaches) {
    struct Case {
        const char* name;
        std::uint32_t start;
        std::size_t length;
        std::size_t erasedBehind;  // erased bytes from the image's end to its last page's end
    };
    const Case cases[] = {
        {"three bytes", 0, 3, 509},
        {"one whole page", 0, 512, 0},
        {"one byte into the next page", 0, 513, 511},
        {"unaligned start", 0x300, 0x200, 0x100},
        {"the embedded image's length", 0, 20940, 52},
        {"empty image", 0x400, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BootloaderModel model;
        const std::vector<std::uint8_t> image = Pattern(c.length);
        Transfer(model, c.start, image);

        // For three bytes: 3 + 10 + 17 is 30, plus 509 times 255 gives 129825, which is 64289 in
        // 16 bits.
        const auto expected = static_cast<std::uint16_t>(Sum(image) + 0xFF * c.erasedBehind);
        EXPECT_EQ(model.ImageChecksum(), expected);
        IspPacketBytes query = Packet(wire::Command::ReadChecksum);
        wire::Put32(query, 8, c.start);
        wire::Put32(query, 12, static_cast<std::uint32_t>(c.length));
        EXPECT_EQ(wire::Get16(*model.HandlePacket(query).reply, 8), expected);
        EXPECT_TRUE(model.HoldsWholeImage());
    }
}

TEST(BootloaderModel, ARangeRunningPastTheFlashIsClipped) {
    BootloaderModel model;
    // The flash ends at 0x80000, leaving 0x100 bytes. Start plus length does not fit 32 bits here
    // and would wrap to 0x7FEFF, below the start.
    EXPECT_EQ(model.RangeChecksum(0x7FF00, 0xFFFFFFFF), static_cast<std::uint16_t>(0x100 * 0xFF));
    EXPECT_EQ(model.RangeChecksum(0x90000, 16), 0);
}

// Pages are erased lazily: whatever was written before the last erase must read 0xFF in any range,
// whole pages or parts of them.
TEST(BootloaderModel, EveryByteNotWrittenSinceTheEraseReadsFF) {
    BootloaderModel model;
    Transfer(model, 0, std::vector<std::uint8_t>(1500, 0x11));
    const std::vector<std::uint8_t> image = Pattern(10);
    Transfer(model, 0x402, image);

    // The first transfer reached into the third page, up to 0x5DC; of the range's 0x600 bytes only
    // the 10 new ones may differ from 0xFF.
    EXPECT_EQ(model.RangeChecksum(0, 0x600),
              static_cast<std::uint16_t>(Sum(image) + 0xFF * (0x600 - 10)));
    // The start is taken as it is, but the end, 0x406, is rounded up to 0x600. That covers image
    // bytes 1 to 9 and the 500 erased bytes from 0x40C on.
    EXPECT_EQ(
        model.RangeChecksum(0x403, 3),
        static_cast<std::uint16_t>(0xFF * (0x600 - 0x40C) + Sum({image.begin() + 1, image.end()})));
    // Page 0 lies outside the second image, yet its old 0x11 must be gone: the erase covers more
    // than the pages being programmed.
    EXPECT_EQ(model.ApromByte(0), 0xFF);
    EXPECT_EQ(model.ApromByte(0x401), 0xFF);
    EXPECT_EQ(model.ApromByte(0x402), image[0]);
}

TEST(BootloaderModel, AResendNoticeTakesTheLastChunkBack) {
    BootloaderModel model;
    const std::vector<std::uint8_t> image = Pattern(48 + 56 + 10);
    model.HandlePacket(FirstChunk(0, image));
    const std::vector<std::uint8_t> damaged(56, 0xEE);
    model.HandlePacket(Continuation(damaged));
    model.HandlePacket(Packet(wire::Command::Resend));
    // The damaged chunk had raised the count to 104; the notice sets it back to 48, so the next
    // chunk lands at the same place.
    EXPECT_EQ(model.Image().received, 48u);

    model.HandlePacket(Continuation(std::span(image).subspan(48, 56)));
    EXPECT_FALSE(model.HoldsWholeImage());
    model.HandlePacket(Continuation(std::span(image).subspan(104, 10)));

    EXPECT_TRUE(model.HoldsWholeImage());
    for (std::uint32_t address = 0; address < image.size(); ++address) {
        EXPECT_EQ(model.ApromByte(address), image[address]) << address;
    }
    // The last packet carries 10 image bytes and 46 zeros of padding; 0xFF here shows that the
    // padding is not programmed.
    EXPECT_EQ(model.ApromByte(static_cast<std::uint32_t>(image.size())), 0xFF);
}

TEST(BootloaderModel, ANewEraseForgetsTheOldImage) {
    BootloaderModel model;
    Transfer(model, 0, Pattern(600));
    ASSERT_TRUE(model.HoldsWholeImage());

    // Only 48 of the 100 announced bytes arrive, so the new image is incomplete and address 48
    // must read as erased.
    model.HandlePacket(FirstChunk(0, Pattern(100)));

    EXPECT_FALSE(model.HoldsWholeImage());
    EXPECT_EQ(model.ApromByte(48), 0xFF);
    EXPECT_EQ(model.ApromByte(599), 0xFF);
}

TEST(BootloaderModel, VersionsFrom35To38ReportTheChecksumWithEveryDataPacket) {
    // The values sit on both sides of each limit: 34 and 35, 38 and 39.
    for (const int version : {1, 34, 35, 38, 39}) {
        SCOPED_TRACE(version);
        BootloaderModel model;
        model.SetVersion(static_cast<std::uint8_t>(version));
        const std::vector<std::uint8_t> image = Pattern(100);
        const BootloaderResponse first = model.HandlePacket(FirstChunk(0, image));
        const BootloaderResponse last =
            model.HandlePacket(Continuation(std::span(image).subspan(48)));

        const bool reports = version >= 35 && version <= 38;
        EXPECT_EQ(first.carriesChecksum, reports);
        EXPECT_EQ(last.carriesChecksum, reports);
        // Other versions leave the checksum field at zero. The second chunk completes the image,
        // so its reply holds the final checksum.
        EXPECT_EQ(wire::Get16(*last.reply, 8), reports ? model.ImageChecksum() : 0);
    }
}

}  // namespace
}  // namespace fu
