/*
 * Runs single transactions of the link against a simulated bootloader on simulated time and checks
 * what each one leaves: the result, the last error, the packet counter and the time taken. The
 * fixture plugs the device in and gives its handle to the link. A test then plants a fault or
 * edits the response through the controller, sends, syncs or pauses, and compares the link's state
 * with the packets and replies the controller recorded. Faults and hooks have to be in place
 * before the send they are to affect. The counter ties the tests together: a packet takes one
 * number and its reply the next.
 */
#include "isp/link.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

#include "device/hid_device_finder.h"
#include "sim/simulated_setup.h"

namespace fu {
namespace {

using namespace std::chrono_literals;

// A link holding the simulated bootloader, as the update run leaves it before connecting.
class LinkTest : public ::testing::Test {
  protected:
    explicit LinkTest(std::chrono::microseconds start = {})
        : setup(SimClock::Mode::Simulated, start) {
        // The device has to be plugged in before the search, which looks for it by vendor and
        // product ID.
        setup.controller.PlugBootloader();
        link.deviceHandle.Assign(
            FindHidDevice(setup.backend, BootloaderVendorId, BootloaderProductId));
    }

    // The cast drops the fraction of a millisecond, so 5000.9 ms reads as 5000 ms. A check for
    // more than 5000 ms therefore needs at least 5001 ms to have passed, while an upper bound lets
    // up to a millisecond more through.
    std::chrono::milliseconds Since(std::chrono::microseconds start) const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(setup.clock.Now() - start);
    }

    // The setup stays first: the controller reference and the link are both initialised from it,
    // and members are destroyed in reverse order, so the link goes before the clock it was given.
    SimulatedSetup setup;
    SimulatedController& controller = setup.controller;
    IspLink link{setup.clock};
};

// Follows the numbers through two transactions from a fresh link. The sync goes out as 1, its
// reply is 2 and the counter moves to 3; GetVersion then goes out as 3 and is answered with 4.
TEST_F(LinkTest, WorkedExampleGoesThroughByteForByte) {
    ASSERT_TRUE(link.deviceHandle.IsOpen());
    ASSERT_TRUE(SyncPacketNumber(link));

    ASSERT_EQ(controller.Packets().size(), 1u);
    const PacketRecord& sent = controller.Packets()[0];
    EXPECT_EQ(sent.reportId, 0);
    IspPacketBytes expected{};
    // The command sits at byte 0, the packet number at byte 4 and the data at byte 8, low byte
    // first. A sync repeats its number as data, hence the two ones.
    expected[0] = 0xA4;
    expected[4] = 0x01;
    expected[8] = 0x01;
    EXPECT_EQ(sent.packet, expected);
    // The checksum is the sum of the packet's bytes: 0xA4 + 0x01 + 0x01 = 0xA6. The device echoes
    // it in its reply.
    EXPECT_EQ(link.sentChecksum, 0x00A6);
    EXPECT_EQ(ReadLe16(link.Reply(), reply_offset::ChecksumEcho), 0x00A6);
    EXPECT_EQ(ReadLe32(link.Reply(), reply_offset::Number), 2u);
    EXPECT_EQ(link.packetCounter, 3u);

    ASSERT_TRUE(SendCommand(link, IspCommand::GetVersion));
    EXPECT_EQ(ReadLe32(controller.Packets()[1].packet, packet_offset::Number), 3u);
    EXPECT_EQ(ReadLe32(link.Reply(), reply_offset::Number), 4u);
    EXPECT_EQ(link.Reply()[reply_offset::Data], BootloaderModel::DefaultVersion);
}

// Part of the outcome table: what one transaction (SendCommand 0xA6, 5000 ms deadline) leaves.
struct OutcomeCase {
    const char* name;
    std::function<void(SimulatedController&)> arrange;
    bool result;
    // IspNoError next to a false result is intended: a transaction that fails before its read is
    // under way sets no error, so callers must go by the result.
    IspError lastError;
    // 1 when the wait yields nothing taken as the reply, 2 once a report is taken as the reply,
    // even if it then fails for its length or its echo.
    std::uint32_t counterChange;
    bool endsAtDeadline;  // else it ends about when the device acts
};

// The short length counts the leading report-ID byte, so a 64-byte report is already one short of
// the full 65.
void Fault(SimulatedController& controller, SimFault fault, std::size_t shortLength = 33) {
    FaultPlan plan;
    plan.fault = fault;
    plan.shortLength = shortLength;
    controller.InjectFault(plan);
}

// The write bound is 1000 ms whatever the code calls it: a write that hangs for `stall` goes
// through only within it.
void WriteStall(SimulatedController& controller, std::chrono::microseconds stall) {
    FaultPlan plan;
    plan.fault = SimFault::WritePending;
    plan.stall = stall;
    controller.InjectFault(plan);
}

// The edit is captured by copy because the controller keeps the hook and calls it later, when the
// caller's temporary function object is gone.
void Respond(SimulatedController& controller, const std::function<void(PacketResponse&)>& edit) {
    controller.SetResponseHook(
        [edit](const PacketRecord&, PacketResponse& response) { edit(response); });
}

// Reports the device could send in place of its reply; `model` is the one it would send.
std::vector<std::uint8_t> Renumbered(std::vector<std::uint8_t> model, int change) {
    // The offsets gain one for the report-ID byte in front. The sum is unsigned, so a change of -1
    // turns reply number 8 into 7. The model comes in by value, which leaves the caller's report
    // as it was.
    WriteLe32(model, 1 + reply_offset::Number,
              static_cast<std::uint32_t>(ReadLe32(model, 1 + reply_offset::Number) + change));
    return model;
}

// GoogleTest finds this by argument lookup and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const OutcomeCase& c, std::ostream* out) {
    *out << c.name;
}

// The rows fall into groups: failures up to the start of the read leave IspNoError and a change of
// 1, waits that end without a usable reply leave IspTimeout and 1, and reports that are taken but
// rejected leave their own error and 2.
const OutcomeCase outcomeCases[] = {
    {"valid reply", [](SimulatedController&) {}, true, IspError::IspNoError, 2, false},
    {"write left pending", [](auto& c) { Fault(c, SimFault::WritePending); }, false,
     IspError::IspNoError, 1, false},
    {"write done after 999 ms", [](auto& c) { WriteStall(c, 999ms); }, true, IspError::IspNoError,
     2, false},
    {"write not done after 1000 ms", [](auto& c) { WriteStall(c, 1001ms); }, false,
     IspError::IspNoError, 1, false},
    {"unplugged before the packet", [](auto& c) { Fault(c, SimFault::UnplugBefore); }, false,
     IspError::IspNoError, 1, false},
    {"gone before the read starts",
     [](auto& c) { Respond(c, [](PacketResponse& r) { r.unplugAfter = 0us; }); }, false,
     IspError::IspNoError, 1, false},
    {"no reply", [](auto& c) { Fault(c, SimFault::NoReply); }, false, IspError::IspTimeout, 1,
     true},
    // Ends at once, yet exactly as the deadline would have ended it.
    {"unplugged while the read is outstanding", [](auto& c) { Fault(c, SimFault::UnplugAfter); },
     false, IspError::IspTimeout, 1, false},
    {"only stale replies",
     [](auto& c) {
         Respond(c, [](PacketResponse& r) {
             // Copied before the list is replaced, since the assignment below discards the report
             // it is made from. Number 7 arrives where 8 is awaited, so both copies are dropped
             // and the wait runs on to the deadline.
             const auto stale = Renumbered(r.reports[0].report, -1);
             r.reports = {{stale, 1ms}, {stale, 2ms}};
         });
     },
     false, IspError::IspTimeout, 1, true},
    {"only empty completions",
     [](auto& c) { Respond(c, [](PacketResponse& r) {
                       // An empty completion is no short reply: it is passed over and the wait
                       // goes on, whereas a single byte already ends the transaction with
                       // IspShortReply.
                       r.reports = {{{}, 1ms}, {{}, 2ms}};
                   }); },
     false, IspError::IspTimeout, 1, true},
    {"short reply of 64 bytes", [](auto& c) { Fault(c, SimFault::ShortReply, 64); }, false,
     IspError::IspShortReply, 2, false},
    {"short reply of 1 byte", [](auto& c) { Fault(c, SimFault::ShortReply, 1); }, false,
     IspError::IspShortReply, 2, false},
    {"wrong echo", [](auto& c) { Fault(c, SimFault::WrongEcho); }, false, IspError::IspBadChecksum,
     2, false},
    {"wrong echo, then a right reply",
     [](auto& c) {
         Fault(c, SimFault::WrongEcho);
         Respond(c, [](PacketResponse& r) {
             auto right = r.reports[0].report;
             // Offset 1 is the echo behind the report-ID byte. The second report is due at 2 ms,
             // but the first mismatch has ended the transaction by then, so it cannot rescue the
             // result.
             WriteLe16(right, 1, static_cast<std::uint16_t>(ReadLe16(right, 1) - 1));
             r.reports.push_back({right, 2ms});
         });
     },
     false, IspError::IspBadChecksum, 2, false},
    {"stale reply dropped, the next accepted", [](auto& c) { Fault(c, SimFault::StaleReplyFirst); },
     true, IspError::IspNoError, 2, false},
    {"empty completion, then the reply",
     [](auto& c) {
         // Put at the front so that the link meets the empty completion before the real reply,
         // which must still be accepted.
         Respond(c, [](PacketResponse& r) { r.reports.insert(r.reports.begin(), {{}, 0us}); });
     },
     true, IspError::IspNoError, 2, false},
};

class TransactionOutcome : public LinkTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(TransactionOutcome, LeavesResultLastErrorAndCounter) {
    const OutcomeCase& c = GetParam();
    c.arrange(controller);
    // With the counter at 7 the packet carries 7 and the reply must carry 8. A success leaves 9, a
    // time-out 8.
    link.packetCounter = 7;
    const auto start = setup.clock.Now();

    EXPECT_EQ(SendCommand(link, IspCommand::GetVersion), c.result);
    EXPECT_EQ(link.lastError, c.lastError);
    EXPECT_EQ(link.packetCounter, 7 + c.counterChange);
    if (c.endsAtDeadline) {
        EXPECT_GT(Since(start), IspShortDeadline);
        EXPECT_LE(Since(start), IspShortDeadline + 20ms);
    } else {
        // The longest of these cases is a write given up after its 1000 ms limit. The bound is far
        // below the 5000 ms reply deadline, so a transaction that wrongly waited for it would fail
        // here.
        EXPECT_LE(Since(start), ReportChannel::WriteLimit + 10ms);
    }
    if (c.result) {
        EXPECT_EQ(ReadLe32(link.Reply(), reply_offset::Number), 8u);
        EXPECT_EQ(ReadLe16(link.Reply(), reply_offset::ChecksumEcho), link.sentChecksum);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, TransactionOutcome, ::testing::ValuesIn(outcomeCases),
                         [](const auto& row) {
                             // Test names may hold only letters, digits and underscores, so "write
                             // done after 999 ms" becomes "write_done_after_999_ms". Case names
                             // must still differ after this, as GoogleTest refuses duplicates.
                             std::string name = row.param.name;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

// The deadline follows the current command; the start sits just below the tick count's wrap.
class ReplyDeadlineTest : public LinkTest {
  protected:
    // Starts 3000 ms below the largest 32-bit tick count, so the first case's 5000 ms wait runs
    // across the wrap. A deadline compared as a plain sum of ticks would end too early or too
    // late.
    ReplyDeadlineTest() : LinkTest(std::chrono::milliseconds(0xFFFFFFFFull - 3000)) {}
};

TEST_F(ReplyDeadlineTest, ANeverAnsweringDeviceTimesOutJustOverTheCommandsDeadline) {
    struct Case {
        std::uint32_t command;
        std::uint32_t counter;
        std::chrono::milliseconds deadline;
    };
    // 0xA0 appears with two counters to show that the deadline depends on the command and not on
    // how far the transfer has come.
    const Case cases[] = {
        // Counter 3: the reply is awaited while the counter stands at 4.
        {0xA6, 1, IspShortDeadline}, {0xA0, 3, IspLongDeadline}, {0xA0, 9, IspLongDeadline},
        {0xA3, 3, IspLongDeadline},  {0xC3, 3, IspLongDeadline}, {0xA1, 3, IspShortDeadline},
        {0x00, 3, IspShortDeadline},
    };
    FaultPlan silent;
    silent.fault = SimFault::NoReply;
    // Each case sends its own packet, so the silence has to last beyond the first one.
    silent.fromThenOn = true;
    controller.InjectFault(silent);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "command 0x" << std::hex << c.command << " counter " << c.counter);
        // A sync leaves the current command alone, so its wait takes the deadline of the command
        // set here. That lets one call test them all, even 0x00.
        link.currentCommand = static_cast<IspCommand>(c.command);
        link.packetCounter = c.counter;
        ASSERT_FALSE(SyncPacketNumber(link));
        // Measured from the moment the controller recorded the packet, so time spent before it
        // does not count towards the deadline.
        const auto waited = Since(controller.Packets().back().time);
        EXPECT_EQ(link.lastError, IspError::IspTimeout);
        EXPECT_GT(waited, c.deadline);
        EXPECT_LE(waited, c.deadline + 20ms);
    }
}

// A device that goes away mid-wait: the wait ends within a slice of the removal, under either
// deadline, and leaves what a time-out leaves; with the wait-slice hook off as well as on.
TEST_F(LinkTest, DeviceGoneMidWaitEndsAtOnceAsItsTimeOut) {
    struct Case {
        IspCommand command;
        bool sliced;
    };
    for (const Case c : {Case{IspCommand::GetVersion, false}, Case{IspCommand::UpdateAprom, false},
                         Case{IspCommand::UpdateAprom, true}}) {
        SCOPED_TRACE(::testing::Message() << "command 0x" << std::hex << CommandCode(c.command)
                                          << " sliced " << c.sliced);
        // The pass before ended with the device unplugged, so each one plugs it in and opens it
        // afresh.
        controller.PlugBootloader();
        link.deviceHandle.Assign(
            FindHidDevice(setup.backend, BootloaderVendorId, BootloaderProductId));
        // Both latencies are set alike, so the reply would be due at 300 ms whichever of them
        // applies to the command.
        controller.SetReplyLatency(300ms);
        controller.SetEraseLatency(300ms);
        controller.ClearFaults();
        controller.ClearRecord();
        Fault(controller, SimFault::UnplugAfter);
        link.waitSlice = c.sliced ? std::function<void()>([] {}) : nullptr;
        link.currentCommand = c.command;
        link.packetCounter = 7;
        const auto start = setup.clock.Now();

        EXPECT_FALSE(SyncPacketNumber(link));
        EXPECT_EQ(link.lastError, IspError::IspTimeout);
        EXPECT_EQ(link.packetCounter, 8u);
        EXPECT_EQ(link.currentCommand, c.command);
        EXPECT_GE(Since(start), 300ms);
        EXPECT_LE(Since(start), 300ms + IspWaitSlice);
        // The next packet carries the number a time-out would have left.
        link.deviceHandle.Release();
        // The handle is released, so the send fails, yet the counter still moves from 8 to 9: a
        // number is used up whether or not the packet gets out.
        EXPECT_FALSE(SendEndCommand(link));
        EXPECT_EQ(link.packetCounter, 9u);
    }
}

// The wait-slice hook runs at most a slice apart through a whole deadline and does not move
// the deadline; without a hook the wait takes no slices.
TEST_F(LinkTest, WaitSliceHookRunsAtMostASliceApartUntilTheDeadline) {
    Fault(controller, SimFault::NoReply);
    std::vector<std::chrono::microseconds> calls;
    link.waitSlice = [&] { calls.push_back(setup.clock.Now()); };
    link.currentCommand = IspCommand::GetVersion;
    const auto start = setup.clock.Now();

    EXPECT_FALSE(SyncPacketNumber(link));
    EXPECT_EQ(link.lastError, IspError::IspTimeout);
    EXPECT_GT(Since(start), IspShortDeadline);
    EXPECT_LE(Since(start), IspShortDeadline + 20ms);
    ASSERT_FALSE(calls.empty());
    std::chrono::microseconds previous = start;
    std::chrono::microseconds longest{};
    for (const auto at : calls) {
        longest = std::max(longest, at - previous);
        previous = at;
    }
    // The stretch from the last call to the end of the wait counts too; without it a hook that
    // stopped halfway would pass.
    longest = std::max(longest, setup.clock.Now() - previous);
    EXPECT_LE(longest, IspWaitSlice + 1ms);
}

// A pause on the link lasts its time exactly, with the hook at most a slice apart.
TEST_F(LinkTest, PauseRunsTheWaitSliceHookAtMostASliceApart) {
    for (const bool hooked : {false, true}) {
        std::vector<std::chrono::microseconds> calls;
        link.waitSlice =
            hooked ? std::function<void()>([&] { calls.push_back(setup.clock.Now()); }) : nullptr;
        const auto start = setup.clock.Now();
        PauseLink(link, 100ms);
        EXPECT_EQ(Since(start), 100ms);
        if (!hooked) continue;
        // Fits a slice of 20 ms: calls at 20, 40, 60, 80 and 100 ms, the last one as the pause
        // ends.
        ASSERT_EQ(calls.size(), 5u);
        for (std::size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i] - start, IspWaitSlice * static_cast<int>(i + 1));
        }
    }
}

TEST_F(LinkTest, SyncCarriesTheAdvancedCounterInBothNumberFields) {
    // The wrong echo fails the command only after its reply was counted, so 5 becomes 7. The sync
    // must send that 7 and not go back to 5.
    Fault(controller, SimFault::WrongEcho);
    link.packetCounter = 5;
    ASSERT_FALSE(SendCommand(link, IspCommand::GetDeviceId));  // counter now 7

    ASSERT_TRUE(SyncPacketNumber(link));
    const PacketRecord& sync = controller.Packets().back();
    EXPECT_EQ(ReadLe32(sync.packet, packet_offset::Number), 7u);
    EXPECT_EQ(ReadLe32(sync.packet, packet_offset::Data), 7u);
    EXPECT_EQ(ReadLe32(link.Reply(), reply_offset::Number), 8u);
}

// A late reply to the packet before carries that packet's number and echo. Its number alone
// marks it stale: were the echo compared first it would fail the transaction.
TEST_F(LinkTest, LateReplyToThePreviousPacketIsDroppedForItsNumber) {
    ASSERT_TRUE(SyncPacketNumber(link));
    const std::uint16_t syncEcho = link.sentChecksum;
    // The 2 picks the second packet, so the sync passes untouched and GetVersion gets the late
    // reply first.
    controller.InjectFault(SimFault::StaleReplyFirst, 2);

    EXPECT_TRUE(SendCommand(link, IspCommand::GetVersion));
    EXPECT_EQ(link.lastError, IspError::IspNoError);
    // The sync's reply, the late one and the right one. The late one carries number 2 while 4 is
    // awaited for packet 3.
    ASSERT_EQ(controller.Replies().size(), 3u);
    const auto& late = controller.Replies()[1].report;
    EXPECT_EQ(ReadLe32(late, 1 + reply_offset::Number), 2u);
    EXPECT_EQ(ReadLe16(late, 1 + reply_offset::ChecksumEcho), syncEcho);
    EXPECT_EQ(ReadLe32(link.Reply(), reply_offset::Number), 4u);
}

// The end command awaits no reply, so the counter moves by one, from 1 to 2, and not by two. A
// send without a device returns false, still takes a number and sets no error.
TEST_F(LinkTest, EndCommandGetsNoReplyAndAdvancesTheCounterOnce) {
    EXPECT_TRUE(SendEndCommand(link));
    EXPECT_EQ(link.packetCounter, 2u);

    link.deviceHandle.Release();
    EXPECT_FALSE(SendEndCommand(link));
    EXPECT_EQ(link.packetCounter, 3u);
    EXPECT_EQ(link.lastError, IspError::IspNoError);
}

}  // namespace
}  // namespace fu
