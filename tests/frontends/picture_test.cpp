// The picture's geometry: cells 8 or 9 dots wide as the adapter's mode bits say, the
// line-drawing codes joined across the ninth dot, blinking or bright backgrounds, and
// the 4:3 picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "frontends/frontends_internal.h"
#include "frontends/graphics.h"
#include "host/pc.h"
#include "support/testpc.h"

namespace {

// The other tests of the front ends draw today's 8-dot picture; those here say what
// they draw.
struct EightDotPictures : ::testing::Environment {
  void SetUp() override {
    setenv("GLYFDESK_DOTS", "8", 1);
    ReadPictureSettings();
  }
};
[[maybe_unused]] const auto* const Registered = ::testing::AddGlobalTestEnvironment(new EightDotPictures);

// Sets the two settings for one test.
struct ScopedLook {
  PictureSettings Saved = PictureLook;
  uint8_t SavedDots = VideoDotsChosen;
  ScopedLook(uint8_t dots, bool fourThree) {
    PictureLook = PictureSettings{fourThree};
    VideoDotsChosen = dots;
  }
  ~ScopedLook() {
    PictureLook = Saved;
    VideoDotsChosen = SavedDots;
  }
};

// Glyph g's every line is bits (the rest of the generator blank).
void SetGlyph(uint8_t g, uint8_t bits) { std::fill_n(&Video.CharGen[g * MaxGlyphRows], MaxGlyphRows, bits); }

std::vector<uint8_t> RenderRow(int row) {
  std::vector<uint8_t> indices(static_cast<size_t>(ScreenPixelWidth()) * Video.CharHeight);
  RenderCharacterRow(row, true, false, indices.data());
  return indices;
}

TEST(PictureGeometry, EachAdaptersOwnSize) {
  struct Case {
    AdapterKind Kind;
    uint8_t Dots;
    int Width, Height;
  } cases[] = {
      {AdapterVga, 0, 720, 400},  {AdapterMcga, 0, 640, 400}, {AdapterEga, 0, 640, 350},
      {AdapterEgaOld, 0, 640, 350}, {AdapterCga, 0, 640, 200}, {AdapterMono, 0, 720, 350},
      {AdapterVga, 8, 640, 400},  {AdapterEga, 9, 720, 350},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(PcAdapterName(c.Kind)) + " dots " + std::to_string(c.Dots));
    const ScopedLook look(c.Dots, false);
    PcReset(c.Kind);
    EXPECT_EQ(ScreenPixelWidth(), c.Width);
    EXPECT_EQ(ScreenPixelHeight(), c.Height);
    int width, height;
    ScreenShownSize(width, height);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(c.Width, c.Height));
  }
  PcReset(AdapterVga);
}

// The ninth dot of a cell: the background, except where the line-drawing codes
// C0h-DFh repeat their eighth dot (as the attribute controller's bit 2 says).
TEST(PictureGeometry, TheNinthDot) {
  struct Case {
    const char* What;
    uint8_t Char, Bits, AttrMode, ClockingMode, Dots;
    int Width;
    uint8_t Eighth, Ninth;  // palette indices of dots 7 and 8
  } cases[] = {
      {"box code, last dot set", 0xC4, 0xFF, 0x0C, 0x00, 0, 9, 0x0E, 0x0E},
      {"box code, last dot clear", 0xC4, 0xFE, 0x0C, 0x00, 0, 9, 0x01, 0x01},
      {"first box code", 0xC0, 0x01, 0x0C, 0x00, 0, 9, 0x0E, 0x0E},
      {"last box code", 0xDF, 0x01, 0x0C, 0x00, 0, 9, 0x0E, 0x0E},
      {"below the range", 0xBF, 0x01, 0x0C, 0x00, 0, 9, 0x0E, 0x01},
      {"above the range", 0xE0, 0x01, 0x0C, 0x00, 0, 9, 0x0E, 0x01},
      {"a letter", 'A', 0xFF, 0x0C, 0x00, 0, 9, 0x0E, 0x01},
      {"line graphics off", 0xC4, 0xFF, 0x08, 0x00, 0, 9, 0x0E, 0x01},
      {"8-dot clocking", 0xC4, 0xFF, 0x0C, 0x01, 0, 8, 0x0E, 0x0E},
      {"8 dots asked for", 0xC4, 0xFF, 0x0C, 0x00, 8, 8, 0x0E, 0x0E},
      {"9 dots asked of an 8-dot adapter", 0xC4, 0xFF, 0x08, 0x01, 9, 9, 0x0E, 0x0E},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const ScopedLook look(c.Dots, false);
    PcReset(AdapterVga);
    Video.AttrMode = c.AttrMode;
    Video.ClockingMode = c.ClockingMode;
    SetGlyph(c.Char, c.Bits);
    VideoPutCell(0, 0, c.Char, 0x1E);
    VideoPutCell(1, 0, 0xDB, 0x4F);
    ASSERT_EQ(ScreenCellWidth(), c.Width);
    const std::vector<uint8_t> row = RenderRow(0);
    for (int line : {0, Video.CharHeight - 1}) {
      const uint8_t* dots = &row[static_cast<size_t>(line) * ScreenPixelWidth()];
      EXPECT_EQ(dots[7], c.Eighth) << line;
      if (c.Width == 9) EXPECT_EQ(dots[8], c.Ninth) << line;
      EXPECT_EQ(dots[c.Width], 0x0F) << "the next cell starts a cell later, line " << line;
    }
  }
  PcReset(AdapterVga);
}

// Attribute bit 7 blinks the glyph while blinking is on (the mode's own), and picks a
// bright background once a program turned blinking off (10h/1003h, BL=0).
TEST(PictureGeometry, BlinkOrBrightBackground) {
  struct Case {
    bool Blink, Visible;
    uint8_t Foreground, Background;
  } cases[] = {
      {true, true, 0x0E, 0x04}, {true, false, 0x04, 0x04}, {false, true, 0x0E, 0x0C}, {false, false, 0x0E, 0x0C},
  };
  const ScopedLook look(0, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Blink ? "blinking" : "bright") + (c.Visible ? ", shown phase" : ", hidden phase"));
    PcReset(AdapterVga);
    VideoSetBlink(c.Blink);
    SetGlyph('x', 0xF0);
    VideoPutCell(0, 0, 'x', 0xCE);
    std::vector<uint8_t> row(static_cast<size_t>(ScreenPixelWidth()) * Video.CharHeight);
    RenderCharacterRow(0, c.Visible, false, row.data());
    EXPECT_EQ(row[0], c.Foreground);
    EXPECT_EQ(row[7], c.Background);
    EXPECT_EQ(row[8], c.Background);
  }
  PcReset(AdapterVga);
}

TEST(PictureSettingsTest, ValuesAndRefusals) {
  struct Case {
    const char* Dots;
    const char* Aspect;
    bool Valid;
    uint8_t WantDots;
    bool FourThree;
  } cases[] = {
      {nullptr, nullptr, true, 0, false}, {"", "", true, 0, false},       {"8", "square", true, 8, false},
      {"9", "4:3", true, 9, true},        {"7", nullptr, false, 0, false}, {"9x", nullptr, false, 0, false},
      {nullptr, "4/3", false, 0, false},  {nullptr, "SQUARE", false, 0, false},
  };
  const PictureSettings saved = PictureLook;
  const uint8_t savedDots = VideoDotsChosen;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Dots ? c.Dots : "(unset)") + " " + (c.Aspect ? c.Aspect : "(unset)"));
    ScopedEnv env;
    env.Set("GLYFDESK_DOTS", c.Dots);
    env.Set("GLYFDESK_ASPECT", c.Aspect);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ReadPictureSettings(), c.Valid);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.empty(), c.Valid) << said;
    if (c.Valid) {
      EXPECT_EQ(VideoDotsChosen, c.WantDots);
      EXPECT_EQ(PictureLook.FourThree, c.FourThree);
    }
  }
  PictureLook = saved;
  VideoDotsChosen = savedDots;
}

// At 4:3 the screen takes three quarters of its width in height, scaled by whole
// factors where they fit; the lines of the screen then repeat unevenly but each
// stands whole (nearest neighbour).
TEST(PictureGeometry, FourThreeLayout) {
  struct Case {
    AdapterKind Kind;
    int CellWidth, CellHeight;
    int ScaledWidth, ScaledHeight, Left, Top;
  } cases[] = {
      {AdapterVga, 9, 22, 720, 540, 0, 5},     // 720 x 550 cells: unscaled
      {AdapterVga, 18, 44, 1440, 1080, 0, 10}, // scale 2
      {AdapterEga, 8, 20, 640, 480, 0, 10},    // 640 x 350 shown 640 x 480
      {AdapterVga, 8, 16, 533, 400, 53, 0},    // smaller: scaled down evenly
  };
  const ScopedLook look(0, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(PcAdapterName(c.Kind)) + " " + std::to_string(c.CellWidth) + "x" +
                 std::to_string(c.CellHeight));
    PcReset(c.Kind);
    PictureLayout l{};
    ASSERT_TRUE(LayOutPicture(c.CellWidth, c.CellHeight, ScreenPixelHeight(), l));
    EXPECT_EQ(std::make_pair(l.ScaledWidth, l.ScaledHeight), std::make_pair(c.ScaledWidth, c.ScaledHeight));
    EXPECT_EQ(std::make_pair(l.Left, l.Top), std::make_pair(c.Left, c.Top));
    int column = -1, row = -1;
    ASSERT_TRUE(PicturePointAt(l, l.Left + l.ScaledWidth - 1, l.Top + l.ScaledHeight - 1, column, row));
    EXPECT_EQ(std::make_pair(column, row), std::make_pair(79, 24));
  }
  PcReset(AdapterVga);
}

TEST(PictureGeometry, WindowPointsAtNineDotsAndFourThree) {
  struct Case {
    int X, Y, Width, Height;
    bool Inside;
    int Column, Row;
  } cases[] = {
      {8, 0, 720, 400, true, 0, 0},   {9, 0, 720, 400, true, 1, 0},     {719, 399, 720, 400, true, 79, 24},
      {720, 0, 720, 400, false, 0, 0}, {0, 539, 720, 540, true, 0, 24},  {0, 21, 720, 540, true, 0, 0},
      {0, 22, 720, 540, true, 0, 1},  {0, 540, 720, 540, false, 0, 0},
  };
  PcReset(AdapterVga);
  for (const Case& c : cases) {
    uint8_t column = 0, row = 0;
    ASSERT_EQ(WindowPointToCell(c.X, c.Y, c.Width, c.Height, column, row), c.Inside) << c.X << "," << c.Y;
    if (c.Inside) EXPECT_EQ(std::make_pair(int(column), int(row)), std::make_pair(c.Column, c.Row)) << c.X << "," << c.Y;
  }
}

}  // namespace
