// @brief A compiled gettext catalogue (.mo) read in place, and the one lookup into it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace fu {

/// The key of a message with a context, as gettext writes it: context, U+0004, English.
inline constexpr char ContextSeparator = '\x04';

class MessageCatalog {
  public:
    /// Reads the catalogue in `bytes`, which are borrowed and must outlive it; nullopt when they
    /// are not a .mo file, in either byte order, whose tables lie wholly inside them.
    static std::optional<MessageCatalog> Read(std::span<const unsigned char> bytes);

    /// The translation of `key` (the English, or context, separator, English), pointing into the
    /// borrowed bytes; empty when the catalogue has none.
    std::string_view Find(std::string_view key) const;

    /// How many messages it holds, its header included.
    std::uint32_t Size() const { return count_; }

    /// The translation at `index` (below Size(), in the English's order); the header is first.
    std::string_view Translation(std::uint32_t index) const { return Entry(translations_, index); }

  private:
    MessageCatalog(std::span<const unsigned char> bytes, bool swapped, std::uint32_t count,
                   std::uint32_t originals, std::uint32_t translations)
        : bytes_(bytes),
          swapped_(swapped),
          count_(count),
          originals_(originals),
          translations_(translations) {}

    std::uint32_t Word(std::uint32_t offset) const;
    std::string_view Entry(std::uint32_t table, std::uint32_t index) const;

    std::span<const unsigned char> bytes_;
    bool swapped_;
    std::uint32_t count_;
    std::uint32_t originals_;
    std::uint32_t translations_;
};

}  // namespace fu
