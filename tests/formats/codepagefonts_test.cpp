#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converters/glyfconv_cp437.h"
#include "formats/fontsource.h"
#include "formats/hexfont.h"
#include "formats/python_codepages.h"

namespace {

Cp437Font Pattern(uint32_t height) {
  Cp437Font font;
  StartCp437Font(font, height, true);
  for (size_t i = 0; i < font.Glyphs.size(); ++i) font.Glyphs[i] = static_cast<uint8_t>(i * 7 + i / 16);
  return font;
}

// A font written by numbers in a code page reads back in it: each code with a
// character of its own at its place; a picture whose character is a letter elsewhere
// takes the letter's glyph; an undefined byte has no number and stays blank. A BDF
// by codes states its code page, and the panel names it.
TEST(CodePageFonts, WrittenInACodePageReadsBackInIt) {
  const std::vector<char32_t> cp437 = ReferenceCp437();
  struct Case {
    FontKind Kind;
    bool ByCodes;
    uint16_t Number;
    std::string Summary;
  } cases[] = {
      {KindBdf, false, 1252, "BDF, 8x16, ISO10646"},
      {KindBdf, true, 852, "BDF, 8x16, IBM-CP852"},
      {KindBdf, true, 20866, "BDF, 8x16, KOI8-R"},
      {KindHex, false, 1252, "HEX, 8x16"},
      {KindHex, false, 850, "HEX, 8x16"},
      {KindPsf, false, 864, "PSF 1, 256 glyphs, Unicode table"},
  };
  const Cp437Font font = Pattern(16);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Kind) + " " + std::to_string(c.Number));
    const std::vector<char32_t> chars = PythonPage(c.Number, cp437);
    ASSERT_EQ(chars.size(), 256u) << "python3 and its codecs are needed";
    const std::vector<uint8_t> bytes = MakeFontFile(c.Kind, font, "font.x", c.ByCodes, c.Number, 0);
    ASSERT_FALSE(bytes.empty());
    FontSource source;
    // A BDF by codes is in its own code page whatever the reader is given.
    ASSERT_EQ(ReadFontSource(c.Kind, bytes, false, c.Kind == KindBdf && c.ByCodes ? DefaultCodePage : c.Number, source),
              FontOk);
    EXPECT_EQ(source.Summary, c.Summary);
    EXPECT_EQ(source.CodePageNumber, c.Number);
    for (int code = 0; code < 256; ++code) {
      int from = code;  // whose glyph the code has
      if ((code > 0 && code < 32) || code == 127)
        for (int letter = 32; letter < 256; ++letter)
          if (letter != 127 && chars[letter] == chars[code]) from = letter;
      const bool undefined = code != 0 && chars[code] == 0 && !c.ByCodes;
      EXPECT_EQ(source.Font.Placed[code], !undefined) << "code " << code;
      const std::vector<uint8_t> want(undefined ? 16 : 0, 0);
      auto glyph = [](const Cp437Font& f, int at) {
        return std::vector<uint8_t>(f.Glyphs.begin() + at * 16, f.Glyphs.begin() + at * 16 + 16);
      };
      EXPECT_EQ(glyph(source.Font, code), undefined ? want : glyph(font, c.ByCodes ? code : from)) << "code " << code;
    }
  }
}

}  // namespace
