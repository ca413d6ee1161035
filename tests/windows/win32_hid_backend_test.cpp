/*
 * Checks the Win32 HID backend against a scripted set of Windows calls, so no hardware is needed.
 * A test describes the interfaces and transfers on a FakeWin32Calls, hands it by reference to a
 * backend, then runs a search, an open, a listing or a report transfer. It checks the result, and
 * afterwards what the fake recorded: opens, waits, cancels, sets and handles left open. The search
 * cases are table rows fed to one parameterized test, while the channel tests share a fixture that
 * already holds an opened receiver.
 */
#include "device/win32_hid_backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "device/device_handle.h"
#include "device/hid_device_finder.h"
#include "device/report_channel.h"
#include "fake_win32_calls.h"

namespace fu {
namespace {

using namespace std::chrono_literals;

constexpr USHORT Vendor = BootloaderVendorId;
constexpr USHORT Product = BootloaderProductId;

// Numbers the path and the product ID, so n = 2 gives "other2" with product 0xC002. The cast is
// required because a computed int may not narrow to USHORT inside braces.
FakeInterface Other(int n) {
    return {"\\\\?\\hid#other" + std::to_string(n), 0x046D, static_cast<USHORT>(0xC000 + n)};
}
FakeInterface Receiver(std::string name = "receiver") {
    return {"\\\\?\\hid#" + name, Vendor, Product};
}

// One search: what the system presents, and what the search must return, open and report.
struct FinderRow {
    const char* name;
    std::vector<FakeInterface> interfaces;
    bool setAvailable;
    const char* foundPath;  // null: nothing found
    std::size_t opens;      // reading-and-writing opens asked for
    OpenFailure failure;
};

// The receiver's index equals the argument: 126 puts the others at 0 to 125 and the receiver at
// 126.
std::vector<FakeInterface> OthersThenReceiver(int others) {
    std::vector<FakeInterface> list;
    for (int i = 0; i < others; ++i) list.push_back(Other(i));
    list.push_back(Receiver());
    return list;
}

// Takes a copy, so the helpers can be nested around an interface inside a table row. An error of 0
// leaves the interface openable.
FakeInterface Refusing(FakeInterface item, DWORD error) {
    item.openError = error;
    return item;
}
FakeInterface Unreadable(FakeInterface item) {
    item.attributesReadable = false;
    return item;
}

// The opens column shows where a search stopped. With two matches it is 2: Other(0) and "first"
// are opened, "second" is not. The pair at 126 and 127 pins the limit: both rows expect 127 opens,
// indices 0 to 126, but just the first has its receiver in that range. A refusal counts as a
// reason only when the refused interface has the wanted IDs and no later match opens.
const FinderRow finderRows[] = {
    {"no interface present", {}, true, nullptr, 0, OpenFailure::None},
    {"no set can be had", OthersThenReceiver(2), false, nullptr, 0, OpenFailure::None},
    {"first of two matches wins",
     {Other(0), Receiver("first"), Receiver("second")},
     true,
     "\\\\?\\hid#first",
     2,
     OpenFailure::None},
    {"one that cannot be opened is passed over",
     {Refusing(Receiver("busy"), ERROR_SHARING_VIOLATION), Receiver("free")},
     true,
     "\\\\?\\hid#free",
     2,
     OpenFailure::None},
    {"unreadable attributes are no match",
     {Unreadable(Receiver("mute")), Receiver("free")},
     true,
     "\\\\?\\hid#free",
     2,
     OpenFailure::None},
    {"vendor matches, product differs",
     {{"\\\\?\\hid#app", Vendor, 0x1CF6}},
     true,
     nullptr,
     1,
     OpenFailure::None},
    {"match at index 126 is found", OthersThenReceiver(126), true, "\\\\?\\hid#receiver", 127,
     OpenFailure::None},
    {"match at index 127 is never examined", OthersThenReceiver(127), true, nullptr, 127,
     OpenFailure::None},
    {"a keyboard refusing everyone is no reason",
     {Refusing(Other(0), ERROR_ACCESS_DENIED)},
     true,
     nullptr,
     1,
     OpenFailure::None},
    {"a match refusing this account is not allowed",
     {Refusing(Receiver(), ERROR_ACCESS_DENIED), Other(1)},
     true,
     nullptr,
     2,
     OpenFailure::NotAllowed},
    {"a match another program holds is not allowed",
     {Refusing(Receiver(), ERROR_SHARING_VIOLATION)},
     true,
     nullptr,
     1,
     OpenFailure::NotAllowed},
    {"another program holding some other device is no reason",
     {Refusing(Other(0), ERROR_SHARING_VIOLATION), Other(1)},
     true,
     nullptr,
     2,
     OpenFailure::None},
};

class Win32Finder : public ::testing::TestWithParam<FinderRow> {};

TEST_P(Win32Finder, FollowsTheListingAndReleasesAllButTheMatch) {
    const FinderRow& row = GetParam();
    FakeWin32Calls calls;
    calls.interfaces = row.interfaces;
    calls.setAvailable = row.setAvailable;
    Win32HidBackend backend(calls);

    // Starts at a value no row expects, so a search that left it unwritten would fail even the
    // rows that expect None.
    OpenFailure failure = OpenFailure::Other;
    const auto device = FindHidDevice(backend, Vendor, Product, failure);

    EXPECT_EQ(device != nullptr, row.foundPath != nullptr);
    // A failed expectation does not stop the test, so back() is guarded for the case where nothing
    // was opened. The match is the last open because the search ends there.
    if (row.foundPath != nullptr && !calls.opens.empty()) {
        EXPECT_EQ(calls.opens.back().path, row.foundPath);
    }
    EXPECT_EQ(calls.opens.size(), row.opens);
    EXPECT_EQ(failure, row.failure);
    // The device is still in scope here, so its own handle is the one allowed to remain; a handle
    // kept from a passed-over interface would raise the count.
    EXPECT_EQ(calls.HandlesLeftOpen(), device != nullptr ? 1 : 0);
    EXPECT_EQ(calls.setsDestroyed, calls.setsTaken);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(calls.misuse.empty()) << calls.misuse.front();
    for (const auto& open : calls.opens) {
        EXPECT_EQ(open.access, DWORD{GENERIC_READ | GENERIC_WRITE});
        EXPECT_EQ(open.share, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE});
        // Without this flag reads and writes on the handle would block, and could not be left
        // pending, waited on with a limit and then cancelled.
        EXPECT_TRUE(open.flags & FILE_FLAG_OVERLAPPED);
    }
    if (!calls.enumeratedIndices.empty()) {
        EXPECT_LT(*std::max_element(calls.enumeratedIndices.begin(), calls.enumeratedIndices.end()),
                  DWORD{MaxExaminedInterfaces});
    }
    // Without a set every index is tried, and none is enumerated.
    if (!row.setAvailable) {
        EXPECT_EQ(calls.setRequests, MaxExaminedInterfaces);
        EXPECT_TRUE(calls.enumeratedIndices.empty());
    }
}

// GoogleTest accepts only letters, digits and underscores in these names, so "no set can be had"
// becomes "no_set_can_be_had". They must also be unique: two rows differing only in punctuation
// would collide.
INSTANTIATE_TEST_SUITE_P(Rows, Win32Finder, ::testing::ValuesIn(finderRows), [](const auto& row) {
    std::string name = row.param.name;
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
});

TEST(Win32Finder, ListsEveryInterfaceWithItsIdsAndKeepsNoneOpen) {
    FakeWin32Calls calls;
    // The refusing interface in the middle is expected to be left out, so the receiver comes
    // second in a list of two.
    calls.interfaces = {Other(0), Refusing(Other(1), ERROR_ACCESS_DENIED), Receiver()};
    Win32HidBackend backend(calls);

    const auto list = backend.ListInterfaces();

    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].path, Other(0).path);
    EXPECT_EQ(list[1].vendorId, Vendor);
    EXPECT_EQ(list[1].productId, Product);
    EXPECT_EQ(calls.HandlesLeftOpen(), 0);
    EXPECT_EQ(calls.setsDestroyed, calls.setsTaken);
}

// Opening a known path: a refusal says the receiver is there but not for us; anything else is
// another failure.
TEST(Win32Open, TellsARefusalFromOtherFailures) {
    struct Row {
        const char* name;
        DWORD error;
        OpenFailure failure;
    };
    const Row rows[] = {
        {"opened", 0, OpenFailure::None},
        {"refused to this account", ERROR_ACCESS_DENIED, OpenFailure::NotAllowed},
        {"held by another program", ERROR_SHARING_VIOLATION, OpenFailure::NotAllowed},
        {"gone", ERROR_DEVICE_NOT_CONNECTED, OpenFailure::Other},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeWin32Calls calls;
        calls.interfaces = {Refusing(Receiver(), row.error)};
        Win32HidBackend backend(calls);
        OpenFailure failure = OpenFailure::Other;
        const auto device = backend.Open(Receiver().path, failure);
        EXPECT_EQ(device != nullptr, row.failure == OpenFailure::None);
        EXPECT_EQ(failure, row.failure);
    }
}

// The report channel over a device the backend opened, against scripted transfers.
class Win32Channel : public ::testing::Test {
  protected:
    // The body runs after the members below are built. Their order matters: the backend refers to
    // calls and the channel to handle, and destruction in reverse ends the handle before the
    // backend and calls it depends on.
    Win32Channel() {
        calls.interfaces = {Receiver()};
        calls.inputReport.fill(0x11);
        calls.inputReport[0] = 0x7E;  // passed on as it came
        handle.Assign(FindHidDevice(backend, Vendor, Product));
    }

    FakeWin32Calls calls;
    Win32HidBackend backend{calls};
    DeviceHandle handle;
    ReportChannel channel{handle};
    std::array<std::uint8_t, ReportSize> report{};
    // Larger than a report and zeroed, so bytes written past the report's end, or by a read that
    // should be dead, show up.
    std::array<std::uint8_t, 256> replyArea{};
};

TEST_F(Win32Channel, WritesEndAsTheirTransferDoes) {
    // The number in a transfer is set against the 1000 ms write limit: 999 ends within the single
    // wait, 1500 does not and must be cancelled. A transfer that ends in an error has still ended,
    // so it needs no cancel.
    struct Row {
        const char* name;
        Transfer write;
        bool written;
        std::vector<DWORD> waits;
        int cancels;
    };
    const Row rows[] = {
        {"done at once", {Completion::AtOnce}, true, {}, 0},
        {"done within the limit", {Completion::Later, 999}, true, {1000}, 0},
        {"pending past the limit is cancelled", {Completion::Later, 1500}, false, {1000}, 1},
        {"never done is cancelled", {Completion::Never}, false, {1000}, 1},
        {"refused at once", {Completion::FailsAtOnce}, false, {}, 0},
        {"done in an error (device pulled)", {Completion::EndsInError, 10}, false, {1000}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        calls.write = row.write;
        // All rows use the same channel and fake, so the records are cleared for each. Misuse is
        // left to accumulate and is checked once after the loop.
        calls.writeWaits.clear();
        calls.cancels = 0;
        EXPECT_EQ(channel.WriteReport(report), row.written);
        EXPECT_EQ(calls.writeWaits, row.waits);
        EXPECT_EQ(calls.cancels, row.cancels);
    }
    EXPECT_TRUE(calls.misuse.empty()) << calls.misuse.front();
}

TEST_F(Win32Channel, AReadDoneAtOnceNeedsNoPolling) {
    calls.read = {Completion::AtOnce};
    const ReadReport read = channel.BeginRead(replyArea, 0ms);
    ASSERT_EQ(read.outcome, ReadOutcome::ReadCompleted);
    EXPECT_EQ(read.count, ReportSize);
    EXPECT_EQ(replyArea[0], 0x7E);
    // A report is 65 bytes here, so index 64 is its last byte and 65 the first that must stay
    // untouched.
    EXPECT_EQ(replyArea[64], 0x11);
    EXPECT_EQ(replyArea[65], 0) << "nothing past the report";
    EXPECT_TRUE(calls.readWaits.empty());
    EXPECT_TRUE(calls.misuse.empty()) << calls.misuse.front();
}

TEST_F(Win32Channel, APendingReadIsPolledOneSliceAtATime) {
    // With 3, the start and the first poll find the read pending and the second poll completes it.
    calls.read = {Completion::Later, 3};
    EXPECT_EQ(channel.BeginRead(replyArea, 0ms).outcome, ReadOutcome::ReadPending);
    EXPECT_EQ(channel.PollRead(20ms).outcome, ReadOutcome::ReadPending);
    const ReadReport read = channel.PollRead(20ms);
    ASSERT_EQ(read.outcome, ReadOutcome::ReadCompleted);
    EXPECT_EQ(replyArea[0], 0x7E);
    // A start without a wait does not wait; each poll waits at most its slice, on the read.
    EXPECT_EQ(calls.readWaits, (std::vector<DWORD>{20, 20}));
    // Polling must continue the read already begun instead of issuing another.
    EXPECT_EQ(calls.readsStarted, 1);
    EXPECT_TRUE(calls.misuse.empty()) << calls.misuse.front();
}

// Covers a read that fails after being pending and one refused at the start; the polling loop is
// skipped when BeginRead already reports the failure.
TEST_F(Win32Channel, AReadEndedInAnErrorFails) {
    for (const Transfer& read :
         {Transfer{Completion::EndsInError, 2}, Transfer{Completion::FailsAtOnce}}) {
        calls.read = read;
        ReadReport outcome = channel.BeginRead(replyArea, 0ms);
        while (outcome.outcome == ReadOutcome::ReadPending) outcome = channel.PollRead(20ms);
        EXPECT_EQ(outcome.outcome, ReadOutcome::ReadFailed);
        EXPECT_TRUE(channel.DeviceGone());
    }
    EXPECT_TRUE(calls.misuse.empty()) << calls.misuse.front();
}

TEST_F(Win32Channel, ALateReportAfterCancelReadLandsNowhere) {
    calls.read = {Completion::Never};
    ASSERT_EQ(channel.BeginRead(replyArea, 0ms).outcome, ReadOutcome::ReadPending);

    channel.CancelRead();
    calls.DeliverLateReport();

    EXPECT_EQ(calls.cancels, 1);
    // A delivered report would have put 0x7E here.
    EXPECT_EQ(replyArea[0], 0);
    // The next read is a fresh one that gets the next report.
    calls.read = {Completion::AtOnce};
    // Changes a byte from 0x11 to 0x22, so the new report can be told from the one that arrived
    // late.
    calls.inputReport[1] = 0x22;
    ASSERT_EQ(channel.BeginRead(replyArea, 0ms).outcome, ReadOutcome::ReadCompleted);
    EXPECT_EQ(replyArea[1], 0x22);
    EXPECT_TRUE(calls.misuse.empty()) << calls.misuse.front();
}

TEST_F(Win32Channel, ClosingWithAReadOutstandingCancelsItFirst) {
    calls.read = {Completion::Never};
    ASSERT_EQ(channel.BeginRead(replyArea, 0ms).outcome, ReadOutcome::ReadPending);
    // Nothing has polled or cancelled the read, so releasing the handle has to deal with it alone.
    handle.Release();
    EXPECT_EQ(calls.HandlesLeftOpen(), 0);
    EXPECT_TRUE(calls.misuse.empty()) << calls.misuse.front();
}

// Each device is destroyed at the end of its loop pass. A count of 2 after three of them shows the
// events belong to the backend and are reused; a pair per device would give 6.
TEST(Win32Backend, MakesItsTwoEventsOnceForEveryDevice) {
    FakeWin32Calls calls;
    calls.interfaces = {Receiver()};
    Win32HidBackend backend(calls);
    for (int i = 0; i < 3; ++i) EXPECT_NE(FindHidDevice(backend, Vendor, Product), nullptr);
    EXPECT_EQ(calls.eventsMade, 2);
}

}  // namespace
}  // namespace fu
