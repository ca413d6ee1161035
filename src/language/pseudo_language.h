// @brief The pseudo-language's rewriting of an English message.
#pragma once

#include <string>
#include <string_view>

namespace fu {

/// `english` with its letters accented and its vowels doubled, then a tail of dots up to 40 %
/// longer, between ⟦ and ⟧; placeholders ("{name}") and markup ("<tspan ...>") are kept as they
/// are.
std::string PseudoTranslation(std::string_view english);

}  // namespace fu
