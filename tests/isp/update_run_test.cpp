// Whole update runs against the simulated controller: outcome, progress positions and the
// commands the device received, one row per scenario.
#include "isp/update_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "image/embedded_firmware.h"
#include "sim/simulated_setup.h"

namespace fu {
namespace {

// The expected sequences are spelled with the numbers on the wire, so they do not move if the
// IspCommand names are given other codes.
constexpr std::uint32_t A0 = 0xA0, A2 = 0xA2, A4 = 0xA4, A6 = 0xA6, AA = 0xAA, AB = 0xAB, B1 = 0xB1,
                        C8 = 0xC8, FF = 0xFF, Cont = 0x00;
// Resends of one chunk before the transfer gives up.
constexpr int ChunkResendLimit = 8;
// Continuation packets of the built-in image: 20,940 bytes = 48 + 373 x 56 + 4.
constexpr int BuiltInContinuations = 374;

// Position hands back the value last set, for steps that count on from it, while the list keeps
// the full history, repeats and steps back included, for the scenarios to compare.
class RecordingProgress final : public ProgressPort {
  public:
    int Position() const override { return position_; }
    void SetPosition(int position) override {
        position_ = position;
        positions.push_back(position);
    }
    std::vector<int> positions;

  private:
    int position_ = 0;
};

// Builds expected sequences of positions or commands piece by piece.
template <typename T>
struct Seq {
    // The methods return the object itself, so calls chain even on a temporary. A reference to
    // items taken from such a chain dies with the temporary; the callers copy it within the same
    // expression.
    std::vector<T> items;
    Seq& Add(std::initializer_list<T> values) {
        items.insert(items.end(), values);
        return *this;
    }
    // Both ends are included, and nothing is added when last is below first.
    Seq& Range(T first, T last) {
        for (T v = first; v <= last; ++v) items.push_back(v);
        return *this;
    }
    // A count of 0 adds nothing, as for an image that fits in the first packet. A negative count
    // would turn into a huge size in the cast.
    Seq& Repeat(T value, int count) {
        items.insert(items.end(), static_cast<std::size_t>(count), value);
        return *this;
    }
};
using Positions = Seq<int>;
using Commands = Seq<std::uint32_t>;

// The steps shared by runs that get as far as loading the image. A version below 35 adds 9 and 10
// for the flash-size command, and 12 is skipped for both kinds.
Positions ConnectedPositions(bool oldVersion) {
    Positions p;
    p.Range(1, 8);
    if (oldVersion) p.Add({9, 10});
    p.Add({11, 13, 14, 15});
    return p;
}
// Two syncs come first. Old versions get the flash-size command as one more connection packet,
// which makes later ordinals one higher for them: the programming sync is packet 6 for version 35
// and packet 7 for version 34.
Commands ConnectCommands(bool oldVersion) {
    Commands c;
    c.Add({A4, A4, A6, B1, A2});
    if (oldVersion) c.Add({AA});
    return c;
}
// Positions of a clean transfer of `continuations` packets, and the run's last +1.
Positions& CleanTransfer(Positions& p, int continuations) {
    // The sync and the first programming packet account for 16 to 18, then a continuation adds one
    // until the cap of 539. The closing step is appended by the caller: 374 continuations end at
    // 392 and the caller adds 393.
    p.Add({16, 17, 18});
    for (int i = 1; i <= continuations; ++i) p.Add({std::min(18 + i, 539)});
    return p;
}

// Intel HEX for `length` bytes from address `start` (below 0x10000 - length), 16 bytes a record.
std::vector<std::string> HexImage(std::size_t length, std::size_t start = 0) {
    // A data byte is its offset times 7 plus 3, the pattern HexImageBytes repeats, so the two must
    // change together. A length of 0 gives just the end record.
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < length; at += 16) {
        const std::size_t n = std::min<std::size_t>(16, length - at);
        const std::size_t address = start + at;
        // The record type is 00 and adds nothing to the sum. For 16 bytes at address 0 the count
        // and data add up to 904 (0x388), so the low byte 0x88 gives a checksum of 0x78.
        unsigned sum = static_cast<unsigned>(n + (address >> 8) + (address & 0xFF));
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, ":%02zX%04zX00", n, address & 0xFFFF);
        std::string line = buffer;
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned byte = static_cast<unsigned>((at + i) * 7 + 3) & 0xFF;
            std::snprintf(buffer, sizeof buffer, "%02X", byte);
            line += buffer;
            sum += byte;
        }
        // Two's complement of the low byte; the outer mask turns 0x100 back into 00 when the sum
        // is already a multiple of 256.
        std::snprintf(buffer, sizeof buffer, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
        lines.push_back(line + buffer);
    }
    lines.push_back(":00000001FF");
    return lines;
}

// What the device reports for an image at `start`: the sum from there to the end of its last
// 512-byte page, erased bytes counting 0xFF.
std::uint16_t DeviceChecksumOf(const std::vector<std::uint8_t>& bytes, std::size_t start = 0) {
    // Counted from start, not from address 0. For 100 bytes at 0x1234 (4660) the last page ends at
    // 5120, so 460 bytes are summed: 100 from the image and 360 of 0xFF. An empty image at 0 gives
    // an end of 0 and a sum of 0.
    const std::size_t end = (start + bytes.size() + 511) / 512 * 512 - start;
    unsigned sum = 0;
    for (std::size_t i = 0; i < end; ++i) sum += i < bytes.size() ? bytes[i] : 0xFF;
    return static_cast<std::uint16_t>(sum);
}
std::vector<std::uint8_t> HexImageBytes(std::size_t length) {
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return bytes;
}

// One update run over a fresh simulated controller and fresh program-wide records.
struct UpdateFixture {
    // Version 35 is the lowest that gets neither the flash-size nor the checksum command, so tests
    // that need those pass 34.
    explicit UpdateFixture(std::uint8_t version = 35) {
        sim.controller.Bootloader().SetVersion(version);
        sim.controller.PlugBootloader();
    }
    // The views point into ownLines, so they must be refilled whenever its strings are replaced.
    // The expected checksum is worked out from the byte pattern and not from the hex text, so a
    // slip in the text or its loading shows as a mismatch.
    void UseImage(std::size_t length, std::size_t start = 0) {
        ownLines = HexImage(length, start);
        lineViews.assign(ownLines.begin(), ownLines.end());
        hexLines = lineViews;
        expectedChecksum = DeviceChecksumOf(HexImageBytes(length), start);
    }
    // The session is built anew on each call but works on the fixture's link and progress, so what
    // one run leaves in them is what the next run meets.
    UpdateOutcome Run() {
        IspSession session{sim.backend, link, connection, *image, hexLines, expectedChecksum, pump};
        return RunFirmwareUpdate(session, progress, [this] { ++hookCalls; });
    }
    // Packets whose write did not reach the device stay in the record but are left out here, so a
    // lost write and a lost reply give different lists.
    std::vector<std::uint32_t> DeliveredCommands() const {
        std::vector<std::uint32_t> commands;
        for (const PacketRecord& record : sim.controller.Packets()) {
            if (record.delivered)
                commands.push_back(ReadLe32(record.packet, packet_offset::Command));
        }
        return commands;
    }

    SimulatedSetup sim;
    std::unique_ptr<FirmwareImage> image = std::make_unique<FirmwareImage>();
    IspLink link{sim.clock};
    IspConnection connection;
    NoMessagePump pump;
    RecordingProgress progress;
    HexLines hexLines = EmbeddedFirmwareLines();
    std::uint16_t expectedChecksum = EmbeddedFirmwareChecksum();
    std::vector<std::string> ownLines;
    std::vector<std::string_view> lineViews;
    int hookCalls = 0;
};

// The fields after commands have defaults, so a row can stop there. positions lists the values set
// in order, while commands holds just what was delivered.
struct Scenario {
    const char* name;
    std::uint8_t version;
    std::vector<FaultPlan> faults;
    UpdateOutcome outcome;
    std::vector<int> positions;
    std::vector<std::uint32_t> commands;
    std::optional<std::size_t> imageLength = std::nullopt;  // none: the built-in image
    std::optional<std::uint32_t> deviceId = std::nullopt;
    bool bootloader = true;
    bool damagedImage = false;  // one record's checksum is wrong
};

// Rows are built as differences from a clean run. Fault ordinals count packets from 1 in the order
// sent, resends included, so a change to the connection's packets shifts the ordinals used below.
std::vector<Scenario> Scenarios() {
    std::vector<Scenario> rows;
    // The full walk of positions, ending at 18 + 374 = 392 and then 393. Rows that fail at the
    // final checksum use it too, because the progress does not tell that failure from success.
    const auto success = [](bool old) {
        Positions p = ConnectedPositions(old);
        CleanTransfer(p, BuiltInContinuations).Add({393});
        return p.items;
    };
    // Old versions are asked for the checksum with 0xC8 once the transfer is over. The closing
    // 0xAB is expected whether or not the checksum matched.
    const auto programCommands = [](bool old, int continuations) {
        Commands c = ConnectCommands(old);
        c.Add({A4, A0}).Repeat(Cont, continuations);
        if (old) c.Add({C8});
        return c.Add({AB}).items;
    };
    // The version is judged right after 0xA6, so the device ID is not asked for and no 0xAB
    // follows. The caller fills in the empty name.
    const auto refused = [](std::uint8_t version) {
        return Scenario{"",
                        version,
                        {},
                        UpdateOutcome::ConnectionFailed,
                        Positions().Range(1, 5).items,
                        {A4, A4, A6}};
    };

    rows.push_back({"BuiltInImageVersion35",
                    35,
                    {},
                    UpdateOutcome::Programmed,
                    success(false),
                    programCommands(false, BuiltInContinuations)});
    rows.push_back({"Version38",
                    38,
                    {},
                    UpdateOutcome::Programmed,
                    success(false),
                    programCommands(false, BuiltInContinuations)});
    rows.push_back({"Version1SetsFlashSizeAndReadsChecksum",
                    1,
                    {},
                    UpdateOutcome::Programmed,
                    success(true),
                    programCommands(true, BuiltInContinuations)});
    rows.push_back({"Version34SetsFlashSizeAndReadsChecksum",
                    34,
                    {},
                    UpdateOutcome::Programmed,
                    success(true),
                    programCommands(true, BuiltInContinuations)});
    // 0 and 39 lie just outside the accepted 1 to 38, whose ends have rows above; 255 is the
    // largest value the byte can hold.
    for (const std::uint8_t version : {0, 39, 255}) {
        Scenario row = refused(version);
        row.name = version == 0    ? "Version0Refused"
                   : version == 39 ? "Version39Refused"
                                   : "Version255Refused";
        rows.push_back(row);
    }
    rows.push_back({"DeviceIdZeroRefused",
                    35,
                    {},
                    UpdateOutcome::ConnectionFailed,
                    Positions().Range(1, 6).items,
                    {A4, A4, A6, B1},
                    std::nullopt,
                    0u});
    {
        Commands c;
        c.Add({A4});  // the first sync goes unanswered and is sent once more
        for (auto cmd : programCommands(false, BuiltInContinuations)) c.Add({cmd});
        // The repeated sync leaves no trace in the positions, so they equal those of a clean run.
        rows.push_back({"FirstSyncFailsOnce",
                        35,
                        {Fault(SimFault::NoReply, 1)},
                        UpdateOutcome::Programmed,
                        success(false),
                        c.items});
    }
    // Packet 2 is the repeat of the first sync here, and its failure is final. In SecondSyncFails
    // below packet 2 is the second sync, so the commands match but the position is one higher.
    rows.push_back({"FirstTwoSyncsFail",
                    35,
                    {Fault(SimFault::NoReply, 1), Fault(SimFault::NoReply, 2)},
                    UpdateOutcome::ConnectionFailed,
                    {1, 2, 3},
                    {A4, A4}});
    // Each failure exit of the connection: the position it reached, one more from the run, and
    // no end command, since identification never passed. (Version 34 sends 0xAA as packet 6.)
    {
        // The write does not complete, so 0xAA is missing from the delivered commands of
        // FlashSizeSendFails, while FlashSizeReplyFails, whose packet arrived, lists it and gets
        // one position further.
        FaultPlan lostWrite = Fault(SimFault::WritePending, 6);
        const struct {
            const char* name;
            std::uint8_t version;
            FaultPlan fault;
            int lastPosition;
            std::vector<std::uint32_t> commands;
        } exits[] = {
            {"SecondSyncFails", 35, Fault(SimFault::NoReply, 2), 4, {A4, A4}},
            // Damaged, so that the reply area still holds a device ID that is not 0.
            {"DeviceIdReplyDamaged", 35, Fault(SimFault::WrongEcho, 4), 6, {A4, A4, A6, B1}},
            {"ConfigurationReadFails", 35, Fault(SimFault::NoReply, 5), 7, {A4, A4, A6, B1, A2}},
            {"FlashSizeSendFails", 34, lostWrite, 10, {A4, A4, A6, B1, A2}},
            {"FlashSizeReplyFails", 34, Fault(SimFault::NoReply, 6), 11, {A4, A4, A6, B1, A2, AA}},
        };
        for (const auto& exit : exits) {
            rows.push_back({exit.name,
                            exit.version,
                            {exit.fault},
                            UpdateOutcome::ConnectionFailed,
                            Positions().Range(1, exit.lastPosition).items,
                            exit.commands});
        }
    }
    // Packets 1-5 connect, 6 syncs, 7 is the first programming packet, 8 on are continuations.
    for (const auto& [name, kind] :
         {std::pair{"WrongEchoOnContinuationResends", SimFault::WrongEcho},
          std::pair{"ShortReplyOnContinuationResends", SimFault::ShortReply}}) {
        Positions p = ConnectedPositions(false);
        p.Add({16, 17, 18, 19, 20, 19});  // the damaged second chunk takes its step back
        p.Range(20, 392).Add({393});
        // Before the notice two continuations are out, the second one answered damaged. The repeat
        // and the 372 chunks after it make the 373 that follow, 375 in all.
        Commands c = ConnectCommands(false);
        c.Add({A4, A0, Cont, Cont, FF}).Repeat(Cont, BuiltInContinuations - 1).Add({AB});
        rows.push_back({name, 35, {Fault(kind, 9)}, UpdateOutcome::Programmed, p.items, c.items});
    }
    {
        // The 19 below is the run's closing step, not a chunk. The 0xAB still goes out, because
        // the connection had been made.
        Positions p = ConnectedPositions(false);
        rows.push_back({"TimeoutOnFirstProgrammingPacket",
                        35,
                        {Fault(SimFault::NoReply, 7)},
                        UpdateOutcome::ProgrammingFailed,
                        p.Add({16, 17, 18, 19}).items,
                        ConnectCommands(false).Add({A4, A0, AB}).items});
    }
    // A damaged reply to the first programming packet ends the transfer as silence does: only
    // continuations are resent.
    for (const auto& [name, kind] :
         {std::pair{"WrongEchoOnFirstProgrammingPacketIsNotResent", SimFault::WrongEcho},
          std::pair{"ShortReplyOnFirstProgrammingPacketIsNotResent", SimFault::ShortReply}}) {
        Positions p = ConnectedPositions(false);
        rows.push_back({name,
                        35,
                        {Fault(kind, 7)},
                        UpdateOutcome::ProgrammingFailed,
                        p.Add({16, 17, 18, 19}).items,
                        ConnectCommands(false).Add({A4, A0, AB}).items});
    }
    // A damaged reply to the resend notice ends the transfer; nothing is resent a second time.
    for (const auto& [name, kind] :
         {std::pair{"WrongEchoOnResendNoticeEndsTransfer", SimFault::WrongEcho},
          std::pair{"ShortReplyOnResendNoticeEndsTransfer", SimFault::ShortReply}}) {
        // The step back from 20 to 19 comes after an answered notice, so here 20 is followed
        // directly by the closing 21.
        Positions p = ConnectedPositions(false);
        rows.push_back({name,
                        35,
                        {Fault(SimFault::WrongEcho, 9), Fault(kind, 10)},
                        UpdateOutcome::ProgrammingFailed,
                        p.Add({16, 17, 18, 19, 20, 21}).items,
                        ConnectCommands(false).Add({A4, A0, Cont, Cont, FF, AB}).items});
    }
    // A late copy of the previous packet's reply (its number and its echo) comes first: it is
    // dropped for its number before its echo is looked at, and the right reply is taken.
    for (const auto& [name, ordinal] :
         {std::pair{"LateReplyBeforeFirstProgrammingReplyIsDropped", 7},
          std::pair{"LateReplyBeforeContinuationReplyIsDropped", 9}}) {
        // The extra reply costs no packet and no progress step, so both sequences are those of a
        // clean run.
        rows.push_back({name,
                        35,
                        {Fault(SimFault::StaleReplyFirst, static_cast<std::uint32_t>(ordinal))},
                        UpdateOutcome::Programmed,
                        success(false),
                        programCommands(false, BuiltInContinuations)});
    }
    {
        // The second chunk's step to 20 is taken although it was not answered. Silence brings no
        // 0xFF: the run closes with 21 and 0xAB.
        Positions p = ConnectedPositions(false);
        rows.push_back({"TimeoutOnContinuationIsNotResent",
                        35,
                        {Fault(SimFault::NoReply, 9)},
                        UpdateOutcome::ProgrammingFailed,
                        p.Add({16, 17, 18, 19, 20, 21}).items,
                        ConnectCommands(false).Add({A4, A0, Cont, Cont, AB}).items});
    }
    {
        // Version 34: 6 connection packets, sync, 0xA0, 374 continuations, then 0xC8 as 383.
        rows.push_back({"TimeoutOnChecksumRead",
                        34,
                        {Fault(SimFault::NoReply, 383)},
                        UpdateOutcome::ProgrammingFailed,
                        success(true),
                        programCommands(true, BuiltInContinuations)});
    }
    {
        // The fault holds from packet 1 on, because version 35 gets no 0xC8 and its checksum has
        // to come with other replies.
        FaultPlan wrong = Fault(SimFault::WrongChecksum, 1, true);
        rows.push_back({"WrongFinalChecksum",
                        35,
                        {wrong},
                        UpdateOutcome::ProgrammingFailed,
                        success(false),
                        programCommands(false, BuiltInContinuations)});
        // 0xF858, the right sum for the built-in image, with its bytes exchanged. The row above
        // keeps the earlier value, since its list holds a copy of the plan.
        wrong.reportedChecksum = 0x58F8;
        rows.push_back({"ChecksumWithBytesSwapped",
                        35,
                        {wrong},
                        UpdateOutcome::ProgrammingFailed,
                        success(false),
                        programCommands(false, BuiltInContinuations)});
        rows.push_back({"ChecksumWithBytesSwappedVersion34",
                        34,
                        {wrong},
                        UpdateOutcome::ProgrammingFailed,
                        success(true),
                        programCommands(true, BuiltInContinuations)});
    }
    // The first programming packet carries up to 48 bytes and a continuation up to 56, so 48 needs
    // none and 49 needs one. 600 continuations would take the position to 618; the cap holds it at
    // 539 and the closing step makes 540.
    for (const auto& [name, length, continuations] :
         {std::tuple{"ImageLength0", 0, 0}, std::tuple{"ImageLength48", 48, 0},
          std::tuple{"ImageLength49", 49, 1},
          std::tuple{"LongImageCapsPositionsAt539", 48 + 56 * 600, 600}}) {
        Positions p = ConnectedPositions(false);
        CleanTransfer(p, continuations).Add({std::min(18 + continuations, 539) + 1});
        rows.push_back({name,
                        35,
                        {},
                        UpdateOutcome::Programmed,
                        p.items,
                        programCommands(false, continuations),
                        static_cast<std::size_t>(length)});
    }
    {
        // The second chunk is damaged nine times: eight resends, then the transfer gives up.
        std::vector<FaultPlan> faults;
        // A retry takes two packets, the notice and the repeated chunk, so the nine damaged
        // replies fall on packets 9, 11 and so on to 25.
        for (int i = 0; i <= ChunkResendLimit; ++i)
            faults.push_back(Fault(SimFault::WrongEcho, 9 + 2 * i));
        Positions p = ConnectedPositions(false);
        p.Add({16, 17, 18, 19, 20});
        for (int i = 0; i < ChunkResendLimit; ++i) p.Add({19, 20});
        p.Add({21});
        Commands c = ConnectCommands(false);
        c.Add({A4, A0, Cont, Cont});
        for (int i = 0; i < ChunkResendLimit; ++i) c.Add({FF, Cont});
        rows.push_back({"ResendLimitEndsTransfer", 35, faults, UpdateOutcome::ProgrammingFailed,
                        p.items, c.Add({AB}).items});
        // Without the ninth fault the eighth resend is answered well, the most the limit allows.
        // The row above already has its own copy of the list.
        faults.pop_back();
        Positions ok = ConnectedPositions(false);
        ok.Add({16, 17, 18, 19, 20});
        for (int i = 0; i < ChunkResendLimit; ++i) ok.Add({19, 20});
        ok.Range(21, 392).Add({393});
        Commands okc = ConnectCommands(false);
        okc.Add({A4, A0, Cont, Cont});
        for (int i = 0; i < ChunkResendLimit; ++i) okc.Add({FF, Cont});
        okc.Repeat(Cont, BuiltInContinuations - 2).Add({AB});
        rows.push_back({"EightResendsStillSucceed", 35, faults, UpdateOutcome::Programmed, ok.items,
                        okc.items});
    }
    {
        // More chunks than the resend limit are damaged once each: the limit counts per chunk.
        constexpr int DamagedChunks = ChunkResendLimit + 4;
        std::vector<FaultPlan> faults;
        Positions p = ConnectedPositions(false);
        p.Add({16, 17, 18, 19});
        Commands c = ConnectCommands(false);
        c.Add({A4, A0, Cont});
        for (int chunk = 2; chunk < 2 + DamagedChunks; ++chunk) {
            // Chunk 2 is packet 9; each damaged chunk takes three packets.
            faults.push_back(Fault(SimFault::WrongEcho, static_cast<std::uint32_t>(3 * chunk + 3)));
            // For chunk 2 this is 20, 19, 20, and for the last damaged one, chunk 13, it is 31,
            // 30, 31; the clean range after the loop goes on from 32.
            p.Add({18 + chunk, 17 + chunk, 18 + chunk});
            c.Add({Cont, FF, Cont});
        }
        p.Range(20 + DamagedChunks, 392).Add({393});
        // One clean chunk and twelve damaged ones are done, which leaves 361 of the 374.
        c.Repeat(Cont, BuiltInContinuations - 1 - DamagedChunks).Add({AB});
        rows.push_back({"ManyChunksDamagedOnceEachStillSucceed", 35, faults,
                        UpdateOutcome::Programmed, p.items, c.items});
    }
    {
        // An image that does not load is never programmed: the connection fails after the load,
        // before any programming packet, and the bootloader is not told to end.
        Scenario row{"DamagedImageIsNotProgrammed",
                     35,
                     {},
                     UpdateOutcome::ConnectionFailed,
                     ConnectedPositions(false).items,
                     ConnectCommands(false).items};
        row.damagedImage = true;
        rows.push_back(row);
    }
    rows.push_back({"NoBootloader",
                    35,
                    {},
                    UpdateOutcome::BootloaderNotFound,
                    {},
                    {},
                    std::nullopt,
                    std::nullopt,
                    false});
    {
        // Gone as the 100th packet (the 93rd continuation) is written: no end command reaches it.
        Positions p = ConnectedPositions(false);
        // 18 + 93 = 111 and the closing step makes 112: the lost chunk still takes its step. Its
        // packet is not delivered, so 92 continuations are listed.
        CleanTransfer(p, 93).Add({112});
        rows.push_back({"UnplugDuringTransfer",
                        35,
                        {Fault(SimFault::UnplugBefore, 100)},
                        UpdateOutcome::ProgrammingFailed,
                        p.items,
                        ConnectCommands(false).Add({A4, A0}).Repeat(Cont, 92).items});
    }
    return rows;
}

void PrintTo(const Scenario& row, std::ostream* out) {
    *out << row.name;
}

class UpdateRunScenario : public testing::TestWithParam<Scenario> {};

TEST_P(UpdateRunScenario, OutcomePositionsAndCommands) {
    const Scenario& row = GetParam();
    UpdateFixture f(row.version);
    if (!row.bootloader) f.sim.controller.Unplug();
    if (row.deviceId) f.sim.controller.Bootloader().SetDeviceId(*row.deviceId);
    if (row.imageLength) f.UseImage(*row.imageLength);
    if (row.damagedImage) {
        f.UseImage(64);
        // Turns the last checksum digit of the second record into a different one, whatever it
        // was: 0 becomes 1 and anything else becomes 0.
        f.ownLines[1].back() = f.ownLines[1].back() == '0' ? '1' : '0';
        f.lineViews.assign(f.ownLines.begin(), f.ownLines.end());
    }
    for (const FaultPlan& plan : row.faults) f.sim.controller.InjectFault(plan);

    EXPECT_EQ(f.Run(), row.outcome);
    EXPECT_EQ(f.progress.positions, row.positions);
    EXPECT_EQ(f.DeliveredCommands(), row.commands);
    // The callback passed to the run fires once when a bootloader was found and not at all
    // otherwise, whatever the outcome.
    EXPECT_EQ(f.hookCalls, row.bootloader ? 1 : 0);
    // Every path ends the connection the same way.
    EXPECT_TRUE(f.link.deviceHandle.IsEnded());
    // Back at 1, so that the next run starts its numbering afresh.
    EXPECT_EQ(f.link.packetCounter, 1u);
    EXPECT_FALSE(f.connection.connected);
    if (row.outcome == UpdateOutcome::Programmed) {
        // Looks at the simulated flash itself, so a run cannot pass by reporting success alone.
        EXPECT_EQ(f.sim.controller.Bootloader().ImageChecksum(), f.expectedChecksum);
    }
}

// Row names are used as they are, so a new one must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Scenarios, UpdateRunScenario, testing::ValuesIn(Scenarios()),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(UpdateRun, BuiltInImageLeavesTheApplicationRunning) {
    UpdateFixture f;
    ASSERT_EQ(f.Run(), UpdateOutcome::Programmed);
    EXPECT_EQ(f.sim.controller.Bootloader().ImageChecksum(), 0xF858);
    // The application appears a set delay after the end command. The clock is moved by that delay
    // first, and Update then lets the controller act on the new time.
    f.sim.clock.Advance(SimulatedController::DefaultApplicationStartDelay);
    f.sim.controller.Update();
    EXPECT_EQ(f.sim.controller.Form(), UsbForm::Application);
}

TEST(UpdateRun, ConnectionWaits100msThenTellsAnOldBootloaderTheFlashSize) {
    UpdateFixture f(34);
    const auto start = f.sim.clock.Now();
    ASSERT_EQ(f.Run(), UpdateOutcome::Programmed);
    const auto& packets = f.sim.controller.Packets();
    // The first sync goes out exactly when the 100 ms are over, with nothing sent before it.
    EXPECT_EQ(packets[0].time - start, std::chrono::milliseconds(100));
    // Sync 1, sync 3, 0xA6 5, 0xB1 7, 0xA2 9: 0xAA goes out as 11 carrying 0x11000.
    IspPacketBytes flashSize{};
    // The fields are little-endian: 0x11000 becomes the bytes 00 10 01 00 from offset 8, with the
    // last left at its initial zero, and the number 11 sits at offset 4.
    flashSize[0] = 0xAA;
    flashSize[4] = 11;
    flashSize[8] = 0x00;
    flashSize[9] = 0x10;
    flashSize[10] = 0x01;
    EXPECT_EQ(packets[5].packet, flashSize);
}

TEST(UpdateRun, ProgrammingStartsAgainAtPacketNumberOne) {
    UpdateFixture f;
    ASSERT_EQ(f.Run(), UpdateOutcome::Programmed);
    const auto& packets = f.sim.controller.Packets();
    // Five connection packets took numbers 1 to 9; the programming sync is packet 6.
    ASSERT_EQ(ReadLe32(packets[4].packet, 4), 9u);
    // Had the numbering run on, this sync would carry 11; it carries 1 in both its number and data
    // fields, and 0xA0 then takes 3.
    EXPECT_EQ(ReadLe32(packets[5].packet, 0), A4);
    EXPECT_EQ(ReadLe32(packets[5].packet, 4), 1u);
    EXPECT_EQ(ReadLe32(packets[5].packet, 8), 1u);
    EXPECT_EQ(ReadLe32(packets[6].packet, 0), A0);
    EXPECT_EQ(ReadLe32(packets[6].packet, 4), 3u);
}

// The device is told where the image starts and the checksum is asked for that same range.
TEST(UpdateRun, ImageAboveAddressZeroIsAnnouncedAndCheckedFromItsStart) {
    constexpr std::uint32_t Start = 0x1234;
    constexpr std::uint32_t Length = 100;
    // An old version is needed, because version 35 would send no 0xC8 request whose range could be
    // checked below.
    UpdateFixture f(34);
    f.UseImage(Length, Start);
    ASSERT_EQ(f.Run(), UpdateOutcome::Programmed);
    const auto& packets = f.sim.controller.Packets();
    const auto& first = packets[7].packet;  // after six connection packets and the sync
    ASSERT_EQ(ReadLe32(first, 0), A0);
    EXPECT_EQ(ReadLe32(first, 8), Start);
    EXPECT_EQ(ReadLe32(first, 12), Length);
    // The last packet is the closing 0xAB, so the checksum request is the one before it.
    const auto& checksumRead = packets[packets.size() - 2].packet;
    ASSERT_EQ(ReadLe32(checksumRead, 0), C8);
    EXPECT_EQ(ReadLe32(checksumRead, 8), Start);
    EXPECT_EQ(ReadLe32(checksumRead, 12), Length);
    EXPECT_EQ(f.sim.controller.Bootloader().ApromByte(Start), HexImageBytes(Length)[0]);
}

TEST(UpdateRun, ResendNoticeAndRepeatedChunkTakeTheNextNumbers) {
    UpdateFixture f;
    f.sim.controller.InjectFault(Fault(SimFault::WrongEcho, 9));
    ASSERT_EQ(f.Run(), UpdateOutcome::Programmed);
    const auto& packets = f.sim.controller.Packets();
    const auto number = [&](std::size_t ordinal) {
        return ReadLe32(packets[ordinal - 1].packet, 4);
    };
    // An answered packet uses two numbers, its own and its reply's, even when the reply was
    // damaged. Here packet 9 is number 7, the notice 9 and the repeat 11.
    EXPECT_EQ(number(10), number(9) + 2);  // the resend notice
    EXPECT_EQ(number(11), number(9) + 4);  // the same chunk again
    // The notice carries the damaged chunk; the repeat carries the same bytes.
    EXPECT_TRUE(std::equal(packets[9].packet.begin() + 8, packets[9].packet.end(),
                           packets[8].packet.begin() + 8));
    EXPECT_TRUE(std::equal(packets[10].packet.begin() + 8, packets[10].packet.end(),
                           packets[8].packet.begin() + 8));
}

TEST(UpdateRun, ShortLastChunkKeepsThePreviousPacketBehindIt) {
    UpdateFixture f;
    f.UseImage(49);
    ASSERT_EQ(f.Run(), UpdateOutcome::Programmed);
    const auto& packets = f.sim.controller.Packets();
    const auto& first = packets[6].packet;         // 0xA0
    const auto& continuation = packets[7].packet;  // one image byte at 8
    // The 49th byte is the first that does not fit in the 0xA0 packet: 48 x 7 + 3 = 339, which
    // leaves 0x53 in a byte.
    EXPECT_EQ(continuation[8], HexImageBytes(49)[48]);
    // From byte 9 on the content is still that of the 0xA0 packet, so clearing the packet buffer
    // between chunks would fail here.
    EXPECT_TRUE(std::equal(continuation.begin() + 9, continuation.end(), first.begin() + 9));
}

TEST(UpdateRun, SecondRunStartsAgainAtPacketNumberOne) {
    UpdateFixture f;
    f.sim.controller.InjectFault(Fault(SimFault::NoReply, 9));
    ASSERT_EQ(f.Run(), UpdateOutcome::ProgrammingFailed);
    // The failed run still sent 0xAB, which ends the bootloader, so it has to be plugged in again.
    f.sim.controller.PlugBootloader();
    f.sim.controller.ClearFaults();
    f.sim.controller.ClearRecord();
    // Clears the history but not the current position, which the first run left at 21; ending at
    // 393 again shows that the second run does not count on from there.
    f.progress.positions.clear();
    ASSERT_EQ(f.Run(), UpdateOutcome::Programmed);
    const auto& packets = f.sim.controller.Packets();
    ASSERT_FALSE(packets.empty());
    EXPECT_EQ(ReadLe32(packets[0].packet, 0), A4);
    EXPECT_EQ(ReadLe32(packets[0].packet, 4), 1u);
    EXPECT_EQ(ReadLe32(packets[0].packet, 8), 1u);
    EXPECT_EQ(f.progress.positions.back(), 393);
}

// Any single changed image byte changes what the device reports, so the check guards every byte.
TEST(UpdateRun, ChangingOneImageByteChangesTheDeviceChecksum) {
    const HexLines builtIn = EmbeddedFirmwareLines();
    ASSERT_GT(builtIn.size(), 8u);
    // Data records are 16 bytes from the second line on; flip a byte of the first, a middle and
    // the last data record and fix that record's own checksum.
    for (const std::size_t line : {std::size_t{1}, builtIn.size() / 2, builtIn.size() - 4}) {
        SCOPED_TRACE(line);
        std::vector<std::string> lines(builtIn.begin(), builtIn.end());
        std::string& record = lines[line];
        // Type 00 is a data record. Index size - 4 hits the last one when a start address record,
        // the end record and an empty line follow it, so an image with another tail stops here.
        ASSERT_EQ(record.substr(7, 2), "00");
        const auto hex = [](unsigned v) {
            char b[3];
            std::snprintf(b, sizeof b, "%02X", v & 0xFF);
            return std::string(b);
        };
        const unsigned byte = std::stoul(record.substr(9, 2), nullptr, 16);
        const unsigned check = std::stoul(record.substr(record.size() - 2), nullptr, 16);
        // The data byte goes up by one and the checksum down by one, so the record still adds up
        // to 0 modulo 256 and loads. The helper keeps the low byte, so FF becomes 00 and the
        // balance holds.
        record.replace(9, 2, hex(byte + 1));
        record.replace(record.size() - 2, 2, hex(check - 1));

        UpdateFixture f;
        // Set by hand instead of through UseImage, which would also recompute the expected
        // checksum; here that must stay the sum of the unchanged image.
        f.ownLines = lines;
        f.lineViews.assign(f.ownLines.begin(), f.ownLines.end());
        f.hexLines = f.lineViews;
        EXPECT_EQ(f.Run(), UpdateOutcome::ProgrammingFailed);
        EXPECT_NE(f.sim.controller.Bootloader().ImageChecksum(), 0xF858);
    }
}

// The run lets the window handle its messages after each good chunk and nowhere else: not in
// its reply waits (their keep-alive is the link's wait-slice hook), not after a damaged reply.
TEST(UpdateRunMessagePumping, AfterEachGoodChunkAndNowhereElse) {
    struct CountingPump final : MessagePump {
        std::function<void()> onCall;
        void ProcessPendingMessages() override { onCall(); }
    };
    UpdateFixture f;
    f.sim.controller.InjectFault(Fault(SimFault::WrongEcho, 20));
    CountingPump pump;
    int pumpedInTransfer = 0;
    int waitSlices = 0;
    pump.onCall = [&] {
        const auto& packets = f.sim.controller.Packets();
        // The image loader pumps before programming starts; that is not the transfer's.
        const bool programming = std::any_of(packets.begin(), packets.end(), [](const auto& p) {
            return ReadLe32(p.packet, 0) == A0;
        });
        if (!programming) return;
        ++pumpedInTransfer;
        // These checks pin the moment of the call: the last packet is a chunk, no error is
        // recorded, and the newest reply belongs to that very packet and not to an earlier one.
        EXPECT_EQ(ReadLe32(packets.back().packet, 0), Cont) << "at packet " << packets.size();
        EXPECT_EQ(f.link.lastError, IspError::IspNoError);
        EXPECT_EQ(f.sim.controller.Replies().back().ordinal, packets.back().ordinal);
    };
    f.link.waitSlice = [&] { ++waitSlices; };
    IspSession session{f.sim.backend,      f.link, f.connection, *f.image, f.hexLines,
                       f.expectedChecksum, pump};
    ASSERT_EQ(RunFirmwareUpdate(session, f.progress, {}), UpdateOutcome::Programmed);

    // One chunk was answered damaged and sent again: one more continuation than good chunks.
    const auto commands = f.DeliveredCommands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), Cont), BuiltInContinuations + 1);
    EXPECT_EQ(pumpedInTransfer, BuiltInContinuations);
    // The total must reach one slice per command, leaving out the closing 0xAB, which waits for no
    // reply.
    EXPECT_GT(waitSlices, static_cast<int>(commands.size()) - 2);
}

// What the window reads to say why a run failed, taken before the end command overwrote it.
TEST(UpdateRunFailure, KeepsTheFailingStepsErrorGoneDeviceAndChecksum) {
    struct Case {
        const char* name;
        std::vector<FaultPlan> faults;
        UpdateOutcome outcome;
        IspError lastError;
        bool deviceGone;
        bool checksumReported;
    };
    FaultPlan wrongChecksum = Fault(SimFault::WrongChecksum, 1, true);
    wrongChecksum.reportedChecksum = 0x1234;
    // A failed write sets no error, so an unplug between packets shows IspNoError and deviceGone
    // carries the reason. A wrong checksum shows IspNoError as well and is told apart by the
    // reported value.
    const Case cases[] = {
        {"no reply to connect",
         {Fault(SimFault::NoReply, 1, true)},
         UpdateOutcome::ConnectionFailed,
         IspError::IspTimeout,
         false,
         false},
        {"no reply mid-transfer",
         {Fault(SimFault::NoReply, 20, true)},
         UpdateOutcome::ProgrammingFailed,
         IspError::IspTimeout,
         false,
         false},
        {"unplugged mid-transfer",
         {Fault(SimFault::UnplugAfter, 20)},
         UpdateOutcome::ProgrammingFailed,
         IspError::IspTimeout,
         true,
         false},
        {"unplugged between packets",
         {Fault(SimFault::UnplugBefore, 20)},
         UpdateOutcome::ProgrammingFailed,
         IspError::IspNoError,
         true,
         false},
        {"damaged replies",
         {Fault(SimFault::WrongEcho, 20, true)},
         UpdateOutcome::ProgrammingFailed,
         IspError::IspBadChecksum,
         false,
         false},
        {"short replies",
         {Fault(SimFault::ShortReply, 3)},
         UpdateOutcome::ConnectionFailed,
         IspError::IspShortReply,
         false,
         false},
        {"wrong flash checksum",
         {wrongChecksum},
         UpdateOutcome::ProgrammingFailed,
         IspError::IspNoError,
         false,
         true},
        {"programmed", {}, UpdateOutcome::Programmed, IspError::IspNoError, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateFixture f;
        for (const FaultPlan& plan : c.faults) f.sim.controller.InjectFault(plan);
        IspSession session{f.sim.backend,      f.link, f.connection, *f.image, f.hexLines,
                           f.expectedChecksum, f.pump};
        session.failure.deviceGone = true;  // a previous run's record must not survive
        session.failure.lastError = IspError::IspTimeout;
        session.failure.reportedChecksum = 1;
        EXPECT_EQ(RunFirmwareUpdate(session, f.progress, {}), c.outcome);
        EXPECT_EQ(session.failure.lastError, c.lastError);
        EXPECT_EQ(session.failure.deviceGone, c.deviceGone);
        EXPECT_EQ(session.failure.reportedChecksum.has_value(), c.checksumReported);
        // Comparing with a std::string compares the text; two char pointers would compare
        // addresses.
        if (c.name == std::string("wrong flash checksum")) {
            EXPECT_EQ(session.failure.reportedChecksum, 0x1234);
        }
    }
}

// A receiver unplugged mid-transfer ends the run as one that stopped answering there would:
// same outcome, same positions, same packets up to the end command (which cannot arrive).
TEST(UpdateRunFailure, UnplugMidTransferEndsAsItsTimeOutWouldOnlySooner) {
    UpdateFixture silent;
    silent.sim.controller.InjectFault(Fault(SimFault::NoReply, 20, true));
    const auto silentStart = silent.sim.clock.Now();
    ASSERT_EQ(silent.Run(), UpdateOutcome::ProgrammingFailed);
    const auto silentTook = silent.sim.clock.Now() - silentStart;

    UpdateFixture gone;
    gone.sim.controller.InjectFault(Fault(SimFault::UnplugAfter, 20));
    const auto goneStart = gone.sim.clock.Now();
    ASSERT_EQ(gone.Run(), UpdateOutcome::ProgrammingFailed);
    const auto goneTook = gone.sim.clock.Now() - goneStart;

    EXPECT_EQ(gone.progress.positions, silent.progress.positions);
    // The silent device still received 0xAB, which the unplugged one could not, so it is taken off
    // before the two lists are compared.
    auto silentCommands = silent.DeliveredCommands();
    ASSERT_EQ(silentCommands.back(), AB);
    silentCommands.pop_back();
    EXPECT_EQ(gone.DeliveredCommands(), silentCommands);
    // The silent run sits through at least one long deadline. The unplugged run must save nearly
    // all of that time, with 500 ms allowed for noticing the removal and ending.
    EXPECT_GT(silentTook, std::chrono::microseconds(IspLongDeadline));
    EXPECT_LT(goneTook, silentTook - std::chrono::microseconds(IspLongDeadline) +
                            std::chrono::milliseconds(500));
}

// Forwards to the simulated clock and notes every tick read or sleep made without fine timing
// held, the run's waits that a coarse platform timer would stretch.
class FineTimingWatch final : public Clock {
  public:
    // Keeps a reference, so the wrapped clock must outlive this object.
    explicit FineTimingWatch(Clock& inner) : inner_(inner) {}
    Ticks TickCount() override {
        // held counts nested holds, so a use is coarse when no hold is open at that moment.
        coarseUses += held == 0 ? 1 : 0;
        return inner_.TickCount();
    }
    void Sleep(std::chrono::milliseconds duration) override {
        coarseUses += held == 0 ? 1 : 0;
        inner_.Sleep(duration);
    }
    void BeginFineTiming() override { ++held; }
    void EndFineTiming() override { --held; }

    int held = 0;
    int coarseUses = 0;

  private:
    Clock& inner_;
};

TEST(UpdateRun, HoldsFineTimingForItsWholeLengthAndReleasesItOnEveryOutcome) {
    struct Row {
        const char* name;
        bool plugged;
        std::optional<SimFault> fault;
        UpdateOutcome outcome;
    };
    const Row rows[] = {
        {"programmed", true, std::nullopt, UpdateOutcome::Programmed},
        {"no bootloader", false, std::nullopt, UpdateOutcome::BootloaderNotFound},
        {"device falls silent", true, SimFault::NoReply, UpdateOutcome::ConnectionFailed},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UpdateFixture f;
        if (!row.plugged) f.sim.controller.Unplug();
        if (row.fault) f.sim.controller.InjectFault(*row.fault, 1, true);
        // The run goes through this clock and a link of its own instead of the fixture's, while
        // the simulated device stays on the clock inside, so both see the same time.
        FineTimingWatch clock(f.sim.clock);
        IspLink link(clock);
        IspSession session{f.sim.backend,      link,  f.connection, *f.image, f.hexLines,
                           f.expectedChecksum, f.pump};

        EXPECT_EQ(RunFirmwareUpdate(session, f.progress, {}), row.outcome);

        // No sleep or tick read happened outside a hold. The hold count back at 0 shows that
        // begins and ends balanced, also when the run stopped early.
        EXPECT_EQ(clock.coarseUses, 0);
        EXPECT_EQ(clock.held, 0);
    }
}

}  // namespace
}  // namespace fu
