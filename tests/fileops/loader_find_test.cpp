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

// Run, every loader gives its font exactly, at every height it can be made with, as one
// find at the table's place in the program (a shape find there is the same font).
TEST(LoaderFind, EveryLoaderIsFoundByRunningIt) {
  for (uint8_t height = 1; height <= 32; ++height) {
    SCOPED_TRACE(static_cast<int>(height));
    std::vector<uint8_t> table(256u * height);
    for (size_t g = 0; g < 256; ++g)
      for (size_t r = 0; r < height && r < 16; ++r) table[g * height + r] = BuiltInTable16[g * 16 + r];
    const std::vector<uint8_t> program = FontLoaderProgram(table, height);
    std::vector<FoundFont> found;
    FindFonts(program, found, true);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Part, LoadedTable);
    EXPECT_EQ(found[0].Reason, "loaded by running");
    EXPECT_EQ(found[0].Offset, program.size() - table.size());
    EXPECT_EQ(found[0].Height, height);
    std::vector<uint8_t> glyphs;
    ReadFoundFont(program, found[0], glyphs);
    EXPECT_TRUE(glyphs == table);
  }
}

}  // namespace
