/*
 * Drives a ReportChannel over a DeviceHandle that holds a simulated bootloader, and looks at both
 * ends: what the controller recorded and what landed in replyArea. The fixture plugs the device
 * in, opens it through FindHidDevice and prepares a packet the device answers, so a test only has
 * to write and then read. Time is the simulated clock's, so limits can be checked exactly.
 */
#include "device/report_channel.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>

#include "device/hid_device_finder.h"
#include "sim/simulated_setup.h"

namespace fu {
namespace {

using namespace std::chrono_literals;

class ReportChannelTest : public ::testing::Test {
  protected:
    ReportChannelTest() {
        setup.controller.PlugBootloader();
        handle.Assign(FindHidDevice(setup.backend, BootloaderVendorId, BootloaderProductId));
        report[0] = 0;
        report[1] = 0xA4;  // a sync packet, so the device answers
        report[5] = 0x01;
    }

    // Declared first so that it is destroyed last, after the handle that holds a device from its
    // backend.
    SimulatedSetup setup;
    DeviceHandle handle;
    ReportChannel channel{handle};
    std::array<std::uint8_t, ReportSize> report{};
    // Longer than one 65-byte report, so a write past the report's end would show.
    std::array<std::uint8_t, 256> replyArea{};
};

TEST_F(ReportChannelTest, WithoutAnOpenDeviceEverythingFailsAtOnce) {
    for (const bool ended : {false, true}) {
        ended ? handle.End() : handle.Release();
        const auto start = setup.clock.Now();
        EXPECT_FALSE(channel.WriteReport(report));
        EXPECT_EQ(channel.BeginRead(replyArea, 1000ms).outcome, ReadOutcome::ReadFailed);
        EXPECT_EQ(setup.clock.Now(), start);
    }
}

TEST_F(ReportChannelTest, WritesTheWhole65ByteReportIdByteFirst) {
    // The last byte: report[64] is packet[63], as the report ID takes index 0.
    report[64] = 0x5A;
    ASSERT_TRUE(channel.WriteReport(report));
    const PacketRecord& received = setup.controller.Packets().at(0);
    EXPECT_EQ(received.reportId, 0);
    EXPECT_EQ(received.packet[0], 0xA4);
    EXPECT_EQ(received.packet[63], 0x5A);
}

TEST_F(ReportChannelTest, AReplyArrivesAs65BytesWithItsFirstByteAsItCame) {
    // The device numbers its reports oddly: the first byte is passed on, not checked.
    setup.controller.SetResponseHook([](const PacketRecord&, PacketResponse& response) {
        response.reports.at(0).report[0] = 0x7E;
    });
    ASSERT_TRUE(channel.WriteReport(report));

    const ReadReport read = channel.BeginRead(replyArea, 1000ms);

    ASSERT_EQ(read.outcome, ReadOutcome::ReadCompleted);
    EXPECT_EQ(read.count, ReportSize);
    EXPECT_EQ(replyArea[0], 0x7E);
    EXPECT_EQ(replyArea[1], 0xA5);  // echo low byte: 0xA4 + 1
    EXPECT_EQ(replyArea[5], 0x02);  // reply number
    EXPECT_EQ(replyArea[ReportSize], 0) << "nothing is written past the report";
}

TEST_F(ReportChannelTest, AWriteLeftPendingFailsAfterItsLimitAndNeverArrives) {
    setup.controller.InjectFault(SimFault::WritePending);
    const auto start = setup.clock.Now();

    EXPECT_FALSE(channel.WriteReport(report));

    EXPECT_EQ(setup.clock.Now() - start, ReportChannel::WriteLimit);
    EXPECT_FALSE(setup.controller.Packets().at(0).delivered);
    // The undelivered packet gets no answer, so the read is still pending after its 100 ms.
    EXPECT_EQ(channel.BeginRead(replyArea, 100ms).outcome, ReadOutcome::ReadPending);
}

TEST_F(ReportChannelTest, ACancelledReadWritesNothingLater) {
    ASSERT_TRUE(channel.WriteReport(report));
    // A limit of 0 ms starts the read and returns before the reply is there.
    ASSERT_EQ(channel.BeginRead(replyArea, 0ms).outcome, ReadOutcome::ReadPending);

    channel.CancelRead();
    // Gives the reply time to come; replyArea must still be all zero afterwards.
    setup.clock.Advance(10ms);

    EXPECT_EQ(channel.PollRead(0ms).outcome, ReadOutcome::ReadFailed);
    EXPECT_EQ(replyArea, decltype(replyArea){});
}

}  // namespace
}  // namespace fu
