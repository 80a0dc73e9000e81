#include <png.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "fileops/fileops.h"
#include "fileops/printout.h"
#include "host/pc.h"
#include "host/ports.h"
#include "print_create_fixture.h"
#include "replace_answers.h"

namespace {

namespace fs = std::filesystem;

struct PrintTest : DialogTest {
  void SetUp() override {
    DialogTest::SetUp();
    Dir.Write("SMALL.FNT", SmallFont());
  }
  int Print(std::string_view keys, std::string_view name = "SMALL.FNT") {
    return Run(keys, [&] { PrintDialog(name); });
  }
  // Dialog row r lies on screen row r + 5; the X stands in column 19, the check marks in 15.
  std::vector<int> MarkerRows() { return RowsWith(19, 6, 16, 'X'); }
  std::vector<int> CheckRows() { return RowsWith(15, 6, 16, '\xFB'); }
};

constexpr const char* ToFile = "Down Down Down Down Down Enter ";  // row 6, then the name entry
constexpr const char* ToPrint = " PgDn Enter";

TEST_F(PrintTest, MarkerMovesOverTheChoosableRows) {
  struct Case {
    const char* Keys;
    int Row;
  } cases[] = {
      {"", 1},
      {"Up", 1},
      {"Down Down Down Down Down", 6},
      {"Down Down Down Down Down Down", 8},
      {"Down Down Down Down Down Down Down", 9},
      {"Down Down Down Down Down Down Down Down", 11},
      {"Down Down Down Down Down Down Down Down Down", 11},
      {"PgDn Up", 9},
      {"PgDn Up Up", 8},
      {"PgDn Up Up Up", 6},
      {"PgDn PgUp", 1},
      {"Down a F9 Tab Right", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Keys);
    Use(AdapterVga);
    ASSERT_EQ(Print(c.Keys), 124);
    EXPECT_EQ(MarkerRows(), std::vector<int>{c.Row + 5});
    EXPECT_EQ(ScreenAttr(19, c.Row + 5), 0x74);  // red on light grey
    EXPECT_EQ(CheckRows(), (std::vector<int>{6, 13}));
  }
}

TEST_F(PrintTest, HelpForTheMarkedRow) {
  struct Case {
    const char* Keys;
    uint8_t Context;
  } cases[] = {
      {"F1", 6},
      {"Down Down Down F1", 9},
      {"Down Down Down Down Down F1", 11},
      {"PgDn Up Up F1", 13},
      {"PgDn Up F1", 14},
      {"PgDn F1", 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Keys);
    const std::string expected = HelpText(c.Context);
    ASSERT_FALSE(expected.empty());
    Use(AdapterVga);
    ASSERT_EQ(Print(c.Keys), 124);
    EXPECT_EQ(HelpArea(), expected);
    // A key closes the help and the dialog is back, with the marker where it was.
    Use(AdapterVga);
    ASSERT_EQ(Print(std::string(c.Keys) + " x"), 124);
    EXPECT_TRUE(ScreenHas(5, "Where do you want to store the data?"));
    EXPECT_EQ(MarkerRows().size(), 1u);
  }
}

TEST_F(PrintTest, GoldenDialog) {
  // Command-line mode: with a shadow, as it opens.
  NoShadowFlag = 0;
  ASSERT_EQ(Print(""), 124);
  ExpectGoldenDialog("print_shadow.txt");
  // Interactive mode: no shadow; a file and one glyph chosen.
  Use(AdapterVga);
  ASSERT_EQ(Print(std::string(ToFile) + "MY.LST Enter Down Down Enter 65 Enter"), 124);
  ExpectGoldenDialog("print_chosen.txt");
}

TEST_F(PrintTest, ChoosingRows) {
  struct Case {
    const char* Keys;
    std::vector<int> Checks;
    const char* Row11;  // screen row 11, the file row, from column 17
  } cases[] = {
      {"PgDn Up Up Enter", {6, 13}, " ( ) to a file (NONAME.LST)."},
      {"Down Down Space", {8, 13}, " ( ) to a file (NONAME.LST)."},
      {"Down Down Down Down Down Enter Enter", {11, 13}, " (X) to a file (NONAME.LST)."},
      {"Down Down Down Down Down Enter ABCDEFGHIJKLMNO Enter", {11, 13}, " (X) to a file (ABCDEFGHIJKLMNO)."},
      {"PgDn Up Enter 300 Enter", {6, 14}, " ( ) to a file (NONAME.LST)."},
      {"Down Down Down Down Down Enter A.LST Enter Up Enter", {10, 13}, " ( ) to a file (A.LST)."},
      // a typed name is shown as it stands
      {"Down Down Down Down Down Enter A|B~C.LST Enter", {11, 13}, " (X) to a file (A|B~C.LST)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Keys);
    Use(AdapterVga);
    ASSERT_EQ(Print(c.Keys), 124);  // Enter and Space never close the dialog
    std::vector<int> checks = CheckRows();
    EXPECT_EQ(checks, c.Checks);
    EXPECT_EQ(ScreenChars(17, 11, static_cast<int>(std::string(c.Row11).size())), c.Row11);
    EXPECT_EQ(ScreenAttr(15, c.Checks[0]), 0x71);  // blue check mark
  }
}

TEST_F(PrintTest, EscClosesFromAnyRow) {
  for (const char* keys : {"Esc", "PgDn Esc", "Down Down Down Down Down Enter X.LST Enter Esc"}) {
    SCOPED_TRACE(keys);
    Use(AdapterVga);
    ASSERT_EQ(Print(keys), -1);
    EXPECT_EQ(LastKey, 27);
    EXPECT_EQ(RedrawFlag, 1);
    EXPECT_EQ(ScreenRowText(5), std::string(80, ' '));
    EXPECT_EQ(ScreenAttr(1, 1), 0x07);
  }
}

TEST_F(PrintTest, OpensOnlyForFontFiles) {
  for (const char* name : {"A.BAT", "small.fnt", "DIR.FNT\\A.TXT", "NOEXT"}) {
    Use(AdapterVga);
    ASSERT_EQ(Print("", name), -1) << name;
    EXPECT_EQ(RedrawFlag, 0);
    EXPECT_EQ(ScreenRowText(5), std::string(80, ' '));
  }
  Use(AdapterVga);
  AddEntry({DosAttrDirectory, 0, 0, "SUB.FNT"});
  ASSERT_EQ(Print("", "SUB.FNT"), -1);
  EXPECT_EQ(RedrawFlag, 0);
  FreeEntries();
}

// The listing of the small font: compared with files that were checked by eye,
// and held to the page rules.
TEST_F(PrintTest, ListingOfBothExtents) {
  struct Case {
    const char* Keys;
    const char* Expected;
  } cases[] = {
      {"", "small_whole.lst"},
      {" Down Down Enter 65 Enter", "small_a.lst"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Expected);
    Use(AdapterVga);
    fs::remove(Dir.Path / "OUT.LST");
    ASSERT_EQ(Print(std::string(ToFile) + "OUT.LST Enter" + c.Keys + ToPrint + " Esc"), -1);
    const std::string listing = Dir.Read("OUT.LST");
    ExpectMatchesGolden(std::string("fileops/expected/") + c.Expected, listing);
    EXPECT_EQ(MatrixHeight, 16) << "printing loads nothing";
    EXPECT_EQ(RescanFlag, 1);
    size_t pageStart = 0;
    int pages = 0;
    while (pageStart <= listing.size()) {
      size_t pageEnd = listing.find('\f', pageStart);
      std::string page = listing.substr(pageStart, pageEnd == std::string::npos ? std::string::npos : pageEnd - pageStart);
      ++pages;
      int lines = 0;
      for (size_t at = 0; at < page.size();) {
        size_t end = page.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
        EXPECT_LE(end - at, 79u);
        EXPECT_EQ(page.substr(at, end - at).find('\n'), std::string::npos);
        ++lines;
        at = end + 2;
      }
      EXPECT_LE(lines, 66);
      if (pageEnd == std::string::npos) break;
      pageStart = pageEnd + 1;
    }
    // An 8-row font: eight glyphs to a band, six bands to a page.
    EXPECT_EQ(pages, c.Expected == std::string("small_whole.lst") ? 6 : 1);
  }
}

// Reads a whole-font listing back: its pages, and every glyph's rows from its
// pictures. A band cut by a page break would lose rows or headings.
struct ReadListing {
  std::vector<uint8_t> Font;
  int Pages = 0;
  int LongestPage = 0;
  bool BandsWhole = true;
};

ReadListing ReadBack(const std::string& listing, int height) {
  ReadListing out;
  out.Font.assign(256u * height, 0);
  size_t pageStart = 0;
  int glyph = 0;
  for (;;) {
    const size_t pageEnd = listing.find('\f', pageStart);
    const std::string page =
        listing.substr(pageStart, pageEnd == std::string::npos ? std::string::npos : pageEnd - pageStart);
    std::vector<std::string> lines;
    for (size_t at = 0; at < page.size();) {
      const size_t end = page.find("\r\n", at);
      if (end == std::string::npos) break;
      lines.push_back(page.substr(at, end - at));
      at = end + 2;
    }
    ++out.Pages;
    out.LongestPage = std::max(out.LongestPage, static_cast<int>(lines.size()));
    // Title, blank; then bands: headings, the rows, a blank line between bands.
    for (size_t i = 2; i < lines.size(); i += height + 2) {
      const bool headed = lines[i].find(std::to_string(glyph) + " ") != std::string::npos;
      out.BandsWhole = out.BandsWhole && headed && i + height < lines.size();
      for (int r = 0; r < height && i + 1 + r < lines.size(); ++r) {
        const std::string& line = lines[i + 1 + r];
        for (int k = 0; k < 8; ++k)
          for (int col = 0; col < 8; ++col)
            if (static_cast<size_t>(k * 10 + col) < line.size() && line[k * 10 + col] == '#')
              out.Font[(glyph + k) * height + r] |= static_cast<uint8_t>(0x80 >> col);
      }
      glyph += 8;
    }
    if (pageEnd == std::string::npos) break;
    pageStart = pageEnd + 1;
  }
  out.BandsWhole = out.BandsWhole && glyph == 256;
  return out;
}

// Every height prints: the whole listing through the dialog, each band of glyph
// pictures whole on its page, and the font read back from the pictures.
TEST_F(PrintTest, ListingAtEveryHeight) {
  for (int height : {1, 12, 15, 18, 31, 32}) {
    SCOPED_TRACE(height);
    Use(AdapterVga);
    const std::string table = GlyphTable(height);
    const std::string name = "N" + std::to_string(height) + ".FNT";
    Dir.Write(name, table);
    fs::remove(Dir.Path / "OUT.LST");
    ASSERT_EQ(Print(std::string(ToFile) + "OUT.LST Enter" + ToPrint + " Esc", name), -1);
    const std::string listing = Dir.Read("OUT.LST");
    const ReadListing back = ReadBack(listing, height);
    EXPECT_TRUE(back.BandsWhole);
    EXPECT_LE(back.LongestPage, 66);
    EXPECT_EQ(back.Pages, (32 + 65 / (height + 2) - 1) / (65 / (height + 2)));
    EXPECT_EQ(std::string(back.Font.begin(), back.Font.end()), table);
    EXPECT_EQ(listing.substr(0, name.size() + 4 + std::to_string(height).size()),
              name + "  8x" + std::to_string(height));
  }
}

struct Gray {
  png_uint_32 Width = 0, Height = 0;
  std::vector<uint8_t> Pixels;
  uint8_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
};

Gray ReadPng(const std::string& bytes) {
  Gray g;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) return g;
  image.format = PNG_FORMAT_GRAY;
  g.Pixels.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, g.Pixels.data(), 0, nullptr) == 0) return {};
  g.Width = image.width;
  g.Height = image.height;
  return g;
}

// The screen's cells as wide as asked (GLYFDESK_DOTS) for one test.
struct ScopedDots {
  uint8_t Saved = VideoDotsChosen;
  explicit ScopedDots(uint8_t dots) { VideoDotsChosen = dots; }
  ~ScopedDots() { VideoDotsChosen = Saved; }
};

// On nine-dot cells the chart's glyphs are 9 pixels wide, and the line-drawing codes
// C0h-DFh carry their eighth column into the ninth, as the screen joins their lines;
// the others keep paper there.
TEST_F(PrintTest, NineDotChartJoinsTheLineDrawingCodes) {
  const ScopedDots nine(9);
  std::vector<uint8_t> font(256 * 8, 0);
  for (int code : {0xC4, 0xB3, 0xDF, 0xE0}) std::fill_n(&font[code * 8], 8, 0xFF);
  std::vector<uint8_t> png;
  ASSERT_TRUE(FontChartPng(font, 8, png));
  Gray chart = ReadPng(std::string(png.begin(), png.end()));
  const int scale = 2, cellW = 9 * scale + 4, cellH = 8 * scale + 4;
  EXPECT_EQ(chart.Width, 24u + 16 * (cellW + 1) + 1 + 8);
  struct Case {
    int Code;
    bool NinthInk;
  } cases[] = {{0xC4, true}, {0xDF, true}, {0xB3, false}, {0xE0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Code);
    const int left = 24 + (c.Code % 16) * (cellW + 1) + 3;
    const int top = 24 + (c.Code / 16) * (cellH + 1) + 3;
    EXPECT_EQ(chart.At(left + 7 * scale, top), 0);
    EXPECT_EQ(chart.At(left + 8 * scale + 1, top + 1), c.NinthInk ? 0 : 255);
  }
}

// The chart's geometry is part of what it promises: glyph pixels of 2 x 2 in cells
// of 20 x (2 x height + 4) with 2 pixels of paper around them, grid lines of 1
// pixel, the grid at (24, 24), on 8-dot cells.
TEST_F(PrintTest, PngChartPixelByPixel) {
  const ScopedDots eight(8);
  const std::string font = SmallFont();
  ASSERT_EQ(Print(std::string(ToFile) + "chart.png Enter" + ToPrint + " Esc"), -1);
  Gray chart = ReadPng(Dir.Read("chart.png"));
  ASSERT_FALSE(chart.Pixels.empty());
  const int cellW = 20, cellH = 2 * 8 + 4;
  EXPECT_EQ(chart.Width, 24u + 16 * (cellW + 1) + 1 + 8);
  EXPECT_EQ(chart.Height, 24u + 16 * (cellH + 1) + 1 + 8);
  for (int code : {0, 1, 65, 103, 0xB1, 0xDB, 255}) {
    SCOPED_TRACE(code);
    const int left = 24 + (code % 16) * (cellW + 1) + 3;
    const int top = 24 + (code / 16) * (cellH + 1) + 3;
    for (int row = 0; row < 8; ++row)
      for (int col = 0; col < 8; ++col) {
        const bool set = (static_cast<uint8_t>(font[code * 8 + row]) & (0x80 >> col)) != 0;
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx) ASSERT_EQ(chart.At(left + col * 2 + dx, top + row * 2 + dy), set ? 0 : 255);
      }
    EXPECT_EQ(chart.At(left - 3, top), 160);  // the grid line left of the cell
    EXPECT_EQ(chart.At(left - 1, top - 1), 255);
  }
  // Codes along the edges: ink in the label places, none in the corner.
  auto inkIn = [&](int x0, int y0, int w, int h) {
    int ink = 0;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) ink += chart.At(x, y) == 0;
    return ink;
  };
  EXPECT_GT(inkIn(24 + 10 * (cellW + 1) + 7, 4, 8, 16), 0);  // "A" over column 10
  EXPECT_GT(inkIn(4, 24 + 15 * (cellH + 1) + 3, 16, 16), 0);  // "F0" beside row 15
  EXPECT_EQ(inkIn(0, 0, 24, 4), 0);

  // One glyph: pixels of 16 x 16 between grid lines, from (8, 24).
  Use(AdapterVga);
  ASSERT_EQ(Print(std::string(ToFile) + "one.PNG Enter PgDn Up Enter 65 Enter" + ToPrint + " Esc"), -1);
  Gray one = ReadPng(Dir.Read("one.PNG"));
  ASSERT_FALSE(one.Pixels.empty());
  EXPECT_EQ(one.Width, 8u + 8 * 17 + 1 + 8);
  EXPECT_EQ(one.Height, 24u + 8 * 17 + 1 + 8);
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 8; ++col) {
      const bool set = (static_cast<uint8_t>(font['A' * 8 + row]) & (0x80 >> col)) != 0;
      EXPECT_EQ(one.At(8 + col * 17 + 1, 24 + row * 17 + 1), set ? 0 : 255) << row << "," << col;
      EXPECT_EQ(one.At(8 + col * 17 + 16, 24 + row * 17 + 16), set ? 0 : 255) << row << "," << col;
      EXPECT_EQ(one.At(8 + col * 17, 24 + row * 17 + 5), 160);
    }
}

// The chart and the one-glyph picture at heights beside the usual ones: every
// glyph read back pixel for pixel.
TEST_F(PrintTest, PngChartsAtEveryHeight) {
  const ScopedDots eight(8);
  for (int height : {1, 13, 18, 32}) {
    SCOPED_TRACE(height);
    const std::string table = GlyphTable(height);
    const std::vector<uint8_t> font(table.begin(), table.end());
    std::vector<uint8_t> png;
    ASSERT_TRUE(FontChartPng(font, static_cast<uint8_t>(height), png));
    Gray chart = ReadPng(std::string(png.begin(), png.end()));
    ASSERT_FALSE(chart.Pixels.empty());
    const int scale = std::max(2, (12 + height - 1) / height);
    const int cellW = 8 * scale + 4, cellH = height * scale + 4;
    EXPECT_EQ(chart.Height, 24u + 16 * (cellH + 1) + 1 + 8);
    for (int code = 0; code < 256; ++code)
      for (int row = 0; row < height; ++row)
        for (int col = 0; col < 8; ++col) {
          const bool set = (font[code * height + row] & (0x80 >> col)) != 0;
          const int x = 24 + (code % 16) * (cellW + 1) + 3 + col * scale;
          const int y = 24 + (code / 16) * (cellH + 1) + 3 + row * scale;
          ASSERT_EQ(chart.At(x, y), set ? 0 : 255) << code << " " << row << " " << col;
          ASSERT_EQ(chart.At(x + scale - 1, y + scale - 1), set ? 0 : 255) << code << " " << row << " " << col;
        }

    ASSERT_TRUE(GlyphChartPng(font, static_cast<uint8_t>(height), 'A', png));
    Gray one = ReadPng(std::string(png.begin(), png.end()));
    const int pixel = height > 16 ? 8 : 16;
    EXPECT_EQ(one.Height, 24u + height * (pixel + 1) + 1 + 8);
    for (int row = 0; row < height; ++row)
      for (int col = 0; col < 8; ++col) {
        const bool set = (font['A' * height + row] & (0x80 >> col)) != 0;
        EXPECT_EQ(one.At(8 + col * (pixel + 1) + 1, 24 + row * (pixel + 1) + 1), set ? 0 : 255) << row << "," << col;
      }
  }
}

TEST_F(PrintTest, PortsReachTheirDestinations) {
  const std::string small = SmallFont();
  const std::string listing = FontListing("SMALL.FNT", std::vector<uint8_t>(small.begin(), small.end()), 8);
  ScopedEnv env;
  env.Set("GLYFDESK_LPT1", "|cat > lpt1.out; echo noise; echo more noise >&2");
  ASSERT_EQ(Print("PgDn Enter Esc"), -1);
  EXPECT_EQ(Dir.Read("lpt1.out"), listing);

  // A device path gets the data appended, as a printer takes one job after another.
  Use(AdapterVga);
  Dir.Write("com2.dev", "");
  const std::string device = (Dir.Path / "com2.dev").string();
  env.Set("GLYFDESK_COM2", device.c_str());
  ASSERT_EQ(Print("Down Down Down Down Enter PgDn Enter Enter Esc"), -1);
  EXPECT_EQ(Dir.Read("com2.dev"), listing + listing);
  EXPECT_FALSE(fs::exists(Dir.Path / "NONAME.LST"));
}

TEST_F(PrintTest, PortSettingsAndDefaults) {
  ScopedEnv env;
  env.Set("PATH", Dir.Path.c_str());  // no print spooler here
  struct Case {
    PcPort Port;
    const char* Name;
    const char* Default;
  } cases[] = {{PortLpt1, "LPT1", "/dev/lp0"},
               {PortLpt2, "LPT2", "/dev/lp1"},
               {PortLpt3, "LPT3", "/dev/lp2"},
               {PortCom1, "COM1", "/dev/ttyS0"},
               {PortCom2, "COM2", "/dev/ttyS1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string variable = std::string("GLYFDESK_") + c.Name;
    EXPECT_EQ(PortName(c.Port), c.Name);
    EXPECT_EQ(PortDestination(c.Port), c.Default);
    env.Set(variable, "");
    EXPECT_EQ(PortDestination(c.Port), c.Default);
    env.Set(variable, "|lp -d laser");
    EXPECT_EQ(PortDestination(c.Port), "|lp -d laser");
    env.Set(variable, nullptr);
  }
  // With the spooler's lp on the path, LPT1 goes to it.
  Dir.Write("lp", "#!/bin/sh\n");
  fs::permissions(Dir.Path / "lp", fs::perms::owner_exec, fs::perm_options::add);
  EXPECT_EQ(PortDestination(PortLpt1), "|lp");
  EXPECT_EQ(PortDestination(PortLpt2), "/dev/lp1");
}

TEST_F(PrintTest, DestinationsThatFail) {
  struct Case {
    const char* Variable;
    const char* Setting;
    const char* Keys;
    const char* Message;
    int CheckRow;
  } cases[] = {
      {"GLYFDESK_LPT2", "/nonexistent/dir/lp", "Down Enter PgDn Enter",
       "LPT2 → /nonexistent/dir/lp: not found; set GLYFDESK_LPT2", 7},
      {"GLYFDESK_LPT2", "/", "Down Enter PgDn Enter", "LPT2 → /: a folder, not a device; set GLYFDESK_LPT2", 7},
      // a missing device is not created
      {"GLYFDESK_LPT3", "lpt3.dev", "Down Down Enter PgDn Enter", "LPT3 → lpt3.dev: not found; set GLYFDESK_LPT3", 8},
      {"GLYFDESK_LPT1", "|exit 3", "PgDn Enter", "LPT1 → |exit 3: exit status 3; set GLYFDESK_LPT1", 6},
      {"GLYFDESK_COM2", "/dev/full", "Down Down Down Down Enter PgDn Enter",
       "COM2 → /dev/full: no space left on device; set GLYFDESK_COM2", 10},
      // a read-only file takes nothing, also from root
      {"GLYFDESK_LPT2", "RO.LST", "Down Enter PgDn Enter", "LPT2 → RO.LST: read-only file; set GLYFDESK_LPT2", 7},
      // a long destination is cut, so that the variable stays in the box
      {"GLYFDESK_LPT1", "|/nonexistent/command", "PgDn Enter",
       "LPT1 → |/nonexistent/c...: command not found; set GLYFDESK_LPT1", 6},
      {nullptr, nullptr, "Down Down Down Down Down Enter NODIR\\X.LST Enter PgDn Enter",
       "Error writing file NODIR\\X.LST.", 11},
      // refused at once, without asking whether to replace it
      {nullptr, nullptr, "Down Down Down Down Down Enter RO.LST Enter PgDn Enter", "Error writing file RO.LST.", 11},
  };
  ScopedEnv env;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Keys);
    Use(AdapterVga);
    Dir.Write("RO.LST", "kept");
    fs::permissions(Dir.Path / "RO.LST", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    if (c.Variable != nullptr) env.Set(c.Variable, c.Setting);
    ASSERT_EQ(Print(c.Keys), 124);
    EXPECT_TRUE(ScreenHas(11, c.Message)) << ScreenRowText(11);
    // A key closes the message; the dialog is back with its settings.
    Use(AdapterVga);
    ASSERT_EQ(Print(std::string(c.Keys) + " x"), 124);
    EXPECT_TRUE(ScreenHas(5, "Where do you want to store the data?"));
    EXPECT_EQ(CheckRows(), (std::vector<int>{c.CheckRow, 13}));
    EXPECT_EQ(MarkerRows(), std::vector<int>{16});
    if (c.Variable != nullptr) env.Set(c.Variable, nullptr);
    EXPECT_EQ(Dir.Read("RO.LST"), "kept");
    EXPECT_FALSE(fs::exists(Dir.Path / "X.LST"));
    EXPECT_FALSE(fs::exists(Dir.Path / "lpt3.dev"));
  }
}

TEST_F(PrintTest, ReplacingAFileAsksFirst) {
  for (const ReplaceAnswer& c : ReplaceAnswers) {
    SCOPED_TRACE(c.Keys);
    Use(AdapterVga);
    Dir.Write("OLD.LST", "old");
    ASSERT_EQ(Print(std::string(ToFile) + "OLD.LST Enter PgDn Enter " + c.Keys), 124);
    EXPECT_EQ(Dir.Read("OLD.LST") == "old", !c.Replaced);
    EXPECT_TRUE(ScreenHas(5, "Where do you want to store the data?")) << "the answer does not close the dialog";
  }
  Use(AdapterVga);
  ASSERT_EQ(Print(std::string(ToFile) + "OLD.LST Enter PgDn Enter"), 124);
  EXPECT_TRUE(ScreenHas(9, "Press Y if file OLD.LST"));
}

// The printout never takes the place of the font it shows, however the name reaches it.
TEST_F(PrintTest, TheFontIsNeverItsOwnPrintout) {
  fs::create_symlink("SMALL.FNT", Dir.Path / "LINK.FNT");
  for (const char* name : {"SMALL.FNT", "small.fnt", "LINK.FNT", ".\\SMALL.FNT"}) {
    SCOPED_TRACE(name);
    Use(AdapterVga);
    ASSERT_EQ(Print(std::string(ToFile) + name + " Enter" + ToPrint), 124);
    EXPECT_TRUE(ScreenHas(12, " Same file as the font.")) << ScreenRowText(12);
    EXPECT_EQ(Dir.Read("SMALL.FNT"), SmallFont());
  }
}

TEST_F(PrintTest, UnreadableFontPrintsNothing) {
  struct Case {
    const char* Name;
    std::string Bytes;
    const char* Message;
  } cases[] = {
      {"ODD.FNT", std::string(256 * 33, 'x'), "Incorrect size of file ODD.FNT!"},
      {"GONE.FNT", "", "Error opening file GONE.FNT."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Use(AdapterVga);
    if (!c.Bytes.empty()) Dir.Write(c.Name, c.Bytes);
    ASSERT_EQ(Print(std::string(ToFile) + "OUT.LST Enter PgDn Enter", c.Name), 124);
    EXPECT_TRUE(ScreenHas(11, c.Message));
    Use(AdapterVga);
    ASSERT_EQ(Print(std::string(ToFile) + "OUT.LST Enter PgDn Enter x", c.Name), 124);
    EXPECT_FALSE(fs::exists(Dir.Path / "OUT.LST"));
    EXPECT_EQ(MatrixHeight, 16) << "the refused file's height does not stay";
  }
  // Printing needs no adapter to show the font: a 16-row font prints on an EGA.
  Use(AdapterEga);
  Dir.Write("TALL.FON", std::string(20, 'h') + Table16());
  ASSERT_EQ(Print(std::string(ToFile) + "OUT.LST Enter PgDn Enter", "TALL.FON"), 124);
  const std::string table = Table16();
  EXPECT_EQ(Dir.Read("OUT.LST"), FontListing("TALL.FON", std::vector<uint8_t>(table.begin(), table.end()), 16));
}

TEST_F(PrintTest, FonHeaderIsSkipped) {
  Dir.Write("B.FON", std::string(20, '\xFF') + SmallFont());
  ASSERT_EQ(Print(std::string(ToFile) + "B.LST Enter" + ToPrint + " Esc", "B.FON"), -1);
  const std::string small = SmallFont();
  const std::string expected = FontListing("B.FON", std::vector<uint8_t>(small.begin(), small.end()), 8);
  EXPECT_EQ(Dir.Read("B.LST"), expected);
}

TEST_F(PrintTest, AFullDiskKeepsTheOldFile) {
  // The listing of SMALL.FNT needs far more than the 1000 bytes the limit lets through.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  for (const std::string name : {"OLD.LST", "NEW.LST"}) {
    SCOPED_TRACE(name);
    Use(AdapterVga);
    const bool old = name == "OLD.LST";
    if (old) Dir.Write(name, "the old listing");
    rlimit limited{1000, saved.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const int code = Print(std::string(ToFile) + name + " Enter PgDn Enter" + (old ? " Y" : ""));
    setrlimit(RLIMIT_FSIZE, &saved);
    ASSERT_EQ(code, 124);
    EXPECT_TRUE(ScreenHas(11, std::string("Error writing file ") + name + "."));
    EXPECT_TRUE(ScreenHas(12, " File too large."));
    if (old) {
      EXPECT_EQ(Dir.Read(name), "the old listing");
    }
    EXPECT_EQ(SortedNames(Dir.Path), (std::vector<std::string>{"OLD.LST", "SMALL.FNT"})) << "no part of a listing left";
  }
  std::signal(SIGXFSZ, SIG_DFL);
}

TEST_F(PrintTest, OutputNamesMsDosRefusesAndLinksThatLeadNowhere) {
  fs::create_symlink(Dir.Path / "gone" / "X.LST", Dir.Path / "DANGLE.LST");
  struct Case {
    const char* Name;
    const char* Why;
  } cases[] = {
      {"NEW.LST-1", "Not a valid MS-DOS name."}, {".LST", "Not a valid MS-DOS name."},
      {"A.LISTING", "Not a valid MS-DOS name."}, {"A.B.LST", "Not a valid MS-DOS name."},
      {"A*.LST", "Not a valid MS-DOS name."},    {"NUL.LST", "A device, not a file."},
      {"DANGLE.LST", "Broken symbolic link."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Use(AdapterVga);
    ASSERT_EQ(Print(std::string(ToFile) + c.Name + " Enter" + ToPrint), 124);
    EXPECT_TRUE(ScreenHas(11, std::string("Error writing file ") + c.Name + "."));
    EXPECT_TRUE(ScreenHas(12, std::string(" ") + c.Why)) << ScreenRowText(12);
    EXPECT_EQ(SortedNames(Dir.Path), (std::vector<std::string>{"DANGLE.LST", "SMALL.FNT"}));
  }
  EXPECT_FALSE(fs::exists(Dir.Path / "gone")) << "nothing written where the link leads";
}

TEST_F(PrintTest, OutputNamesAreTakenWholeOrRefused) {
  // A long host name keeps its extension, and so the kind of output it asks for.
  ASSERT_EQ(Print(std::string(ToFile) + "latin15chart.png Enter" + ToPrint + " Esc"), -1);
  EXPECT_EQ(Dir.Read("latin15chart.png").substr(1, 3), "PNG");
  // Typed in code page 437, never read as UTF-8 (where these two would be one letter).
  Use(AdapterVga);
  ASSERT_EQ(Print(std::string(ToFile) + "\u251C\u00EB.LST Enter" + ToPrint + " Esc"), -1);
  EXPECT_EQ(SortedNames(Dir.Path), (std::vector<std::string>{"SMALL.FNT", "latin15chart.png", "\u251C\u00EB.LST"}));
  // The field after the prompt holds 32 characters; the row of the dialog shows them.
  const std::string longest = std::string(28, 'n') + ".LST";
  Use(AdapterVga);
  ASSERT_EQ(Print(std::string(ToFile) + longest + " Enter"), 124);
  EXPECT_EQ(ScreenChars(17, 11, 50), " (X) to a file (" + longest + ").");
  Use(AdapterVga);
  ASSERT_EQ(Print(std::string(ToFile) + "n" + longest + " Enter"), 124);
  EXPECT_TRUE(ScreenHas(11, " The name is too long: at most 32 characters."));
  // The dialog keeps the name it had.
  Use(AdapterVga);
  ASSERT_EQ(Print(std::string(ToFile) + "n" + longest + " Enter x"), 124);
  EXPECT_EQ(ScreenChars(17, 11, 28), " (X) to a file (NONAME.LST).");
}

}  // namespace
