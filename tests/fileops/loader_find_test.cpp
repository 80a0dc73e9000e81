// The font loaders GLYFDESK writes hold their font where a search for fonts finds it:
// right after the loader's code, at the height it was made with.
#include <gtest/gtest.h>

#include "fileops/loader.h"
#include "fontdata/font_tables.h"
#include "formats/fontfind.h"

namespace {

TEST(LoaderFind, TheFontOfALoaderIsFound) {
  const std::vector<uint8_t> t16(BuiltInTable16.begin(), BuiltInTable16.end());
  const std::vector<uint8_t> t14(BuiltInTable14.begin(), BuiltInTable14.end());
  for (const auto& [table, height] : {std::pair{t16, 16}, std::pair{t14, 14}}) {
    const std::vector<uint8_t> program = FontLoaderProgram(table, static_cast<uint8_t>(height));
    std::vector<FoundFont> found;
    FindFonts(program, found);
    ASSERT_EQ(found.size(), 1u) << height;
    EXPECT_EQ(found[0].Offset, program.size() - table.size()) << height;
    EXPECT_EQ(found[0].Height, static_cast<uint32_t>(height));
    std::vector<uint8_t> glyphs;
    ReadFoundFont(program, found[0], glyphs);
    EXPECT_EQ(glyphs, table) << height;
  }
}

}  // namespace
