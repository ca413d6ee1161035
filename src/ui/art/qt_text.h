// @brief The program's text (UTF-8, in string_views) as Qt's strings.
#pragma once

#include <QString>
#include <string_view>

namespace fu {

inline QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace fu
