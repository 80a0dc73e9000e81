/*
 * Tests the code page tables and their lookups. Each known page's 256 characters are checked
 * against tables built from Python's codecs. The tests also cover finding a page by number or
 * charset name, finding the code of a character, the extra characters a glyph also stands for, and
 * the message that refuses an unknown page. Codes 1-1Fh and 7Fh are expected to hold the CP437
 * pictures on every page, not the characters Python gives them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "formats/codepage.h"
#include "formats/python_codepages.h"
#include "host/cp437.h"

namespace {

// The pages the tests go through, in the same order as the refusal message lists them.
const uint16_t Known[] = {437, 737, 775, 850, 852, 855, 857, 858, 860, 861, 862,
                          863, 864, 865, 866, 869, 1250, 1251, 1252, 20866, 21866};

// Formats a character as "U+" and at least four upper-case hex digits, so 0x20AC gives "U+20AC".
// Comparing these strings puts readable code points in a failure message.
std::string Hex(char32_t ch) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(ch));
  return text;
}

TEST(CodePageTest, EveryCodePageConvertsAsPythonHasItWithThePicturesBelowSpace) {
  const auto python = PythonTables(Known);
  // PythonTables yields one row per page it could build, so a smaller map means python3 or a codec
  // was missing.
  ASSERT_EQ(python.size(), std::size(Known)) << "python3 and its codecs are needed";
  for (uint16_t number : Known) {
    const CodePage* page = CodePageTable(number);
    ASSERT_NE(page, nullptr) << number << ": the C library cannot convert it";
    EXPECT_EQ(page->Number, number);
    const std::vector<std::string>& row = python.at(number);
    ASSERT_EQ(row.size(), 256u) << number;
    // A "?" entry is never compared below, so a page Python has no table for is checked only at
    // code 0 and at the pictures.
    if (row[0] == "?") {
      std::printf("Python has no table of code page %u: only the pictures are checked\n", number);
    }
    for (int code = 0; code < 256; ++code) {
      const char32_t got = page->Unicode[code];
      if (code == 0) {
        EXPECT_EQ(got, 0u) << number;
      } else if (code < 0x20 || code == 0x7F) {
        EXPECT_EQ(got, Cp437Unicode[code]) << number << " code " << code;
      } else if (row[code] != "?") {
        // "-" marks a byte the page leaves undefined, which must map to NoCharacter. Other entries
        // are hex text, so "20AC" becomes 0x20AC.
        const char32_t want = row[code] == "-" ? NoCharacter : std::stoul(row[code], nullptr, 16);
        EXPECT_EQ(Hex(got), Hex(want)) << number << " code " << code;
      }
    }
  }
}

TEST(CodePageTest, FindsCodePagesByTheirNumbersAndNames) {
  struct Case {
    const char* Text;
    // Refused names include numbers out of 16-bit range (70000) and past 32 bits (4294967733),
    // signs, spaces, a doubled prefix, and pages not in the table.
    int Number;  // -1: refused
  } cases[] = {
      {"852", 852},          {"cp852", 852},     {"CP858", 858},       {"IBM866", 866},
      {"ibm-cp437", 437},    {"IBM-CP852", 852}, {"MICROSOFT-CP1250", 1250}, {"1252", 1252},
      {"KOI8-R", 20866},     {"koi8-u", 21866},  {"20866", 20866},     {"KOI8R", 20866},
      {"999", -1},           {"", -1},           {"CP", -1},           {"-852", -1},
      {"+852", -1},          {"852x", -1},       {" 852", -1},         {"852 ", -1},
      {"70000", -1},         {"4294967733", -1}, {"KOI8", -1},         {"ISO8859-2", -1},
      {"CPCP852", -1},       {"IBM-852", 852},
  };
  for (const Case& c : cases) {
    // Starting at 1 lets the check below prove that a refused name leaves the number unchanged.
    uint16_t number = 1;
    EXPECT_EQ(FindCodePage(c.Text, number), c.Number >= 0) << '"' << c.Text << '"';
    EXPECT_EQ(number, c.Number >= 0 ? c.Number : 1) << '"' << c.Text << '"';
  }
  for (uint16_t number : Known) {
    uint16_t found = 0;
    EXPECT_TRUE(FindCodePage(std::to_string(number), found) && found == number) << number;
  }
  EXPECT_EQ(CodePageTable(999), nullptr);
  EXPECT_NE(CodePageTable(DefaultCodePage), nullptr);
}

TEST(CodePageTest, NamesTheCharsetAFileStates) {
  struct Case {
    uint16_t Number;
    const char* Name;
    const char* Registry;
    const char* Encoding;
  } cases[] = {
      {437, "CP437", "IBM", "CP437"},
      {852, "CP852", "IBM", "CP852"},
      {1251, "CP1251", "MICROSOFT", "CP1251"},
      {20866, "KOI8-R", "KOI8", "R"},
      {21866, "KOI8-U", "KOI8", "U"},
  };
  for (const Case& c : cases) {
    const CodePage* page = CodePageTable(c.Number);
    ASSERT_NE(page, nullptr) << c.Number;
    EXPECT_STREQ(page->Name, c.Name);
    EXPECT_STREQ(page->Registry, c.Registry);
    EXPECT_STREQ(page->Encoding, c.Encoding);
    // What a file states finds the code page again.
    uint16_t found = 0;
    // For example, "KOI8" + "-" + "R" gives "KOI8-R", the same name the table above accepts.
    EXPECT_TRUE(FindCodePage(std::string(c.Registry) + "-" + c.Encoding, found) && found == c.Number)
        << c.Registry << "-" << c.Encoding;
  }
}

// CodeOfUnicode gives the byte or -1. On 437, U+2126 has no code although glyph EAh also shows it.
// U+007F has none because 7Fh holds U+2302. On 864, % is refused because 25h holds U+066A.
TEST(CodePageTest, FindsTheCodeOfACharacter) {
  struct Case {
    uint16_t Number;
    char32_t Ch;
    int Code;
  } cases[] = {
      {437, 0x0000, 0x00},  {437, 0x0041, 0x41}, {437, 0x03A9, 0xEA},  {437, 0x2126, -1},
      {437, 0x263A, 0x01},  {437, 0x2302, 0x7F}, {437, 0x007F, -1},    {850, 0x00A7, 0xF5},
      {850, 0x00B6, 0xF4},  {1252, 0x2022, 0x95}, {1252, 0x20AC, 0x80}, {858, 0x20AC, 0xD5},
      {850, 0x20AC, -1},    {864, 0x066A, 0x25}, {864, 0x0025, -1},    {866, 0x0416, 0x86},
      {20866, 0x0416, 0xF6}, {1252, NoCharacter, -1}, {869, NoCharacter, -1},
  };
  for (const Case& c : cases) {
    const CodePage* page = CodePageTable(c.Number);
    ASSERT_NE(page, nullptr) << c.Number;
    EXPECT_EQ(CodeOfUnicode(*page, c.Ch), c.Code) << c.Number << " " << Hex(c.Ch);
  }
}

TEST(CodePageTest, AGlyphAlsoShowsTheCharactersWithoutAPlaceOfTheirOwn) {
  struct Case {
    uint16_t Number;
    int Code;
    std::vector<char32_t> Chars;
  } cases[] = {
      {437, 0xCD, {0x2550}},  // the double line is a line of its own
      {437, 0xEA, {0x03A9, 0x2126}},
      {437, 0xE6, {0x00B5, 0x03BC}},
      {437, 0x8F, {0x00C5, 0x212B}},
      {437, 0xE1, {0x00DF, 0x03B2}},
      {437, 0xC4, {0x2500, 0x2501, 0x2504, 0x2505, 0x2508, 0x2509, 0x254C, 0x254D, 0x257C, 0x257E}},
      {437, 0xDA, {0x250C, 0x250D, 0x250E, 0x250F, 0x256D}},
      {437, 0x2D, {0x002D, 0x2010, 0x2011, 0x2012, 0x2013, 0x2212, 0x00AD}},
      {437, 0x27, {0x0027, 0x2018, 0x2019, 0x201B, 0x2032, 0x00B4}},
      {437, 0xFA, {0x00B7, 0x22C5}},  // 437 has ∙ at F9h
      {437, 0x00, {0x0000}},
      {1252, 0x2D, {0x002D, 0x2010, 0x2011, 0x2012, 0x2212}},  // 1252 has its en dash and soft hyphen
      {1252, 0x96, {0x2013}},
      {1252, 0x97, {0x2014, 0x2015}},
      {1252, 0x27, {0x0027, 0x201B, 0x2032}},
      {1252, 0x81, {}},  // undefined
      {850, 0xFA, {0x00B7, 0x2219, 0x22C5}},
      {850, 0xCF, {0x00A4}},  // not the sun of 0Fh, where 437 puts it
      {852, 0xD1, {0x0110, 0x00D0}},
      {20866, 0x80, {0x2500, 0x2501, 0x2504, 0x2505, 0x2508, 0x2509, 0x254C, 0x254D, 0x257C, 0x257E}},
  };
  for (const Case& c : cases) {
    const CodePage* page = CodePageTable(c.Number);
    ASSERT_NE(page, nullptr) << c.Number;
    // Seeding with 0x1234 checks that EquivalentsOf replaces the vector's contents instead of
    // appending to them.
    std::vector<char32_t> got = {0x1234};
    EquivalentsOf(*page, c.Code, got);
    std::string gotText, wantText;
    for (char32_t ch : got) gotText += Hex(ch) + " ";
    for (char32_t ch : c.Chars) wantText += Hex(ch) + " ";
    EXPECT_EQ(gotText, wantText) << c.Number << " code " << c.Code;
  }
}

// No equivalent takes a character from the place the code page has for it, nor
// shows on two glyphs.
TEST(CodePageTest, EveryCharacterStandsOnOneGlyphAtMost) {
  for (uint16_t number : Known) {
    const CodePage* page = CodePageTable(number);
    ASSERT_NE(page, nullptr) << number;
    std::set<char32_t> extra;
    std::vector<char32_t> chars;
    for (int code = 0; code < 256; ++code) {
      EquivalentsOf(*page, code, chars);
      // An undefined code, such as 81h on 1252, must have no equivalents at all.
      if (page->Unicode[code] == NoCharacter) {
        EXPECT_TRUE(chars.empty()) << number << " code " << code;
        continue;
      }
      ASSERT_FALSE(chars.empty()) << number << " code " << code;
      // The code's own character always comes first, and any extras follow it.
      EXPECT_EQ(chars[0], page->Unicode[code]);
      for (size_t i = 1; i < chars.size(); ++i) {
        EXPECT_EQ(CodeOfUnicode(*page, chars[i]), -1) << number << " code " << code << " " << Hex(chars[i]);
        // The set is kept per page, so the same extra character on two glyphs of one page fails
        // the check.
        EXPECT_TRUE(extra.insert(chars[i]).second) << number << " code " << code << " " << Hex(chars[i]);
      }
    }
  }
}

TEST(CodePageTest, AnUnknownCodePageIsRefusedWithTheKnownOnes) {
  // The message follows Known's order, and it adds the KOI8 names in parentheses after 20866 and
  // 21866.
  EXPECT_EQ(UnknownCodePageMessage("999"),
            "Unknown code page 999. Known: 437, 737, 775, 850, 852, 855, 857, 858, 860, 861, 862, 863, "
            "864, 865, 866, 869, 1250, 1251, 1252, 20866 (KOI8-R), 21866 (KOI8-U).");
}

}  // namespace
