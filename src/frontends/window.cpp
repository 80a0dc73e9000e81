// The window front end: every cell drawn pixel by pixel from the character
// generator, so a font load shows at once on the whole screen, with the cursor's
// shape and the blinking of the cursor and of blinking attributes.
#include <SDL.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <vector>

#include "frontends/frontends_internal.h"
#include "host/cp437.h"
#include "host/dos.h"
#include "host/pc.h"

namespace {

// Ref: VGA blinks the cursor every 8 frames and blinking characters every 16.
constexpr Uint32 CursorHalfPeriodMs = 133;
constexpr Uint32 BlinkHalfPeriodMs = 267;

struct WindowState {
  SDL_Window* Window;
  SDL_Renderer* Renderer;
  SDL_Texture* Texture;
  int TextureWidth, TextureHeight;
  int Scale;
  Uint32 WakeEvent;  // posted when a signal arrives
  bool ShownValid;
  uint32_t ShownScreenSerial;
  uint32_t ShownFontSerial;
  bool ShownBlink;
  bool ShownCursor;
  bool Stopped;
  std::vector<uint8_t> Pixels;
};
WindowState Win;

bool BlinkPhase() { return SDL_GetTicks() / BlinkHalfPeriodMs % 2 == 0; }
bool CursorPhase() { return SDL_GetTicks() / CursorHalfPeriodMs % 2 == 0; }

bool AnyBlinkingCell() {
  return std::any_of(Video.Cells.begin(), Video.Cells.end(), [](TextCell c) { return (c.Attr & 0x80) != 0; });
}

// Milliseconds to the next change of a blink phase that is on screen; -1 when
// nothing blinks.
int NextBlinkChange() {
  Uint32 period = VideoCursorShown() ? CursorHalfPeriodMs : AnyBlinkingCell() ? BlinkHalfPeriodMs : 0;
  if (period == 0) return -1;
  return static_cast<int>(period - SDL_GetTicks() % period);
}

int ChooseScale();

// The picture keeps the adapter's size (at 4:3 stretched to it, pixel by pixel); a new
// character height or cell width changes it, and the window's scale is chosen again so
// that cells of up to 32 lines fit the desktop.
bool FitTexture() {
  const int width = ScreenPixelWidth(), height = ScreenPixelHeight();
  if (Win.Texture != nullptr && width == Win.TextureWidth && height == Win.TextureHeight) return true;
  if (Win.Texture != nullptr) SDL_DestroyTexture(Win.Texture);
  Win.Texture = SDL_CreateTexture(Win.Renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (Win.Texture == nullptr) return false;
  Win.TextureWidth = width;
  Win.TextureHeight = height;
  int shownWidth, shownHeight;
  ScreenShownSize(shownWidth, shownHeight);
  SDL_RenderSetLogicalSize(Win.Renderer, shownWidth, shownHeight);
  Win.Scale = ChooseScale();
  SDL_SetWindowSize(Win.Window, shownWidth * Win.Scale, shownHeight * Win.Scale);
  return true;
}

void WindowPresent() {
  ActOnSignals();
  if (Win.Window == nullptr) return;
  const bool blink = BlinkPhase(), cursor = CursorPhase();
  if (Win.ShownValid && Win.ShownScreenSerial == Video.ScreenSerial && Win.ShownFontSerial == Video.FontSerial &&
      Win.ShownBlink == blink && Win.ShownCursor == cursor)
    return;
  if (!FitTexture()) return;
  RenderScreenRgb(Win.Pixels, blink, cursor);
  SDL_UpdateTexture(Win.Texture, nullptr, Win.Pixels.data(), ScreenPixelWidth() * 3);
  SDL_SetRenderDrawColor(Win.Renderer, 0, 0, 0, 255);
  SDL_RenderClear(Win.Renderer);
  SDL_RenderCopy(Win.Renderer, Win.Texture, nullptr, nullptr);
  SDL_RenderPresent(Win.Renderer);
  Win.ShownValid = true;
  Win.ShownScreenSerial = Video.ScreenSerial;
  Win.ShownFontSerial = Video.FontSerial;
  Win.ShownBlink = blink;
  Win.ShownCursor = cursor;
}

// Decodes UTF-8 text input and types each character.
bool TypeText(std::string_view text) {
  bool delivered = false;
  for (size_t i = 0; i < text.size();) {
    const char32_t ch = NextUtf8(text, i);
    ScriptKey key;
    if (PcKeyOfChar(ch, key)) {
      DeliverPcKey(key);
      delivered = true;
    }
  }
  return delivered;
}

// What the mouse does at a point of the picture; true when the event reached the
// mouse driver (which takes events only while the program reads them).
bool DeliverMouse(MouseAction action, int x, int y) {
  MouseEvent mouse{action, 0, 0};
  int width, height;
  ScreenShownSize(width, height);
  if (!WindowPointToCell(x, y, width, height, mouse.Column, mouse.Row)) return false;
  MousePushEvent(mouse);
  return MouseEventWaiting();
}

// True when a PC key or a mouse event reached its buffer.
bool HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      // Closing the window interrupts the program as a break would; unsaved edits
      // are not lost that way: the editor asks, as on Esc.
      if (UnsavedWorkFlag == 1) {
        DeliverPcKey(ScriptKey{27, 1, false});
        return true;
      }
      DosExit(255);
    case SDL_WINDOWEVENT:
      Win.ShownValid = false;
      return false;
    case SDL_KEYDOWN: {
      ScriptKey key;
      if (!WindowKeyToPc(event.key.keysym.sym, event.key.keysym.mod, key)) return false;
      DeliverPcKey(key);
      return true;
    }
    case SDL_TEXTINPUT:
      return TypeText(event.text.text);
    // SDL gives the points in the picture's own pixels (the renderer's logical size).
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (event.button.button != SDL_BUTTON_LEFT) return false;
      return DeliverMouse(event.type == SDL_MOUSEBUTTONDOWN ? MousePress : MouseRelease, event.button.x,
                          event.button.y);
    case SDL_MOUSEMOTION:
      if ((event.motion.state & SDL_BUTTON_LMASK) == 0) return false;
      return DeliverMouse(MouseMove, event.motion.x, event.motion.y);
    case SDL_MOUSEWHEEL: {
      const int steps = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
      if (steps == 0) return false;
      return DeliverMouse(steps > 0 ? MouseWheelUp : MouseWheelDown, 0, 0);
    }
    default:
      return false;
  }
}

void WindowWaitInput(int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    bool delivered = false;
    SDL_Event event;
    // Keys that do not fit in the keyboard buffer wait in SDL's queue.
    while (!KbdBufferFull() && SDL_PollEvent(&event)) delivered |= HandleEvent(event);
    delivered |= ActOnSignals();
    if (delivered || timeoutMs == 0 || KbdBufferFull()) return;
    WindowPresent();
    int wait = NextBlinkChange();
    if (timeoutMs > 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return;
      wait = wait < 0 ? static_cast<int>(left) : std::min(wait, static_cast<int>(left));
    }
    const int got = wait < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, wait);
    if (got != 0 && HandleEvent(event)) return;
  }
}

void WindowStop(int exitCode) {
  if (Win.Stopped) return;
  Win.Stopped = true;
  WriteDumpIfAsked(exitCode);
  if (Win.Texture != nullptr) SDL_DestroyTexture(Win.Texture);
  if (Win.Renderer != nullptr) SDL_DestroyRenderer(Win.Renderer);
  if (Win.Window != nullptr) SDL_DestroyWindow(Win.Window);
  Win.Texture = nullptr;
  Win.Renderer = nullptr;
  Win.Window = nullptr;
  SDL_Quit();
}

// SDL has no speaker; the bell of the terminal the program was started from stands in.
void WindowBeep(unsigned, unsigned) {
  if (isatty(STDERR_FILENO)) {
    [[maybe_unused]] ssize_t n = write(STDERR_FILENO, "\a", 1);
  }
}

// A child that needs a terminal gets the one GLYFDESK was started from, when that
// terminal is ours to lend (GLYFDESK is in its foreground); the window goes on
// showing the screen, which says where the child is.
bool WindowSuspend(bool needsTerminal, ChildSeat& seat) {
  seat = ChildSeat{-1, true, false};
  if (!needsTerminal) return true;
  if (!isatty(STDIN_FILENO) || tcgetpgrp(STDIN_FILENO) != getpgrp()) return false;
  seat.Terminal = STDIN_FILENO;
  seat.Apart = true;
  return true;
}

void WindowResume() {
  Win.ShownValid = false;
  WindowPresent();
}

// SDL cannot wait on a file, so a small thread turns signal wake-ups into events.
void StartSignalRelay() {
  if (SignalWakeFd() < 0) return;
  std::thread([] {
    for (;;) {
      pollfd fd = {SignalWakeFd(), POLLIN, 0};
      if (poll(&fd, 1, -1) <= 0) continue;
      DrainSignalWake();
      SDL_Event event{};
      event.type = Win.WakeEvent;
      SDL_PushEvent(&event);
    }
  }).detach();
}

// Twice the adapter's size unless the desktop is too small for it.
int ChooseScale() {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 2;
  int scale = 2, width, height;
  ScreenShownSize(width, height);
  while (scale > 1 && (width * scale > usable.w || height * scale > usable.h)) --scale;
  return scale;
}

// Ref: IBM PC/AT keyboard BIOS extended codes (int 16h, set 1 scan codes). F1 to
// F10 (scan codes 59 to 68) are worked out with their modifiers below.
constexpr PcKeyCode KeyCodes[] = {
    {SDLK_UP, 0, 72},     {SDLK_DOWN, 0, 80},     {SDLK_LEFT, 0, 75},    {SDLK_RIGHT, 0, 77},
    {SDLK_HOME, 0, 71},   {SDLK_END, 0, 79},      {SDLK_PAGEUP, 0, 73},  {SDLK_PAGEDOWN, 0, 81},
    {SDLK_INSERT, 0, 82}, {SDLK_DELETE, 0, 83},   {SDLK_RETURN, 13, 28}, {SDLK_KP_ENTER, 13, 28},
    {SDLK_ESCAPE, 27, 1}, {SDLK_BACKSPACE, 8, 14},
};
// The keypad without NumLock gives no text input; its keys are the cursor keys.
constexpr PcKeyCode KeypadCodes[] = {
    {SDLK_KP_7, 0, 71}, {SDLK_KP_8, 0, 72}, {SDLK_KP_9, 0, 73}, {SDLK_KP_4, 0, 75}, {SDLK_KP_6, 0, 77},
    {SDLK_KP_1, 0, 79}, {SDLK_KP_2, 0, 80}, {SDLK_KP_3, 0, 81}, {SDLK_KP_0, 0, 82}, {SDLK_KP_PERIOD, 0, 83},
};
// Keys that the BIOS reports with codes of their own while Ctrl is down.
constexpr PcKeyCode CtrlCodes[] = {
    {SDLK_LEFT, 0, 115},    {SDLK_RIGHT, 0, 116},  {SDLK_END, 0, 117},     {SDLK_PAGEDOWN, 0, 118},
    {SDLK_HOME, 0, 119},    {SDLK_PAGEUP, 0, 132}, {SDLK_RETURN, 10, 28}, {SDLK_KP_ENTER, 10, 28},
    {SDLK_BACKSPACE, 127, 14},
};

}  // namespace

bool WindowPointToCell(int x, int y, int pictureWidth, int pictureHeight, uint8_t& column, uint8_t& row) {
  if (x < 0 || y < 0 || x >= pictureWidth || y >= pictureHeight) return false;
  column = static_cast<uint8_t>(x * ScreenColumns / pictureWidth);
  row = static_cast<uint8_t>(ScreenRowAt(y, pictureHeight));
  return true;
}

bool WindowKeyToPc(int32_t keycode, uint16_t modifiers, ScriptKey& out) {
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  if (ctrl && (keycode == SDLK_c || keycode == SDLK_PAUSE)) {
    out = BreakKey;
    return true;
  }
  if (ctrl && keycode >= SDLK_a && keycode <= SDLK_z) {
    out = PcKeyOfCtrlLetter(static_cast<char>(keycode));
    return true;
  }
  if (keycode == SDLK_TAB) {
    out = ScriptKey{static_cast<uint8_t>((modifiers & KMOD_SHIFT) ? 0 : 9), 15, false};
    return true;
  }
  // F1..F10 with Alt, Ctrl or Shift are keys of their own: 104.., 94.. and 84.. .
  if (keycode >= SDLK_F1 && keycode <= SDLK_F10) {
    const int offset = (modifiers & KMOD_ALT) ? 45 : ctrl ? 35 : (modifiers & KMOD_SHIFT) ? 25 : 0;
    out = ScriptKey{0, static_cast<uint8_t>(59 + (keycode - SDLK_F1) + offset), false};
    return true;
  }
  if (ctrl && LookUpPcKey(CtrlCodes, keycode, out)) return true;
  if ((modifiers & KMOD_NUM) == 0 && LookUpPcKey(KeypadCodes, keycode, out)) return true;
  return LookUpPcKey(KeyCodes, keycode, out);
}

bool WindowDisplayReachable() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return true;
}

bool StartWindow() {
  // The front end's own handlers end the program; SDL's would only post a quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "glyfdesk: cannot open a window: %s\n", SDL_GetError());
    return false;
  }
  // SDL falls back to drawing into memory when there is no display; nobody would
  // see that window, unless SDL_VIDEODRIVER asked for it.
  const std::string_view driver = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
  if ((driver == "offscreen" || driver == "dummy") && std::getenv("SDL_VIDEODRIVER") == nullptr) {
    std::fprintf(stderr, "glyfdesk: no graphical display to open a window on\n");
    SDL_Quit();
    return false;
  }
  Win = WindowState{};
  Win.Scale = ChooseScale();
  int width, height;
  ScreenShownSize(width, height);
  // Stretching (at 4:3) repeats whole pixels: no blur.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  Win.Window = SDL_CreateWindow("GLYFDESK", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width * Win.Scale,
                                height * Win.Scale, SDL_WINDOW_RESIZABLE);
  if (Win.Window != nullptr) Win.Renderer = SDL_CreateRenderer(Win.Window, -1, 0);
  if (Win.Renderer == nullptr) {
    std::fprintf(stderr, "glyfdesk: cannot open a window: %s\n", SDL_GetError());
    if (Win.Window != nullptr) SDL_DestroyWindow(Win.Window);
    SDL_Quit();
    return false;
  }
  SDL_RenderSetIntegerScale(Win.Renderer, SDL_TRUE);
  Win.WakeEvent = SDL_RegisterEvents(1);
  SDL_StartTextInput();
  InstallSignalHandlers(nullptr);
  StartSignalRelay();
  FrontEnd = PcFrontEnd{WindowPresent, WindowWaitInput, WindowStop, WindowBeep, WindowSuspend, WindowResume};
  WindowPresent();
  return true;
}

// What the program looks up when it opens this module.
extern "C" const WindowModule GlyfdeskWindowModule = {StartWindow, WindowDisplayReachable};
