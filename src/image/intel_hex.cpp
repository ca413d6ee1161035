#include "image/intel_hex.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "image/hex_text.h"

namespace fu {
namespace {

// Character positions of a record's fields; the ':' is character 0.
namespace field {
inline constexpr std::size_t ByteCount = 1;
inline constexpr std::size_t Address = 3;
inline constexpr std::size_t RecordType = 7;
inline constexpr std::size_t Data = 9;  // also where an extended address record's value sits
}  // namespace field

enum class RecordType : std::uint32_t {
    Data = 0,
    EndOfFile = 1,
    ExtendedSegmentAddress = 2,
    ExtendedLinearAddress = 4,
};

struct Record {
    std::uint32_t byteCount;
    std::uint32_t address;  // the 16-bit field as written, before any extended address
    std::uint32_t type;
};

Record ReadRecordHeader(std::string_view line) {
    return {ParseHexField(line, field::ByteCount, 2), ParseHexField(line, field::Address, 4),
            ParseHexField(line, field::RecordType, 2)};
}

bool Is(const Record& record, RecordType type) {
    return record.type == static_cast<std::uint32_t>(type);
}

class ExtendedAddress {
  public:
    // Either kind replaces whatever the last extended address record set.
    void Set(const Record& record, std::string_view line) {
        kind_ = Is(record, RecordType::ExtendedSegmentAddress) ? Kind::Segment : Kind::Linear;
        value_ = ParseHexField(line, field::Data, 4);
    }

    std::uint32_t Apply(std::uint32_t addressField) const {
        switch (kind_) {
            case Kind::Segment:
                return addressField + value_ * 16u;
            case Kind::Linear:
                return addressField + value_ * 65536u;
            case Kind::None:
                break;
        }
        return addressField;
    }

  private:
    enum class Kind { None, Segment, Linear };
    Kind kind_ = Kind::None;
    std::uint32_t value_ = 0;
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::uint32_t DigitValue(char c) {
    return static_cast<std::uint32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
}

// A data byte of a line whose shape has been checked: two hex digits, so the strtoul-like
// field reader would give the same value at many times the cost.
std::uint8_t DataByte(std::string_view line, std::size_t position) {
    return static_cast<std::uint8_t>(DigitValue(line[position]) << 4 |
                                     DigitValue(line[position + 1]));
}

// Builds the reason only when someone asked for it; the program's own loads do not.
template <typename MakeReason>
bool Fail(HexLoadFailure* failure, std::size_t lineNumber, MakeReason makeReason) {
    if (failure != nullptr) *failure = {lineNumber, makeReason()};
    return false;
}

// Whitespace at a line's end is invisible in an editor, so it is no part of the record.
std::string_view WithoutTrailingBlanks(std::string_view line) {
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
    return line;
}

std::string Describe(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7F) return std::string("'") + c + "'";
    if (c == ' ') return "a blank";
    if (c == '\t') return "a tab";
    if (c == '\r') return "a carriage return";
    return "the byte " + HexValue(byte, 2);
}

// A record is ':' and exactly 10 + 2 x byte count hex digits; anything else would be read with
// characters missing or misread, so it is refused. Empty when `line` (trailing blanks dropped)
// is a record.
std::string RecordShapeProblem(std::string_view line) {
    constexpr std::size_t HeaderAndChecksumDigits = 10;
    if (line.empty() || line[0] != ':') {
        if (line.starts_with("\xEF\xBB\xBF")) {
            return "the line begins with a UTF-8 byte-order mark; the file must be plain ASCII";
        }
        if (line.starts_with("\xFF\xFE") || line.starts_with("\xFE\xFF") ||
            line.find('\0') != std::string_view::npos) {
            return "the text is UTF-16; the file must be plain ASCII";
        }
        return line.empty() ? "empty line where a record is expected"
                            : "the line begins with " + Describe(line[0]) + ", not ':'";
    }
    const std::string_view digits = line.substr(1);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (!IsHexDigit(digits[i])) {
            return "column " + std::to_string(i + 2) + " holds " + Describe(digits[i]) +
                   ", not a hex digit";
        }
    }
    if (digits.size() < 2) {
        return "the record is cut short: " + std::to_string(digits.size()) +
               " hex digits after ':', where even an empty record has 10";
    }
    const std::uint32_t byteCount = ParseHexField(line, field::ByteCount, 2);
    const std::size_t needed = HeaderAndChecksumDigits + 2 * std::size_t{byteCount};
    if (digits.size() != needed) {
        return std::string(digits.size() < needed ? "the record is cut short"
                                                  : "the record is too long") +
               ": its byte count " + HexValue(byteCount, 2) + " needs " + std::to_string(needed) +
               " hex digits after ':', the line has " + std::to_string(digits.size());
    }
    return {};
}

bool IsOnlyBlankLines(HexLines lines) {
    return std::all_of(lines.begin(), lines.end(),
                       [](std::string_view line) { return WithoutTrailingBlanks(line).empty(); });
}

bool FailWithoutEndOfFile(HexLoadFailure* failure, HexLines lines) {
    return Fail(failure, lines.size(), [] { return std::string("no End Of File record"); });
}

}  // namespace

std::uint32_t ParseHexField(std::string_view line, std::size_t position, std::size_t width) {
    if (position >= line.size()) return 0;
    const std::string_view text = line.substr(position, width);
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        IsHexDigit(text[i + 2])) {
        i += 2;
    }
    std::uint32_t value = 0;
    const auto read = std::from_chars(text.data() + i, text.data() + text.size(), value, 16);
    // strtoul saturates, and negates what it read as an unsigned number.
    if (read.ec == std::errc::result_out_of_range) return std::numeric_limits<std::uint32_t>::max();
    return negative ? 0u - value : value;
}

namespace {

// What the first pass finds: where the data starts and how long it is.
struct Extent {
    std::uint32_t start = 0;
    std::uint32_t length = 0;
};

// First pass: the extent. Nothing is stored until it has reached an End Of File record.
bool MeasureExtent(HexLines lines, MessagePump& pump, HexLoadFailure* failure, Extent& extent) {
    bool endOfFile = false;
    bool seenData = false;
    std::uint32_t lowest = 0;
    std::uint32_t highest = 0;
    std::uint32_t highestByteCount = 0;
    ExtendedAddress extended;
    for (std::size_t index = 0; index < lines.size() && !endOfFile; ++index) {
        const std::string_view line = WithoutTrailingBlanks(lines[index]);
        if (std::string problem = RecordShapeProblem(line); !problem.empty()) {
            // Blank lines up to the end mean the records ran out, not that one line is wrong.
            if (line.empty() && IsOnlyBlankLines(lines.subspan(index))) {
                return Fail(failure, index + 1, [] {
                    return std::string("the text ends here without an End Of File record");
                });
            }
            return Fail(failure, index + 1, [&] { return std::move(problem); });
        }
        const Record record = ReadRecordHeader(line);
        if (Is(record, RecordType::Data)) {
            const std::uint32_t address = extended.Apply(record.address);
            if (!seenData || address > highest) {
                highest = address;
                highestByteCount = record.byteCount;
            }
            if (!seenData || address < lowest) lowest = address;
            seenData = true;
        } else if (Is(record, RecordType::EndOfFile)) {
            endOfFile = true;
        } else if (Is(record, RecordType::ExtendedSegmentAddress) ||
                   Is(record, RecordType::ExtendedLinearAddress)) {
            extended.Set(record, line);
        }
        pump.ProcessPendingMessages();
    }
    if (!endOfFile) return FailWithoutEndOfFile(failure, lines);
    extent = {lowest, seenData ? highest - lowest + highestByteCount : 0};
    return true;
}

// Stores one data record's bytes at its place in the image and checks its sum.
bool StoreDataRecord(std::string_view line, const Record& record, std::uint32_t address,
                     std::size_t capacity, std::size_t lineNumber, FirmwareImage& image,
                     HexLoadFailure* failure) {
    std::uint8_t sum = static_cast<std::uint8_t>(record.byteCount + (record.address >> 8) +
                                                 record.address + record.type);
    std::uint32_t offset = address - image.startAddress;
    // Summed in 64 bits, so that no offset near 2^32 can wrap past the bound.
    if (offset >= capacity || std::uint64_t{offset} + record.byteCount > capacity) {
        return Fail(failure, lineNumber, [&] {
            return "data record at " + HexValue(address, 8) + " (" +
                   std::to_string(record.byteCount) + " bytes) lies outside the " +
                   HexValue(static_cast<std::uint32_t>(capacity), 0) + " bytes from " +
                   HexValue(image.startAddress, 8);
        });
    }
    std::size_t position = field::Data;
    for (std::uint32_t i = 0; i < record.byteCount; ++i, position += 2) {
        const std::uint8_t byte = DataByte(line, position);
        image.bytes[offset++] = byte;
        sum = static_cast<std::uint8_t>(sum + byte);
    }
    const auto expected = static_cast<std::uint8_t>(0u - sum);
    const std::uint8_t written = DataByte(line, position);
    if (written != expected) {
        return Fail(failure, lineNumber, [&] {
            return "data record checksum is " + HexValue(written, 2) + ", its contents give " +
                   HexValue(expected, 2);
        });
    }
    return true;
}

}  // namespace

bool ReadHexLines(HexLines lines, std::size_t capacity, FirmwareImage& image, MessagePump& pump,
                  HexLoadFailure* failure) {
    capacity = std::min(capacity, image.bytes.size());
    Extent extent;
    if (!MeasureExtent(lines, pump, failure, extent)) return false;
    image.startAddress = extent.start;
    image.length = extent.length;

    // Second pass: fill and verify. The bound is the capacity, not the length: a record below the
    // highest one may reach past the image's end, and is stored whole.
    ExtendedAddress extended;
    std::fill_n(image.bytes.begin(), capacity, std::uint8_t{0});
    // The first pass has checked the shape of every line up to the End Of File record.
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const std::string_view line = WithoutTrailingBlanks(lines[index]);
        const Record record = ReadRecordHeader(line);
        if (Is(record, RecordType::Data)) {
            const std::uint32_t address = extended.Apply(record.address);
            if (!StoreDataRecord(line, record, address, capacity, index + 1, image, failure)) {
                return false;
            }
            pump.ProcessPendingMessages();
        } else if (Is(record, RecordType::EndOfFile)) {
            return true;
        } else if (Is(record, RecordType::ExtendedSegmentAddress) ||
                   Is(record, RecordType::ExtendedLinearAddress)) {
            extended.Set(record, line);
        }
    }
    return FailWithoutEndOfFile(failure, lines);
}

bool LoadFirmwareImage(FirmwareImage& image, HexLines lines, MessagePump& pump,
                       HexLoadFailure* failure) {
    if (!ReadHexLines(lines, ImageCapacity, image, pump, failure)) return false;
    if (image.length > ImageCapacity) {
        return Fail(failure, 0, [&] {
            return "image length " + HexValue(image.length, 0) + " exceeds the capacity " +
                   HexValue(static_cast<std::uint32_t>(ImageCapacity), 0);
        });
    }
    return true;
}

}  // namespace fu
