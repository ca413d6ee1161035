/*
 * Checks how SplitHexLines cuts a text: CR, LF and the pair CR LF each end one line, and what
 * follows the last end is a line too, even when empty.
 */
#include "image/hex_text.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace fu {
namespace {

TEST(SplitHexLines, EndsLinesAsAnEditorShowsThem) {
    using Lines = std::vector<std::string_view>;
    const struct {
        const char* name;
        std::string_view text;
        // One more line than line ends: LF CR counts as two, so that row gives three.
        Lines lines;
    } rows[] = {
        {"final line end leaves an empty last line", ":00\n:01\n", {":00", ":01", ""}},
        {"no final line end", ":00\n:01", {":00", ":01"}},
        {"CR LF is one line end", ":00\r\n:01\r\n", {":00", ":01", ""}},
        {"a lone CR ends a line", ":00\r:01\r", {":00", ":01", ""}},
        {"LF CR is two line ends", ":00\n\r:01", {":00", "", ":01"}},
        {"CR CR LF is two line ends", ":00\r\r\n:01", {":00", "", ":01"}},
        {"empty text is one empty line", "", {""}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(SplitHexLines(row.text), row.lines) << row.name;
    }
}

}  // namespace
}  // namespace fu
