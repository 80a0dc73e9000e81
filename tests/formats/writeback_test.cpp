// Fonts made by other systems' tools, read, one pixel flipped, written back: the file
// differs from the original only in that pixel's byte (a packed font once inflated,
// a sheet in its decoded pixels), and the format's own tool still reads it.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <filesystem>
#include <functional>

#include "converters/converter_run.h"
#include "formats/fontsource.h"
#include "support/testpc.h"

namespace {

const std::string ConsoleFonts = "/usr/share/consolefonts/";
const std::string XFonts = "/usr/share/fonts/X11/misc/";

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }
std::string Text(const std::vector<uint8_t>& b) { return {b.begin(), b.end()}; }

std::string Gunzip(const std::string& packed) {
  z_stream z = {};
  inflateInit2(&z, 16 + MAX_WBITS);
  std::string out(8 << 20, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = static_cast<uInt>(packed.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&z, Z_FINISH);
  out.resize(rc == Z_STREAM_END ? z.total_out : 0);
  inflateEnd(&z);
  return out;
}

// RGBA, 8 bits a channel, as libpng decodes it; empty when it cannot.
std::string Decoded(const std::string& png, uint32_t& width) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
  image.format = PNG_FORMAT_RGBA;
  std::string pixels(PNG_IMAGE_SIZE(image), '\0');
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  width = image.width;
  return pixels;
}

// Where two strings of one size differ.
std::vector<size_t> Differences(const std::string& a, const std::string& b) {
  std::vector<size_t> at;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] != b[i]) at.push_back(i);
  return at;
}


int Tool(const std::string& program, const std::vector<std::string>& args) {
  return RunProgram(program.c_str(), args).Status;
}

class WriteBack : public ::testing::Test {
 protected:
  TempDir Dir;
};

TEST_F(WriteBack, OnePixelChangesOneByte) {
  const std::string hexA = "00000000183C66C3C3FFC3C3C3000000";
  std::string hex = "0020:" + std::string(32, '0') + "\n0041:" + hexA + "\n0042:" + std::string(32, 'f') + "\n";
  std::string carray = "/* by hand */\nconst unsigned char my_font[256][2] = {\n";
  for (int code = 0; code < 256; ++code) carray += "  0x" + std::string(code % 2 ? "0f" : "F0") + ", 0x00,\n";
  carray += "};\n";
  struct Case {
    std::string Name;
    FontKind Kind;
    // Makes FILE from the outside font; false when its tool is missing.
    std::function<void()> Make;
    int Code, Row, Column;
    // The tool of the format that must still read OUT (and BACK, inflated), or "".
    std::vector<std::string> Check;
  };
  const Case cases[] = {
      {"PSF 1 packed", KindPsfGz, [] { std::filesystem::copy(ConsoleFonts + "Lat2-VGA8.psf.gz", "FILE"); }, 'A', 3, 2,
       {"/usr/bin/psfxtable", "-i", "BACK", "-ot", "TABLE"}},
      {"PSF 2 with kbd's table", KindPsf,
       [] {
         WriteHostFile("L15.PSF", Gunzip(ReadHostFile(ConsoleFonts + "Lat15-Fixed16.psf.gz")));
         // A PSF 2 of the font's glyphs with the table kbd takes from it.
         ASSERT_EQ(Tool("/usr/bin/psfxtable", {"-i", "L15.PSF", "-ot", "L15.TAB"}), 0);
         WriteHostFile("L15.FNT", ReadHostFile("L15.PSF").substr(4, 4096));
         ASSERT_EQ(RunProgram(GLYFCONV_BIN, {"L15.FNT", "L15-2.PSF", "/PSF2"}).Status, 0);
         ASSERT_EQ(Tool("/usr/bin/psfxtable", {"-i", "L15-2.PSF", "-it", "L15.TAB", "-o", "FILE"}), 0);
       },
       0xDB, 15, 7, {"/usr/bin/psfxtable", "-i", "BACK", "-ot", "TABLE"}},
      {"BDF 6x13", KindBdf,
       [] { ASSERT_EQ(Tool("/usr/bin/pcf2bdf", {"-o", "FILE", XFonts + "6x13.pcf.gz"}), 0); }, 'g', 9, 1,
       {"/usr/bin/bdftopcf", "-o", "OUT.PCF", "BACK"}},
      {"BDF 8x13", KindBdf,
       [] { ASSERT_EQ(Tool("/usr/bin/pcf2bdf", {"-o", "FILE", XFonts + "8x13.pcf.gz"}), 0); }, 0xC4, 0, 0,
       {"/usr/bin/bdftopcf", "-o", "OUT.PCF", "BACK"}},
      {"PNG sheet zoomed 2x", KindPng,
       [] {
         WriteHostFile("F.FNT", PatternBytes(256 * 8, 7));
         ASSERT_EQ(RunProgram(GLYFCONV_BIN, {"F.FNT", "S.PNG"}).Status, 0);
         ASSERT_EQ(Tool("/usr/bin/convert", {"S.PNG", "-scale", "200%", "-type", "TrueColor", "PNG:FILE"}), 0);
       },
       0x41, 5, 6, {"/usr/bin/identify", "PNG:BACK"}},
      {"HEX by hand", KindHex, [hex] { WriteHostFile("FILE", hex); }, 'B', 7, 3, {}},
      {"C by hand", KindC, [carray] { WriteHostFile("FILE", carray); }, 0x99, 1, 4,
       {"/usr/bin/cc", "-c", "-x", "c", "-o", "OUT.O", "BACK"}},
  };
  for (const Case& c : cases) {
    std::filesystem::remove("FILE");
    c.Make();
    ASSERT_TRUE(std::filesystem::exists("FILE")) << c.Name;
    const std::string original = ReadHostFile("FILE");
    FontSource source;
    ASSERT_EQ(ReadFontSource(c.Kind, Bytes(original), false, DefaultCodePage, source), FontOk) << c.Name << source.Why;
    Cp437Font edited = source.Font;
    edited.Glyphs[size_t(c.Code) * edited.Height + c.Row] ^= static_cast<uint8_t>(0x80 >> c.Column);
    std::vector<uint8_t> out;
    std::string why;
    ASSERT_TRUE(WriteFontBack(source, edited, out, why)) << c.Name << why;
    // Read again, it is the edited font.
    FontSource again;
    ASSERT_EQ(ReadFontSource(c.Kind, out, false, DefaultCodePage, again), FontOk) << c.Name;
    EXPECT_TRUE(again.Font.Glyphs == edited.Glyphs) << c.Name;
    std::string was = original, now = Text(out);
    if (c.Kind == KindPsfGz) {
      was = Gunzip(was);
      now = Gunzip(now);
    }
    if (c.Kind == KindPng) {
      uint32_t width = 0;
      was = Decoded(was, width);
      now = Decoded(now, width);
      ASSERT_EQ(width, 256u) << c.Name;
      // The 2 x 2 block of the pixel.
      const uint32_t x = (c.Code % 16 * 8 + c.Column) * 2, y = (c.Code / 16 * 8 + c.Row) * 2;
      std::vector<size_t> block;
      for (uint32_t dy = 0; dy < 2; ++dy)
        for (uint32_t dx = 0; dx < 2; ++dx)
          for (uint32_t channel = 0; channel < 3; ++channel)
            block.push_back(((y + dy) * width + x + dx) * 4 + channel);
      EXPECT_EQ(Differences(was, now), block) << c.Name;
    } else {
      ASSERT_EQ(was.size(), now.size()) << c.Name;
      const std::vector<size_t> at = Differences(was, now);
      // One byte of a binary file; in text, the two digits of one byte.
      ASSERT_FALSE(at.empty()) << c.Name;
      EXPECT_LE(at.back() - at.front(), c.Kind == KindPsf || c.Kind == KindPsfGz ? 0u : 1u) << c.Name;
    }
    if (!c.Check.empty()) {
      WriteHostFile("BACK", c.Kind == KindPsfGz ? Gunzip(Text(out)) : Text(out));
      EXPECT_EQ(Tool(c.Check[0], {c.Check.begin() + 1, c.Check.end()}), 0) << c.Name;
    }
  }
}

// A place without a glyph that gets pixels gets one where the format holds one, and
// what the file cannot hold is refused with the codes, out left as it was.
TEST_F(WriteBack, NewGlyphsAndRefusals) {
  const std::string lat2 = ReadHostFile(ConsoleFonts + "Lat2-VGA8.psf.gz");
  const std::string bdf =
      "STARTFONT 2.1\r\nFONT -Misc-Hand-Medium-R-Normal--4-40-75-75-C-40-ISO10646-1\r\nSIZE 4 75 75\r\n"
      "FONTBOUNDINGBOX 4 4 0 -1\r\nCHARS 1\r\nSTARTCHAR A\r\nENCODING 65\r\nSWIDTH 500 0\r\nDWIDTH 4 0\r\n"
      "BBX 2 2 1 0\r\nBITMAP\r\n80\r\n40\r\nENDCHAR\r\nENDFONT\r\n";
  struct Edit {
    int Code, Row;
    uint8_t Bits;  // put in the row
  };
  struct Case {
    std::string Name;
    FontKind Kind;
    std::string File;
    std::vector<Edit> Edits;
    std::string Result;  // the file written back, "" when only read again; the why when refused
    bool Written;
    uint16_t Page = DefaultCodePage;
  };
  const std::string a = "0041:" + std::string(30, '0') + "80\n";
  const Case cases[] = {
      {"HEX line in number order", KindHex, "0020:" + std::string(32, '0') + "\n0042:" + std::string(32, '0') + "\n",
       {{'A', 15, 0x80}, {0x01, 0, 0x01}},
       "0020:" + std::string(32, '0') + "\n" + a + "0042:" + std::string(32, '0') + "\n263A:01" +
           std::string(30, '0') + "\n",
       true},
      {"HEX at the end of a last line without LF", KindHex, "0020:" + std::string(32, '0'), {{'A', 15, 0x80}},
       "0020:" + std::string(32, '0') + "\n" + a, true},
      // a glyph that leaves its box gets the cell; a new one comes before ENDFONT
      {"BDF", KindBdf, bdf, {{'A', 0, 0x10}, {'B', 3, 0xF0}},
       "STARTFONT 2.1\r\nFONT -Misc-Hand-Medium-R-Normal--4-40-75-75-C-40-ISO10646-1\r\nSIZE 4 75 75\r\n"
       "FONTBOUNDINGBOX 4 4 0 -1\r\nCHARS 2\r\nSTARTCHAR A\r\nENCODING 65\r\nSWIDTH 500 0\r\nDWIDTH 4 0\r\n"
       "BBX 4 4 0 -1\r\nBITMAP\r\n10\r\n40\r\n20\r\n00\r\nENDCHAR\r\nSTARTCHAR uni0042\r\nENCODING 66\r\n"
       "SWIDTH 500 0\r\nDWIDTH 4 0\r\nBBX 4 4 0 -1\r\nBITMAP\r\n00\r\n00\r\n00\r\nF0\r\nENDCHAR\r\nENDFONT\r\n",
       true},
      {"C numbers left out: the array anew", KindH, "char glyphs[256][1] = {1, 0x02};", {{3, 0, 0x33}}, "", true},
      {"PSF 1 has no room", KindPsfGz, lat2, {{0, 0, 0xFF}, {134, 2, 1}, {141, 2, 1}, {22, 0, 1}},
       "This PSF file has no place for a new glyph (only a PSF 2 file with a Unicode table takes one): codes 0, 22, "
       "134, 141 have none in it.",
       false},
      {"codes drawn from one glyph", KindPsfGz, lat2, {{255, 0, 0x18}},
       "Codes 32, 255 are drawn from one glyph of the PSF file and cannot differ.", false},
      {"both alike", KindPsfGz, lat2, {{255, 0, 0x18}, {32, 0, 0x18}}, "", true},
      // 857 leaves 213 undefined and has § as a letter (245) and as the picture of 21
      {"HEX has no line for a code without a character", KindHex, a, {{21, 0, 0x18}, {213, 0, 1}},
       "Codes 21 (§), 213 have no character of their own in CP857, so this HEX file has no line for them.", false,
       857},
      {"HEX line of two codes", KindHex, a + "00A7:" + std::string(32, '0') + "\n", {{21, 0, 0x18}},
       "Codes 21 (§), 245 (§) are drawn from one line of the HEX file and cannot differ.", false, 857},
      {"HEX line of two codes alike", KindHex, a + "00A7:" + std::string(32, '0') + "\n",
       {{21, 0, 0x18}, {245, 0, 0x18}}, a + "00A7:18" + std::string(30, '0') + "\n", true, 857},
  };
  for (const Case& c : cases) {
    FontSource source;
    ASSERT_EQ(ReadFontSource(c.Kind, Bytes(c.File), false, c.Page, source), FontOk) << c.Name;
    Cp437Font edited = source.Font;
    for (const Edit& e : c.Edits) edited.Glyphs[size_t(e.Code) * edited.Height + e.Row] = e.Bits;
    std::vector<uint8_t> out = {'x'};
    std::string why;
    ASSERT_EQ(WriteFontBack(source, edited, out, why), c.Written) << c.Name << why;
    if (!c.Written) {
      EXPECT_EQ(why, c.Result) << c.Name;
      EXPECT_EQ(out, std::vector<uint8_t>{'x'}) << c.Name;
      continue;
    }
    if (!c.Result.empty()) {
      EXPECT_EQ(Text(out), c.Result) << c.Name;
    }
    FontSource again;
    ASSERT_EQ(ReadFontSource(c.Kind, out, false, c.Page, again), FontOk) << c.Name;
    EXPECT_TRUE(again.Font.Glyphs == edited.Glyphs) << c.Name;
    if (c.Kind == KindH) {
      EXPECT_EQ(again.ArrayName, "glyphs");
    }
  }
}

// A PSF 2 with a table gets a glyph and its table entry for a code it had none for.
TEST_F(WriteBack, Psf2TakesANewGlyph) {
  WriteHostFile("L15.PSF", Gunzip(ReadHostFile(ConsoleFonts + "Lat15-Fixed16.psf.gz")));
  ASSERT_EQ(Tool("/usr/bin/psfxtable", {"-i", "L15.PSF", "-ot", "L15.TAB"}), 0);
  WriteHostFile("L15.FNT", ReadHostFile("L15.PSF").substr(4, 4096));
  ASSERT_EQ(RunProgram(GLYFCONV_BIN, {"L15.FNT", "L15-2.PSF", "/PSF2"}).Status, 0);
  ASSERT_EQ(Tool("/usr/bin/psfxtable", {"-i", "L15-2.PSF", "-it", "L15.TAB", "-o", "FILE.PSF"}), 0);
  FontSource source;
  ASSERT_EQ(ReadFontSource(KindPsf, Bytes(ReadHostFile("FILE.PSF")), false, DefaultCodePage, source), FontOk);
  ASSERT_FALSE(source.Font.Placed[18]);
  Cp437Font edited = source.Font;
  edited.Glyphs[18 * 16 + 8] = 0x7E;
  std::vector<uint8_t> out;
  std::string why;
  ASSERT_TRUE(WriteFontBack(source, edited, out, why)) << why;
  FontSource again;
  ASSERT_EQ(ReadFontSource(KindPsf, out, false, DefaultCodePage, again), FontOk);
  EXPECT_EQ(again.Summary, "PSF 2, 257 glyphs, Unicode table");
  EXPECT_TRUE(again.Font.Glyphs == edited.Glyphs);
  EXPECT_TRUE(again.Font.Placed[18]);
  WriteHostFile("BACK.PSF", Text(out));
  EXPECT_EQ(Tool("/usr/bin/psfxtable", {"-i", "BACK.PSF", "-ot", "BACK.TAB"}), 0);
  EXPECT_NE(ReadHostFile("BACK.TAB").find("0x100\tU+2195"), std::string::npos);
}

// A sheet an image editor zoomed by a whole factor reads as the sheet it shows; the
// panel gives the file's size, and other sizes are refused with the sizes taken.
TEST_F(WriteBack, ZoomedSheets) {
  const std::string font = PatternBytes(256 * 6, 3);
  WriteHostFile("F.FNT", font);
  ASSERT_EQ(RunProgram(GLYFCONV_BIN, {"F.FNT", "S.PNG"}).Status, 0);
  struct Case {
    std::string Scale;
    FontStatus Status;
    std::string Said;  // the summary, or the why
  };
  const Case cases[] = {
      {"100%", FontOk, "PNG sheet 128x96"},
      {"200%", FontOk, "PNG sheet 256x192"},
      {"300%", FontOk, "PNG sheet 384x288"},
      {"130x96!", FontNotEightWide, "this one is 130x96."},
      {"256x200!", FontBadHeight, "this one is 256x200."},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Tool("/usr/bin/convert", {"S.PNG", "-scale", c.Scale, "PNG:Z.PNG"}), 0) << c.Scale;
    FontSource source;
    EXPECT_EQ(ReadFontSource(KindPng, Bytes(ReadHostFile("Z.PNG")), false, DefaultCodePage, source), c.Status) << c.Scale;
    if (c.Status != FontOk) {
      EXPECT_TRUE(source.Why.ends_with(c.Said)) << c.Scale << source.Why;
      continue;
    }
    EXPECT_EQ(source.Summary, c.Said);
    EXPECT_TRUE(std::string(source.Font.Glyphs.begin(), source.Font.Glyphs.end()) == font) << c.Scale;
  }
}

// A .TTF or .OTB is made again whole: its kind, family, cells and code page as read,
// the codes its character map held and those that gained pixels; a code page's
// codes without a character of their own stay out of the map; the family defaults to the DOS name's.
TEST_F(WriteBack, TrueTypeMadeAgainAlike) {
  struct Case {
    const char* Name;
    FontKind Kind;
    std::string FileName;  // a DOS name, code page 437
    std::string Family;    // given; else the file name's
    bool NineDot;
    uint16_t CodePage;
    std::string Summary;
    std::string FamilyRead;
  };
  const Case cases[] = {
      {"TrueType", KindTtf, "MYFONT.TTF", "", false, 437, "TrueType, 8x16 pixels", "MYFONT"},
      {"nine-dot bitmap in 866", KindOtb, "CYR.OTB", "Кириллица 9", true, 866, "OpenType bitmap, 9x16", "Кириллица 9"},
      {"undefined bytes, family from a DOS name", KindTtf, "R\x82SUM\x82.TTF", "", true, 1252, "TrueType, 9x16 pixels",
       "RéSUMé"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Cp437Font font;
    StartCp437Font(font, 16, true);
    const std::string pattern = PatternBytes(256 * 16, 7);
    font.Glyphs.assign(pattern.begin(), pattern.end());
    // Two codes with no glyph: blank and left out of the map.
    for (int code : {'x', 'y'}) {
      font.Placed[code] = false;
      std::fill_n(font.Glyphs.begin() + code * 16, 16, 0);
    }
    const std::vector<uint8_t> made = MakeFontFile(c.Kind, font, c.FileName, false, c.CodePage, 0, c.Family, c.NineDot);
    ASSERT_FALSE(made.empty());
    FontSource source;
    ASSERT_EQ(ReadFontSource(c.Kind, made, false, c.CodePage, source), FontOk) << source.Why;
    EXPECT_EQ(source.Summary, c.Summary);
    EXPECT_EQ(source.TrueType.Family, c.FamilyRead);
    EXPECT_EQ(source.TrueType.NineDot, c.NineDot);
    const CodePage& page = PageOrDefault(c.CodePage);
    for (int code = 0; code < 256; ++code) {
      const bool mapped = font.Placed[code] && NumberOfCode(code, page, false) != NoCharacter;
      EXPECT_EQ(source.Font.Placed[code], mapped) << code;
      if (mapped) EXPECT_TRUE(std::equal(font.Glyphs.begin() + code * 16, font.Glyphs.begin() + code * 16 + 16,
                                         source.Font.Glyphs.begin() + code * 16)) << code;
    }
    // One glyph changed, one blank place drawn in.
    Cp437Font edited = source.Font;
    edited.Glyphs['A' * 16 + 3] ^= 0x81;
    edited.Glyphs['x' * 16 + 5] = 0x3C;
    std::vector<uint8_t> out;
    std::string why;
    ASSERT_TRUE(WriteFontBack(source, edited, out, why)) << why;
    FontSource again;
    ASSERT_EQ(ReadFontSource(c.Kind, out, false, c.CodePage, again), FontOk);
    EXPECT_EQ(again.TrueType.Family, c.FamilyRead);
    EXPECT_EQ(again.TrueType.NineDot, c.NineDot);
    EXPECT_EQ(again.TrueType.Bitmap, c.Kind == KindOtb);
    EXPECT_TRUE(again.Font.Glyphs == edited.Glyphs);
    EXPECT_TRUE(again.Font.Placed['x']);
    EXPECT_FALSE(again.Font.Placed['y']);
  }
}

}  // namespace
