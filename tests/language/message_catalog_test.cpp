// The compiled catalogue read in place: lookups with and without a context, both byte orders,
// and files whose tables point outside them refused rather than read.
#include "language/message_catalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace fu {
namespace {

using Messages = std::vector<std::pair<std::string, std::string>>;

void PutWord(std::vector<unsigned char>& bytes, std::size_t at, std::uint32_t word, bool big) {
    for (int i = 0; i < 4; ++i) {
        const int shift = big ? (3 - i) * 8 : i * 8;
        bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(word >> shift);
    }
}

// A .mo file as msgfmt lays it out: header, the two tables, then the strings, null-terminated.
std::vector<unsigned char> MoFile(Messages messages, bool big = false) {
    std::sort(messages.begin(), messages.end());
    const auto count = static_cast<std::uint32_t>(messages.size());
    const std::uint32_t originals = 28;
    const std::uint32_t translations = originals + count * 8;
    std::vector<unsigned char> bytes(translations + count * 8);
    PutWord(bytes, 0, 0x950412de, big);
    PutWord(bytes, 8, count, big);
    PutWord(bytes, 12, originals, big);
    PutWord(bytes, 16, translations, big);
    const auto add = [&](std::size_t entry, const std::string& text) {
        PutWord(bytes, entry, static_cast<std::uint32_t>(text.size()), big);
        PutWord(bytes, entry + 4, static_cast<std::uint32_t>(bytes.size()), big);
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
    };
    for (std::uint32_t i = 0; i < count; ++i) {
        add(originals + i * 8, messages[i].first);
        add(translations + i * 8, messages[i].second);
    }
    return bytes;
}

const Messages German = {{"", "Content-Type: text/plain; charset=UTF-8\n"},
                         {"Update successful", "Update erfolgreich"},
                         {std::string("button") + ContextSeparator + "Update", "Aktualisieren"},
                         {"Updating", "Wird aktualisiert"},
                         {"Ärger", "Ärger übersetzt"}};

TEST(MessageCatalog, FindsEachMessageInEitherByteOrder) {
    for (const bool big : {false, true}) {
        const std::vector<unsigned char> bytes = MoFile(German, big);
        const std::optional<MessageCatalog> catalog = MessageCatalog::Read(bytes);
        ASSERT_TRUE(catalog) << big;
        EXPECT_EQ(catalog->Size(), 5u);
        EXPECT_EQ(catalog->Find("Update successful"), "Update erfolgreich");
        EXPECT_EQ(catalog->Find("Updating"), "Wird aktualisiert");
        EXPECT_EQ(catalog->Find(std::string("button") + ContextSeparator + "Update"),
                  "Aktualisieren");
        EXPECT_EQ(catalog->Find("Ärger"), "Ärger übersetzt");
        // Without its context the button's word is another message, which this one lacks.
        EXPECT_EQ(catalog->Find("Update"), "");
        EXPECT_EQ(catalog->Find("Update Failed"), "");
    }
}

TEST(MessageCatalog, RefusesFilesThatDoNotHoldTogether) {
    struct Row {
        const char* name;
        std::size_t at;       // where a word is overwritten; past the end: the file is cut
        std::uint32_t value;  // the word written there
    };
    const std::vector<unsigned char> good = MoFile(German);
    const std::vector<Row> rows = {
        {"WrongMagic", 0, 0x12345678},
        {"CountPastTheEnd", 8, 100000},
        {"OriginalsTablePastTheEnd", 12, static_cast<std::uint32_t>(good.size())},
        {"TranslationsTablePastTheEnd", 16, 0xfffffff0},
        {"StringPastTheEnd", 28 + 8 + 4, static_cast<std::uint32_t>(good.size() - 2)},
        {"LengthPastTheEnd", 28 + 8 * 5, 0xffffff00},
        {"ShorterThanItsHeader", 20, 0},
    };
    for (const Row& row : rows) {
        std::vector<unsigned char> bytes = good;
        if (std::string_view(row.name) == "ShorterThanItsHeader") {
            bytes.resize(row.at);
        } else {
            PutWord(bytes, row.at, row.value, false);
        }
        EXPECT_FALSE(MessageCatalog::Read(bytes)) << row.name;
    }
}

}  // namespace
}  // namespace fu
