// Asking the terminal what it shows, and reading its answers: at the start for a
// short while, and later from the input where they come late, with the keys typed
// meanwhile handed on in order.
// Ref: xterm's control sequences (XTSMGRAPHICS, window report 16, primary device
// attributes); the kitty terminal graphics protocol (its query).
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontends/graphics.h"
#include "frontends/graphics_internal.h"

const std::string_view GraphicsQuestions =
    "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"  // kitty: a 1 x 1 picture, checked and not kept
    "\x1b[?1;1;0S"                               // the number of colour registers
    "\x1b[?2;1;0S"                               // the largest sixel picture
    "\x1b[16t"                                   // the cell size in pixels
    "\x1b[?1016$p"                               // whether mouse reports in pixels are known
    "\x1b[c";                                    // primary device attributes

namespace {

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

// A CSI answer (params after "ESC ["): true when it was one of ours, or a mouse
// report taken (mouse).
bool ReadCsiAnswer(std::string_view params, char final, bool mouse, TerminalAnswers& a) {
  if (mouse && params.starts_with('<') && (final == 'M' || final == 'm')) {
    const std::vector<int> n = Numbers(params.substr(1));
    if (n.size() == 3) a.Mouse.push_back({n[0], n[1], n[2], final == 'm'});
    return n.size() == 3;
  }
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
  // DECRPM: 0 is an unknown mode, 4 one reset for good.
  if (privateMark && final == 'y' && params.ends_with('$') && n.size() == 2 && n[0] == 1016) {
    a.PixelMouse = n[1] >= 1 && n[1] <= 3;
    return true;
  }
  if (!privateMark && final == 't' && n.size() == 3 && n[0] == 6) {
    a.CellHeight = n[1];
    a.CellWidth = n[2];
    return true;
  }
  return false;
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
  if (tcsetattr(in, TCSANOW, &quiet) == 0 && WriteAll(out, GraphicsQuestions) == 0) {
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
  if (kitty && LoadKitty(error))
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
  all.PixelMouse |= a.PixelMouse;
}

}  // namespace

TerminalAnswers ReadTerminalAnswers(std::string_view bytes, bool mouse) {
  TerminalAnswers a{};
  size_t i = 0;
  while (i < bytes.size()) {
    if (bytes[i] != '\x1b') {
      a.Other += bytes[i++];
      continue;
    }
    // An answer still arriving waits for the rest; after the last answer it is a key,
    // unless it is the start of a mouse report.
    const auto unfinished = [&] {
      const bool report = mouse && bytes.substr(i).starts_with("\x1b[<");
      (a.Complete && !report ? a.Other : a.Pending).append(bytes.substr(i));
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
      if (!ReadCsiAnswer(bytes.substr(i + 2, j - i - 2), bytes[j], mouse, a)) a.Other.append(bytes.substr(i, j + 1 - i));
      i = j + 1;
      continue;
    }
    a.Other += bytes[i++];
  }
  return a;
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

int GraphicsReadInput(std::string& typed, std::vector<SgrMouseReport>& mouse, bool& redraw) {
  redraw = false;
  if (!Gfx.Late && !Gfx.ReadsMouse) return 0;
  std::string& bytes = Gfx.Answers.Pending;
  int read = 0;
  // An answer or report cut in two has its rest at once: a little wait for it.
  for (int wait = 0;; wait = 50) {
    pollfd fd = {Gfx.In, POLLIN, 0};
    if (poll(&fd, 1, wait) <= 0) break;
    char buffer[512];
    const ssize_t n = ::read(Gfx.In, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
    read += static_cast<int>(n);
    if (ReadTerminalAnswers(bytes, Gfx.ReadsMouse).Pending.empty()) break;
  }
  TerminalAnswers answers = ReadTerminalAnswers(bytes, Gfx.ReadsMouse);
  answers.Other += answers.Pending;  // no answer after all
  bytes.clear();
  typed += answers.Other;
  mouse.insert(mouse.end(), answers.Mouse.begin(), answers.Mouse.end());
  if (!Gfx.Late) return read;
  AddAnswers(answers);
  if (Gfx.Answers.Complete) {
    Gfx.Late = false;
    GraphicsClear();
    TakeAnswers(false);
    redraw = true;
  }
  return read;
}

bool GraphicsReadsInput() { return Gfx.Late || Gfx.ReadsMouse; }

void GraphicsReadMouse(bool on) { Gfx.ReadsMouse = on; }

bool GraphicsPixelMouse() { return Gfx.Kind != GraphicsNone && Gfx.Answers.PixelMouse; }
