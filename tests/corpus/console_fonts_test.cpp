// The Linux console's fonts that are 8 pixels wide (Debian's console-setup-linux,
// heights 8 to 18) as a corpus for the real programs: GLYFPSF converts each into a
// .FNT, and GLYFDESK, headless, loads it (the generator, the character height and the
// PNG dump of the main screen, cell by cell), views its last glyph, edits and saves
// it, and prints it as a PNG chart; one font of each height becomes a loader program.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <png.h>
#include <sys/wait.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/cp437.h"
#include "support/testpc.h"

namespace {

namespace fs = std::filesystem;

const fs::path ConsoleFonts = "/usr/share/consolefonts";
constexpr int Parts = 4;  // the corpus is checked in parts, each a test of its own

// The fonts whose PSF header (version 1 always, version 2 by its width field) says
// 8 pixels wide, sorted by name.
std::vector<fs::path> NarrowFonts() {
  std::vector<fs::path> fonts;
  for (const fs::directory_entry& e : fs::directory_iterator(ConsoleFonts)) {
    gzFile f = gzopen(e.path().c_str(), "rb");  // reads plain files as they are too
    if (f == nullptr) continue;
    std::array<uint8_t, 32> head{};
    const int got = gzread(f, head.data(), head.size());
    gzclose(f);
    const bool psf1 = got >= 4 && head[0] == 0x36 && head[1] == 0x04;
    const bool psf2 = got == 32 && head[0] == 0x72 && head[1] == 0xB5 && head[2] == 0x4A && head[3] == 0x86;
    const uint32_t width = head[28] | head[29] << 8 | head[30] << 16 | static_cast<uint32_t>(head[31]) << 24;
    if (psf1 || (psf2 && width == 8)) fonts.push_back(e.path());
  }
  std::sort(fonts.begin(), fonts.end());
  return fonts;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A program in dir; its exit status, or -1 when it did not end by itself.
int RunIn(const fs::path& dir, const std::string& command) {
  const std::string line = "cd '" + dir.string() + "' && timeout 20 " + command + " >/dev/null 2>&1";
  const int status = std::system(line.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Glyfdesk(const fs::path& dir, const std::string& keys, const std::string& dump, const std::string& args) {
  // Pictures of 8-dot cells, which the checks below measure glyphs by.
  return RunIn(dir, "env GLYFDESK_DOTS=8 GLYFDESK_DISPLAY=headless GLYFDESK_KEYS='" + keys + "' GLYFDESK_DUMP=" + dump + " '" +
                        GLYFDESK_BIN + "' " + args);
}

std::string Keys(const std::string& key, int times) {
  std::string keys;
  for (int i = 0; i < times; ++i) keys += key + " ";
  return keys;
}

// The text dump with its screen rows as code page 437 codes (a blank may be code 0).
struct TextDump {
  std::vector<std::string> Rows;   // 25 rows of 80 codes
  std::vector<std::string> Attrs;  // 25 rows of 80 attribute bytes
  std::map<std::string, std::string> Fields;
};

bool ReadTextDump(const fs::path& path, TextDump& dump) {
  std::map<char32_t, uint8_t> codes;
  for (int c = 255; c >= 0; --c) codes[Cp437Unicode[c]] = static_cast<uint8_t>(c);
  codes[U' '] = ' ';
  std::istringstream in(ReadFile(path));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  if (lines.size() < 57) return false;
  for (int row = 0; row < 25; ++row) {
    std::string text;
    for (size_t i = 0; i < lines[row].size();) text += static_cast<char>(codes[NextUtf8(lines[row], i)]);
    std::string attrs;
    for (int col = 0; col < 80; ++col)
      attrs += static_cast<char>(std::stoi(lines[26 + row].substr(col * 2, 2), nullptr, 16));
    dump.Rows.push_back(text);
    dump.Attrs.push_back(attrs);
  }
  for (size_t i = 52; i < lines.size(); ++i) {
    const size_t colon = lines[i].find(": ");
    if (colon != std::string::npos) dump.Fields[lines[i].substr(0, colon)] = lines[i].substr(colon + 2);
  }
  return dump.Rows[0].size() == 80;
}

struct Picture {
  png_uint_32 Width = 0, Height = 0;
  int Channels = 0;
  std::vector<uint8_t> Pixels;
  const uint8_t* At(int x, int y) const { return &Pixels[(static_cast<size_t>(y) * Width + x) * Channels]; }
};

bool ReadPng(const fs::path& path, png_uint_32 format, Picture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = format;
  picture.Width = image.width;
  picture.Height = image.height;
  picture.Channels = static_cast<int>(PNG_IMAGE_PIXEL_CHANNELS(format));
  picture.Pixels.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, picture.Pixels.data(), 0, nullptr) != 0;
}

std::string Sha256Hex(const std::vector<uint8_t>& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    static constexpr char Digits[] = "0123456789abcdef";
    hex += Digits[digest[i] >> 4];
    hex += Digits[digest[i] & 15];
  }
  return hex;
}

// Ref: the standard VGA text palette.
constexpr std::array<uint32_t, 16> Palette = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                              0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                              0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The generator a VGA holds after the load: the font's rows, blank rows beneath, and
// glyph 0 marked where its height has a mark.
std::vector<uint8_t> GeneratorAfterLoad(const std::string& font, int height) {
  std::vector<uint8_t> gen(256 * 32, 0);
  for (int g = 0; g < 256; ++g)
    for (int r = 0; r < height; ++r) gen[g * 32 + r] = static_cast<uint8_t>(font[g * height + r]);
  const std::map<int, std::pair<int, uint8_t>> marks = {
      {8, {6, 0x80}}, {10, {6, 0xA0}}, {11, {6, 0xB0}}, {14, {6, 0xE0}}, {16, {7, 0x01}}};
  if (auto m = marks.find(height); m != marks.end()) gen[m->second.first] ^= m->second.second;
  return gen;
}

// Cells of the PNG dump that are not their character's glyph in their attribute's colours.
int CellsUnlikeTheirGlyphs(const Picture& png, const TextDump& text, const std::vector<uint8_t>& gen, int cells) {
  int bad = 0;
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 80; ++col) {
      const uint8_t code = static_cast<uint8_t>(text.Rows[row][col]);
      const uint8_t attr = static_cast<uint8_t>(text.Attrs[row][col]);
      auto shows = [&](uint8_t c) {
        for (int line = 0; line < cells; ++line)
          for (int x = 0; x < 8; ++x) {
            const uint8_t* p = png.At(col * 8 + x, row * cells + line);
            const uint32_t rgb = static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
            const bool set = (gen[c * 32 + line] & (0x80 >> x)) != 0;
            if (rgb != Palette[set ? attr & 15 : (attr >> 4) & 7]) return false;
          }
        return true;
      };
      // The text dump writes code 0 as a blank.
      if (!shows(code) && !(code == ' ' && shows(0))) ++bad;
    }
  return bad;
}

// Pixels of the print chart that differ from the font, by the chart's geometry:
// glyph pixels of scale x scale in cells with 2 pixels of paper and 1-pixel lines,
// the grid at (24, 24).
int ChartPixelsUnlikeTheFont(const Picture& chart, const std::string& font, int height) {
  const int scale = std::max(2, (12 + height - 1) / height);
  const int cellW = 8 * scale + 4, cellH = height * scale + 4;
  int bad = 0;
  for (int g = 0; g < 256; ++g) {
    const int left = 24 + (g % 16) * (cellW + 1) + 3, top = 24 + (g / 16) * (cellH + 1) + 3;
    for (int r = 0; r < height; ++r)
      for (int x = 0; x < 8; ++x) {
        const uint8_t want = (static_cast<uint8_t>(font[g * height + r]) & (0x80 >> x)) ? 0 : 255;
        for (int dy = 0; dy < scale; ++dy)
          for (int dx = 0; dx < scale; ++dx) bad += *chart.At(left + x * scale + dx, top + r * scale + dy) != want;
      }
  }
  return bad;
}

class ConsoleFontsTest : public ::testing::TestWithParam<int> {
 protected:
  TempDir Dir;
};

TEST_P(ConsoleFontsTest, EveryFontLoadsViewsEditsAndPrintsAtItsHeight) {
  if (!fs::is_directory(ConsoleFonts))
    GTEST_SKIP() << "console-setup-linux (the fonts in " << ConsoleFonts << ") is not installed";
  const std::vector<fs::path> fonts = NarrowFonts();
  ASSERT_FALSE(fonts.empty());
  // The first font of each height in this part also becomes a loader.
  std::set<int> heightsSeen;
  for (size_t i = static_cast<size_t>(GetParam()); i < fonts.size(); i += Parts) {
    const fs::path& source = fonts[i];
    SCOPED_TRACE(source.filename().string());
    const fs::path dir = Dir.Path / std::to_string(i);
    fs::create_directory(dir);
    ASSERT_EQ(RunIn(dir, std::string("'") + GLYFPSF_BIN + "' '" + source.string() + "' F.FNT"), 0);
    const std::string font = ReadFile(dir / "F.FNT");
    const int height = static_cast<int>(font.size() / 256);
    ASSERT_TRUE(height >= 8 && height <= 32 && font.size() == 256u * height) << font.size();
    const int cells = std::max(16, height);

    // Load from the list (".." and F.FNT): the generator, the cells, the panel, and
    // the PNG dump cell by cell.
    TextDump text;
    ASSERT_EQ(Glyfdesk(dir, "Down Enter", "load.txt", ""), 124);
    ASSERT_TRUE(ReadTextDump(dir / "load.txt", text));
    EXPECT_EQ(text.Fields["char-height"], std::to_string(cells));
    const std::vector<uint8_t> gen = GeneratorAfterLoad(font, height);
    EXPECT_EQ(text.Fields["font"], Sha256Hex(gen)) << "the generator does not hold the font";
    const std::string label = "8x" + std::to_string(height) + " font";
    EXPECT_TRUE(std::any_of(text.Rows.begin(), text.Rows.end(),
                            [&](const std::string& row) { return row.find(label) != std::string::npos; }));
    Picture png;
    ASSERT_EQ(Glyfdesk(dir, "Down Enter", "load.png", ""), 124);
    ASSERT_TRUE(ReadPng(dir / "load.png", PNG_FORMAT_RGB, png));
    ASSERT_EQ(png.Width, 640u);
    ASSERT_EQ(png.Height, 25u * cells);
    EXPECT_EQ(CellsUnlikeTheirGlyphs(png, text, gen, cells), 0);

    // View the last glyph: its rows in hexadecimal, and which rows a band shows.
    TextDump view;
    ASSERT_EQ(Glyfdesk(dir, "End", "view.txt", "F.FNT -V"), 124);
    ASSERT_TRUE(ReadTextDump(dir / "view.txt", view));
    EXPECT_EQ(view.Rows[4].substr(60, 11 + (height >= 10)), "Matrix: 8x" + std::to_string(height));
    for (int r = 0; r < std::min(height, 16); ++r) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", static_cast<uint8_t>(font[255 * height + r]));
      EXPECT_EQ(view.Rows[4 + r].substr(10, 2), hex) << "row " << r + 1;
    }
    if (height > 16) {
      EXPECT_NE(view.Rows[21].find(" rows 1-16 of " + std::to_string(height) + " "), std::string::npos);
    }

    // Edit: the leftmost pixel of glyph 0's last row, saved; nothing else changes.
    ASSERT_EQ(Glyfdesk(dir, Keys("Down", height - 1) + "Space F2 Esc", "edit.txt", "F.FNT -E"), 0);
    std::string edited = font;
    edited[height - 1] = static_cast<char>(edited[height - 1] ^ 0x80);
    EXPECT_EQ(ReadFile(dir / "F.FNT"), edited);
    std::ofstream(dir / "F.FNT", std::ios::binary) << font;

    // Print the whole font to a PNG chart.
    const std::string toChart = "Down Down Down Down Down Enter CHART.PNG Enter PgDn Enter Esc";
    ASSERT_EQ(Glyfdesk(dir, toChart, "print.txt", "F.FNT -D"), 0);
    Picture chart;
    ASSERT_TRUE(ReadPng(dir / "CHART.PNG", PNG_FORMAT_GRAY, chart));
    EXPECT_EQ(ChartPixelsUnlikeTheFont(chart, font, height), 0);

    // A loader for one font of each height: its code with BH = the height, then the font.
    if (heightsSeen.insert(height).second) {
      ASSERT_EQ(Glyfdesk(dir, "Up Enter F.FNT Enter LOAD.COM Enter", "create.txt", "-c"), 0);
      const std::string program = ReadFile(dir / "LOAD.COM");
      ASSERT_EQ(program.size(), 23 + font.size());
      EXPECT_EQ(static_cast<uint8_t>(program[10]), height);
      EXPECT_EQ(program.substr(23), font);
    }
    fs::remove_all(dir);
  }
}

INSTANTIATE_TEST_SUITE_P(Part, ConsoleFontsTest, ::testing::Range(0, Parts));

}  // namespace
