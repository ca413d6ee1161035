/*
 * Drives the Intel HEX reader over a table of texts and compares the image, the failing line and
 * the reason with what the row states. The rows rest on two passes: the first checks the shape of
 * the records up to End Of File and finds the extent, the second checks bounds and checksums and
 * stores data. A failure in the first leaves the image as it was, one in the second leaves it
 * partly filled. Separate tests count message pump calls, pass a smaller capacity and read single
 * hex fields.
 */
#include "image/intel_hex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string_view>
#include <utility>
#include <vector>

namespace fu {
namespace {

// Byte count 00, address 0000, type 01 and checksum FF: the bytes add up to 0x100, whose low byte
// is 0, as a good checksum requires.
constexpr std::string_view EndOfFile = ":00000001FF";

struct Bytes {
    // Counted from the image's startAddress, not from address 0: data at 0x10000 in the
    // ExtendedSegmentAddress row stands at offset 0.
    std::uint32_t offset;
    std::vector<std::uint8_t> values;
};

struct HexCase {
    const char* name;
    // Views into string literals, which live as long as the program. A view made from a plain
    // literal ends at its first NUL, so the Utf16Named row passes its length, 6.
    std::vector<std::string_view> lines;
    bool loads;
    // For a failure in the first pass the image must be exactly as it was before the call.
    bool untouched = false;
    // The lowest data record address. It and length are set before data is stored, so rows that
    // fail in the second pass state them too; with no data records both are 0.
    std::uint32_t startAddress = 0;
    // End of the record that starts highest, less startAddress: records at 0x20, 0x10 and 0x30
    // with 2, 2 and 1 bytes give 0x30 + 1 - 0x10 = 0x21. Stored bytes can lie past it: 16 bytes at
    // 0x100, then 2 at 0x108, give 10. Of two records at the same highest address the first one
    // counts.
    std::uint32_t length = 0;
    std::vector<Bytes> bytes = {};  // every other byte of the buffer must read 0x00
    // Counted from 1, with 0 for a text of no lines. Without an End Of File record it is the last
    // line, or the first of the blank lines that close the text.
    std::size_t failedLine = 0;
    std::string_view reason = {};  // a part of the failure's reason that names what is there
};

// A record with a wrong checksum is stored before it is refused, so 0x55 and 0x66 are expected in
// the buffer, while one that breaks the capacity is not stored. That bound covers the start as
// well as the end: an empty record at 0x80000 is refused, as are 16 bytes at 0x7FFF8, which would
// end at 0x80008.
const HexCase HexCases[] = {
    {.name = "EmptyLineBeforeEndOfFile",
     .lines = {":0100000033CC", "", EndOfFile},
     .loads = false,
     .untouched = true,
     .failedLine = 2,
     .reason = "empty line"},
    {.name = "BlankBeforeColon",
     .lines = {":0100000033CC", " :00000001FF"},
     .loads = false,
     .untouched = true,
     .failedLine = 2,
     .reason = "begins with a blank"},
    {.name = "LinesEndWithoutEndOfFile",
     .lines = {":0100000033CC", ":0100010044BA"},
     .loads = false,
     .untouched = true,
     .failedLine = 2},
    {.name = "NoLinesAtAll", .lines = {}, .loads = false, .untouched = true, .failedLine = 0},
    {.name = "WrongChecksumDigitStoresThatRecord",
     .lines = {":040010001122334442", ":0200140055662E", EndOfFile},
     .loads = false,
     .startAddress = 0x10,
     .length = 6,
     .bytes = {{0, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}}},
     .failedLine = 2},
    {.name = "RecordsOutOfAddressOrder",
     .lines = {":02002000AABB79", ":02001000CCDD45", ":01003000EEE1", EndOfFile},
     .loads = true,
     .startAddress = 0x10,
     .length = 0x21,
     .bytes = {{0x00, {0xCC, 0xDD}}, {0x10, {0xAA, 0xBB}}, {0x20, {0xEE}}}},
    {.name = "FirstOfTwoRecordsAtHighestAddressGivesLength",
     .lines = {":0100000001FE", ":04004000A1A2A3A432", ":02004000B1B25B", EndOfFile},
     .loads = true,
     .startAddress = 0,
     .length = 0x44,
     .bytes = {{0x00, {0x01}}, {0x40, {0xB1, 0xB2, 0xA3, 0xA4}}}},
    {.name = "OverlappedRecordKeepsBytesPastLength",
     .lines = {":10010000101112131415161718191A1B1C1D1E1F77", ":02010800E8E924", EndOfFile},
     .loads = true,
     .startAddress = 0x100,
     .length = 10,
     .bytes = {{0,
                {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0xE8, 0xE9, 0x1A, 0x1B, 0x1C, 0x1D,
                 0x1E, 0x1F}}}},
    {.name = "ExtendedSegmentAddress",
     .lines = {":020000021000EC", ":010000005AA5", EndOfFile},
     .loads = true,
     .startAddress = 0x10000,
     .length = 1,
     .bytes = {{0, {0x5A}}}},
    {.name = "ExtendedLinearAddress",
     .lines = {":020000040001F9", ":010000005AA5", EndOfFile},
     .loads = true,
     .startAddress = 0x10000,
     .length = 1,
     .bytes = {{0, {0x5A}}}},
    {.name = "LinearReplacesSegment",
     .lines = {":020000021000EC", ":0100000044BB", ":020000040002F8", ":0100000055AA", EndOfFile},
     .loads = true,
     .startAddress = 0x10000,
     .length = 0x10001,
     .bytes = {{0, {0x44}}, {0x10000, {0x55}}}},
    {.name = "SegmentReplacesLinear",
     .lines = {":020000040003F7", ":020000022000DC", ":010000007788", EndOfFile},
     .loads = true,
     .startAddress = 0x20000,
     .length = 1,
     .bytes = {{0, {0x77}}}},
    {.name = "ExtendedAddressAppliesOnlyAfterItInBothPasses",
     .lines = {":0100000011EE", ":020000040001F9", ":0100000022DD", EndOfFile},
     .loads = true,
     .startAddress = 0,
     .length = 0x10001,
     .bytes = {{0, {0x11}}, {0x10000, {0x22}}}},
    {.name = "EmptyRecordStartingAtCapacity",
     .lines = {":0100000011EE", ":020000040008F2", ":0000000000", EndOfFile},
     .loads = false,
     .startAddress = 0,
     .length = 0x80000,
     .bytes = {{0, {0x11}}},
     .failedLine = 3},
    {.name = "RecordReachingPastCapacity",
     .lines = {":0100000011EE", ":020000040007F3", ":10FFF800000102030405060708090A0B0C0D0E0F81",
               EndOfFile},
     .loads = false,
     .startAddress = 0,
     .length = 0x80008,
     .bytes = {{0, {0x11}}},
     .failedLine = 3},
    // The fields read like strtoul, so a record's shape is checked before any field is read.
    {.name = "SignedByteCountRefused",
     .lines = {":0100000011EE", ":-10010000000", EndOfFile},
     .loads = false,
     .untouched = true,
     .failedLine = 2,
     .reason = "column 2 holds '-', not a hex digit"},
    // Its missing digits would read as zero bytes, and they happen to make the checksum right.
    {.name = "RecordCutShortIsRefusedWhateverItsSum",
     .lines = {":10FFF100", EndOfFile},
     .loads = false,
     .untouched = true,
     .failedLine = 1,
     .reason = "cut short: its byte count 0x10 needs 42 hex digits after ':', the line has 8"},
    {.name = "RecordCutBeforeItsByteCount",
     .lines = {":0100000033CC", ":0"},
     .loads = false,
     .untouched = true,
     .failedLine = 2,
     .reason = "cut short"},
    {.name = "RecordLongerThanItsByteCount",
     .lines = {":0100000033CC00", EndOfFile},
     .loads = false,
     .untouched = true,
     .failedLine = 1,
     .reason = "too long"},
    {.name = "LetterOForDigitZero",
     .lines = {":0100000033CC", ":0100010O44BA", EndOfFile},
     .loads = false,
     .untouched = true,
     .failedLine = 2,
     .reason = "column 9 holds 'O', not a hex digit"},
    {.name = "BlankInsideRecord",
     .lines = {":01000000 33CC", EndOfFile},
     .loads = false,
     .untouched = true,
     .failedLine = 1,
     .reason = "column 10 holds a blank"},
    {.name = "EndOfFileRecordCheckedToo",
     .lines = {":0100000033CC", ":00000001F"},
     .loads = false,
     .untouched = true,
     .failedLine = 2,
     .reason = "cut short"},
    {.name = "TrailingBlanksAreNoPartOfTheRecord",
     .lines = {":0100000033CC \t\r", ":00000001FF\r"},
     .loads = true,
     .startAddress = 0,
     .length = 1,
     .bytes = {{0, {0x33}}}},
    {.name = "ByteOrderMarkNamed",
     .lines = {"\xEF\xBB\xBF:0100000033CC", EndOfFile},
     .loads = false,
     .untouched = true,
     .failedLine = 1,
     .reason = "UTF-8 byte-order mark"},
    {.name = "Utf16Named",
     .lines = {std::string_view("\xFF\xFE:\0"
                                "0\0",
                                6),
               EndOfFile},
     .loads = false,
     .untouched = true,
     .failedLine = 1,
     .reason = "UTF-16"},
    {.name = "TextEndingWithoutEndOfFileNamedAtItsEnd",
     .lines = {":0100000033CC", ":0100010044BA", "", " "},
     .loads = false,
     .untouched = true,
     .failedLine = 3,
     .reason = "ends here without an End Of File record"},
    {.name = "LowerCaseDigits",
     .lines = {":03001000abcdef86", ":00000001ff"},
     .loads = true,
     .startAddress = 0x10,
     .length = 3,
     .bytes = {{0, {0xAB, 0xCD, 0xEF}}}},
    {.name = "ByteCountZeroTakesPartInExtent",
     .lines = {":0100100042AD", ":00002000E0", EndOfFile},
     .loads = true,
     .startAddress = 0x10,
     .length = 0x10,
     .bytes = {{0, {0x42}}}},
    {.name = "ByteCountZeroChecksumIsVerified",
     .lines = {":0100100042AD", ":00002000E1", EndOfFile},
     .loads = false,
     .startAddress = 0x10,
     .length = 0x10,
     .bytes = {{0, {0x42}}},
     .failedLine = 2},
    {.name = "StartAddressRecordsIgnored",
     .lines = {":04000005000000D522", ":0400000310000020C9", ":0100000033CC", EndOfFile},
     .loads = true,
     .startAddress = 0,
     .length = 1,
     .bytes = {{0, {0x33}}}},
    {.name = "LinesAfterEndOfFileNeverRead",
     .lines = {":0100000033CC", EndOfFile, "not a record", ":0100000044BB", ""},
     .loads = true,
     .startAddress = 0,
     .length = 1,
     .bytes = {{0, {0x33}}}},
    {.name = "NoDataRecords", .lines = {EndOfFile}, .loads = true},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in HexCase's namespace;
// without it a row would be printed as raw bytes.
void PrintTo(const HexCase& row, std::ostream* out) {
    *out << row.name;
}

class IntelHexTable : public testing::TestWithParam<HexCase> {
  protected:
    // Whatever a load must clear or leave alone shows against this.
    void SetUp() override {
        // No row expects 0xA5 or the two numbers below, so a byte or field that a load fails to
        // set cannot pass for a right one.
        before_->bytes.fill(0xA5);
        before_->startAddress = 0x12345678;
        before_->length = 0x9ABC;
        *image_ = *before_;
    }

    std::unique_ptr<FirmwareImage> before_ = std::make_unique<FirmwareImage>();
    std::unique_ptr<FirmwareImage> image_ = std::make_unique<FirmwareImage>();
    // Bytes that a row does not name must be 0x00 here before the comparison; make_unique
    // value-initializes the image.
    std::unique_ptr<FirmwareImage> expected_ = std::make_unique<FirmwareImage>();
    NoMessagePump pump_;
};

TEST_P(IntelHexTable, LoadsAsDescribed) {
    const HexCase& row = GetParam();
    HexLoadFailure failure;
    // ASSERT ends the test on a wrong outcome, since the checks below compare what the row's own
    // outcome calls for.
    ASSERT_EQ(LoadFirmwareImage(*image_, row.lines, pump_, &failure), row.loads) << failure.reason;

    if (row.untouched) {
        EXPECT_EQ(image_->startAddress, before_->startAddress);
        EXPECT_EQ(image_->length, before_->length);
        EXPECT_TRUE(image_->bytes == before_->bytes);
    } else {
        EXPECT_EQ(image_->startAddress, row.startAddress);
        EXPECT_EQ(image_->length, row.length);
        for (const Bytes& run : row.bytes) {
            std::copy(run.values.begin(), run.values.end(), expected_->bytes.begin() + run.offset);
        }
        // Covers the whole buffer, beyond length too, which catches stale bytes as well as lost
        // data that an overlapped record left past length.
        const auto [got, want] =
            std::mismatch(image_->bytes.begin(), image_->bytes.end(), expected_->bytes.begin());
        // The message is evaluated only when the check fails, so got and want are not dereferenced
        // at the end of the buffers.
        EXPECT_TRUE(got == image_->bytes.end())
            << "offset 0x" << std::hex << (got - image_->bytes.begin()) << " holds 0x" << int{*got}
            << ", expected 0x" << int{*want};
    }
    if (!row.loads) {
        EXPECT_EQ(failure.lineNumber, row.failedLine);
        EXPECT_FALSE(failure.reason.empty());
        // A row without a reason passes here, since an empty text is found at position 0; the
        // check above still requires some reason.
        EXPECT_NE(failure.reason.find(row.reason), std::string::npos) << failure.reason;
    }
}

// Row names become test names, so they must be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(Rows, IntelHexTable, testing::ValuesIn(HexCases),
                         [](const auto& row) { return std::string(row.param.name); });

class CountingPump final : public MessagePump {
  public:
    void ProcessPendingMessages() override { ++calls; }
    int calls = 0;
};

// The window stays live during a load only through these calls.
TEST(IntelHexPump, AfterEveryFirstPassRecordAndEveryVerifiedDataRecord) {
    struct {
        const char* name;
        std::vector<std::string_view> lines;
        // First-pass calls plus calls for verified data records. The first row has five records up
        // to End Of File, two of them data: 5 + 2. In the second, 0x9B stands where 0xBA is due,
        // so only the data record before it adds a call: 4 + 1. In the third, the empty line ends
        // the load after one record.
        int calls;
    } const rows[] = {
        {"loads",
         {":020000040000FA", ":0100000033CC", ":04000005000000D522", ":0100010044BA", EndOfFile,
          "after the end"},
         5 + 2},
        {"bad checksum", {":0100000033CC", ":01000100449B", ":0100020055A8", EndOfFile}, 4 + 1},
        {"first pass fails", {":0100000033CC", "", EndOfFile}, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto image = std::make_unique<FirmwareImage>();
        CountingPump pump;
        ReadHexLines(row.lines, ImageCapacity, *image, pump);
        EXPECT_EQ(pump.calls, row.calls);
    }
}

TEST(IntelHexCapacity, SmallerCapacityBoundsDataAndLeavesTheRestAlone) {
    auto image = std::make_unique<FirmwareImage>();
    image->bytes.fill(0xA5);
    NoMessagePump pump;
    // One byte at 0x1F ends exactly at the capacity of 0x20 and fits; the two bytes at 0x20 in the
    // other text start on the bound and do not. Both texts begin at address 0, so addresses equal
    // buffer offsets.
    const std::vector<std::string_view> fits = {":0100000011EE", ":01001F0022BE", EndOfFile};
    const std::vector<std::string_view> overflows = {":0100000011EE", ":0200200022229A", EndOfFile};

    ASSERT_TRUE(ReadHexLines(fits, 0x20, *image, pump));
    EXPECT_EQ(image->bytes[0x1F], 0x22);
    EXPECT_EQ(image->bytes[0x20], 0xA5);
    // Reuses the image of the first read, so 0xA5 at 0x20 shows that neither read cleared or
    // stored anything there.
    EXPECT_FALSE(ReadHexLines(overflows, 0x20, *image, pump));
    EXPECT_EQ(image->bytes[0x20], 0xA5);
}

struct FieldCase {
    const char* name;
    std::string_view line;
    std::size_t position;
    std::size_t width;
    std::uint32_t value;
};

// The field is cut to its width and to the line's end, then read leniently: leading blanks, a sign
// and 0x are accepted, reading stops at the first non-digit, and no digits give 0. A malformed
// field thus yields a value, not an error.
TEST(ParseHexField, ReadsLikeStrtoul) {
    // Backs a view that ends before its text does: two characters asked of ":A" must give 0xA,
    // where running on into the next letter would give 0xAB.
    constexpr std::string_view longer = ":ABCD";
    const FieldCase rows[] = {
        {"upper case", ":1A", 1, 2, 0x1A},
        {"lower case", ":1a", 1, 2, 0x1A},
        {"four digits", ":C0DE", 1, 4, 0xC0DE},
        {"width bounds the field", ":12345", 1, 2, 0x12},
        {"leading blank", ": 1", 1, 2, 0x1},
        {"only blanks", ":  ", 1, 2, 0},
        {"plus sign", ":+F", 1, 2, 0xF},
        {"minus sign negates", ":-1", 1, 2, 0xFFFFFFFF},
        {"0x prefix", ":0x1F", 1, 4, 0x1F},
        {"0x without digits", ":0xZZ", 1, 4, 0},
        {"ends at a non-digit", ":1G", 1, 2, 0x1},
        {"no leading digit", ":G1", 1, 2, 0},
        {"field cut by the line's end", ":1", 1, 2, 0x1},
        {"position past the line's end", ":", 5, 2, 0},
        {"nothing past the view is read", longer.substr(0, 2), 1, 2, 0xA},
    };
    for (const FieldCase& row : rows) {
        EXPECT_EQ(ParseHexField(row.line, row.position, row.width), row.value) << row.name;
    }
}

}  // namespace
}  // namespace fu
