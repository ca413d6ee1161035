/*
 * Keeps the language in use and answers message lookups from it. UseLanguage sets the state that
 * Look reads: a parsed catalogue, the pseudo-language with its cache, or neither, which leaves the
 * English. Translate and TranslateIn differ only in the key they give Look. FillIn works on the
 * words it is given and does not touch that state.
 */
#include "language/translation.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "language/embedded_catalogs.h"
#include "language/language_choice.h"
#include "language/message_catalog.h"
#include "language/pseudo_language.h"

namespace fu {
namespace {

// The program-wide language: one window or one command line on one thread reads it.
struct ProgramLanguage {
    std::string code{SourceLanguage};
    std::optional<MessageCatalog> catalog;
    // The pseudo-language's messages, made when first asked for; a node never moves, so the
    // views handed out stay valid.
    std::unordered_map<std::string, std::string> pseudo;
};

// Constructed on the first call, so a lookup made while other statics are being initialised still
// finds it ready.
ProgramLanguage& Language() {
    static ProgramLanguage language;
    return language;
}

std::string_view Look(std::string_view key, std::string_view english) {
    // The empty message is a catalogue's header, never words to show.
    if (english.empty()) return english;
    ProgramLanguage& language = Language();
    if (language.code == PseudoLanguage) {
        // The key carries the context, so the same English under two contexts gets two entries,
        // but the text is made from the English alone and never shows the context. Each entry is
        // filled once, when it is added.
        auto [entry, added] = language.pseudo.try_emplace(std::string(key));
        if (added) entry->second = PseudoTranslation(english);
        return entry->second;
    }
    if (!language.catalog) return english;
    const std::string_view found = language.catalog->Find(key);
    // Empty means the key is absent or its translation was left blank; both show the English.
    return found.empty() ? english : found;
}

}  // namespace

std::string_view Translate(std::string_view english) {
    return Look(english, english);
}

// For context "button" and English "Update" the key is "button", the separator, "Update". The key
// dies on return, which is fine because Look never returns a view into it: the result comes from
// the catalogue, the pseudo cache or english.
std::string_view TranslateIn(std::string_view context, std::string_view english) {
    std::string key(context);
    key += ContextSeparator;
    key += english;
    return Look(key, english);
}

bool UseLanguage(std::string_view code) {
    ProgramLanguage& language = Language();
    // English is set up before anything can fail, so each early return of false leaves a complete,
    // usable state.
    language.catalog.reset();
    language.code = SourceLanguage;
    if (code == SourceLanguage) return true;
    if (code == PseudoLanguage) {
        language.code = PseudoLanguage;
        return true;
    }
    const auto catalogs = EmbeddedCatalogs();
    const auto found = std::find_if(catalogs.begin(), catalogs.end(),
                                    [&](const EmbeddedCatalog& each) { return each.code == code; });
    if (found == catalogs.end()) return false;
    language.catalog = MessageCatalog::Read(found->bytes);
    if (!language.catalog) return false;
    // Set only once the catalogue has been read, so CurrentLanguage never names one that failed to
    // load.
    language.code = code;
    return true;
}

// The view points into the stored code, so it holds only until the next UseLanguage call; copy it
// to keep it longer.
std::string_view CurrentLanguage() {
    return Language().code;
}

// One pass over words: inserted values are not scanned again, so a value containing "{name}" comes
// out literally. If a name is given twice, the first value is used.
std::string FillIn(std::string_view words,
                   std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
    std::string filled;
    std::size_t start = 0;
    while (start < words.size()) {
        const std::size_t open = words.find('{', start);
        const std::size_t close = open == std::string_view::npos ? open : words.find('}', open);
        // Without a complete pair of braces the loop ends, and the rest, a lone "{" included, is
        // copied unchanged below.
        if (close == std::string_view::npos) break;
        filled.append(words.substr(start, open - start));
        const std::string_view name = words.substr(open + 1, close - open - 1);
        const auto value = std::find_if(values.begin(), values.end(),
                                        [&](const auto& each) { return each.first == name; });
        filled.append(value != values.end() ? value->second : words.substr(open, close - open + 1));
        start = close + 1;
    }
    filled.append(words.substr(std::min(start, words.size())));
    return filled;
}

}  // namespace fu
