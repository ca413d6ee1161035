/*
 * Drives the simulated controller as a host would, by finding a HID device, writing reports and
 * reading replies, and checks the results against the simulated clock. The controller, the backend
 * and the clock all hang together in SimulatedSetup, which gtest builds anew for each fixture
 * test. A test plugs a form in first and then opens it; time moves on through Advance or through
 * reads and writes that wait, so delays can be checked to the millisecond.
 */
#include "sim/simulated_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/hid_device_finder.h"
#include "sim/simulated_setup.h"

namespace fu {
namespace {

using namespace std::chrono_literals;

// Byte 0 is the HID report id and stays zero; the packet starts at byte 1, which is why reply
// fields are read at 1 plus their offset.
std::array<std::uint8_t, ReportSize> Report(wire::Command command, std::uint32_t number = 1) {
    std::array<std::uint8_t, ReportSize> report{};
    auto packet = std::span(report).subspan<1>();
    wire::Put32(packet, 0, static_cast<std::uint32_t>(command));
    wire::Put32(packet, 4, number);
    return report;
}

class SimulatedControllerTest : public ::testing::Test {
  protected:
    std::unique_ptr<HidDevice> OpenBootloader() {
        return FindHidDevice(setup.backend, BootloaderVendorId, BootloaderProductId);
    }
    // The handle found is only compared with null and dropped at once, so asking does not keep a
    // device.
    bool Present(long vendorId, long productId) {
        return FindHidDevice(setup.backend, vendorId, productId) != nullptr;
    }
    bool BootloaderPresent() { return Present(BootloaderVendorId, BootloaderProductId); }
    bool ApplicationPresent() { return Present(ApplicationVendorId, ApplicationProductId); }

    SimulatedSetup setup;
    // Refers into setup, so it must stay declared after it: members are initialised in order of
    // declaration.
    SimulatedController& controller = setup.controller;
};

// With a whole image the bootloader leaves at once and the application arrives after the delay;
// with erased flash the bootloader stays and no application comes.
TEST_F(SimulatedControllerTest, EndCommandStartsTheApplicationOnlyWithAWholeImage) {
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "whole image" : "erased flash");
        controller.PlugBootloader();
        controller.Bootloader().EraseAprom();
        // Loading the flash directly counts as a whole image, without a transfer by packets.
        if (whole) controller.Bootloader().LoadAprom(0, std::vector<std::uint8_t>(100, 0x55));
        controller.SetApplicationStartDelay(50ms);
        const auto device = OpenBootloader();

        ASSERT_EQ(device->Write(Report(wire::Command::Run), 1000ms), WriteStatus::Written);
        EXPECT_EQ(BootloaderPresent(), !whole);
        // Stops one millisecond short of the 50 ms delay, then crosses it, to pin the arrival to
        // the exact time.
        setup.clock.Advance(49ms);
        EXPECT_FALSE(ApplicationPresent());
        setup.clock.Advance(1ms);
        EXPECT_EQ(ApplicationPresent(), whole);
        EXPECT_EQ(BootloaderPresent(), !whole);
    }
}

TEST_F(SimulatedControllerTest, RepliesComeAFrameAfterTheirPacketAndLaterAfterAnErase) {
    controller.PlugBootloader();
    controller.SetEraseLatency(250ms);
    const auto device = OpenBootloader();
    std::array<std::uint8_t, ReportSize> reply{};

    for (const auto& [command, latency] :
         {std::pair{wire::Command::Sync, 1ms}, std::pair{wire::Command::EraseAndProgram, 250ms}}) {
        const auto sentAt = setup.clock.Now();
        ASSERT_EQ(device->Write(Report(command), 1000ms), WriteStatus::Written);
        // The limit is one millisecond too short: 0 ms for Sync, 249 ms for the erase. The read
        // stays pending and the reply must still be there for the next one.
        EXPECT_EQ(device->Read(reply, latency - 1ms).outcome, ReadOutcome::ReadPending);
        const ReadReport read = device->Read(reply, 5000ms);
        EXPECT_EQ(read.outcome, ReadOutcome::ReadCompleted);
        EXPECT_EQ(read.count, ReportSize);
        EXPECT_EQ(setup.clock.Now() - sentAt, latency) << "the read ends when the reply is due";
        EXPECT_EQ(controller.Replies().back().time - controller.Packets().back().time, latency);
    }
}

TEST_F(SimulatedControllerTest, ADeviceOpenedOnAFormThatWentAwayStaysGone) {
    controller.PlugBootloader();
    const auto device = OpenBootloader();
    controller.Unplug();
    controller.PlugBootloader();  // a new arrival: the old handle does not come back

    std::array<std::uint8_t, ReportSize> buffer{};
    EXPECT_EQ(device->Write(Report(wire::Command::Sync), 1000ms), WriteStatus::Failed);
    EXPECT_EQ(device->Read(buffer, 1000ms).outcome, ReadOutcome::ReadFailed);
    // The failed write must not reach the new arrival either, so no packet is on record.
    EXPECT_TRUE(controller.Packets().empty());
}

TEST_F(SimulatedControllerTest, APersistentFaultHitsEveryPacketFromItsOrdinalOn) {
    controller.PlugBootloader();
    // The fault starts at the second packet and stays: packet 1 is answered, 2 to 4 are not. The
    // writes still succeed, since only the reply is lost.
    controller.InjectFault(SimFault::NoReply, 2, true);
    const auto device = OpenBootloader();
    std::array<std::uint8_t, ReportSize> buffer{};

    for (std::uint32_t number = 1; number <= 4; ++number) {
        ASSERT_EQ(device->Write(Report(wire::Command::Sync, number), 1000ms), WriteStatus::Written);
        EXPECT_EQ(device->Read(buffer, 100ms).outcome == ReadOutcome::ReadCompleted, number == 1)
            << number;
    }
    EXPECT_EQ(controller.Packets().back().ordinal, 4u);
    EXPECT_EQ(controller.Replies().size(), 1u);
}

// The stall is the device's own: the host's limit decides only whether it waits it out.
TEST_F(SimulatedControllerTest, AWriteStallLastsItsOwnTime) {
    controller.PlugBootloader();
    const auto device = OpenBootloader();
    FaultPlan stall;
    stall.fault = SimFault::WritePending;
    stall.stall = 300ms;
    // Keeps the stall in force for all three writes below, not just one.
    stall.fromThenOn = true;
    controller.InjectFault(stall);

    // A limit equal to the stall still succeeds. At 299 ms the write gives up when its limit is
    // reached, one millisecond before the stall would end.
    const struct {
        std::chrono::milliseconds limit;
        WriteStatus status;
        std::chrono::milliseconds took;
    } rows[] = {{1000ms, WriteStatus::Written, 300ms},
                {300ms, WriteStatus::Written, 300ms},
                {299ms, WriteStatus::TimedOut, 299ms}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.limit.count());
        const auto start = setup.clock.Now();
        EXPECT_EQ(device->Write(Report(wire::Command::Sync), row.limit), row.status);
        EXPECT_EQ(setup.clock.Now() - start, row.took);
        // A write that timed out is still recorded, but marked as not delivered.
        EXPECT_EQ(controller.Packets().back().delivered, row.status == WriteStatus::Written);
    }
}

TEST_F(SimulatedControllerTest, ALateReplyIsTheWholeReplyToThePacketBefore) {
    controller.PlugBootloader();
    const auto device = OpenBootloader();
    // The second packet first gets the reply to packet 1 again and then its own, so one write is
    // followed by two reads.
    controller.InjectFault(SimFault::StaleReplyFirst, 2);
    std::array<std::uint8_t, ReportSize> first{};
    std::array<std::uint8_t, ReportSize> late{};
    std::array<std::uint8_t, ReportSize> right{};

    ASSERT_EQ(device->Write(Report(wire::Command::Sync, 1), 1000ms), WriteStatus::Written);
    ASSERT_EQ(device->Read(first, 100ms).outcome, ReadOutcome::ReadCompleted);
    ASSERT_EQ(device->Write(Report(wire::Command::GetVersion, 3), 1000ms), WriteStatus::Written);
    ASSERT_EQ(device->Read(late, 100ms).outcome, ReadOutcome::ReadCompleted);
    ASSERT_EQ(device->Read(right, 100ms).outcome, ReadOutcome::ReadCompleted);

    EXPECT_EQ(late, first);
    // A reply carries its packet's number plus one: packet 1 gets 2, and packet 3 gets 4.
    EXPECT_EQ(wire::Get32(right, 1 + wire::ReplyNumberAt), 4u);
    EXPECT_NE(wire::Get16(right, 1 + wire::EchoAt), wire::Get16(late, 1 + wire::EchoAt));
}

// Turns the controller's callbacks into one list of strings, so a single comparison checks both
// the events and their order. The numbers are ordinals counted by the controller, not packet
// numbers: the packet sent with number 3 appears as "packet 2".
class Journal : public SimObserver {
  public:
    void PacketReceived(const PacketRecord& packet) override {
        events.push_back("packet " + std::to_string(packet.ordinal));
    }
    void ReplySent(const ReplyRecord& reply) override {
        events.push_back("reply " + std::to_string(reply.ordinal));
    }
    void DeviceArrived(UsbForm form) override { events.push_back("arrived " + Name(form)); }
    void DeviceRemoved(UsbForm form) override { events.push_back("removed " + Name(form)); }

    std::vector<std::string> events;

  private:
    static std::string Name(UsbForm form) {
        return form == UsbForm::Bootloader ? "bootloader" : "application";
    }
};

TEST_F(SimulatedControllerTest, ObserversSeeTheDeviceInTimeOrder) {
    Journal journal;
    // Added before plugging, or the bootloader's arrival would be missing from the list.
    controller.AddObserver(journal);
    controller.PlugBootloader();
    // Run needs an image to start; without one the removal and the application's arrival would not
    // happen.
    controller.Bootloader().LoadAprom(0, std::vector<std::uint8_t>(10, 0));
    const auto device = OpenBootloader();

    device->Write(Report(wire::Command::Sync), 1000ms);
    // Lets the Sync reply fall due before the next packet, so that it is listed between the two.
    setup.clock.Advance(5ms);
    device->Write(Report(wire::Command::Run, 3), 1000ms);
    setup.clock.Advance(1s);
    controller.Update();

    EXPECT_EQ(journal.events,
              (std::vector<std::string>{"arrived bootloader", "packet 1", "reply 1", "packet 2",
                                        "removed bootloader", "arrived application"}));
    // The journal is local and dies before the fixture's controller, which must not be left with a
    // reference to it.
    controller.RemoveObserver(journal);
}

TEST(SimClock, TickCountWrapsAt32BitsOfMilliseconds) {
    SimClock clock(SimClock::Mode::Simulated, std::chrono::milliseconds(0xFFFFFFFFull));
    EXPECT_EQ(clock.TickCount().count(), 0xFFFFFFFFu);
    // The start is the largest 32-bit value. Adding 1.5 ms passes the limit and drops the half,
    // giving 0; Elapsed still finds 1 ms because the subtraction wraps as well.
    clock.Advance(1500us);
    EXPECT_EQ(clock.TickCount().count(), 0u);
    EXPECT_EQ(Elapsed(Ticks(0xFFFFFFFFu), clock.TickCount()), 1ms);
}

}  // namespace
}  // namespace fu
