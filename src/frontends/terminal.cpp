// The terminal front end: the emulated screen drawn through ncurses (wide), keys
// translated to PC codes. The terminal is given back as it was on every way out
// through one idempotent RestoreTerminal.
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frontends/frontends_internal.h"
#include "frontends/graphics.h"
#include "frontends/input_queue.h"
#include "frontends/linuxconsole.h"
#include "host/cp437.h"
#include "host/dos.h"
#include "host/pc.h"

namespace {

// How the terminal reports the mouse: not at all, through curses (in cells), or over
// the picture, read before curses: in SGR cells (1006) or, where the terminal knows
// them, in SGR pixels (1016), so that every cell of the screen can be pointed at
// whatever the terminal's cells.
enum MouseReports : uint8_t { MouseOff, MouseByCurses, MouseSgrCells, MouseSgrPixels };

struct TerminalState {
  bool Unicode;        // the locale can show code page 437 as Unicode
  bool Colour;
  int ForegroundCount;  // 16 when bright foregrounds have colour pairs of their own
  bool TooSmall;
  bool ShownValid;
  uint32_t ShownSerial;
  int CursorVisibility;
  bool Stopped;
  int EmptyReads;  // stdin readable yet nothing read: the terminal is gone
  MouseReports Mouse;
  bool MouseButtonDown;  // the left button, as the reports told
  std::array<TextCell, ScreenColumns * ScreenRows> Shown;
  bool LeftForStop;  // curses was left for a stop of the job
};
TerminalState Term;
// Read by the crash handler, so a plain flag.
volatile sig_atomic_t Cursed = 0;

// A string capability the terminal description has (tigetstr gives -1 for a name
// that is no string capability, 0 for one the terminal lacks).
bool HasCapability(const char* name) {
  const char* value = tigetstr(name);
  return value != nullptr && value != reinterpret_cast<const char*>(-1) && *value != '\0';
}

void StopMouse() {
  if (Term.Mouse == MouseByCurses) {
    mousemask(0, nullptr);
    putp("\033[?1002l");
  } else if (Term.Mouse != MouseOff) {
    putp("\033[?1016l\033[?1006l\033[?1002l");
    GraphicsReadMouse(false);
  }
  Term.Mouse = MouseOff;
}

// forGood: the program ends; otherwise a child borrows the terminal and the
// console's own font only while it runs.
void LeaveCurses(bool forGood) {
  if (Cursed == 0) return;
  Cursed = 0;
  GraphicsClear();
  // The mouse goes back to the terminal; the next wait asks for it again.
  StopMouse();
  if (forGood)
    ConsoleFontRestore();
  else
    ConsoleFontGiveBack();
  endwin();
  // Without an alternate screen (TERM=linux, vt100) endwin leaves the emulated screen
  // on the terminal: it is cleared, as the PC's own screen is when the program ends or
  // hands it to a shell.
  if (!HasCapability("smcup") && HasCapability("clear")) {
    putp(tigetstr("clear"));
    std::fflush(stdout);
  }
  ConsoleFontReportFailure();
}

void RestoreTerminal() { LeaveCurses(true); }

// PC colour numbers run blue-green-red, curses numbers red-green-blue.
constexpr short CursesColourOf[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                     COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Pair 0 cannot be redefined; the xor gives it to light grey on black, which it
// already is (assume_default_colors), and every other combination a pair of its own.
short PairOf(int fg, int bg) { return static_cast<short>((bg * Term.ForegroundCount + fg) ^ 7); }

void StartColours() {
  if (!has_colors()) return;
  start_color();
  assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  Term.ForegroundCount = COLORS >= 16 && COLOR_PAIRS >= 128 ? 16 : 8;
  if (COLOR_PAIRS < 8 * Term.ForegroundCount) return;
  Term.Colour = true;
  for (int bg = 0; bg < 8; ++bg)
    for (int fg = 0; fg < Term.ForegroundCount; ++fg) {
      short pair = PairOf(fg, bg);
      if (pair != 0) init_pair(pair, static_cast<short>(CursesColourOf[fg & 7] + (fg & 8)), CursesColourOf[bg]);
    }
}

cchar_t CursesCell(TextCell cell) {
  const int fg = cell.Attr & 0x0F, bg = (cell.Attr >> 4) & 0x07;
  attr_t attrs = (cell.Attr & 0x80) ? A_BLINK : A_NORMAL;
  short pair = 0;
  if (Term.Colour) {
    pair = PairOf(Term.ForegroundCount == 16 ? fg : fg & 7, bg);
    if (Term.ForegroundCount == 8 && (fg & 8)) attrs |= A_BOLD;
  } else {
    if (fg & 8) attrs |= A_BOLD;
    if (bg != 0) attrs |= A_REVERSE;
  }
  wchar_t text[2] = {Term.Unicode ? static_cast<wchar_t>(Cp437Unicode[cell.Char])
                                  : static_cast<wchar_t>(static_cast<unsigned char>(Cp437Ascii[cell.Char])),
                     0};
  cchar_t cc;
  setcchar(&cc, text, attrs, pair, nullptr);
  return cc;
}

void SetCursorVisibility(int visibility) {
  if (visibility == Term.CursorVisibility) return;
  curs_set(visibility);
  Term.CursorVisibility = visibility;
}

// The lines of a text broken at blanks to fit a width; a word wider than that is cut.
std::vector<std::string> WrapWords(std::string_view text, int width) {
  std::vector<std::string> lines(1);
  const size_t room = static_cast<size_t>(std::max(width, 1));
  size_t at = 0;
  while (at < text.size()) {
    size_t end = std::min(text.find(' ', at), text.size());
    std::string_view word = text.substr(at, end - at);
    at = end + 1;
    while (word.size() > room) {
      if (!lines.back().empty()) lines.emplace_back();
      lines.back() = word.substr(0, room);
      lines.emplace_back();
      word.remove_prefix(room);
    }
    if (!lines.back().empty() && lines.back().size() + 1 + word.size() > room) lines.emplace_back();
    if (!lines.back().empty()) lines.back() += ' ';
    lines.back() += word;
  }
  return lines;
}

// Cells below 80x25 would cut the screen; a picture needs room for its pixels.
bool ScreenTooSmall() {
  return GraphicsOn() ? !GraphicsHasRoom() : LINES < ScreenRows || COLS < ScreenColumns;
}

// "720x400": the picture's pixels as shown.
std::string ShownSizeText() {
  int width, height;
  ScreenShownSize(width, height);
  return std::to_string(width) + "x" + std::to_string(height);
}

// Where the screen does not fit, say so and draw nothing else.
void CheckSize() {
  Term.TooSmall = ScreenTooSmall();
  Term.ShownValid = false;
  if (Term.TooSmall) GraphicsClear();
  clear();
  if (Term.TooSmall) {
    attrset(A_NORMAL);
    const std::string need =
        GraphicsOn() ? "GLYFDESK needs a terminal of 80x25 cells, or one that holds its picture of " + ShownSizeText() +
                           " pixels."
                     : "GLYFDESK needs a terminal of 80x25 or larger.";
    const std::string size = "This one is " + std::to_string(COLS) + "x" + std::to_string(LINES) + ".";
    int row = 0;
    for (std::string_view paragraph :
         {std::string_view(need), std::string_view(size), std::string_view("Make it larger, or press Ctrl+C to leave.")})
      for (const std::string& line : WrapWords(paragraph, COLS)) mvaddstr(row++, 0, line.c_str());
    SetCursorVisibility(0);
    refresh();
  }
}

// Each changed row goes to ncurses as one run, from its first to its last changed
// cell (ncurses itself passes over the unchanged ones within); the update then
// reaches the terminal in one write.
void TerminalPresent() {
  ActOnSignals();
  ConsoleFontMirror();
  if (Cursed == 0) return;
  // Taller characters grow the picture; cells that take over from it need 80x25.
  if (ScreenTooSmall() != Term.TooSmall) CheckSize();
  if (Term.TooSmall) return;
  if (GraphicsOn()) {
    // The picture stands for the cells: curses keeps a blank screen under it, and a
    // clear it still owes goes out before the picture.
    SetCursorVisibility(0);
    refresh();
    if (GraphicsPresent(!Term.ShownValid)) {
      Term.ShownValid = true;
      return;
    }
    clear();  // the cells take over
    Term.ShownValid = false;
    if (ScreenTooSmall()) {
      CheckSize();
      return;
    }
  }
  if (Term.ShownValid && Video.ScreenSerial == Term.ShownSerial) return;
  auto same = [](TextCell a, TextCell b) { return a.Char == b.Char && a.Attr == b.Attr; };
  std::array<cchar_t, ScreenColumns> run;
  for (int row = 0; row < ScreenRows; ++row) {
    const TextCell* cells = &Video.Cells[row * ScreenColumns];
    TextCell* onTerminal = &Term.Shown[row * ScreenColumns];
    int first = 0, last = ScreenColumns - 1;
    if (Term.ShownValid) {
      // Most rows are as shown: one comparison of the whole row passes them over.
      if (std::memcmp(cells, onTerminal, sizeof(TextCell) * ScreenColumns) == 0) continue;
      while (same(cells[first], onTerminal[first])) ++first;
      while (same(cells[last], onTerminal[last])) --last;
    }
    for (int col = first; col <= last; ++col) run[col - first] = CursesCell(cells[col]);
    std::memcpy(onTerminal + first, cells + first, sizeof(TextCell) * (last - first + 1));
    mvadd_wchnstr(row, first, run.data(), last - first + 1);
  }
  Term.ShownValid = true;
  Term.ShownSerial = Video.ScreenSerial;
  // The text shows GLYFDESK's 25 rows: a cursor below them is not on it.
  const bool shown = VideoCursorShown() && Video.CursorRow < ScreenRows;
  // A hidden cursor need not be placed: ncurses then spares the move after the update.
  leaveok(stdscr, shown ? FALSE : TRUE);
  move(Video.CursorRow, Video.CursorColumn);
  SetCursorVisibility(shown ? 1 : 0);
  refresh();
}

// The terminal reports the mouse only while the program takes its events, so that
// elsewhere the mouse selects text in the terminal as usual. Button-event tracking
// (1002) adds the moves of a drag, which the terminal sends only when asked. Curses
// keeps only the last of several reports that come in one read, unless a press and
// its release make a click; the shortest click time asks for little more waiting.
constexpr mmask_t MouseMask = BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON1_CLICKED | BUTTON4_PRESSED | BUTTON5_PRESSED |
                              REPORT_MOUSE_POSITION;
void FollowMouseEvents() {
  MouseReports want = MouseOff;
  if (MouseEventsOn()) want = !GraphicsOn() ? MouseByCurses : GraphicsPixelMouse() ? MouseSgrPixels : MouseSgrCells;
  if (want == Term.Mouse) return;
  StopMouse();
  Term.Mouse = want;
  if (want == MouseByCurses) {
    mouseinterval(1);
    // Where curses knows no mouse for the terminal, nothing more is asked of it.
    if (mousemask(MouseMask, nullptr) == 0) return;
    putp("\033[?1002h");
  } else if (want != MouseOff) {
    // A terminal that knows no pixels reports cells (1006 alone).
    putp(want == MouseSgrPixels ? "\033[?1002h\033[?1006h\033[?1016h" : "\033[?1002h\033[?1006h");
    GraphicsReadMouse(true);
  }
  std::fflush(stdout);
}

// One report: x and y a 0-based cell, or a pixel over the picture.
void DeliverMouseAt(int x, int y, bool pixels, unsigned long state) {
  MouseEvent events[2];
  int column = 0, row = 0;
  if (Term.TooSmall || !GraphicsMouseCellAt(x, y, pixels, column, row)) return;
  const int count = TerminalMouseToPc(column, row, state, Term.MouseButtonDown, events);
  for (int i = 0; i < count; ++i) MousePushEvent(events[i]);
}

void DeliverMouse() {
  MEVENT report{};
  if (getmouse(&report) == OK) DeliverMouseAt(report.x, report.y, false, report.bstate);
}

// The reports read over the picture (cells come 1-based, pixels 0-based); true when
// an event waits after them.
bool DeliverPictureMouse(const std::vector<SgrMouseReport>& reports) {
  const bool pixels = Term.Mouse == MouseSgrPixels;
  for (const SgrMouseReport& r : reports)
    DeliverMouseAt(pixels ? r.X : r.X - 1, pixels ? r.Y : r.Y - 1, pixels, SgrMouseState(r.Button, r.Release));
  return !reports.empty() && MouseEventWaiting();
}

[[noreturn]] void TerminalGone() { DosExit(static_cast<uint8_t>(128 + SIGHUP)); }

// Moves what the terminal has sent into the keyboard buffer, as much as fits (the
// rest waits in the terminal); true when a PC key came of it.
bool ReadAvailableKeys(int& reads) {
  bool delivered = false;
  wint_t key;
  int kind;
  reads = 0;
  while (!KbdBufferFull() && (kind = get_wch(&key)) != ERR) {
    ++reads;
    const bool isKeyCode = kind == KEY_CODE_YES;
    if (isKeyCode && key == KEY_RESIZE) {
      CheckSize();
      TerminalPresent();
      continue;
    }
    if (isKeyCode && key == KEY_MOUSE) {
      if (Term.TooSmall) continue;
      DeliverMouse();
      delivered = MouseEventWaiting();
      continue;
    }
    ScriptKey pc;
    // Terminals send Alt with a key as Esc and that key at once: one Alt key, as on
    // the PC, not an Esc that a question would take the next key as the answer to.
    if (!isKeyCode && key == 27) {
      wint_t next;
      const int nextKind = get_wch(&next);
      if (nextKind == OK && PcKeyOfAltChar(next, pc)) {
        if (!Term.TooSmall) {
          DeliverPcKey(pc);
          delivered = true;
        }
        continue;
      }
      if (nextKind == KEY_CODE_YES) ungetch(static_cast<int>(next));
      else if (nextKind == OK) unget_wch(static_cast<wchar_t>(next));
    }
    if (!TerminalKeyToPc(isKeyCode, key, pc)) continue;
    // While the screen cannot be shown, only a break gets through.
    if (Term.TooSmall && !pc.Break) continue;
    DeliverPcKey(pc);
    delivered = true;
  }
  return delivered;
}

void TerminalWaitInput(int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  bool stdinReadable = false;
  for (;;) {
    const bool interrupted = ActOnSignals();
    if (Cursed == 0) return;
    FollowMouseEvents();
    // The terminal's answers about pictures, when they came after the start, and the
    // mouse over the picture; the keys among them wait in the queue. (What was read
    // there is no end of file.)
    std::string typed;
    std::vector<SgrMouseReport> mouse;
    bool redraw = false;
    if (QueuedBytes() < QueueRoom && GraphicsReadInput(typed, mouse, redraw) > 0) stdinReadable = false;
    QueueInput(typed);
    FollowInputQueue();
    const bool clicked = DeliverPictureMouse(mouse);
    if (redraw) {
      CheckSize();
      TerminalPresent();
    }
    int reads = 0;
    if (ReadAvailableKeys(reads) || clicked || interrupted || timeoutMs == 0 || KbdBufferFull()) return;
    if (stdinReadable) {
      // Readable again and again with nothing to read: end of file.
      Term.EmptyReads = reads == 0 ? Term.EmptyReads + 1 : 0;
      if (Term.EmptyReads >= 3) TerminalGone();
    }
    int wait = -1;
    if (timeoutMs > 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return;
      wait = static_cast<int>(left);
    }
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}};
    int ready = poll(fds, fds[1].fd >= 0 ? 2 : 1, wait);
    stdinReadable = false;
    if (ready < 0 && errno != EINTR) TerminalGone();  // EINTR: a resize, get_wch reports it
    if (ready <= 0) continue;
    if (fds[1].revents & POLLIN) DrainSignalWake();
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) TerminalGone();
    stdinReadable = (fds[0].revents & POLLIN) != 0;
  }
}

void TerminalStop(int exitCode) {
  if (Term.Stopped) return;
  Term.Stopped = true;
  RestoreTerminal();
  WriteDumpIfAsked(exitCode);
}

void TerminalBeep(unsigned, unsigned) {
  if (Cursed != 0) beep();
}

// The child gets the terminal as the shell left it, and under the emulated screen's
// text up to the cursor, as it would on the PC (so "Type EXIT ..." stays in view).
bool TerminalSuspend(bool needsTerminal, ChildSeat& seat) {
  seat = ChildSeat{-1, true, false};
  if (!needsTerminal) return true;
  // Keys typed before the child starts cannot be handed to it; they are dropped, so
  // that GLYFDESK does not act on them when the child ends, nor the child get half a line.
  DosFlushKeyboard();
  flushinp();
  DropQueuedInput();
  LeaveCurses(false);
  tcflush(STDIN_FILENO, TCIFLUSH);
  std::string text;
  for (int row = 0; row <= Video.CursorRow; ++row) {
    std::string line;
    const int end = row == Video.CursorRow ? Video.CursorColumn : ScreenColumns;
    for (int col = 0; col < end; ++col) {
      const uint8_t ch = Video.Cells[row * ScreenColumns + col].Char;
      if (Term.Unicode)
        AppendUtf8(line, Cp437Unicode[ch]);
      else
        line += Cp437Ascii[ch];
    }
    if (row < Video.CursorRow) line.erase(line.find_last_not_of(' ') + 1).append("\r\n");
    text += line;
  }
  // A host shell writes its prompt where the cursor is, with no line break before it.
  if (Video.CursorColumn > 0) text += "\r\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  seat.Terminal = STDIN_FILENO;
  return true;
}

void TerminalResume() {
  if (Cursed != 0 || Term.Stopped) return;
  Cursed = 1;
  ConsoleFontTakeBack();
  reset_prog_mode();
  refresh();
  CheckSize();
  TerminalPresent();
}

// A stop of the job (Ctrl+Z where the terminal makes it a signal, kill -TSTP) gives
// the terminal back to the shell as for a child, unless a child has it.
void TerminalBeforeStop() {
  if (Cursed == 0) return;
  Term.LeftForStop = true;
  LeaveCurses(false);
}

// Going on, everything is drawn anew, the whole picture too: the shell wrote on the
// terminal meanwhile, also after a stop that could not be caught (SIGSTOP).
void TerminalAfterContinue() {
  if (Term.LeftForStop) {
    Term.LeftForStop = false;
    TerminalResume();
    return;
  }
  if (Cursed == 0) return;
  reset_prog_mode();
  CheckSize();
  TerminalPresent();
}

}  // namespace

bool StartTerminal() {
  std::setlocale(LC_ALL, "");
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "glyfdesk: the terminal display needs a terminal on standard input and output\n");
    return false;
  }
  Term = TerminalState{};
  Term.Unicode = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  Term.ForegroundCount = 8;
  Term.CursorVisibility = -1;
  if (!ConsoleFontStart(STDOUT_FILENO)) return false;
  std::string typedAhead;
  if (!GraphicsStart(STDIN_FILENO, STDOUT_FILENO, typedAhead)) return false;
  FILE* input = OpenInputQueue();
  if (input == nullptr) {
    std::fprintf(stderr, "glyfdesk: cannot read the terminal: %s\n", std::strerror(errno));
    return false;
  }
  const char* term = std::getenv("TERM");
  if (newterm(nullptr, stdout, input) == nullptr) {
    std::fprintf(stderr, "glyfdesk: cannot use the terminal (TERM=%s)\n", term != nullptr ? term : "");
    return false;
  }
  // A terminal that cannot place the cursor (TERM=dumb) cannot show the screen.
  const char* cursorAddress = tigetstr(const_cast<char*>("cup"));
  if (cursorAddress == nullptr || cursorAddress == reinterpret_cast<const char*>(-1)) {
    endwin();
    std::fprintf(stderr, "glyfdesk: the terminal cannot place the cursor (TERM=%s)\n", term != nullptr ? term : "");
    return false;
  }
  // ncurses 6.4 writes out every cursor move of an update on its own until the
  // screen has once come back from endwin; leaving and resuming here at the start
  // lets each update reach the terminal in one write.
  endwin();
  doupdate();
  Cursed = 1;
  // Every way out gives the terminal back: Stop, exit, crash signals.
  std::atexit(RestoreTerminal);
  InstallSignalHandlers(RestoreTerminal, {TerminalBeforeStop, TerminalAfterContinue});
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  DefineOtherKeyCodes();
  nodelay(stdscr, TRUE);
  set_escdelay(25);
  QueueInput(typedAhead);
  FollowInputQueue();
  StartColours();
  CheckSize();
  FrontEnd = PcFrontEnd{TerminalPresent, TerminalWaitInput, TerminalStop, TerminalBeep, TerminalSuspend, TerminalResume};
  return true;
}
