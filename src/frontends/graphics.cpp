// The emulated screen as a picture in a terminal that shows pixels. The screen is
// kept as palette indices; the cells that changed are drawn again, and of the
// picture over the 80 x 25 cells only the terminal cells whose pixels changed are
// encoded and sent (sixel: a rectangle of cells per run of rows; kitty: PNG pieces
// of rows), all in one write.
// Ref: DEC VT330/VT340 sixel graphics; xterm's control sequences (XTSMGRAPHICS,
// window report 16); the kitty terminal graphics protocol; PNG (ISO/IEC 15948).
#include "frontends/graphics.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frontends/frontends_internal.h"
#include "host/optional.h"
#include "host/pc.h"

const std::string_view GraphicsQuestions =
    "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"  // kitty: a 1 x 1 picture, checked and not kept
    "\x1b[?1;1;0S"                               // the number of colour registers
    "\x1b[?2;1;0S"                               // the largest sixel picture
    "\x1b[16t"                                   // the cell size in pixels
    "\x1b[c";                                    // primary device attributes

namespace {

// Pictures of the kitty protocol are kept by number, from here: one per piece of
// KittyPieceColumns cells of a terminal row, so that a change sends only its pieces
// again and each replaces the one it covers.
constexpr int KittyFirstImage = 0x47460000;
constexpr int KittyPieceColumns = 16;
constexpr int KittyPieces = ScreenColumns / KittyPieceColumns;
// The protocol's largest piece of base64 in one command.
constexpr size_t KittyChunk = 4096;
// How the pieces are compressed: zlib's fastest level, and a small hash table (a
// piece is a few kilobytes, and the table is cleared for each).
constexpr int KittyLevel = 1, KittyMemLevel = 2;
// A piece's lines are whole bytes of two pixels.
static_assert(KittyPieceColumns % 2 == 0);

// A stretch of columns that changed, from From up to To (none when From >= To).
struct Span {
  int From = INT_MAX, To = 0;
  void Add(int from, int to) {
    From = std::min(From, from);
    To = std::max(To, to);
  }
  bool Empty() const { return From >= To; }
};

struct CursorLook {
  bool Shown;
  uint8_t Column, Row, Start, End;
  bool operator==(const CursorLook&) const = default;
};

CursorLook CurrentCursor() {
  return {VideoCursorShown(), Video.CursorColumn, Video.CursorRow, Video.CursorStart, Video.CursorEnd};
}

struct GraphicsState {
  std::string Setting;  // auto, sixel or kitty
  GraphicsKind Kind;
  const SixelModule* Sixel;
  int In, Out;
  // The answers did not all come in time: they are looked for in the input, and
  // the keys among them handed on, until the device attributes come.
  bool Late;
  TerminalAnswers Answers;  // what came so far
  bool CellSizeAnswered;  // by CSI 16 t; else from the window size's pixels
  int CellWidth, CellHeight;
  int TerminalRows;
  int MaxWidth, MaxHeight;  // the largest sixel picture; 0: not said
  bool Valid;               // the terminal shows Screen as laid out in Layout
  PictureLayout Layout;
  int LaidOutHeight;
  std::vector<int> SourceColumn, SourceLine;  // per picture column and line: the screen's, -1 in the margin
  std::vector<uint8_t> Screen;                // palette indices, 640 x ScreenPixelHeight()
  std::array<TextCell, ScreenColumns * ScreenRows> ShownCells;
  uint32_t ShownScreenSerial, ShownFontSerial;
  CursorLook ShownCursor;
  std::vector<uint8_t> Row;                   // a character row as it is now
  std::vector<Span> LineChanges;              // per line of the screen, in its pixels
  std::vector<uint8_t> Band;
  std::vector<uint8_t> Lines;                 // a kitty picture's lines, packed
  std::vector<uint8_t> Deflated;              // its compressed lines
  std::vector<uint8_t> Png;
  std::string Output;
};
GraphicsState Gfx;
// What takes the picture away: built at the start, only read after, so the crash
// handler may write it.
std::string ClearSequence;
volatile sig_atomic_t Drawn = 0;

std::vector<int> Numbers(std::string_view text) {
  std::vector<int> numbers(1, 0);
  for (char c : text) {
    if (c == ';')
      numbers.push_back(0);
    else if (c >= '0' && c <= '9')
      numbers.back() = std::min(numbers.back() * 10 + (c - '0'), 1 << 20);
  }
  return numbers;
}

// A CSI answer (params after "ESC ["): true when it was one of ours.
bool ReadCsiAnswer(std::string_view params, char final, TerminalAnswers& a) {
  const bool privateMark = !params.empty() && params[0] == '?';
  const std::vector<int> n = Numbers(privateMark ? params.substr(1) : params);
  if (privateMark && final == 'c') {
    a.Complete = true;
    a.Sixel = std::find(n.begin() + 1, n.end(), 4) != n.end();
    return true;
  }
  if (privateMark && final == 'S') {
    if (n.size() == 3 && n[0] == 1 && n[1] == 0) a.ColourRegisters = n[2];
    if (n.size() == 4 && n[0] == 2 && n[1] == 0) {
      a.MaxSixelWidth = n[2];
      a.MaxSixelHeight = n[3];
    }
    return true;
  }
  if (!privateMark && final == 't' && n.size() == 3 && n[0] == 6) {
    a.CellHeight = n[1];
    a.CellWidth = n[2];
    return true;
  }
  return false;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Asks the terminal and reads its answers for at most GraphicsAskMs. The terminal
// neither echoes nor waits for a line meanwhile; a break or an end signal waits
// until it is as it was.
TerminalAnswers AskTerminal(int in, int out) {
  termios saved;
  if (tcgetattr(in, &saved) != 0) return {};
  sigset_t held, before;
  sigemptyset(&held);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) sigaddset(&held, sig);
  sigprocmask(SIG_BLOCK, &held, &before);
  termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  quiet.c_cc[VMIN] = 0;
  quiet.c_cc[VTIME] = 0;
  std::string got;
  TerminalAnswers answers{};
  if (tcsetattr(in, TCSANOW, &quiet) == 0 && WriteAll(out, GraphicsQuestions)) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(GraphicsAskMs);
    while (!answers.Complete) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) break;
      pollfd fd = {in, POLLIN, 0};
      const int ready = poll(&fd, 1, static_cast<int>(left));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;
      char buffer[512];
      const ssize_t n = read(in, buffer, sizeof buffer);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
      answers = ReadTerminalAnswers(got);
    }
  }
  tcsetattr(in, TCSANOW, &saved);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return answers;
}

// Opens the sixel module on first use; nullptr with the reason in error.
const SixelModule* LoadSixel(std::string& error) {
  static OptionalLibrary library = {ModuleBesideProgram(GLYF_SIXEL_MODULE)};
  static void* table = nullptr;
  const LoadedSymbol symbols[] = {{SixelModuleSymbol, &table}};
  return LoadOptionalLibrary(library, symbols, error) ? static_cast<const SixelModule*>(table) : nullptr;
}

// zlib, for the kitty pictures, opened with the first of them (as libpng is for a
// dump), so that a run without them maps no zlib.
struct ZlibCalls {
  decltype(&deflateInit2_) Init;
  decltype(&deflateReset) Reset;
  decltype(&deflate) Deflate;
  decltype(&deflateBound) Bound;
  decltype(&crc32) Crc32;
};
ZlibCalls Zlib;
// One deflate stream for every picture of the run, reset between them: setting one
// up costs more than compressing a piece.
z_stream Deflater;
bool DeflaterReady = false;

bool LoadZlib(std::string& error) {
  // zlib's major version is its file name's.
  static OptionalLibrary library = {"libz.so." GLYF_TEXT(ZLIB_VER_MAJOR)};
  const LoadedSymbol symbols[] = {{"deflateInit2_", reinterpret_cast<void**>(&Zlib.Init)},
                                  {"deflateReset", reinterpret_cast<void**>(&Zlib.Reset)},
                                  {"deflate", reinterpret_cast<void**>(&Zlib.Deflate)},
                                  {"deflateBound", reinterpret_cast<void**>(&Zlib.Bound)},
                                  {"crc32", reinterpret_cast<void**>(&Zlib.Crc32)}};
  if (!LoadOptionalLibrary(library, symbols, error)) return false;
  if (!DeflaterReady) {
    DeflaterReady = Zlib.Init(&Deflater, KittyLevel, Z_DEFLATED, MAX_WBITS, KittyMemLevel, Z_DEFAULT_STRATEGY,
                              ZLIB_VERSION, static_cast<int>(sizeof(z_stream))) == Z_OK;
    if (!DeflaterReady) error = "zlib cannot compress";
  }
  return DeflaterReady;
}

// The terminal's rows, and the cell size from the pixels of the window size where
// the terminal fills them in (they may count a border: the division leaves it out)
// and did not answer CSI 16 t.
void ReadWindowSize() {
  winsize size{};
  if (ioctl(Gfx.Out, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return;
  Gfx.TerminalRows = size.ws_row;
  if (Gfx.CellSizeAnswered) return;
  Gfx.CellWidth = size.ws_xpixel / size.ws_col;
  Gfx.CellHeight = size.ws_ypixel / size.ws_row;
}

void BuildClearSequence() {
  ClearSequence.clear();
  if (Gfx.Kind == GraphicsKitty)
    for (int image = 0; image < ScreenRows * KittyPieces; ++image)
      ClearSequence += "\x1b_Ga=d,d=I,q=2,i=" + std::to_string(KittyFirstImage + image) + "\x1b\\";
  else
    ClearSequence = "\x1b[2J";  // sixel pictures are part of the cells
  ClearSequence += "\x1b[H";
}

// Chooses the kind of picture from the setting and the answers so far; report: say
// on standard error why a picture asked for cannot be drawn.
void TakeAnswers(bool report) {
  const TerminalAnswers& a = Gfx.Answers;
  Gfx.CellSizeAnswered = a.CellWidth > 0 && a.CellHeight > 0;
  if (Gfx.CellSizeAnswered) {
    Gfx.CellWidth = a.CellWidth;
    Gfx.CellHeight = a.CellHeight;
  }
  ReadWindowSize();
  Gfx.MaxWidth = a.MaxSixelWidth;
  Gfx.MaxHeight = a.MaxSixelHeight;
  std::string error;
  const bool kitty = Gfx.Setting == "kitty" || (Gfx.Setting == "auto" && a.Kitty);
  const bool sixel = Gfx.Setting == "sixel" ||
                     (Gfx.Setting == "auto" && a.Sixel && (a.ColourRegisters == 0 || a.ColourRegisters >= 16));
  Gfx.Kind = GraphicsNone;
  if (kitty && LoadZlib(error))
    Gfx.Kind = GraphicsKitty;
  else if (!kitty && sixel && (Gfx.Sixel = LoadSixel(error)) != nullptr)
    Gfx.Kind = GraphicsSixel;
  if (report && (kitty || sixel) && Gfx.Kind == GraphicsNone)
    std::fprintf(stderr, "glyfdesk: the screen cannot be drawn as a picture (%s); cells are drawn instead\n",
                 error.c_str());
  BuildClearSequence();
}

// Takes in answers read from the terminal (later ones add to earlier ones).
void AddAnswers(const TerminalAnswers& a) {
  TerminalAnswers& all = Gfx.Answers;
  all.Complete |= a.Complete;
  all.Sixel |= a.Sixel;
  all.Kitty |= a.Kitty;
  if (a.ColourRegisters > 0) all.ColourRegisters = a.ColourRegisters;
  if (a.MaxSixelWidth > 0) {
    all.MaxSixelWidth = a.MaxSixelWidth;
    all.MaxSixelHeight = a.MaxSixelHeight;
  }
  if (a.CellWidth > 0) {
    all.CellWidth = a.CellWidth;
    all.CellHeight = a.CellHeight;
  }
}

void TurnOff() {
  GraphicsClear();
  Gfx.Kind = GraphicsNone;
}

// Lays the picture out for the cell size and the character height; false when the
// picture cannot be drawn so.
bool LayOut() {
  PictureLayout& l = Gfx.Layout;
  if (!LayOutPicture(Gfx.CellWidth, Gfx.CellHeight, ScreenPixelHeight(), l)) return false;
  // The rows at the terminal's bottom go out as one picture from the top left (below).
  if (Gfx.Kind == GraphicsSixel && Gfx.TerminalRows <= ScreenRows && Gfx.MaxWidth > 0 &&
      (l.Width > Gfx.MaxWidth || l.Height > Gfx.MaxHeight))
    return false;
  Gfx.LaidOutHeight = ScreenPixelHeight();
  Gfx.SourceColumn.assign(static_cast<size_t>(l.Width), -1);
  Gfx.SourceLine.assign(static_cast<size_t>(l.Height), -1);
  for (int x = 0; x < l.ScaledWidth; ++x) Gfx.SourceColumn[l.Left + x] = x * ScreenPixelWidth / l.ScaledWidth;
  for (int y = 0; y < l.ScaledHeight; ++y) Gfx.SourceLine[l.Top + y] = y * Gfx.LaidOutHeight / l.ScaledHeight;
  Gfx.Screen.resize(static_cast<size_t>(ScreenPixelWidth) * Gfx.LaidOutHeight);
  Gfx.LineChanges.assign(static_cast<size_t>(Gfx.LaidOutHeight), Span{});
  return true;
}

// Band: the cells of terminal rows first to end - 1 and columns left to right - 1 of
// the picture, as palette indices.
void FillBand(int first, int end, int left = 0, int right = ScreenColumns) {
  const PictureLayout& l = Gfx.Layout;
  const int x0 = left * l.CellWidth, x1 = right * l.CellWidth;
  const size_t width = static_cast<size_t>(x1 - x0);
  Gfx.Band.resize(width * (end - first) * l.CellHeight);
  // The screen's columns in the band; the margins beside them are black.
  const int from = std::clamp(l.Left, x0, x1), to = std::clamp(l.Left + l.ScaledWidth, from, x1);
  const bool unscaled = l.ScaledWidth == ScreenPixelWidth;
  for (int y = first * l.CellHeight; y < end * l.CellHeight; ++y) {
    const int line = Gfx.SourceLine[y];
    uint8_t* band = &Gfx.Band[(y - first * l.CellHeight) * width];
    // A line scaled up repeats the one above it.
    if (line >= 0 && y > first * l.CellHeight && Gfx.SourceLine[y - 1] == line) {
      std::memcpy(band, band - width, width);
      continue;
    }
    if (line < 0 || from == to) {
      std::memset(band, 0, width);
      continue;
    }
    std::memset(band, 0, static_cast<size_t>(from - x0));
    std::memset(band + (to - x0), 0, static_cast<size_t>(x1 - to));
    uint8_t* target = band + (from - x0);
    const uint8_t* source = &Gfx.Screen[static_cast<size_t>(line) * ScreenPixelWidth];
    if (unscaled)
      std::memcpy(target, source + (from - l.Left), static_cast<size_t>(to - from));
    else  // (the columns through a pointer of their own: the bytes written may alias the vector's)
      for (const int *column = &Gfx.SourceColumn[from], *stop = column + (to - from); column < stop; ++column)
        *target++ = source[*column];
  }
}

void AppendBase64(std::string& out, const uint8_t* data, size_t size) {
  static constexpr char Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (size_t i = 0; i < size; i += 3) {
    const uint32_t b = data[i] << 16 | (i + 1 < size ? data[i + 1] << 8 : 0) | (i + 2 < size ? data[i + 2] : 0);
    out += Digits[b >> 18];
    out += Digits[(b >> 12) & 63];
    out += i + 1 < size ? Digits[(b >> 6) & 63] : '=';
    out += i + 2 < size ? Digits[b & 63] : '=';
  }
}

void PutBig32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// A PNG chunk: BeginChunk puts its type after room for its length, EndChunk fills
// in the length and adds the check sum of what came after start.
size_t BeginChunk(std::vector<uint8_t>& png, std::string_view type) {
  const size_t start = png.size();
  PutBig32(png, 0);
  png.insert(png.end(), type.begin(), type.end());
  return start;
}
void EndChunk(std::vector<uint8_t>& png, size_t start) {
  const uint32_t length = static_cast<uint32_t>(png.size() - start - 8);
  for (int i = 0; i < 4; ++i) png[start + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
  PutBig32(png, static_cast<uint32_t>(Zlib.Crc32(0, &png[start + 4], length + 4)));
}

// The band (width x height palette indices, width even) as a PNG of the PC palette,
// four bits a pixel, lines unfiltered, into Gfx.Png. Written here rather than by
// libpng, which would set up its compression anew for each of the dozen pieces of a key.
bool EncodePng(int width, int height) {
  std::vector<uint8_t>& png = Gfx.Png;
  png.assign({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
  size_t chunk = BeginChunk(png, "IHDR");
  PutBig32(png, static_cast<uint32_t>(width));
  PutBig32(png, static_cast<uint32_t>(height));
  png.insert(png.end(), {4, 3, 0, 0, 0});  // 4 bits, palette, deflate, no filter, not interlaced
  EndChunk(png, chunk);
  chunk = BeginChunk(png, "PLTE");
  for (const Rgb& c : PcPalette) png.insert(png.end(), {c.R, c.G, c.B});
  EndChunk(png, chunk);

  // Each line: filter 0 (none), then two pixels a byte. A line like the one above
  // it (scaled up, or blank) is copied.
  const size_t lineBytes = 1 + static_cast<size_t>(width) / 2;
  Gfx.Lines.resize(lineBytes * height);
  for (int y = 0; y < height; ++y) {
    const uint8_t* pixel = &Gfx.Band[static_cast<size_t>(y) * width];
    uint8_t* line = &Gfx.Lines[y * lineBytes];
    if (y > 0 && std::memcmp(pixel, pixel - width, static_cast<size_t>(width)) == 0) {
      std::memcpy(line, line - lineBytes, lineBytes);
      continue;
    }
    line[0] = 0;
    for (size_t i = 1; i < lineBytes; ++i) line[i] = static_cast<uint8_t>(pixel[2 * i - 2] << 4 | pixel[2 * i - 1]);
  }
  Zlib.Reset(&Deflater);
  std::vector<uint8_t>& packed = Gfx.Deflated;
  packed.resize(std::max<size_t>(packed.size(), Zlib.Bound(&Deflater, static_cast<uLong>(Gfx.Lines.size()))));
  Deflater.next_in = Gfx.Lines.data();
  Deflater.avail_in = static_cast<uInt>(Gfx.Lines.size());
  Deflater.next_out = packed.data();
  Deflater.avail_out = static_cast<uInt>(packed.size());
  if (Zlib.Deflate(&Deflater, Z_FINISH) != Z_STREAM_END) return false;
  chunk = BeginChunk(png, "IDAT");
  png.insert(png.end(), packed.begin(), packed.end() - Deflater.avail_out);
  EndChunk(png, chunk);
  EndChunk(png, BeginChunk(png, "IEND"));
  return true;
}

// A piece of terminal row row as a PNG picture of the kitty protocol, replacing the
// piece's picture; the cursor stays where it is.
bool AppendKittyPiece(int row, int piece) {
  const int left = piece * KittyPieceColumns;
  FillBand(row, row + 1, left, left + KittyPieceColumns);
  if (!EncodePng(KittyPieceColumns * Gfx.Layout.CellWidth, Gfx.Layout.CellHeight)) return false;
  std::string& out = Gfx.Output;
  out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(left + 1) + "H";
  std::string data;
  AppendBase64(data, Gfx.Png.data(), Gfx.Png.size());
  for (size_t at = 0; at < data.size(); at += KittyChunk) {
    out += "\x1b_G";
    if (at == 0) out += "a=T,f=100,q=2,C=1,p=1,i=" + std::to_string(KittyFirstImage + row * KittyPieces + piece) + ",";
    out += at + KittyChunk < data.size() ? "m=1;" : "m=0;";
    out.append(data, at, KittyChunk);
    out += "\x1b\\";
  }
  return true;
}

// Leaves the terminal no older sixel picture under the cells of terminal rows first
// to end - 1 and columns from to to - 1. xterm keeps each picture apart, and when it
// has no room for another it drops one (the highest on the screen, however new),
// under which an older one then shows again wherever the window is uncovered. Text
// written over a picture's cells erases it there (erasing the characters does not, in
// xterm), and erasing the screen erases every picture. Curses has blanks there.
void EraseUnderSixel(int first, int end, int from, int to) {
  if (first == 0 && end == ScreenRows && from == 0 && to == ScreenColumns) {
    Gfx.Output += "\x1b[2J";
    return;
  }
  for (int row = first; row < end; ++row) {
    Gfx.Output += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(from + 1) + "H";
    Gfx.Output.append(static_cast<size_t>(to - from), ' ');
  }
}

// The cells of terminal rows first to end - 1 and columns from to to - 1 as sixel
// pictures, each placed at its top left cell, in as few pieces of whole cells as the
// terminal's largest picture allows.
bool AppendSixelRows(int first, int end, int from = 0, int to = ScreenColumns) {
  EraseUnderSixel(first, end, from, to);
  uint8_t palette[16 * 3];
  for (int i = 0; i < 16; ++i) {
    palette[i * 3] = PcPalette[i].R;
    palette[i * 3 + 1] = PcPalette[i].G;
    palette[i * 3 + 2] = PcPalette[i].B;
  }
  const PictureLayout& l = Gfx.Layout;
  const int rows = Gfx.MaxHeight > 0 ? std::max(Gfx.MaxHeight / l.CellHeight, 1) : ScreenRows;
  const int columns = Gfx.MaxWidth > 0 ? std::max(Gfx.MaxWidth / l.CellWidth, 1) : ScreenColumns;
  for (int top = first; top < end; top += rows)
    for (int left = from; left < to; left += columns) {
      const int bottom = std::min(top + rows, end), right = std::min(left + columns, to);
      FillBand(top, bottom, left, right);
      Gfx.Output += "\x1b[" + std::to_string(top + 1) + ";" + std::to_string(left + 1) + "H";
      if (!Gfx.Sixel->Encode(Gfx.Band.data(), (right - left) * l.CellWidth, (bottom - top) * l.CellHeight, palette,
                             16, Gfx.Output))
        return false;
    }
  return true;
}

// The cells of each character row that differ from what the terminal shows.
std::array<Span, ScreenRows> ChangedCells() {
  std::array<Span, ScreenRows> changed;
  for (int row = 0; row < ScreenRows; ++row) {
    const TextCell* now = &Video.Cells[row * ScreenColumns];
    const TextCell* was = &Gfx.ShownCells[row * ScreenColumns];
    if (std::memcmp(now, was, sizeof(TextCell) * ScreenColumns) == 0) continue;
    auto same = [&](int col) { return now[col].Char == was[col].Char && now[col].Attr == was[col].Attr; };
    int from = 0, to = ScreenColumns;
    while (same(from)) ++from;
    while (same(to - 1)) --to;
    changed[row].Add(from, to);
  }
  const CursorLook cursor = CurrentCursor();
  if (!(cursor == Gfx.ShownCursor)) {
    const CursorLook& old = Gfx.ShownCursor;
    if (old.Shown) changed[old.Row].Add(old.Column, old.Column + 1);
    if (cursor.Shown) changed[cursor.Row].Add(cursor.Column, cursor.Column + 1);
  }
  return changed;
}

}  // namespace

TerminalAnswers ReadTerminalAnswers(std::string_view bytes) {
  TerminalAnswers a{};
  size_t i = 0;
  while (i < bytes.size()) {
    if (bytes[i] != '\x1b') {
      a.Other += bytes[i++];
      continue;
    }
    // An answer still arriving waits for the rest; after the last answer it is a key.
    const auto unfinished = [&] {
      (a.Complete ? a.Other : a.Pending).append(bytes.substr(i));
      i = bytes.size();
    };
    // (A key's ESC O too: its last byte is still on its way.)
    if (i + 1 >= bytes.size() || (bytes[i + 1] == 'O' && i + 2 >= bytes.size())) {
      unfinished();
      continue;
    }
    if (bytes[i + 1] == '_') {
      const size_t end = bytes.find("\x1b\\", i + 2);
      if (end == std::string_view::npos) {
        unfinished();
        continue;
      }
      const std::string_view body = bytes.substr(i + 2, end - i - 2);
      if (body.starts_with('G') && body.find(";OK") != std::string_view::npos) a.Kitty = true;
      i = end + 2;
      continue;
    }
    if (bytes[i + 1] == '[') {
      size_t j = i + 2;
      while (j < bytes.size() && bytes[j] >= 0x20 && bytes[j] <= 0x3F) ++j;
      if (j >= bytes.size()) {
        unfinished();
        continue;
      }
      if (!ReadCsiAnswer(bytes.substr(i + 2, j - i - 2), bytes[j], a)) a.Other.append(bytes.substr(i, j + 1 - i));
      i = j + 1;
      continue;
    }
    a.Other += bytes[i++];
  }
  return a;
}

bool LayOutPicture(int cellWidth, int cellHeight, int screenHeight, PictureLayout& l) {
  if (cellWidth <= 0 || cellHeight <= 0 || screenHeight <= 0) return false;
  if (cellWidth > MaxCellWidth || cellHeight > MaxCellHeight || ScreenColumns * cellWidth > MaxPictureSide ||
      ScreenRows * cellHeight > MaxPictureSide)
    return false;
  l.CellWidth = cellWidth;
  l.CellHeight = cellHeight;
  l.Width = ScreenColumns * cellWidth;
  l.Height = ScreenRows * cellHeight;
  const int scale = std::min(l.Width / ScreenPixelWidth, l.Height / screenHeight);
  if (scale >= 1) {
    l.ScaledWidth = ScreenPixelWidth * scale;
    l.ScaledHeight = screenHeight * scale;
  } else if (l.Width * screenHeight <= l.Height * ScreenPixelWidth) {  // the width decides
    l.ScaledWidth = l.Width;
    l.ScaledHeight = screenHeight * l.Width / ScreenPixelWidth;
  } else {
    l.ScaledWidth = ScreenPixelWidth * l.Height / screenHeight;
    l.ScaledHeight = l.Height;
  }
  l.Left = (l.Width - l.ScaledWidth) / 2;
  l.Top = (l.Height - l.ScaledHeight) / 2;
  return true;
}

bool GraphicsStart(int in, int out, std::string& typedAhead) {
  Gfx = GraphicsState{};
  Gfx.In = in;
  Gfx.Out = out;
  const char* value = std::getenv("GLYFDESK_GRAPHICS");
  const std::string_view setting = value != nullptr && *value != '\0' ? value : "auto";
  if (setting != "auto" && setting != "sixel" && setting != "kitty" && setting != "off") {
    std::fprintf(stderr, "glyfdesk: GLYFDESK_GRAPHICS must be auto, sixel, kitty or off, not \"%.*s\"\n",
                 static_cast<int>(setting.size()), setting.data());
    return false;
  }
  if (setting == "off") return true;
  Gfx.Setting = setting;
  // The Linux console and terminals without cursor control would show the questions as text.
  const char* term = std::getenv("TERM");
  const std::string_view termName = term != nullptr ? term : "";
  if (setting == "auto" && (termName.empty() || termName == "dumb" || termName.starts_with("linux"))) return true;

  TerminalAnswers answers = AskTerminal(in, out);
  typedAhead = answers.Other;
  AddAnswers(answers);
  // Over a slow line, or from a terminal still starting, the answers come later.
  Gfx.Late = !answers.Complete;
  Gfx.Answers.Pending = answers.Pending;
  TakeAnswers(true);
  return true;
}

int GraphicsReadLate(std::string& typed, bool& redraw) {
  redraw = false;
  if (!Gfx.Late) return 0;
  std::string& bytes = Gfx.Answers.Pending;
  int read = 0;
  // An answer cut in two has its rest at once: a little wait for it.
  for (int wait = 0;; wait = 50) {
    pollfd fd = {Gfx.In, POLLIN, 0};
    if (poll(&fd, 1, wait) <= 0) break;
    char buffer[512];
    const ssize_t n = ::read(Gfx.In, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
    read += static_cast<int>(n);
    if (ReadTerminalAnswers(bytes).Pending.empty()) break;
  }
  TerminalAnswers answers = ReadTerminalAnswers(bytes);
  answers.Other += answers.Pending;  // no answer after all
  bytes.clear();
  AddAnswers(answers);
  typed += answers.Other;
  if (Gfx.Answers.Complete) {
    Gfx.Late = false;
    GraphicsClear();
    TakeAnswers(false);
    redraw = true;
  }
  return read;
}

bool GraphicsAwaitingAnswers() { return Gfx.Late; }

bool GraphicsOn() { return Gfx.Kind != GraphicsNone; }

bool PictureCellAt(const PictureLayout& l, int column, int row, int& cellColumn, int& cellRow) {
  const int x = column * l.CellWidth + l.CellWidth / 2 - l.Left;
  const int y = row * l.CellHeight + l.CellHeight / 2 - l.Top;
  if (x < 0 || y < 0 || x >= l.ScaledWidth || y >= l.ScaledHeight) return false;
  cellColumn = x * ScreenColumns / l.ScaledWidth;
  cellRow = y * ScreenRows / l.ScaledHeight;
  return true;
}

bool GraphicsCellAt(int column, int row, int& cellColumn, int& cellRow) {
  if (!GraphicsOn() || !Gfx.Valid) {
    cellColumn = column;
    cellRow = row;
    return column >= 0 && column < ScreenColumns && row >= 0 && row < ScreenRows;
  }
  return PictureCellAt(Gfx.Layout, column, row, cellColumn, cellRow);
}

bool GraphicsPresent(bool whole) {
  if (Gfx.Kind == GraphicsNone) return false;
  if (whole) {
    Gfx.Valid = false;
    ReadWindowSize();
  }
  if (Gfx.Valid && Gfx.ShownScreenSerial == Video.ScreenSerial && Gfx.ShownFontSerial == Video.FontSerial)
    return true;
  std::array<Span, ScreenRows> changed;
  const bool all = !Gfx.Valid || Gfx.ShownFontSerial != Video.FontSerial || Gfx.LaidOutHeight != ScreenPixelHeight();
  if (all) {
    if (!LayOut()) {
      TurnOff();
      return false;
    }
    changed.fill(Span{0, ScreenColumns});
  } else {
    changed = ChangedCells();
  }
  // The changed rows drawn again; the lines whose pixels differ noted.
  const int charHeight = Gfx.LaidOutHeight / ScreenRows;
  const size_t rowPixels = static_cast<size_t>(ScreenPixelWidth) * charHeight;
  Gfx.Row.resize(rowPixels);
  for (int row = 0; row < ScreenRows; ++row) {
    if (changed[row].Empty()) continue;
    RenderCharacterRow(row, true, true, Gfx.Row.data(), changed[row].From, changed[row].To);
    uint8_t* shown = &Gfx.Screen[row * rowPixels];
    const int left = changed[row].From * 8, width = (changed[row].To - changed[row].From) * 8;
    for (int line = 0; line < charHeight; ++line) {
      const uint8_t* now = &Gfx.Row[static_cast<size_t>(line) * ScreenPixelWidth];
      uint8_t* was = shown + line * ScreenPixelWidth;
      if (std::memcmp(now + left, was + left, static_cast<size_t>(width)) == 0) continue;
      int from = left, to = left + width;
      while (now[from] == was[from]) ++from;
      while (now[to - 1] == was[to - 1]) --to;
      std::memcpy(was + from, now + from, static_cast<size_t>(to - from));
      Gfx.LineChanges[row * charHeight + line].Add(from, to);
    }
  }

  // The cells of each terminal row that show a changed pixel of the screen (all of
  // them, margins too, when everything is drawn anew).
  const PictureLayout& l = Gfx.Layout;
  std::array<Span, ScreenRows> send;
  for (int y = 0; y < l.Height; ++y) {
    const int line = Gfx.SourceLine[y];
    if (all) {
      send[y / l.CellHeight].Add(0, ScreenColumns);
    } else if (line >= 0 && !Gfx.LineChanges[line].Empty()) {
      const Span& x = Gfx.LineChanges[line];
      const int left = l.Left + x.From * l.ScaledWidth / ScreenPixelWidth;
      const int right = l.Left + (x.To * l.ScaledWidth + ScreenPixelWidth - 1) / ScreenPixelWidth;
      send[y / l.CellHeight].Add(left / l.CellWidth, (right + l.CellWidth - 1) / l.CellWidth);
    }
  }
  std::fill(Gfx.LineChanges.begin(), Gfx.LineChanges.end(), Span{});
  Gfx.Output.clear();
  bool encoded = true;
  // A sixel picture that reaches the terminal's last line scrolls the screen (the
  // cursor goes below it). In sixel display mode a picture starts at the top left and
  // moves nothing, so the rows from the top down to there go out so.
  if (Gfx.Kind == GraphicsSixel && Gfx.TerminalRows <= ScreenRows && !send[ScreenRows - 1].Empty()) {
    Gfx.Output += "\x1b[?80h";
    encoded = AppendSixelRows(0, ScreenRows);
    Gfx.Output += "\x1b[?80l";
    send.fill(Span{});
  }
  // Kitty pictures are pieces of rows (a piece's picture replaces the one before);
  // sixel ones cover the changed columns of a run of rows.
  for (int row = 0; row < ScreenRows && encoded;) {
    if (send[row].Empty()) {
      ++row;
      continue;
    }
    int end = row + 1;
    Span columns = send[row];
    for (; end < ScreenRows && !send[end].Empty(); ++end) columns.Add(send[end].From, send[end].To);
    if (Gfx.Kind == GraphicsSixel)
      encoded = AppendSixelRows(row, end, columns.From, std::min(columns.To, ScreenColumns));
    else
      for (int r = row; r < end; ++r)
        for (int piece = send[r].From / KittyPieceColumns; encoded && piece * KittyPieceColumns < send[r].To; ++piece)
          encoded = AppendKittyPiece(r, piece);
    row = end;
  }
  if (!encoded) {
    TurnOff();
    return false;
  }
  // Curses left the cursor at the top left and takes it to be there still.
  Gfx.Output += "\x1b[H";
  Drawn = 1;
  WriteAll(Gfx.Out, Gfx.Output);
  Gfx.Valid = true;
  Gfx.ShownCells = Video.Cells;
  Gfx.ShownCursor = CurrentCursor();
  Gfx.ShownScreenSerial = Video.ScreenSerial;
  Gfx.ShownFontSerial = Video.FontSerial;
  return true;
}

void GraphicsClear() {
  Gfx.Valid = false;
  if (Drawn == 0) return;
  Drawn = 0;
  [[maybe_unused]] const bool written = WriteAll(Gfx.Out, ClearSequence);
}
