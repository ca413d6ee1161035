// @brief The compiled catalogues built into the program (a source the build writes from po/).
#pragma once

#include <span>
#include <string_view>

namespace fu {

struct EmbeddedCatalog {
    std::string_view code;                 // "de", "pt_BR", ...
    std::span<const unsigned char> bytes;  // the .mo file msgfmt wrote
};

/// Every shipped language's catalogue; static.
std::span<const EmbeddedCatalog> EmbeddedCatalogs();

}  // namespace fu
