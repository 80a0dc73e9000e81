// The screen as a picture in a terminal. GLYFDESK runs on a pseudo-terminal whose
// far end plays the terminal: it answers the questions as a given terminal would,
// types keys, and decodes the sixel or kitty pictures written to it onto a canvas of
// the 80 x 25 cells, which must show the PNG dump, scaled and centred.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <png.h>
#include <poll.h>
#include <pty.h>
#include <sixel.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "frontends/frontends_internal.h"
#include "frontends/graphics.h"
#include "support/testpc.h"

namespace {

// --- The answers ------------------------------------------------------------

// xterm as a VT340 with 256 colour registers, in a window of 800 x 500 pixels.
constexpr std::string_view XtermAnswers = "\x1b[?1;0;256S\x1b[?2;0;800;500S\x1b[?63;1;2;4;6;9;15;16;22;28c";
// A kitty-protocol terminal that tells its cells of 9 x 18 pixels.
constexpr std::string_view KittyAnswers = "\x1b_Gi=31;OK\x1b\\\x1b[6;18;9t\x1b[?62;22c";
// One that leaves the cell size to the window size.
constexpr std::string_view KittyWindowAnswers = "\x1b_Gi=31;OK\x1b\\\x1b[?62;22c";
// A terminal that shows no pixels (tmux).
constexpr std::string_view NoAnswers = "\x1b[?1;2c";

TEST(GraphicsAnswers, WhatTheTerminalSaid) {
  struct Case {
    std::string_view Bytes;
    bool Complete, Sixel, Kitty;
    int Registers, MaxWidth, MaxHeight, CellWidth, CellHeight;
    std::string_view Other;
  } cases[] = {
      {XtermAnswers, true, true, false, 256, 800, 500, 0, 0, ""},
      {KittyAnswers, true, false, true, 0, 0, 0, 9, 18, ""},
      {NoAnswers, true, false, false, 0, 0, 0, 0, 0, ""},
      // An error to the kitty query, registers refused (status 3), a VT220 without sixel.
      {"\x1b_Gi=31;EINVAL:bad\x1b\\\x1b[?1;3;0S\x1b[?62;1;6c", true, false, false, 0, 0, 0, 0, 0, ""},
      // 44 is no 4.
      {"\x1b[?64;44c", true, false, false, 0, 0, 0, 0, 0, ""},
      // Still coming: nothing is complete, and the unfinished answer is no key.
      {"\x1b[?1;0;16S\x1b[?63;4", false, false, false, 16, 0, 0, 0, 0, ""},
      {"\x1b_Gi=31;O", false, false, false, 0, 0, 0, 0, 0, ""},
      // A key's ESC O whose last byte is still on its way waits too.
      {"\x1b[?1;0;16S\x1bO", false, false, false, 16, 0, 0, 0, 0, ""},
      // Keys typed among the answers are kept in order: "a", Down (ESC O B), Up
      // (ESC [ A), and after the last answer Esc, which may yet become a key sequence.
      {"a\x1bOB\x1b[6;16;8t\x1b[A\x1b[?63;4c\x1b", true, true, false, 0, 0, 0, 8, 16, "a\x1bOB\x1b[A\x1b"},
  };
  for (const Case& c : cases) {
    const TerminalAnswers a = ReadTerminalAnswers(c.Bytes);
    SCOPED_TRACE(::testing::PrintToString(std::string(c.Bytes)));
    EXPECT_EQ(a.Complete, c.Complete);
    EXPECT_EQ(a.Sixel, c.Sixel);
    EXPECT_EQ(a.Kitty, c.Kitty);
    EXPECT_EQ(a.ColourRegisters, c.Registers);
    EXPECT_EQ(a.MaxSixelWidth, c.MaxWidth);
    EXPECT_EQ(a.MaxSixelHeight, c.MaxHeight);
    EXPECT_EQ(a.CellWidth, c.CellWidth);
    EXPECT_EQ(a.CellHeight, c.CellHeight);
    EXPECT_EQ(a.Other, c.Other);
  }
}

// --- The layout -------------------------------------------------------------

TEST(GraphicsLayout, LargestWholeScaleCentredOrEvenlySmaller) {
  struct Case {
    int CellWidth, CellHeight, ScreenHeight;
    int Width, Height, ScaledWidth, ScaledHeight, Left, Top;
  } cases[] = {
      {8, 16, 400, 640, 400, 640, 400, 0, 0},         // the adapter's own cells
      {10, 20, 400, 800, 500, 640, 400, 80, 50},      // xterm's 10x20: scale 1
      {10, 20, 350, 800, 500, 640, 350, 80, 75},      // 14-row cells
      {16, 32, 400, 1280, 800, 1280, 800, 0, 0},      // scale 2
      {22, 43, 200, 1760, 1075, 1280, 400, 240, 337}, // 8-row cells: the width decides
      {7, 14, 400, 560, 350, 560, 350, 0, 0},         // smaller: scaled down evenly
      {8, 14, 400, 640, 350, 560, 350, 40, 0},        // smaller in height only
      {6, 20, 400, 480, 500, 480, 300, 0, 100},       // narrower only
  };
  for (const Case& c : cases) {
    PictureLayout l{};
    ASSERT_TRUE(LayOutPicture(c.CellWidth, c.CellHeight, c.ScreenHeight, l));
    SCOPED_TRACE(std::to_string(c.CellWidth) + "x" + std::to_string(c.CellHeight) + " cells, " +
                 std::to_string(c.ScreenHeight) + " lines");
    EXPECT_EQ(l.Width, c.Width);
    EXPECT_EQ(l.Height, c.Height);
    EXPECT_EQ(l.ScaledWidth, c.ScaledWidth);
    EXPECT_EQ(l.ScaledHeight, c.ScaledHeight);
    EXPECT_EQ(l.Left, c.Left);
    EXPECT_EQ(l.Top, c.Top);
  }
  PictureLayout l{};
  EXPECT_FALSE(LayOutPicture(0, 0, 400, l));  // the terminal did not say
}

// Cells of at most 64 x 128 pixels and a picture of at most 4096 x 4096 are taken;
// beyond, whatever the terminal says, the cells are drawn instead.
TEST(GraphicsLayout, CellsAndPictureAreBounded) {
  struct Case {
    int CellWidth, CellHeight;
    bool Taken;
  } cases[] = {
      {51, 128, true},       // the largest: 4080 x 3200
      {52, 16, false},       // 4160 wide
      {64, 128, false},      // cells allowed, the picture 5120 wide
      {10, 129, false},      // too tall a cell
      {65, 20, false},       // too wide a cell
      {10000, 10000, false}, // CSI 16 t answered with nonsense
      {819, 2621, false},    // a window of 65535 x 65535 pixels
      {1 << 20, 1 << 20, false},
  };
  for (const Case& c : cases) {
    PictureLayout l{};
    EXPECT_EQ(LayOutPicture(c.CellWidth, c.CellHeight, 400, l), c.Taken) << c.CellWidth << "x" << c.CellHeight;
  }
}

// Fewer cells than 80 x 25: the picture covers those the terminal has, and stands
// centred in them as in 80 x 25.
TEST(GraphicsLayout, FewerCellsThanTheScreens) {
  struct Case {
    int CellWidth, CellHeight, Columns, Rows;
    int LaidColumns, LaidRows, Width, Height, Left, Top;
  } cases[] = {
      {10, 20, 80, 24, 80, 24, 800, 480, 80, 40},   // xterm's default
      {10, 20, 70, 30, 70, 25, 700, 500, 30, 50},   // narrower, taller
      {9, 18, 111, 38, 80, 25, 720, 450, 40, 25},   // larger: 80 x 25 as before
      {10, 20, 0, 0, 80, 25, 800, 500, 80, 50},     // not known
      {10, 20, 64, 20, 64, 20, 640, 400, 0, 0},     // just the picture
  };
  for (const Case& c : cases) {
    PictureLayout l{};
    ASSERT_TRUE(LayOutPicture(c.CellWidth, c.CellHeight, 400, l, c.Columns, c.Rows));
    SCOPED_TRACE(std::to_string(c.Columns) + "x" + std::to_string(c.Rows));
    EXPECT_EQ(std::make_pair(l.Columns, l.Rows), std::make_pair(c.LaidColumns, c.LaidRows));
    EXPECT_EQ(std::make_pair(l.Width, l.Height), std::make_pair(c.Width, c.Height));
    EXPECT_EQ(std::make_pair(l.ScaledWidth, l.ScaledHeight), std::make_pair(640, 400));
    EXPECT_EQ(std::make_pair(l.Left, l.Top), std::make_pair(c.Left, c.Top));
  }
}

// Room for the picture: 80 x 25 cells of any size (smaller ones take it scaled down,
// as before), or fewer cells that hold its pixels; taller characters grow it.
TEST(GraphicsLayout, RoomForThePicture) {
  struct Case {
    int CellWidth, CellHeight, Columns, Rows, ScreenHeight;
    bool Room;
  } cases[] = {
      {10, 20, 80, 24, 400, true},   {10, 20, 80, 24, 480, true},  {10, 20, 80, 24, 500, false},
      {8, 16, 80, 24, 400, false},   {8, 16, 80, 25, 400, true},   {7, 14, 80, 25, 400, true},
      {10, 20, 64, 20, 400, true},   {10, 20, 63, 20, 400, false}, {10, 20, 64, 19, 400, false},
      {0, 0, 80, 24, 400, false},    {0, 0, 80, 25, 400, true},    {9, 18, 111, 38, 800, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PictureHasRoom(c.CellWidth, c.CellHeight, c.Columns, c.Rows, c.ScreenHeight), c.Room)
        << c.Columns << "x" << c.Rows << " cells of " << c.CellWidth << "x" << c.CellHeight << ", " << c.ScreenHeight
        << " lines";
}

TEST(GraphicsSetting, UnknownValueIsRefusedWithAMessage) {
  ScopedEnv env;
  for (const char* value : {"on", "Sixel", "yes"}) {
    env.Set("GLYFDESK_GRAPHICS", value);
    std::string typed;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(GraphicsStart(STDIN_FILENO, STDOUT_FILENO, typed)) << value;
    const std::string error = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(error.find("GLYFDESK_GRAPHICS must be auto, sixel, kitty or off"), std::string::npos) << error;
  }
}

// --- A terminal for GLYFDESK ------------------------------------------------------

struct Rgb8 {
  uint8_t R, G, B;
};

// The PC colour nearest to a pixel: sixel colours travel as percentages.
int NearestPcColour(Rgb8 c) {
  int best = 0, bestDistance = 1 << 30;
  for (int i = 0; i < 16; ++i) {
    const int dr = c.R - PcPalette[i].R, dg = c.G - PcPalette[i].G, db = c.B - PcPalette[i].B;
    if (dr * dr + dg * dg + db * db < bestDistance) {
      bestDistance = dr * dr + dg * dg + db * db;
      best = i;
    }
  }
  return best;
}

std::string Base64Decoded(std::string_view text) {
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const char* at = std::strchr(digits, c);
    if (c == '=' || at == nullptr || c == '\0') continue;
    bits = bits << 6 | static_cast<uint32_t>(at - digits);
    if ((count += 6) >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

// What the terminal shows: PC colour numbers over the 80 x 25 cells (-1: nothing
// drawn), from the pictures written to it.
struct Canvas {
  int CellWidth = 0, CellHeight = 0;
  std::vector<int> Pixels;
  int Row = 0, Column = 0;
  bool TopLeftMode = false;  // sixel display mode
  std::set<int> RowsDrawn;   // terminal rows that a picture covered
  std::map<std::string, std::string> KittyKeys;
  std::string KittyData;
  std::string Errors;

  int Width() const { return 80 * CellWidth; }
  int Height() const { return 25 * CellHeight; }

  void Paint(int x0, int y0, int w, int h, const std::function<int(int, int)>& colour) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (x0 + x < Width() && y0 + y < Height()) Pixels[(y0 + y) * Width() + x0 + x] = colour(x, y);
    for (int y = y0; y < std::min(y0 + h, Height()); y += CellHeight) RowsDrawn.insert(y / CellHeight);
  }

  void Sixel(std::string_view dcs) {
    unsigned char *pixels = nullptr, *palette = nullptr;
    int w = 0, h = 0, colours = 0;
    std::string bytes(dcs);
    if (SIXEL_FAILED(sixel_decode_raw(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size()),
                                      &pixels, &w, &h, &palette, &colours, nullptr))) {
      Errors += "a sixel picture does not decode; ";
      return;
    }
    const int x0 = TopLeftMode ? 0 : Column * CellWidth, y0 = TopLeftMode ? 0 : Row * CellHeight;
    Paint(x0, y0, w, h, [&](int x, int y) {
      const unsigned char* c = &palette[pixels[y * w + x] * 3];
      return NearestPcColour({c[0], c[1], c[2]});
    });
    free(pixels);
    free(palette);
  }

  void Kitty(std::string_view command) {
    const size_t semicolon = command.find(';');
    std::string_view keys = command.substr(0, semicolon);
    std::map<std::string, std::string> these;
    for (size_t at = 0; at < keys.size();) {
      size_t comma = std::min(keys.find(',', at), keys.size());
      std::string_view pair = keys.substr(at, comma - at);
      const size_t eq = pair.find('=');
      if (eq != std::string_view::npos) these[std::string(pair.substr(0, eq))] = std::string(pair.substr(eq + 1));
      at = comma + 1;
    }
    if (these.count("a") && these["a"] == "d") return;  // the end: checked apart
    if (these.count("a") && these["a"] == "q") return;  // the question whether pictures show
    if (KittyKeys.empty()) KittyKeys = these;
    if (semicolon != std::string_view::npos) KittyData += command.substr(semicolon + 1);
    if (these.count("m") && these["m"] == "1") return;
    const std::string png = Base64Decoded(KittyData);
    KittyData.clear();
    std::map<std::string, std::string> first;
    first.swap(KittyKeys);
    if (first["a"] != "T" || first["f"] != "100" || first["C"] != "1" || first["q"] != "2") {
      Errors += "a kitty picture without a=T,f=100,C=1,q=2; ";
      return;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
      Errors += "a kitty picture is no PNG; ";
      return;
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr);
    const int w = static_cast<int>(image.width);
    Paint(Column * CellWidth, Row * CellHeight, w, static_cast<int>(image.height), [&](int x, int y) {
      const uint8_t* c = &rgb[(y * w + x) * 3];
      return NearestPcColour({c[0], c[1], c[2]});
    });
  }

  // Applies what was written; cursor moves and sixel display mode are followed.
  void Apply(std::string_view out) {
    for (size_t i = 0; i < out.size(); ++i) {
      if (out[i] != '\x1b' || i + 1 >= out.size()) continue;
      const char kind = out[i + 1];
      if (kind == 'P' || kind == '_') {
        const size_t end = out.find("\x1b\\", i);
        if (end == std::string_view::npos) break;
        if (kind == 'P')
          Sixel(out.substr(i, end + 2 - i));
        else if (out[i + 2] == 'G')
          Kitty(out.substr(i + 3, end - i - 3));
        i = end + 1;
      } else if (kind == '[') {
        size_t j = i + 2;
        while (j < out.size() && out[j] >= 0x20 && out[j] <= 0x3F) ++j;
        if (j >= out.size()) break;
        const std::string params(out.substr(i + 2, j - i - 2));
        if (out[j] == 'H') {
          int r = 1, c = 1;
          std::sscanf(params.c_str(), "%d;%d", &r, &c);
          Row = r - 1;
          Column = c - 1;
        } else if (params == "?80" && (out[j] == 'h' || out[j] == 'l')) {
          TopLeftMode = out[j] == 'h';
        }
        i = j;
      }
    }
  }
};

struct TerminalCase {
  const char* Name;
  std::string_view Answers;
  const char* Setting;
  int CellWidth, CellHeight;  // in the window size (0: not told there)
  const char* Adapter;
};
void PrintTo(const TerminalCase& c, std::ostream* out) { *out << c.Name; }

// GLYFDESK on a pseudo-terminal of 80 x 25 cells, or Columns x Rows.
struct FakeTerminal {
  int Master = -1;
  pid_t Child = -1;
  std::string Output;
  std::string_view Answers;
  int AnswerDelayMs = 0;  // how long the terminal takes to answer
  std::string_view Meanwhile;  // keys typed halfway through that time
  // The terminal is not GLYFDESK's controlling terminal, and GLYFDESK has no
  // CAP_SYS_ADMIN (were it root): the system refuses it TIOCSTI, as it does to
  // most programs (and to all where dev.tty.legacy_tiocsti is 0).
  bool NoTiocsti = false;
  unsigned short Rows = 25, Columns = 80;
  bool Answered = false;
  std::chrono::steady_clock::time_point Asked;

  void Start(const std::filesystem::path& dir, const TerminalCase& c, const char* term = "xterm-256color",
             const char* dump = "dump.png") {
    Answers = c.Answers;
    winsize size{Rows, Columns, static_cast<unsigned short>(Columns * c.CellWidth),
                 static_cast<unsigned short>(Rows * c.CellHeight)};
    int slave = -1;
    ASSERT_EQ(openpty(&Master, &slave, nullptr, nullptr, &size), 0);
    Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
      // A session of its own; the terminal becomes the controlling one unless NoTiocsti.
      setsid();
      if (!NoTiocsti && ioctl(slave, TIOCSCTTY, 0) != 0) _exit(96);
      for (int fd = 0; fd < 3; ++fd) dup2(slave, fd);
      close(slave);
      close(Master);
      if (NoTiocsti) {
        DropSysAdmin();
        char byte = 0;
        if (ioctl(STDIN_FILENO, TIOCSTI, &byte) == 0) _exit(TiocstiAllowed);
      }
      if (chdir(dir.c_str()) != 0) _exit(99);
      for (const char* name : {"GLYFDESK_DISPLAY", "GLYFDESK_KEYS", "GLYFDESK_CONSOLE"}) unsetenv(name);
      setenv("TERM", term, 1);
      setenv("LANG", "C.UTF-8", 1);
      setenv("GLYFDESK_DUMP", (dir / dump).c_str(), 1);
      setenv("GLYFDESK_GRAPHICS", c.Setting, 1);
      setenv("GLYFDESK_ADAPTER", c.Adapter, 1);
      execl(GLYFDESK_BIN, GLYFDESK_BIN, static_cast<char*>(nullptr));
      _exit(98);
    }
    close(slave);
  }

  // The exit status the child ended with when it checked that TIOCSTI is refused
  // and found it allowed.
  static constexpr int TiocstiAllowed = 97;
  bool TiocstiWasAllowed() {
    int status = 0;
    return waitpid(Child, &status, WNOHANG) == Child && WIFEXITED(status) && WEXITSTATUS(status) == TiocstiAllowed;
  }

  // Takes CAP_SYS_ADMIN away for good: from the bounding set (so that exec as root
  // does not give it back) and from the sets the process has. Without it nothing
  // changes (the calls fail for a user other than root, who has it not).
  static void DropSysAdmin() {
    prctl(PR_CAPBSET_DROP, CAP_SYS_ADMIN, 0, 0, 0);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0) return;
    const uint32_t bit = 1u << CAP_SYS_ADMIN;  // (in the first word)
    data[0].effective &= ~bit;
    data[0].permitted &= ~bit;
    data[0].inheritable &= ~bit;
    syscall(SYS_capset, &header, data);
  }

  // Reads what GLYFDESK writes until it has been quiet for a while; answers the
  // questions when they come, after typedAhead when there is some.
  void Pump(std::string_view typedAhead = "") {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::seconds(20);
    bool asked = false;
    while (Clock::now() < end) {
      pollfd fd = {Master, POLLIN, 0};
      const bool waiting = asked && !Answered;
      if (waiting && !Meanwhile.empty() && Clock::now() >= Asked + std::chrono::milliseconds(AnswerDelayMs / 2)) {
        Type(Meanwhile);
        Meanwhile = {};
      }
      if (waiting && Clock::now() >= Asked + std::chrono::milliseconds(AnswerDelayMs)) {
        Answered = true;
        Type(Answers);
      }
      if (poll(&fd, 1, waiting ? 10 : 400) <= 0) {
        if (waiting) continue;
        return;
      }
      char buffer[65536];
      const ssize_t n = read(Master, buffer, sizeof buffer);
      if (n <= 0) return;
      Output.append(buffer, static_cast<size_t>(n));
      if (!asked && !Answered && Output.find("\x1b[c") != std::string::npos) {
        asked = true;
        Asked = Clock::now();
        Type(typedAhead);
      }
    }
  }

  void Type(std::string_view keys) const { ASSERT_EQ(write(Master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }

  // Whether GLYFDESK has a library of that name mapped.
  bool Maps(std::string_view library) const {
    std::ifstream maps("/proc/" + std::to_string(Child) + "/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find(library) != std::string::npos;
  }

  // The most memory GLYFDESK has held so far, in kilobytes (VmHWM).
  long PeakMemoryKb() const {
    std::ifstream status("/proc/" + std::to_string(Child) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.starts_with("VmHWM:")) return std::atol(line.c_str() + 6);
    return -1;
  }

  // Ends GLYFDESK with SIGTERM; its exit status.
  int Stop() {
    kill(Child, SIGTERM);
    Pump();
    int status = 0;
    waitpid(Child, &status, 0);
    close(Master);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

bool ReadPngRgb(const std::string& path, int& w, int& h, std::vector<uint8_t>& rgb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  w = static_cast<int>(image.width);
  h = static_cast<int>(image.height);
  rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
}

// The font folder: "..", F14.FNT, F8.FNT.
void WriteFonts(const TempDir& dir) {
  std::ifstream in(std::string(TEST_SOURCE_DIR) + "/../src/fontdata/builtin-8x14.bin", std::ios::binary);
  std::stringstream font14;
  font14 << in.rdbuf();
  ASSERT_EQ(font14.str().size(), 256u * 14);
  dir.Write("F14.FNT", font14.str());
  std::string font8(256 * 8, '\0');
  for (int g = 0; g < 256; ++g)
    for (int r = 0; r < 8; ++r) font8[g * 8 + r] = static_cast<char>(r % 2 ? g : ~g);
  dir.Write("F8.FNT", font8);
}

class GraphicsTerminal : public ::testing::TestWithParam<TerminalCase> {};

// The picture after the start, after two moves in the list, and after a font load
// (all of it anew), decoded: the dump written at the end, scaled by the largest whole
// factor and centred, on black. Each move sends only rows whose pixels changed, and
// the end takes every picture away.
TEST_P(GraphicsTerminal, PictureShowsTheDump) {
  const TerminalCase& c = GetParam();
  TempDir dir;
  WriteFonts(dir);
  FakeTerminal terminal;
  terminal.Start(dir.Path, c);
  Canvas canvas;
  canvas.CellWidth = c.CellWidth > 0 ? c.CellWidth : 9;
  canvas.CellHeight = c.CellHeight > 0 ? c.CellHeight : 18;
  canvas.Pixels.assign(static_cast<size_t>(canvas.Width()) * canvas.Height(), -1);
  terminal.Pump();
  size_t shown = terminal.Output.size();
  canvas.Apply(terminal.Output);
  EXPECT_EQ(canvas.RowsDrawn.size(), 25u) << "the first picture covers all rows";
  EXPECT_EQ(std::count(canvas.Pixels.begin(), canvas.Pixels.end(), -1), 0) << "the first picture covers all cells";

  for (std::string_view key : {"\x1bOB", "\x1bOB", "\x1bOA", "\r"}) {
    std::vector<int> before = canvas.Pixels;
    terminal.Type(key);
    terminal.Pump();
    canvas.RowsDrawn.clear();
    canvas.Apply(std::string_view(terminal.Output).substr(shown));
    shown = terminal.Output.size();
    EXPECT_FALSE(canvas.RowsDrawn.empty()) << "nothing drawn after a key";
    if (key == "\r") continue;  // a new font: everything again
    EXPECT_LT(canvas.RowsDrawn.size(), 25u);
    for (int row : canvas.RowsDrawn) {
      const auto first = before.begin() + row * canvas.CellHeight * canvas.Width();
      EXPECT_FALSE(std::equal(first, first + canvas.CellHeight * canvas.Width(),
                              canvas.Pixels.begin() + row * canvas.CellHeight * canvas.Width()))
          << "row " << row << " went out again unchanged";
    }
  }
  EXPECT_EQ(canvas.Errors, "");
  // Only the library of the kind of picture in use is loaded: libsixel, or zlib for
  // the PNG pictures of the kitty protocol (written without libpng).
  const bool kitty = terminal.Output.find("\x1b_Ga=T") != std::string::npos;
  EXPECT_EQ(terminal.Maps("libsixel"), !kitty);
  EXPECT_EQ(terminal.Maps("/libz.so"), kitty);
  EXPECT_FALSE(terminal.Maps("libpng"));
  EXPECT_EQ(terminal.Stop(), 143);

  int w = 0, h = 0;
  std::vector<uint8_t> dump;
  ASSERT_TRUE(ReadPngRgb((dir.Path / "dump.png").string(), w, h, dump));
  const int scale = std::min(canvas.Width() / w, canvas.Height() / h);
  ASSERT_GE(scale, 1);
  const int left = (canvas.Width() - w * scale) / 2, top = (canvas.Height() - h * scale) / 2;
  int wrong = 0;
  for (int y = 0; y < canvas.Height(); ++y)
    for (int x = 0; x < canvas.Width(); ++x) {
      const int sx = (x - left) / scale, sy = (y - top) / scale;
      const bool inside = x >= left && y >= top && sx < w && sy < h;
      const uint8_t* p = &dump[(static_cast<size_t>(sy) * w + sx) * 3];
      const int want = inside ? NearestPcColour({p[0], p[1], p[2]}) : 0;
      if (canvas.Pixels[y * canvas.Width() + x] != want && wrong++ < 5)
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << canvas.Pixels[y * canvas.Width() + x] << " not " << want;
    }
  EXPECT_EQ(wrong, 0) << "of " << canvas.Width() * canvas.Height() << " pixels";

  // The end takes the pictures away: sixel ones with the cells, kitty ones by number.
  const std::string end = terminal.Output.substr(shown);
  if (kitty) {
    std::set<std::string> images;
    for (size_t at = 0; (at = terminal.Output.find(",i=", at)) != std::string::npos; at += 3)
      images.insert(terminal.Output.substr(at + 3, terminal.Output.find_first_of(",;\x1b", at + 3) - at - 3));
    EXPECT_GE(images.size(), 25u);
    for (const std::string& image : images)
      EXPECT_NE(end.find("a=d,d=I,q=2,i=" + image + "\x1b\\"), std::string::npos) << "picture " << image << " stays";
  } else {
    EXPECT_NE(end.find("\x1b[2J"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, GraphicsTerminal,
    ::testing::Values(
        // xterm's window size counts no border here; the rows at the bottom go out
        // from the top left.
        TerminalCase{"SixelXterm", XtermAnswers, "auto", 10, 20, "vga"},
        // The cells from CSI 16 t, the window size without pixels.
        TerminalCase{"KittyCellsAnswered", KittyAnswers, "auto", 0, 0, "vga"},
        TerminalCase{"KittyScale2", KittyWindowAnswers, "auto", 16, 32, "vga"},
        // 14-row cells in cells of the adapter's width, on a terminal that did not
        // say sixel: asked for by name.
        TerminalCase{"SixelEgaAsked", NoAnswers, "sixel", 8, 16, "ega"}),
    [](const ::testing::TestParamInfo<TerminalCase>& info) { return std::string(info.param.Name); });

// Terminals that show no pixels get the cells as before: no picture goes out, and
// keys typed while the terminal was asked reach the program.
TEST(GraphicsFallback, CellsWhereTheTerminalShowsNoPixels) {
  struct Case {
    const char* Name;
    std::string_view Answers;
    const char* Setting;
    const char* Term;
    bool Asked;
  } cases[] = {
      {"tmux", NoAnswers, "auto", "screen", true},
      {"silent", "", "auto", "xterm-256color", true},
      {"off", XtermAnswers, "off", "xterm-256color", false},
      {"linux", XtermAnswers, "auto", "linux", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    WriteFonts(dir);
    FakeTerminal terminal;
    terminal.Start(dir.Path, TerminalCase{c.Name, c.Answers, c.Setting, 10, 20, "vga"}, c.Term, "dump.txt");
    // Down, typed before the answers (or while no answer comes).
    const std::string_view down = std::string_view(c.Term) == "linux" ? "\x1b[B" : "\x1bOB";
    terminal.Pump(c.Asked ? down : "");
    if (!c.Asked) {
      terminal.Type(down);
      terminal.Pump();
    }
    EXPECT_EQ(terminal.Output.find("\x1b[c") != std::string::npos, c.Asked);
    EXPECT_NE(terminal.Output.find("Exit from program"), std::string::npos) << "no cells";
    EXPECT_EQ(terminal.Output.find("\x1bP"), std::string::npos) << "a sixel picture";
    EXPECT_EQ(terminal.Output.find("\x1b_Ga=T"), std::string::npos) << "a kitty picture";
    EXPECT_FALSE(terminal.Maps("libsixel"));
    EXPECT_FALSE(terminal.Maps("/libz.so"));
    EXPECT_FALSE(terminal.Maps("libpng"));
    EXPECT_EQ(terminal.Stop(), 143);
    EXPECT_NE(dir.Read("dump.txt").find("File name   : F14.FNT"), std::string::npos) << "the Down key was lost";
  }
}

// Whatever size of cells a terminal tells (by CSI 16 t or in the window size), the
// picture is drawn only up to its bounds, else the cells; either way the program
// stays small.
TEST(GraphicsBounds, HugeCellsAreDrawnAsCells) {
  struct Case {
    const char* Name;
    std::string_view Answers;
    const char* Setting;
    int CellWidth, CellHeight;  // in the window size
    bool Picture;
  } cases[] = {
      {"sixel 10000x10000", "\x1b[6;10000;10000t\x1b[?62;4;22c", "auto", 0, 0, false},
      {"kitty 10000x10000", "\x1b_Gi=31;OK\x1b\\\x1b[6;10000;10000t\x1b[?62;22c", "auto", 0, 0, false},
      {"kitty window 65535 pixels", KittyWindowAnswers, "auto", 819, 2621, false},
      {"sixel asked, window 65535 pixels", NoAnswers, "sixel", 819, 2621, false},
      {"kitty, the largest cells", "\x1b_Gi=31;OK\x1b\\\x1b[6;128;51t\x1b[?62;22c", "auto", 0, 0, true},
      {"sixel, the largest cells", "\x1b[6;128;51t\x1b[?62;4;22c", "auto", 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    WriteFonts(dir);
    FakeTerminal terminal;
    terminal.Start(dir.Path, TerminalCase{c.Name, c.Answers, c.Setting, c.CellWidth, c.CellHeight, "vga"},
                   "xterm-256color", "dump.txt");
    terminal.Pump();
    terminal.Type("\x1bOB");
    terminal.Pump();
    const bool picture = terminal.Output.find("\x1bP") != std::string::npos ||
                         terminal.Output.find("\x1b_Ga=T") != std::string::npos;
    EXPECT_EQ(picture, c.Picture);
    if (!c.Picture) {
      EXPECT_NE(terminal.Output.find("Exit from program"), std::string::npos) << "no cells";
    }
#ifndef __SANITIZE_ADDRESS__  // (its shadow memory and quarantine would count too)
    EXPECT_LT(terminal.PeakMemoryKb(), 64 * 1024);
#endif
    EXPECT_EQ(terminal.Stop(), 143);
    EXPECT_NE(dir.Read("dump.txt").find("File name   : F14.FNT"), std::string::npos) << "the Down key was lost";
  }
}

// Keys typed while the start asks the terminal reach the program in order, as keys
// (sequences too), also where the system refuses TIOCSTI: typed before the answers,
// while no answer comes at all, and among answers that come late (which still turn
// the picture on). The cursor keys come as a terminal sends them before the program
// asks for the keypad's codes.
TEST(GraphicsTypeAhead, KeysTypedWhileAskingArriveWithoutTiocsti) {
  struct Case {
    const char* Name;
    std::string_view Answers;
    int AnswerDelayMs;
    // Keys typed when asked, halfway to the answers (after the start), after them.
    std::string_view Early, Meanwhile, Later;
    const char* File;  // where the keys leave the highlight
    bool Picture;
  } cases[] = {
      {"two Downs before the answers", NoAnswers, 0, "\x1b[B\x1b[B", "", "", "F8.FNT", false},
      {"no answer at all", "", 0, "\x1b[B\x1b[B", "", "\x1bOA", "F14.FNT", false},
      {"answers late, keys before and among them", "\x1b_Gi=31;OK\x1b\\\x1bOA\x1b[6;18;9t\x1b[?62;22c", 400,
       "\x1b[B", "\x1bOB", "", "F14.FNT", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    WriteFonts(dir);
    FakeTerminal terminal;
    terminal.NoTiocsti = true;
    terminal.AnswerDelayMs = c.AnswerDelayMs;
    terminal.Meanwhile = c.Meanwhile;
    terminal.Start(dir.Path, TerminalCase{c.Name, c.Answers, "auto", 0, 0, "vga"}, "xterm-256color", "dump.txt");
    terminal.Pump(c.Early);
    if (terminal.TiocstiWasAllowed()) GTEST_SKIP() << "TIOCSTI is not refused here";
    if (!c.Later.empty()) {
      terminal.Type(c.Later);
      terminal.Pump();
    }
    EXPECT_EQ(terminal.Output.find("\x1b_Ga=T") != std::string::npos, c.Picture);
    EXPECT_EQ(terminal.Stop(), 143);
    EXPECT_NE(dir.Read("dump.txt").find(std::string("File name   : ") + c.File), std::string::npos)
        << dir.Read("dump.txt").substr(0, 2000);
  }
}

// After a stop of the job and its going on, the whole picture goes out again: kill
// -TSTP (here its process group is orphaned, so no stop comes of it, but the
// terminal is left and taken again all the same) and a stop that cannot be caught.
TEST(GraphicsJobs, TheWholePictureAfterGoingOn) {
  for (const int sig : {SIGTSTP, SIGSTOP}) {
    SCOPED_TRACE(strsignal(sig));
    TempDir dir;
    WriteFonts(dir);
    FakeTerminal terminal;
    terminal.Start(dir.Path, TerminalCase{"kitty", KittyAnswers, "auto", 0, 0, "vga"}, "xterm-256color", "dump.txt");
    terminal.Pump();
    const size_t shown = terminal.Output.size();
    kill(terminal.Child, sig);
    if (sig == SIGSTOP) {
      int status = 0;
      ASSERT_EQ(waitpid(terminal.Child, &status, WUNTRACED), terminal.Child);
      EXPECT_TRUE(WIFSTOPPED(status));
    }
    terminal.Pump();
    kill(terminal.Child, SIGCONT);
    terminal.Pump();
    Canvas canvas;
    canvas.CellWidth = 9;
    canvas.CellHeight = 18;
    canvas.Pixels.assign(static_cast<size_t>(canvas.Width()) * canvas.Height(), -1);
    canvas.Apply(std::string_view(terminal.Output).substr(shown));
    EXPECT_EQ(canvas.RowsDrawn.size(), 25u);
    EXPECT_EQ(std::count(canvas.Pixels.begin(), canvas.Pixels.end(), -1), 0) << "cells left undrawn";
    EXPECT_EQ(canvas.Errors, "");
    EXPECT_EQ(terminal.Stop(), 143);
  }
}

// A terminal that answers after the start stopped waiting (a slow line, a terminal
// still starting): the cells first, then the picture; the answers are no keys.
TEST(GraphicsLate, AnswersAfterTheStartTurnPicturesOn) {
  TempDir dir;
  WriteFonts(dir);
  FakeTerminal terminal;
  terminal.AnswerDelayMs = 400;
  terminal.Start(dir.Path, TerminalCase{"late", KittyAnswers, "auto", 0, 0, "vga"}, "xterm-256color", "dump.txt");
  terminal.Pump();
  const size_t cells = terminal.Output.find("Exit from program");
  const size_t picture = terminal.Output.find("\x1b_Ga=T");
  ASSERT_NE(cells, std::string::npos);
  ASSERT_NE(picture, std::string::npos) << "no picture after the late answers";
  EXPECT_LT(cells, picture);
  // Down still moves in the list: the input is read as before.
  terminal.Type("\x1bOB");
  terminal.Pump();
  EXPECT_EQ(terminal.Stop(), 143);
  const std::string dump = dir.Read("dump.txt");
  EXPECT_NE(dump.find("File name   : F14.FNT"), std::string::npos) << dump.substr(0, 2000);
}

// Whether the terminal knows mouse reports in pixels (its DECRPM for mode 1016), and
// SGR mouse reports taken out of the input only when asked for, one still arriving
// kept whole, after the last answer too.
TEST(GraphicsAnswers, PixelMouseModeAndReports) {
  using Report = std::tuple<int, int, int, bool>;
  struct Case {
    std::string_view Bytes;
    bool Mouse;  // reports asked for
    bool PixelMouse;
    std::vector<Report> Reports;
    std::string_view Other, Pending;
  } cases[] = {
      {"\x1b[?1016;2$y\x1b[?62c", false, true, {}, "", ""},
      {"\x1b[?1016;1$y\x1b[?62c", false, true, {}, "", ""},
      {"\x1b[?1016;3$y\x1b[?62c", false, true, {}, "", ""},
      {"\x1b[?1016;0$y\x1b[?62c", false, false, {}, "", ""},  // unknown
      {"\x1b[?1016;4$y\x1b[?62c", false, false, {}, "", ""},  // reset for good
      {"\x1b[?62c", false, false, {}, "", ""},
      {"a\x1b[<0;316;112Mb\x1b[<0;316;112m\x1b[<32;1;2M\x1b[<64;5;6M", true, false,
       {{0, 316, 112, false}, {0, 316, 112, true}, {32, 1, 2, false}, {64, 5, 6, false}}, "ab", ""},
      // Not asked for: they stay for curses.
      {"\x1b[<0;3;4M", false, false, {}, "\x1b[<0;3;4M", ""},
      {"\x1b[?62c\x1b[<0;31", true, false, {}, "", "\x1b[<0;31"},
      {"\x1b[?62c\x1b[<0;31", false, false, {}, "\x1b[<0;31", ""},
      // Esc after the last answer is a key, as before.
      {"\x1b[?62c\x1b", true, false, {}, "\x1b", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.Bytes)) + (c.Mouse ? " with reports" : ""));
    const TerminalAnswers a = ReadTerminalAnswers(c.Bytes, c.Mouse);
    EXPECT_EQ(a.PixelMouse, c.PixelMouse);
    std::vector<Report> reports;
    for (const SgrMouseReport& r : a.Mouse) reports.emplace_back(r.Button, r.X, r.Y, r.Release);
    EXPECT_EQ(reports, c.Reports);
    EXPECT_EQ(a.Other, c.Other);
    EXPECT_EQ(a.Pending, c.Pending);
  }
}

// A terminal of fewer cells than 80 x 25 whose pixels hold the picture shows it, as
// xterm at its default 80 x 24 cells of 10 x 20; one whose pixels do not says so.
TEST(GraphicsRoom, FewerCellsThatHoldThePicture) {
  struct Case {
    const char* Name;
    std::string_view Answers;
    unsigned short Columns, Rows;
    int CellWidth, CellHeight;
    bool Picture;
  } cases[] = {
      {"xterm 80x24 of 10x20", XtermAnswers, 80, 24, 10, 20, true},
      {"kitty 70x30 of 10x20", KittyWindowAnswers, 70, 30, 10, 20, true},
      {"kitty 64x20 of 10x20", KittyWindowAnswers, 64, 20, 10, 20, true},
      {"xterm 80x24 of 8x16", XtermAnswers, 80, 24, 8, 16, false},
      {"kitty 63x30 of 10x20", KittyWindowAnswers, 63, 30, 10, 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    WriteFonts(dir);
    FakeTerminal terminal;
    terminal.Columns = c.Columns;
    terminal.Rows = c.Rows;
    terminal.Start(dir.Path, TerminalCase{c.Name, c.Answers, "auto", c.CellWidth, c.CellHeight, "vga"},
                   "xterm-256color", "dump.txt");
    terminal.Pump();
    // Keys reach the program only where the screen is shown.
    terminal.Type("\x1bOB");
    terminal.Pump();
    const bool picture = terminal.Output.find("\x1bP") != std::string::npos ||
                         terminal.Output.find("\x1b_Ga=T") != std::string::npos;
    EXPECT_EQ(picture, c.Picture);
    EXPECT_EQ(terminal.Output.find("needs a terminal") == std::string::npos, c.Picture);
    if (!c.Picture) {
      EXPECT_NE(terminal.Output.find("80x25 cells,"), std::string::npos) << "no word of the picture";
    }
    EXPECT_EQ(terminal.Stop(), 143);
    EXPECT_EQ(dir.Read("dump.txt").find("File name   : F14.FNT") != std::string::npos, c.Picture);
  }
}

// The editor over the picture at 80 x 24 cells of 10 x 20: a terminal that knows
// mouse reports in pixels is asked for them while the editor takes the mouse, and a
// click on each of glyph 0's 128 pixels sets each; one that does not is asked for
// cells. Either way the modes are given back at the end.
TEST(GraphicsMouse, EveryPixelOfTheGridByPixelReports) {
  for (const bool pixels : {true, false}) {
    SCOPED_TRACE(pixels ? "pixels" : "cells");
    TempDir dir;
    dir.Write("A.FNT", std::string(4096, '\0'));
    FakeTerminal terminal;
    terminal.Rows = 24;
    const std::string answers = std::string(pixels ? "\x1b[?1016;2$y" : "") + std::string(XtermAnswers);
    terminal.Start(dir.Path, TerminalCase{"xterm", answers, "auto", 10, 20, "vga"}, "xterm-256color", "dump.txt");
    terminal.Pump();
    terminal.Type("\x1bOB\x1bOS");  // Down to A.FNT, F4
    terminal.Pump();
    const size_t editor = terminal.Output.size();
    EXPECT_NE(terminal.Output.find("\x1b[?1006h"), std::string::npos);
    EXPECT_EQ(terminal.Output.find("\x1b[?1016h") != std::string::npos, pixels);
    if (pixels) {
      // The grid's cells from column 30, row 5 (1-based); the screen from 80,40.
      std::string clicks;
      for (int row = 4; row < 20; ++row)
        for (int column = 29; column < 37; ++column) {
          const std::string at =
              std::to_string(80 + column * 8 + 4) + ";" + std::to_string(40 + row * 16 + 8);
          clicks += "\x1b[<0;" + at + "M\x1b[<0;" + at + "m";
        }
      terminal.Type(clicks);
      terminal.Pump();
      terminal.Type("\x1bOQ");  // F2
      terminal.Pump();
    }
    EXPECT_EQ(terminal.Stop(), 143);
    EXPECT_NE(terminal.Output.find("\x1b[?1006l", editor), std::string::npos);
    if (pixels) {
      EXPECT_NE(terminal.Output.find("\x1b[?1016l", editor), std::string::npos);
      EXPECT_EQ(dir.Read("A.FNT").substr(0, 32), std::string(16, '\xff') + std::string(16, '\0'));
    }
  }
}

}  // namespace
