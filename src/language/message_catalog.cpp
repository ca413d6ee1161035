/*
 * Validates a compiled gettext catalogue once, then looks messages up in the borrowed bytes
 * without copying them. Read checks the magic number, the two tables and the bounds of each string
 * before it hands out a catalogue. Word, Entry and Find do no bounds checks of their own and rely
 * on that.
 */
#include "language/message_catalog.h"

namespace fu {
namespace {

constexpr std::uint32_t Magic = 0x950412de;
// What the little-endian read yields when the file was written in big-endian order.
constexpr std::uint32_t SwappedMagic = 0xde120495;
constexpr std::uint32_t HeaderSize = 28;  // magic, revision, count, two tables, the hash's two
constexpr std::uint32_t EntrySize = 8;    // length, offset

// Built byte by byte, so neither the host's byte order nor the alignment of offset matters. The
// caller guarantees four bytes from offset on.
std::uint32_t LittleEndianWord(std::span<const unsigned char> bytes, std::uint32_t offset) {
    return static_cast<std::uint32_t>(bytes[offset]) |
           static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

// Reverses the four bytes: 0xde120495 becomes 0x950412de.
std::uint32_t Swap(std::uint32_t word) {
    return (word >> 24) | ((word >> 8) & 0xff00) | ((word << 8) & 0xff0000) | (word << 24);
}

}  // namespace

std::optional<MessageCatalog> MessageCatalog::Read(std::span<const unsigned char> bytes) {
    if (bytes.size() < HeaderSize) return std::nullopt;
    const std::uint32_t magic = LittleEndianWord(bytes, 0);
    if (magic != Magic && magic != SwappedMagic) return std::nullopt;
    const bool swapped = magic == SwappedMagic;
    const auto word = [&](std::uint32_t offset) {
        const std::uint32_t value = LittleEndianWord(bytes, offset);
        return swapped ? Swap(value) : value;
    };
    // Held in 64 bits so that the table and string bounds below are computed without wrapping at
    // 32 bits.
    const std::uint64_t count = word(8);
    // The constructor only stores these values, so nothing is read through the tables before they
    // are checked.
    const MessageCatalog catalog(bytes, swapped, static_cast<std::uint32_t>(count), word(12),
                                 word(16));
    for (const std::uint64_t table : {catalog.originals_, catalog.translations_}) {
        // With 3 messages and a table at 28, the table ends at 28 + 3 * 8 = 52, so at least 52
        // bytes are needed.
        if (table + count * EntrySize > bytes.size()) return std::nullopt;
    }
    // Every string, with the terminating null msgfmt writes, inside the file.
    for (std::uint32_t index = 0; index < count; ++index) {
        for (const std::uint32_t table : {catalog.originals_, catalog.translations_}) {
            const std::uint64_t entry = table + std::uint64_t{index} * EntrySize;
            const std::uint64_t length = word(static_cast<std::uint32_t>(entry));
            const std::uint64_t offset = word(static_cast<std::uint32_t>(entry + 4));
            // Equality fails too, since the terminating null sits at offset + length: offset 100
            // with length 5 needs 106 bytes.
            if (offset + length >= bytes.size()) return std::nullopt;
        }
    }
    return catalog;
}

std::uint32_t MessageCatalog::Word(std::uint32_t offset) const {
    const std::uint32_t value = LittleEndianWord(bytes_, offset);
    return swapped_ ? Swap(value) : value;
}

// index must be below count_. The stored length leaves out the terminating null, so the view does
// too.
std::string_view MessageCatalog::Entry(std::uint32_t table, std::uint32_t index) const {
    const std::uint32_t entry = table + index * EntrySize;
    const std::uint32_t length = Word(entry);
    const std::uint32_t offset = Word(entry + 4);
    return {reinterpret_cast<const char*>(bytes_.data()) + offset, length};
}

std::string_view MessageCatalog::Find(std::string_view key) const {
    // msgfmt sorts the English strings bytewise, so a binary search finds one.
    std::uint32_t low = 0;
    // A match can only lie in [low, high). An empty catalogue skips the loop. string_view compares
    // chars as unsigned bytes, which agrees with the file's order for UTF-8 text as well.
    std::uint32_t high = count_;
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        const std::string_view original = Entry(originals_, middle);
        if (original == key) return Entry(translations_, middle);
        if (original < key) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return {};
}

}  // namespace fu
