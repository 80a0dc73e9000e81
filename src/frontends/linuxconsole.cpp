// The Linux console's font follows the emulated character generator, so a loaded
// font shows on the real screen as it did on the PC.
// Ref: console_ioctl(2); KDFONTOP, GIO_UNIMAP, PIO_UNIMAPCLR and PIO_UNIMAP in <linux/kd.h>.
#include "frontends/linuxconsole.h"

#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "host/cp437.h"
#include "host/pc.h"

namespace {

// KD_FONT_OP_GET keeps 32 scan lines per glyph for each byte of width; a console
// font has at most 512 glyphs of at most 32 pixels.
constexpr unsigned MaxFontWidth = 32, MaxFontCount = 512;

struct ConsoleFontState {
  int Fd;
  bool Active;         // a virtual console whose own font and map are saved
  bool Changed;        // the console may show ours: its own must go back
  bool Held;           // given back while a program from the list runs
  bool MapLoaded;
  bool MirroredValid;
  uint32_t MirroredSerial;
  console_font_op SavedFont;
  const char* Failure;  // the first failed call, for the one report
  int FailureErrno;
  bool Reported;
  bool RoomFor25;        // the console had 25 rows or more with its own font
  unsigned TallestFit;   // the tallest cells that leave it 25 rows, once found; 0 before
  char CutNote[128];     // cells shown cut to fit 25 rows, for the report; empty when none
  bool CutReported;
};
ConsoleFontState Console;
std::array<unsigned char, MaxFontWidth / 8 * MaxGlyphRows * MaxFontCount> SavedGlyphs;
std::vector<unipair> SavedMap;
// Each character the front end writes leads to its code page 437 code. Code 0 is
// written as a blank, so the blank keeps code 32.
std::array<unipair, 255> Cp437Map;

void NoteFailure(const char* what) {
  if (Console.Failure != nullptr) return;
  Console.Failure = what;
  Console.FailureErrno = errno;
}

bool LoadMap(unipair* entries, size_t count) {
  unimapinit init{};
  if (ioctl(Console.Fd, PIO_UNIMAPCLR, &init) != 0) {
    NoteFailure("could not clear the Unicode map (PIO_UNIMAPCLR)");
    return false;
  }
  unimapdesc map{static_cast<unsigned short>(count), entries};
  if (count > 0 && ioctl(Console.Fd, PIO_UNIMAP, &map) != 0) {
    NoteFailure("could not load the Unicode map (PIO_UNIMAP)");
    return false;
  }
  return true;
}

// The console's own font and map again. Only ioctl calls on memory that already
// exists, so the crash handler may use it.
void PutBack() {
  if (!Console.Changed) return;
  Console.Changed = false;
  Console.MapLoaded = false;
  Console.MirroredValid = false;
  console_font_op font = Console.SavedFont;
  if (ioctl(Console.Fd, KDFONTOP, &font) != 0) NoteFailure("could not give back the font (KDFONTOP)");
  LoadMap(SavedMap.data(), SavedMap.size());
}

// The console's Unicode map, which may be too large for a first guess.
bool SaveMap(int fd) {
  unimapdesc map{0, nullptr};
  while (ioctl(fd, GIO_UNIMAP, &map) != 0) {
    if (errno != ENOMEM || map.entry_ct <= SavedMap.size()) {
      NoteFailure("could not read the Unicode map (GIO_UNIMAP)");
      return false;
    }
    SavedMap.resize(map.entry_ct);
    map.entries = SavedMap.data();
  }
  SavedMap.resize(map.entry_ct);
  return true;
}

unsigned ConsoleRows() {
  winsize size{};
  return ioctl(Console.Fd, TIOCGWINSZ, &size) == 0 ? size.ws_row : 0;
}

// The generator's glyphs, height lines of each, as the console's font.
bool SetFont(unsigned height) {
  console_font_op font{KD_FONT_OP_SET, 0, 8, height, 256, Video.CharGen.data()};
  if (ioctl(Console.Fd, KDFONTOP, &font) == 0) return true;
  NoteFailure("could not load the font (KDFONTOP)");
  return false;
}

}  // namespace

bool ConsoleFontStart(int fd) {
  const char* value = std::getenv("GLYFDESK_CONSOLE");
  const std::string_view setting = value != nullptr ? value : "";
  if (setting == "off") return true;
  if (!setting.empty() && setting != "auto") {
    std::fprintf(stderr, "glyfdesk: GLYFDESK_CONSOLE must be auto or off, not \"%.*s\"\n",
                 static_cast<int>(setting.size()), setting.data());
    return false;
  }
  Console = ConsoleFontState{};
  Console.Fd = fd;
  // Only a virtual console answers this; any other terminal is left as it is.
  console_font_op font{KD_FONT_OP_GET, 0, MaxFontWidth, MaxGlyphRows, MaxFontCount, SavedGlyphs.data()};
  if (ioctl(fd, KDFONTOP, &font) != 0) return true;
  if (!SaveMap(fd)) return true;
  Console.RoomFor25 = ConsoleRows() >= ScreenRows;
  font.op = KD_FONT_OP_SET;
  Console.SavedFont = font;
  for (int code = 1; code < 256; ++code)
    Cp437Map[code - 1] = unipair{static_cast<unsigned short>(Cp437Unicode[code]), static_cast<unsigned short>(code)};
  Console.Active = true;
  return true;
}

void ConsoleFontMirror() {
  if (!Console.Active || Console.Held) return;
  if (Console.MirroredValid && Console.MirroredSerial == Video.FontSerial) return;
  Console.MirroredValid = true;
  Console.MirroredSerial = Video.FontSerial;
  // Set first: a load that fails half way still needs the console's own font back.
  Console.Changed = true;
  // Font block 0 holds 32 bytes a glyph, the layout the console takes; the cells
  // show as many of them as the emulated character height, as the adapter does.
  const auto cells = static_cast<unsigned>(std::clamp<int>(Video.CharHeight, 1, MaxGlyphRows));
  unsigned height = Console.TallestFit != 0 ? std::min(cells, Console.TallestFit) : cells;
  bool loaded = SetFont(height);
  // The console's scan lines may hold fewer than 25 rows of tall cells (a VGA text
  // console has 400): the program would lose its screen. The cells are then cut to
  // the tallest that leave 25 rows, and the report says so.
  while (loaded && Console.RoomFor25 && height > 1 && ConsoleRows() < ScreenRows) {
    Console.TallestFit = --height;
    loaded = SetFont(height);
  }
  if (height < cells)
    std::snprintf(Console.CutNote, sizeof Console.CutNote,
                  "glyfdesk: Linux console: cells of %u scan lines shown cut to %u, to keep 25 rows\n", cells,
                  height);
  if (!Console.MapLoaded) Console.MapLoaded = LoadMap(Cp437Map.data(), Cp437Map.size());
}

void ConsoleFontRestore() {
  if (!Console.Active) return;
  PutBack();
  Console.Active = false;
}

void ConsoleFontReportFailure() {
  if (Console.CutNote[0] != '\0' && !Console.CutReported) {
    Console.CutReported = true;
    [[maybe_unused]] ssize_t n = write(STDERR_FILENO, Console.CutNote, std::strlen(Console.CutNote));
  }
  if (Console.Failure == nullptr || Console.Reported) return;
  Console.Reported = true;
  // write() and the untranslated description: the crash handler comes here too.
  const char* reason = strerrordesc_np(Console.FailureErrno);
  for (const char* part : {"glyfdesk: Linux console: ", Console.Failure, ": ", reason != nullptr ? reason : "?", "\n"})
    [[maybe_unused]] ssize_t n = write(STDERR_FILENO, part, std::strlen(part));
}

void ConsoleFontGiveBack() {
  if (!Console.Active) return;
  PutBack();
  Console.Held = true;
}

void ConsoleFontTakeBack() {
  if (!Console.Active) return;
  Console.Held = false;
  ConsoleFontMirror();
}
