/*
 * Drives the GLYFCONV binary through its formats: FNT, FON, PSF, PSF.GZ, BDF, PNG, HEX, C, TTF and
 * OTB. Round trips must give back the source bytes at every height, and each pair of formats must
 * print its exact report text. Sources made outside the program are read here: BDF, C and HEX
 * written by hand, PNG edited with ImageMagick and C arrays built with cc. Optional outside tools
 * are checked with Installed, and their tests skip or shrink when a tool is absent. Refusals must
 * come with their own status and message and create no destination.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "converter_run.h"
#include "formats/python_codepages.h"
#include "formats/truetype.h"
#include "glyfconv_cp437.h"
#include "support/testpc.h"

namespace {

const std::string Title = "GLYFCONV - Fonts between FNT, FON, PSF, BDF, PNG, HEX, C, TTF and OTB. Version 1.0";
// Used both to edit sheets and to make the wrongly sized PNGs; the tests that need it skip or
// leave out those cases when it is not executable.
const char* const ImageMagick = "/usr/bin/convert";

// Only asks whether the path is executable by this process; nothing is run.
bool Installed(const char* program) { return access(program, X_OK) == 0; }

// The run's text after the banner, up to the closing message.
std::string Working(const std::string& source, const std::string& destination, const std::string& report) {
  // Banner, the echo followed by an empty line, the report lines, then the fixed closing without a
  // line end; callers append Blank's line or nothing, and then "\r\n".
  return Banner(Title) + Echo("Converting file from ", source, destination, true) + report +
         "\r\nPlease wait . . . All done . . .";
}

// Takes args by value so each call gets its own copy with the options appended.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& options) {
  args.insert(args.end(), options.begin(), options.end());
  return args;
}

class GlyfConv : public ::testing::Test {
 protected:
  TempDir Dir;
};

// Every format there and back gives the very same glyphs at every height it holds;
// HEX holds 8x16 only and refuses other heights before the destination exists.
TEST_F(GlyfConv, RoundTripEveryFormatAndHeight) {
  struct Format {
    std::string Name;
    std::vector<std::string> Options;
  };
  // OUT.HEX appears twice, with and without -o, and OUT.TTF twice, plain and with /CP:866 /9. The
  // options are passed on the way back as well, so each format is read with the switches it was
  // written with.
  const Format formats[] = {{"OUT.FON", {}},     {"out.psf", {}},   {"OUT.PSF.GZ", {"/1"}}, {"out.bdf", {}},
                            {"OUT.BDF", {"/O"}}, {"Sheet.png", {}}, {"font.h", {}},         {"FONT.C", {}},
                            {"OUT.HEX", {}},     {"OUT.HEX", {"-o"}},   {"OUT.TTF", {}},        {"out.otb", {"/9"}},
                            {"OUT.TTF", {"/CP:866", "/9"}}};
  for (uint32_t height = 1; height <= 32; ++height) {
    // Every height from 1 to 32 gets its own pattern of 256 × height bytes, so a font read back at
    // the wrong height cannot match.
    const std::string font = PatternBytes(256 * height, height + 40);
    WriteHostFile("FONT.FNT", font);
    for (const Format& f : formats) {
      const std::string label = std::to_string(height) + " " + f.Name;
      std::filesystem::remove(f.Name);
      ProgramResult there = RunProgram(GLYFCONV_BIN, With({"FONT.FNT", f.Name}, f.Options));
      // HEX takes only 16 rows; any other height must end with status 13 before the destination is
      // created, and that format is then skipped for this height.
      if (f.Name == "OUT.HEX" && height != 16) {
        EXPECT_EQ(there.Status, 13) << label;
        EXPECT_FALSE(std::filesystem::exists(f.Name)) << label;
        continue;
      }
      EXPECT_EQ(there.Status, 0) << label << there.Output;
      std::filesystem::remove("BACK.FNT");
      ProgramResult back = RunProgram(GLYFCONV_BIN, With({f.Name, "BACK.FNT"}, f.Options));
      EXPECT_EQ(back.Status, 0) << label << back.Output;
      // EXPECT_TRUE on == reports only the label on a mismatch, not the two binary strings.
      EXPECT_TRUE(ReadHostFile("BACK.FNT") == font) << label;
    }
  }
}

// What the run says about each pair of formats.
TEST_F(GlyfConv, Reports) {
  // 4096 bytes are 256 glyphs of 16 rows, which the reports call 8x16.
  WriteHostFile("FONT.FNT", PatternBytes(4096, 2));
  // The family comes from the destination's name with the hyphen turned into an underscore; each
  // case appends its own charset.
  const std::string xlfd = "-GlyfDesk-my_font-Medium-R-Normal--16-160-72-72-C-80-";
  struct Case {
    std::vector<std::string> Args;
    std::string Report;
    std::string Closing;
  };
  // The cases run in order and each source after the first is a destination made by an earlier
  // case: my-font.bdf to BACK.PNG to 8x16.h to FONT.HEX to BACK.FON, and MyFont.ttf to FONT.OTB.
  // Reordering them breaks the chain. Blank({}) adds "\r\n0 of the 256 places found no glyph and
  // stay blank." after sources that place glyphs by number.
  const Case cases[] = {
      {{"FONT.FNT", "my-font.bdf"},
       "Source            : font file of 256 glyphs of 8x16\r\n"
       "Destination       : BDF 2.1 font encoded by Unicode for code page 437\r\n"
       "X font name       : " + xlfd + "ISO10646-1\r\n",
       ""},
      {{"FONT.FNT", "my-font.bdf", "/O"},
       "Source            : font file of 256 glyphs of 8x16\r\n"
       "Destination       : BDF 2.1 font encoded by code page 437 codes (/O)\r\n"
       "X font name       : " + xlfd + "IBM-CP437\r\n",
       ""},
      {{"my-font.bdf", "BACK.PNG"},
       "Source            : BDF font of 256 glyphs of 8x16, IBM-CP437\r\n"
       "Glyph order       : code page 437, by the font's codes\r\n"
       "Destination       : PNG sheet of 16 x 16 glyphs, 128x256 pixels\r\n",
       Blank({})},
      {{"BACK.PNG", "8x16.h"},
       "Source            : PNG sheet of 256 glyphs of 8x16\r\n"
       "Destination       : C array font_8x16[256][16]\r\n",
       ""},
      {{"8x16.h", "FONT.HEX"},
       "Source            : C array font_8x16[256][16]\r\n"
       "Destination       : HEX lines by Unicode for code page 437\r\n",
       ""},
      {{"FONT.HEX", "BACK.FON"},
       "Source            : HEX font of 256 glyphs of 8x16\r\n"
       "Glyph order       : code page 437, by Unicode\r\n",
       Blank({})},
      {{"FONT.FNT", "MyFont.ttf", "/9"},
       "Source            : font file of 256 glyphs of 8x16\r\n"
       "Destination       : TrueType font \"MyFont\" of 9x16 pixels as outlines\r\n"
       "Character map     : Unicode for code page 437\r\n",
       ""},
      {{"MyFont.ttf", "FONT.OTB", "/NAME:My Font"},
       "Source            : TrueType font \"MyFont\" of 9x16 pixels\r\n"
       "Glyph order       : code page 437, by the character map\r\n"
       "Destination       : OpenType bitmap font \"My Font\" of 8x16 pixels\r\n"
       "Character map     : Unicode for code page 437\r\n",
       Blank({})},
  };
  for (const Case& c : cases) {
    ProgramResult r = RunProgram(GLYFCONV_BIN, c.Args);
    EXPECT_EQ(r.Status, 0) << c.Args[1];
    EXPECT_EQ(r.Output, Working(c.Args[0], c.Args[1], c.Report) + c.Closing + "\r\n") << c.Args[1];
  }
}

// The BDF as an outside reader sees it: each ENCODING is the Unicode character of a
// code (or with /O the code), and its bitmap is that code's glyph in an 8 x H cell
// whose baseline leaves a quarter of the rows below; bdftopcf takes every one.
TEST_F(GlyfConv, BdfEncodingsAndBitmaps) {
  // Unicode characters of code page 437, used to find the ENCODING under which each code's glyph
  // must stand.
  const std::vector<char32_t> ref = ReferenceCp437();
  for (uint32_t height : {1u, 8u, 14u, 16u, 32u}) {
    const std::string font = PatternBytes(256 * height, height);
    WriteHostFile("FONT.FNT", font);
    for (bool byCodes : {false, true}) {
      const std::string label = std::to_string(height) + (byCodes ? " /O" : "");
      ASSERT_EQ(RunProgram(GLYFCONV_BIN, With({"FONT.FNT", "F.BDF"}, byCodes ? std::vector<std::string>{"/O"}
                                                                             : std::vector<std::string>{}))
                    .Status,
                0);
      std::istringstream lines(ReadHostFile("F.BDF"));
      std::string line;
      std::map<std::string, std::string> properties;
      std::map<long, std::string> bitmaps;
      long encoding = -1;
      std::string bbx;
      while (std::getline(lines, line)) {
        // The key is the word before the first space, and the value is the rest of the line, or
        // empty when there is no space.
        std::string key = line.substr(0, line.find(' '));
        std::string value = line.size() > key.size() ? line.substr(key.size() + 1) : "";
        if (key == "ENCODING") encoding = std::stol(value);
        if (key == "BBX") {
          // The baseline leaves height / 4 rows below, so 14 rows give "8 14 0 -3", with
          // FONT_ASCENT 11 and FONT_DESCENT 3.
          EXPECT_EQ(value, "8 " + std::to_string(height) + " 0 -" + std::to_string(height / 4)) << label;
        }
        if (key != "BITMAP") {
          // Only lines before the first ENCODING count as font properties, so per-glyph lines like
          // BBX or DWIDTH do not overwrite them.
          if (encoding < 0) properties[key] = value;
          continue;
        }
        std::string& glyph = bitmaps[encoding];
        // Each bitmap line is one byte in hex for the 8-pixel row; exactly height lines are read
        // after BITMAP.
        for (uint32_t y = 0; y < height && std::getline(lines, line); ++y)
          glyph += static_cast<char>(std::stoi(line, nullptr, 16));
      }
      EXPECT_EQ(properties["CHARSET_REGISTRY"], byCodes ? "\"IBM\"" : "\"ISO10646\"") << label;
      EXPECT_EQ(properties["CHARSET_ENCODING"], byCodes ? "\"CP437\"" : "\"1\"") << label;
      EXPECT_EQ(properties["FONT_ASCENT"], std::to_string(height - height / 4)) << label;
      EXPECT_EQ(properties["FONT_DESCENT"], std::to_string(height / 4)) << label;
      EXPECT_EQ(properties["CHARS"], "256") << label;
      ASSERT_EQ(bitmaps.size(), 256u) << label;
      // With /O the encoding must be the code itself; otherwise it must be ref[code], for instance
      // 263Ah for code 1.
      for (int code = 0; code < 256; ++code)
        EXPECT_TRUE(bitmaps[byCodes ? code : static_cast<long>(ref[code])] == font.substr(code * height, height))
            << label << " code " << code;
      if (Installed("/usr/bin/bdftopcf")) {
        ProgramResult pcf = RunProgram("/usr/bin/bdftopcf", {"-o", "F.PCF", "F.BDF"});
        EXPECT_EQ(pcf.Status, 0) << label << pcf.Output;
        // A PCF holding the 256 glyphs must be larger than their raw bytes, 256 × height.
        EXPECT_GT(std::filesystem::file_size("F.PCF"), 256u * height) << label;
      }
    }
  }
  // The skip comes after all checks, so without bdftopcf the BDF checks have still run and only
  // the outside reader is reported missing.
  if (!Installed("/usr/bin/bdftopcf")) GTEST_SKIP() << "bdftopcf (xfonts-utils) is not installed";
}

// A BDF from elsewhere: cells narrower than 8 and glyphs in smaller boxes stand
// where their boxes put them; unencoded glyphs and characters outside code page 437
// are passed over; the first glyph for a code wins; the charset decides whether
// encodings are Unicode or codes, and /O takes them as codes.
TEST_F(GlyfConv, ReadsBdfFromElsewhere) {
  auto bdf = [](const std::string& charset, const std::string& properties) {
    // FONTBOUNDINGBOX 6 6 -1 -1 with FONT_ASCENT 5 puts cell column 0 at x = -1 and row 0 at y =
    // 4. Glyph boxes are placed relative to that origin.
    return "STARTFONT 2.1\r\nCOMMENT made by hand\r\nFONT -Misc-Hand-Medium-R-Normal--6-60-75-75-C-60-" + charset +
           "\r\nSIZE 6 75 75\r\nFONTBOUNDINGBOX 6 6 -1 -1\r\nSTARTPROPERTIES 2\r\n" + properties +
           "FONT_ASCENT 5\r\nENDPROPERTIES\r\nCHARS 6\r\n"
           // the cell itself: 6 wide from x = -1, rows from y = 4 down to y = -1
           "STARTCHAR A\r\nENCODING 65\r\nSWIDTH 500 0\r\nDWIDTH 6 0\r\nBBX 6 6 -1 -1\r\nBITMAP\r\n"
           "FC\r\n84\r\n84\r\nFC\r\n84\r\n84\r\nENDCHAR\r\n"
           // a 2 x 2 box at x 1, y 0: columns 2 and 3 of the cell, rows 3 and 4
           "STARTCHAR smile\r\nENCODING 9786\r\nBBX 2 2 1 0\r\nBITMAP\r\nC0\r\n40\r\nENDCHAR\r\n"
           // a second glyph for the same character, and one padded to 16 bits
           "STARTCHAR again\r\nENCODING 9786\r\nBBX 6 6 -1 -1\r\nBITMAP\r\nFC\r\nFC\r\nFC\r\nFC\r\nFC\r\nFC\r\nENDCHAR\r\n"
           "STARTCHAR wide\r\nENCODING 1\r\nBBX 1 1 -1 4\r\nBITMAP\r\nFFFF\r\nENDCHAR\r\n"
           "STARTCHAR han\r\nENCODING 19968\r\nBBX 6 1 -1 2\r\nBITMAP\r\nFC\r\nENDCHAR\r\n"
           "STARTCHAR loose\r\nENCODING -1 66\r\nBBX 6 1 -1 2\r\nBITMAP\r\nFC\r\nENDCHAR\r\nENDFONT\r\n";
  };
  // FCh sets the six left bits, so the letter's 6-pixel rows fill the cell's columns 0 to 5 with
  // no shift.
  const std::string letterA = std::string("\xFC\x84\x84\xFC\x84\x84", 6);
  // A 6-row font, zero everywhere except the given codes.
  auto fontWith = [](std::map<int, std::string> glyphs) {
    std::string font(256 * 6, '\0');
    for (const auto& [code, rows] : glyphs) font.replace(code * 6, 6, rows);
    return font;
  };
  // The 2 x 2 box at x 1, y 0 lands in columns 2 and 3. Its first row, y 1, is cell row 3 with
  // C0h, giving bits 20h | 10h = 30h. Its second row, y 0, is row 4 with 40h, giving column 3,
  // 10h. The later "again" glyph for 263Ah is ignored because the first glyph wins.
  const std::string smile = std::string("\0\0\0\x30\x10\0", 6);
  // Read by codes, ENCODING 1 is the "wide" glyph: one pixel at x -1, y 4, which is column 0 of
  // row 0, so 80h. Only the first of its 16 padded bits counts. 263Ah and 4E00h are then outside 0
  // to 255 and passed over.
  const std::string top = std::string("\x80\0\0\0\0\0", 6);
  struct Case {
    std::string Charset;
    std::string Properties;
    std::vector<std::string> Options;
    std::string Order;
    std::string Font;
    std::vector<int> Missing;
  };
  const std::string iso = "CHARSET_REGISTRY \"ISO10646\"\r\nCHARSET_ENCODING \"1\"\r\n";
  const std::string ibm = "CHARSET_REGISTRY \"IBM\"\r\nCHARSET_ENCODING \"CP437\"\r\n";
  // By Unicode, 263Ah is code 1 and U+0001 has no place, so code 1 gets the smile; by codes it
  // gets the top pixel. Either way only codes 1 and 65 are placed, and the other 254 stay blank.
  const Case cases[] = {
      {"ISO10646-1", iso, {}, "code page 437, by Unicode", fontWith({{65, letterA}, {1, smile}}), AllCodesBut({1, 65})},
      // without charset properties the FONT name tells
      {"ISO8859-1", "", {}, "code page 437, by Unicode", fontWith({{65, letterA}, {1, smile}}), AllCodesBut({1, 65})},
      {"IBM-CP437", ibm, {}, "code page 437, by the font's codes", fontWith({{65, letterA}, {1, top}}), AllCodesBut({1, 65})},
      {"KOI8-R", "", {"/O"}, "the font's codes as code page 437 (/O)", fontWith({{65, letterA}, {1, top}}), AllCodesBut({1, 65})},
  };
  for (const Case& c : cases) {
    WriteHostFile("HAND.BDF", bdf(c.Charset, c.Properties));
    std::filesystem::remove("HAND.FNT");
    ProgramResult r = RunProgram(GLYFCONV_BIN, With({"HAND.BDF", "HAND.FNT"}, c.Options));
    EXPECT_EQ(r.Status, 0) << c.Charset;
    EXPECT_EQ(r.Output, Working("HAND.BDF", "HAND.FNT",
                                "Source            : BDF font of 5 glyphs of 6x6, " + c.Charset +
                                    "\r\nGlyph order       : " + c.Order + "\r\n") +
                            Blank(c.Missing) + "\r\n")
        << c.Charset;
    EXPECT_TRUE(ReadHostFile("HAND.FNT") == c.Font) << c.Charset;
  }
  // A charset that names a code page is read by its codes in that code page, whatever
  // /CP says; one that names none is refused.
  const std::vector<char32_t> koi8r = PythonPage(20866, ReferenceCp437());
  // PythonPage yields fewer than 256 characters when python3 or its codec cannot be used, and the
  // rest of the test is then not run.
  ASSERT_EQ(koi8r.size(), 256u) << "python3 and its codecs are needed";
  WriteHostFile("KOI.BDF", bdf("KOI8-R", ""));
  // The KOI8-R charset fixes the code page, so /CP:852 must give the same report, font and blank
  // list as no option.
  for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"/CP:852"}}) {
    ProgramResult r = RunProgram(GLYFCONV_BIN, With({"KOI.BDF", "KOI.FNT"}, options));
    EXPECT_EQ(r.Status, 0);
    // Blank lists the missing codes with their KOI8-R characters, not code page 437's.
    EXPECT_EQ(r.Output, Working("KOI.BDF", "KOI.FNT",
                                "Source            : BDF font of 5 glyphs of 6x6, KOI8-R\r\n"
                                "Glyph order       : KOI8-R, by the font's codes\r\n") +
                            Blank(AllCodesBut({1, 65}), koi8r) + "\r\n");
    EXPECT_TRUE(ReadHostFile("KOI.FNT") == fontWith({{65, letterA}, {1, top}}));
  }
  WriteHostFile("CYR.BDF", bdf("ISO8859-5", ""));
  ProgramResult r = RunProgram(GLYFCONV_BIN, {"CYR.BDF", "CYR.FNT"});
  // ISO8859-5 names neither Unicode nor a known code page: status 11, with no CYR.FNT created.
  EXPECT_EQ(r.Status, 11);
  EXPECT_FALSE(std::filesystem::exists("CYR.FNT"));
}

// ImageMagick's own PNG: a sheet saved in other pixel formats comes back the same,
// and one pixel drawn or rubbed out comes back as exactly that pixel of that glyph.
TEST_F(GlyfConv, SheetEditedInAnImageEditor) {
  if (!Installed(ImageMagick)) GTEST_SKIP() << "ImageMagick is not installed";
  // A 14-row font gives a sheet of 16 × 16 cells of 8 × 14 pixels, 128 × 224 in all.
  const std::string font = PatternBytes(256 * 14, 8);
  WriteHostFile("FONT.FNT", font);
  ASSERT_EQ(RunProgram(GLYFCONV_BIN, {"FONT.FNT", "SHEET.PNG"}).Status, 0);
  struct Edit {
    std::vector<std::string> Args;  // ImageMagick's, between the input and the output
    int Code, Row, Column;          // the pixel changed, Code -1 for none
    bool Ink;
  };
  // For 41h, 65 = 4 × 16 + 1 gives grid row 4, column 1. Point 13,59 is then column 13 - 8 = 5 and
  // row 59 - 56 = 3. For FFh the cell starts at 120,210, so 127,223 is column 7, row 13. Dark
  // greys count as ink and light ones as blank.
  const Edit edits[] = {
      {{"-type", "TrueColorAlpha"}, -1, 0, 0, false},
      {{"-type", "Grayscale", "-depth", "8"}, -1, 0, 0, false},
      // glyph 41h stands in grid row 4, column 1: its cell starts at x 8, y 56
      {{"-fill", "black", "-draw", "point 13,59"}, 0x41, 3, 5, true},
      {{"-fill", "white", "-draw", "point 13,59"}, 0x41, 3, 5, false},
      {{"-fill", "rgb(40,40,40)", "-draw", "point 127,223"}, 0xFF, 13, 7, true},
      {{"-fill", "rgb(200,200,200)", "-draw", "point 0,0"}, 0x00, 0, 0, false},
      // 16 bits with no colour space said: a grey a little darker than the middle is ink
      {{"-fill", "rgb(120,120,120)", "-draw", "point 13,59", "-strip", "-define", "png:bit-depth=16", "-define",
        "png:color-type=0"},
       0x41, 3, 5, true},
  };
  for (const Edit& e : edits) {
    std::vector<std::string> args = {"SHEET.PNG"};
    args.insert(args.end(), e.Args.begin(), e.Args.end());
    args.push_back("EDITED.PNG");
    // ImageMagick's arguments are the sheet, the edit and the output name; a failed edit stops the
    // test because later edits would compare against a missing file.
    ASSERT_EQ(RunProgram(ImageMagick, args).Status, 0) << e.Args.back();
    std::filesystem::remove("BACK.FNT");
    ProgramResult r = RunProgram(GLYFCONV_BIN, {"EDITED.PNG", "BACK.FNT"});
    EXPECT_EQ(r.Status, 0) << e.Args.back() << r.Output;
    std::string expected = font;
    if (e.Code >= 0) {
      char& row = expected[e.Code * 14 + e.Row];
      // 80h >> Column picks the pixel's bit: column 5 is 04h, set for ink and cleared otherwise.
      row = static_cast<char>(e.Ink ? row | 0x80 >> e.Column : row & ~(0x80 >> e.Column));
    }
    EXPECT_TRUE(ReadHostFile("BACK.FNT") == expected) << e.Args.back();
  }
}

// The header compiles as C and C++ without a warning, its array is the font, and a
// .C file links as the array's definition; the names come from the file names (one
// that is a digit or a C keyword first is given a prefix).
TEST_F(GlyfConv, CArraysCompile) {
  if (!Installed("/usr/bin/cc")) GTEST_SKIP() << "cc (Debian package gcc) is not installed";
  // 10 rows, so every array is [256][10] and 2560 bytes, the size check.c reads back.
  const std::string font = PatternBytes(256 * 10, 3);
  WriteHostFile("FONT.FNT", font);
  // The array names follow from the file names: my-font.h gives my_font; 10rows, int, _Bool and
  // NULL get the prefix font_ (font_Bool drops the leading underscore), as check.c expects.
  ASSERT_EQ(RunProgram(GLYFCONV_BIN, {"FONT.FNT", "my-font.h"}).Status, 0);
  ASSERT_EQ(RunProgram(GLYFCONV_BIN, {"FONT.FNT", "10rows.c"}).Status, 0);
  ASSERT_EQ(RunProgram(GLYFCONV_BIN, {"FONT.FNT", "int.c"}).Status, 0);
  ASSERT_EQ(RunProgram(GLYFCONV_BIN, {"FONT.FNT", "_Bool.h"}).Status, 0);
  ASSERT_EQ(RunProgram(GLYFCONV_BIN, {"FONT.FNT", "NULL.c"}).Status, 0);
  // my-font.h is included twice on purpose, so the header must survive a second inclusion without
  // a redefinition.
  WriteHostFile("check.c",
                "#include <stdio.h>\n#include <string.h>\n#include \"my-font.h\"\n#include \"my-font.h\"\n#include \"_Bool.h\"\n"
                "extern const unsigned char font_10rows[256][10], font_int[256][10], font_NULL[256][10];\n"
                "int main(void) {\n  unsigned char b[2560];\n  FILE* f = fopen(\"FONT.FNT\", \"rb\");\n"
                "  if (!f || fread(b, 1, sizeof b, f) != sizeof b) return 2;\n"
                "  return sizeof my_font != sizeof b || memcmp(b, my_font, sizeof b) != 0 ||\n"
                "         memcmp(b, font_10rows, sizeof b) != 0 || memcmp(b, font_int, sizeof b) != 0 ||\n"
                "         memcmp(b, font_Bool, sizeof b) != 0 || memcmp(b, font_NULL, sizeof b) != 0;\n}\n");
  // -pedantic with -Werror makes any warning in the generated header or .c files fail the compile;
  // the three .c files supply the extern arrays.
  ProgramResult cc = RunProgram("/usr/bin/cc", {"-std=c99", "-Wall", "-Wextra", "-pedantic", "-Werror", "-o",
                                                "check", "check.c", "10rows.c", "int.c", "NULL.c"});
  ASSERT_EQ(cc.Status, 0) << cc.Output;
  // check returns 0 only when every array equals FONT.FNT byte for byte.
  EXPECT_EQ(RunProgram("./check", {}).Status, 0);
}

// A header included from two C files of one program links: each has its own array.
TEST_F(GlyfConv, HeaderIncludedTwiceLinks) {
  if (!Installed("/usr/bin/cc")) GTEST_SKIP() << "cc (Debian package gcc) is not installed";
  WriteHostFile("FONT.FNT", PatternBytes(256 * 8, 4));
  ASSERT_EQ(RunProgram(GLYFCONV_BIN, {"FONT.FNT", "font8.h"}).Status, 0);
  // font8.h starts with a letter, so the array takes the name font8 with no prefix.
  WriteHostFile("one.c", "#include \"font8.h\"\nint first(void) { return font8[65][3]; }\n");
  WriteHostFile("two.c", "#include \"font8.h\"\nint first(void);\nint main(void) { return first() != font8[65][3]; }\n");
  ProgramResult cc = RunProgram("/usr/bin/cc", {"-std=c99", "-Wall", "-Werror", "-o", "two", "one.c", "two.c"});
  ASSERT_EQ(cc.Status, 0) << cc.Output;
  // two returns 0 only when both files saw the same byte for glyph 65, row 3.
  EXPECT_EQ(RunProgram("./two", {}).Status, 0);
}

// C source from elsewhere: the first [256][H] array, its numbers in any C form,
// glyphs in braces or not, numbers left out being 0.
TEST_F(GlyfConv, ReadsCArraysFromElsewhere) {
  // Traps for the reader: the string literal that looks like an array, and the [256][ROWS] array
  // whose size is not a number. The rows 0x81, 0201 octal, 0b10000001u and 129 are all 81h, and
  // the trailing comma is allowed.
  const std::string flat =
      "// a font\n#define ROWS 2\n#include <stdint.h>\nstatic const char *s = \"[256][2] = {\";\n"
      "static const uint8_t ega_font[256][ROWS] = {0};\n"  // not a number: passed over
      "static const uint8_t ega_font[256][2] = {\n  0x81, 0201, 0b10000001u, /* 3: */ 129, 255,\n};\nint after;\n";
  // In braces each glyph is one pair: {1} gives 1,0 and {} gives 0,0, so the first four glyphs are
  // 1 0, 2 3, 0 0, 4 5.
  const std::string braced = "unsigned char bits[ 256 ][ 2 ]={{1},{2,3},{},{4,5}};\n";
  std::string expectFlat(512, '\0'), expectBraced(512, '\0');
  expectFlat.replace(0, 5, "\x81\x81\x81\x81\xFF");
  expectBraced.replace(0, 8, std::string("\1\0\2\3\0\0\4\5", 8));
  WriteHostFile("FLAT.C", flat);
  WriteHostFile("BRACED.H", braced);
  for (auto [name, expected] : {std::pair{"FLAT.C", expectFlat}, std::pair{"BRACED.H", expectBraced}}) {
    std::filesystem::remove("BACK.FNT");
    ProgramResult r = RunProgram(GLYFCONV_BIN, {name, "BACK.FNT"});
    EXPECT_EQ(r.Status, 0) << name << r.Output;
    EXPECT_TRUE(ReadHostFile("BACK.FNT") == expected) << name;
  }
}

// Unifont's lines: glyphs 16 wide are passed over like characters outside code page
// 437, numbers may have up to 6 digits and lower-case letters, lines may end in CR LF;
// with /O the numbers are codes.
TEST_F(GlyfConv, ReadsHexFromElsewhere) {
  // 32 hex digits are 16 rows of one byte each.
  const std::string a = "00183C66C3C3FFC3C3C3C30000000000";
  // 263a has 64 digits, a glyph 16 wide, and is passed over. 01F600 has six digits and lies
  // outside code page 437. 0001 has no place by Unicode but is code 1 with /O. The second 0041
  // loses to the first.
  const std::string hex = "0041:" + a + "\r\n263a:" + std::string(64, 'F') + "\r\n\r\n01F600:" + std::string(32, 'F') +
                          "\n0001:" + std::string(32, '1') + "\n0041:" + std::string(32, 'F') + "\n";
  WriteHostFile("SOME.HEX", hex);
  std::string glyphA;
  for (size_t i = 0; i < a.size(); i += 2) glyphA += static_cast<char>(std::stoi(a.substr(i, 2), nullptr, 16));
  std::string byUnicode(4096, '\0'), byCodes(4096, '\0');
  byUnicode.replace(0x41 * 16, 16, glyphA);
  byCodes.replace(0x41 * 16, 16, glyphA);
  byCodes.replace(0x01 * 16, 16, std::string(16, '\x11'));
  ProgramResult r = RunProgram(GLYFCONV_BIN, {"SOME.HEX", "U.FNT"});
  EXPECT_EQ(r.Status, 0);
  // Five glyph lines are counted, one of them 16 wide; only code 65 is placed, so the other 255
  // stay blank.
  EXPECT_EQ(r.Output, Working("SOME.HEX", "U.FNT",
                              "Source            : HEX font of 5 glyphs of 8x16 (1 of them 16 wide, passed over)\r\n"
                              "Glyph order       : code page 437, by Unicode\r\n") +
                          Blank(AllCodesBut({65})) + "\r\n");
  EXPECT_TRUE(ReadHostFile("U.FNT") == byUnicode);
  // With /O the numbers are codes, so 0001 now fills code 1 with 11h rows as well.
  ASSERT_EQ(RunProgram(GLYFCONV_BIN, {"SOME.HEX", "C.FNT", "/O"}).Status, 0);
  EXPECT_TRUE(ReadHostFile("C.FNT") == byCodes);
}

// Every refusal comes before the destination exists, with its own status, and the

// The family (given, else the destination's name before its dot), the cells and the
// code page of the character map, as the reader finds them in the file made; the
// glyphs of every code the page has come back.
TEST_F(GlyfConv, TrueTypeFamilyCellsAndCodePage) {
  const std::string font = PatternBytes(4096, 9);
  WriteHostFile("FONT.FNT", font);
  struct Case {
    std::string Name;
    std::vector<std::string> Options;
    std::string Family;
    bool NineDot;
    uint16_t CodePage;
  };
  // The family is the name before the first dot unless /NAME gives one; "-9" and "-name:" show the
  // dash, lower-case forms. /CP:866 sets the code page of the character map.
  const Case cases[] = {
      {"MyFont.ttf", {}, "MyFont", false, 437},
      {"my.font.otb", {"/NAME:Family Name"}, "Family Name", false, 437},
      {"NINE.TTF", {"-9", "-name:Ré 9"}, "Ré 9", true, 437},
      {"CYR.OTB", {"/CP:866"}, "CYR", false, 866},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_EQ(RunProgram(GLYFCONV_BIN, With({"FONT.FNT", c.Name}, c.Options)).Status, 0);
    const std::string made = ReadHostFile(c.Name);
    // The file is read back through the character maps of both code pages; only its own page may
    // place code 80h.
    for (uint16_t number : {uint16_t{437}, uint16_t{866}}) {
      const CodePage& page = PageOrDefault(number);
      std::array<char32_t, 256> characters;
      for (int code = 0; code < 256; ++code) characters[code] = NumberOfCode(code, page, false);
      Cp437Font back;
      TrueTypeFacts facts;
      ASSERT_EQ(ReadTrueType({made.begin(), made.end()}, back, characters, facts), FontOk);
      EXPECT_EQ(facts.Family, c.Family);
      EXPECT_EQ(facts.NineDot, c.NineDot);
      // Read in its own code page every code is there; in the other, 80h (Ç, А) is not.
      EXPECT_EQ(back.Placed[0x80], number == c.CodePage) << number;
      if (number == c.CodePage) EXPECT_TRUE(std::string(back.Glyphs.begin(), back.Glyphs.end()) == font);
    }
  }
}
// message of status 5 names the kind the source's name promised.
TEST_F(GlyfConv, Refusals) {
  WriteHostFile("FONT.FNT", PatternBytes(4096, 5));
  WriteHostFile("F14.FNT", PatternBytes(256 * 14, 5));
  // GOOD.BDF, made by the program itself, is the base that the broken BDF fixtures alter.
  ASSERT_EQ(RunProgram(GLYFCONV_BIN, {"FONT.FNT", "GOOD.PNG"}).Status, 0);
  ASSERT_EQ(RunProgram(GLYFCONV_BIN, {"FONT.FNT", "GOOD.BDF"}).Status, 0);
  const std::string good = ReadHostFile("GOOD.BDF");
  // Replaces only the first occurrence, so each BBX change touches a single glyph.
  auto bdfWith = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    return text.replace(text.find(from), from.size(), to);
  };
  // ones(257) gives one value more than a [256][1] array holds, for LONG.H.
  auto ones = [](int count) {
    std::string list = "1";
    for (int i = 1; i < count; ++i) list += ", 1";
    return list;
  };
  struct Fixture {
    std::string Name;
    std::string Bytes;
  };
  // WIDE.PNG and ODD.PNG start empty; when ImageMagick is present they are redrawn with the wrong
  // sizes and their cases are added below. JUNK.OTB holds BDF text.
  const Fixture fixtures[] = {
      {"JUNK.BDF", "STARTFONT? no\n"},
      {"CUT.BDF", good.substr(0, good.size() / 2)},
      {"NOHEX.BDF", bdfWith("BITMAP\n", "BITMAP\nZZ\n")},
      {"WIDE.BDF", bdfWith("FONTBOUNDINGBOX 8 16 0 -4", "FONTBOUNDINGBOX 9 16 0 -4")},
      {"WIDEGLYPH.BDF", bdfWith("BBX 8 16 0 -4\nBITMAP", "BBX 8 16 1 -4\nBITMAP")},
      {"TALL.BDF", bdfWith("FONTBOUNDINGBOX 8 16 0 -4", "FONTBOUNDINGBOX 8 33 0 -4")},
      {"OUTSIDE.BDF", bdfWith("BBX 8 16 0 -4\nBITMAP", "BBX 8 16 0 -3\nBITMAP")},
      {"KOI.BDF", bdfWith("\"ISO10646\"", "\"KOI8\"")},
      {"JUNK.PNG", "\x89PNG but not really"},
      {"WIDE.PNG", ""},
      {"ODD.PNG", ""},
      {"JUNK.HEX", "0041:0000\n"},
      {"WIDE.HEX", "263A:" + std::string(64, '0') + "\n"},
      {"JUNK.C", "int x[256][16];\n"},
      {"TALL.H", "const unsigned char f[256][33] = {0};\n"},
      {"LONG.H", "const unsigned char f[256][1] = {" + ones(257) + "};\n"},
      {"BIG.H", "const unsigned char f[256][1] = {256};\n"},
      {"JUNK.TTF", std::string("\0\1\0\0\0\0", 6)},
      {"JUNK.OTB", good},
  };
  for (const Fixture& f : fixtures) WriteHostFile(f.Name, f.Bytes);
  if (Installed(ImageMagick)) {
    // 136x256 is 8 pixels too wide for a sheet; 128x250 is not a multiple of 16 high.
    RunProgram(ImageMagick, {"GOOD.PNG", "-extent", "136x256", "WIDE.PNG"});
    RunProgram(ImageMagick, {"GOOD.PNG", "-extent", "128x250", "ODD.PNG"});
  }
  const std::string tooWide = "Error: Source glyphs are not 8 pixels wide!";
  const std::string tooTall = "Error: Source height is not 1 to 32 rows!";
  struct Case {
    std::vector<std::string> Args;
    int Status;
    std::string Message;
  };
  // Status 1 for the syntax and bad switches, 2 for a missing source, 3 for an uncreatable
  // destination, 4 for an unknown extension (FONT.GZ is not .PSF.GZ). 5 for a source not of its
  // kind, 6 too wide, 7 too tall. 10 for the same file in other case, 11 for an unknown charset,
  // 13 for HEX with 14 rows.
  const Case cases[] = {
      {{"FONT.FNT"}, 1, "Syntax: [source_file] [destination_file] [/CP:nnn] [/PSF1|/PSF2] [/O] [/9] [/NAME:family]\r\n"
                        "  Formats by extension: .FNT .FON .PSF .PSF.GZ .BDF .PNG .HEX .H .C .TTF .OTB\r\n"
                        "  /CP:nnn the font's code page (437; 737-869, 1250-1252, KOI8-R, KOI8-U);\r\n"
                        "  /PSF1 or /PSF2 the PSF version (else 1 where it fits); /O takes the codes as\r\n"
                        "  they stand: a PSF's own glyph order, and BDF encodings and HEX numbers 0 to 255\r\n"
                        "  instead of Unicode; /9 gives a .TTF or .OTB 9-pixel cells, /NAME: its family\r\n"
                        "  (else the file name's)."},
      {{"FONT.FNT", "OUT.TTF", "/NAME:"}, 1, ""},
      {{"FONT.FNT", "OUT.BDF", "/P"}, 1, ""},
      {{"FONT.FNT", "OUT.BDF", "/PSF3"}, 1, ""},
      {{"FONT.FNT", "OUT.BDF", "/CP:999"}, 1,
       "Unknown code page 999. Known: 437, 737, 775, 850, 852, 855, 857, 858, 860, 861, 862, 863, 864, 865, 866, "
       "869, 1250, 1251, 1252, 20866 (KOI8-R), 21866 (KOI8-U)."},
      {{"FONT.FNT", "OUT.BDF", "/cp:"}, 1, ""},
      {{"FONT.FNT", "OUT.TXT"}, 4, "Error: Names must end in .FNT, .FON, .PSF, .PSF.GZ, .BDF, .PNG, .HEX, .H, .C, .TTF or .OTB!"},
      {{"FONT.GZ", "OUT.BDF"}, 4, ""},
      {{"MISSING.BDF", "OUT.FNT"}, 2, "Error: Cannot open Source File MISSING.BDF: not found"},
      {{"FONT.FNT", "NODIR/OUT.BDF"}, 3, "Error: Cannot create Destination File NODIR/OUT.BDF: no such folder"},
      {{"JUNK.BDF", "OUT.FNT"}, 5, "Error: Source is not a BDF font!"},
      {{"CUT.BDF", "OUT.FNT"}, 5, ""},
      {{"NOHEX.BDF", "OUT.FNT"}, 5, ""},
      {{"OUTSIDE.BDF", "OUT.FNT"}, 5, ""},
      {{"JUNK.PNG", "OUT.FNT"}, 5, "Error: Source is not a PNG font sheet!\r\nlibpng: PNG file corrupted by ASCII conversion."},
      {{"JUNK.HEX", "OUT.FNT"}, 5, "Error: Source is not a HEX font!"},
      {{"JUNK.C", "OUT.FNT"}, 5, "Error: Source is not a C font array!"},
      {{"LONG.H", "OUT.FNT"}, 5, ""},
      {{"JUNK.TTF", "OUT.FNT"}, 5, "Error: Source is not a TrueType font!"},
      {{"JUNK.OTB", "OUT.FNT"}, 5, "Error: Source is not a bitmap OpenType font!"},
      {{"BIG.H", "OUT.FNT"}, 5, ""},
      {{"WIDE.BDF", "OUT.FNT"}, 6, tooWide},
      {{"WIDEGLYPH.BDF", "OUT.FNT"}, 6, tooWide},
      {{"WIDE.HEX", "OUT.FNT"}, 6, tooWide},
      {{"TALL.BDF", "OUT.FNT"}, 7, tooTall},
      {{"TALL.H", "OUT.FNT"}, 7, tooTall},
      {{"GOOD.BDF", "good.bdf"}, 10, "Error: Source and destination are the same file!"},
      {{"KOI.BDF", "OUT.FNT"}, 11,
       "Error: Source is neither in Unicode nor in a known code page (/O takes its codes as they are)!"},
      {{"F14.FNT", "OUT.HEX"}, 13, "Error: A .HEX file holds glyphs of 16 rows; the source has another height!"},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  if (Installed(ImageMagick)) {
    const std::string sizes =
        "A sheet is 128 pixels wide (or 256, 384, ... 1024 for a sheet scaled 2, 3, ... 8 times) and 16 to 512 rows "
        "high in steps of 16, times the same scale; this one is ";
    all.push_back({{"WIDE.PNG", "OUT.FNT"}, 6, tooWide + "\r\n" + sizes + "136x256."});
    all.push_back({{"ODD.PNG", "OUT.FNT"}, 7, tooTall + "\r\n" + sizes + "128x250."});
  }
  for (const Case& c : all) {
    const std::string label = c.Args[0] + " " + (c.Args.size() > 1 ? c.Args[1] : "");
    ProgramResult r = RunProgram(GLYFCONV_BIN, c.Args);
    EXPECT_EQ(r.Status, c.Status) << label;
    // An empty Message checks only the status; otherwise the whole output must be the banner, the
    // message and an empty line.
    if (!c.Message.empty()) {
      EXPECT_EQ(r.Output, Banner(Title) + c.Message + "\r\n\r\n") << label;
    }
    // A refusal may leave none of the destination names behind.
    for (const char* out : {"OUT.FNT", "OUT.BDF", "OUT.HEX", "OUT.TXT"})
      EXPECT_FALSE(std::filesystem::exists(out)) << label << " " << out;
  }
  // The refusal for GOOD.BDF and good.bdf must not have touched the source.
  EXPECT_EQ(ReadHostFile("GOOD.BDF"), good);
}

}  // namespace
