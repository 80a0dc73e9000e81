#pragma once
// The emulated PC: the video BIOS (int 10h), the keyboard BIOS (int 16h), the BIOS
// data area and the text screen of a VGA-class adapter. The programs reach the
// display and the keyboard only through these calls; front ends read the state
// to show it and feed keys into the keyboard queue.
#include <array>
#include <cstdint>
#include <string_view>

inline constexpr int ScreenColumns = 80;
inline constexpr int ScreenRows = 25;  // GLYFDESK's own screen, and every mode set's
// The most rows a program's font load can fit in: 400 scan lines of 1-line cells.
inline constexpr int MaxTextRows = 400;
inline constexpr int MaxGlyphRows = 32;  // bytes per glyph in a font block

enum AdapterKind : uint8_t { AdapterVga, AdapterMcga, AdapterEga, AdapterEgaOld, AdapterCga, AdapterMono };

struct TextCell {
  uint8_t Char;
  uint8_t Attr;
};

struct PcVideo {
  std::array<TextCell, ScreenColumns * MaxTextRows> Cells;  // row-major, row 0 first
  uint8_t Mode;          // BIOS data area 0040h:0049h
  uint8_t CharHeight;    // scan lines per character row
  uint16_t Rows;         // whole character rows (0040h:0084h + 1)
  // 0: the screen is Rows rows of CharHeight scan lines, growing with the cells; else
  // the scan lines the adapter shows whatever the cells (the BIOS fitted Rows to them).
  uint16_t DisplayLines;
  uint8_t CursorColumn;  // 0-based
  uint8_t CursorRow;     // 0-based
  uint8_t CursorStart;   // bit 5 set: cursor off
  uint8_t CursorEnd;
  uint8_t BlockSpecifier;
  // The attribute controller's mode control (register 10h: bit 2 repeats the eighth
  // dot of codes C0h-DFh into the ninth, bit 3 makes attribute bit 7 blink instead of
  // brightening the background) and the sequencer's clocking mode (register 01h: bit 0
  // set gives cells 8 dots wide, else 9). A mode set gives the adapter's own.
  uint8_t AttrMode;
  uint8_t ClockingMode;
  std::array<uint8_t, 256 * MaxGlyphRows> CharGen;  // font block 0, 32 bytes per glyph
  uint32_t ScreenSerial;  // bumped on every change of cells or cursor
  uint32_t FontSerial;    // bumped on every change of the generator, the character height or the mode bits
};

extern PcVideo Video;
extern AdapterKind Adapter;

// Reads GLYFDESK_ADAPTER ("vga" when unset); false for an unknown value.
bool PcAdapterFromEnvironment(AdapterKind& kind);
std::string_view PcAdapterName(AdapterKind kind);
// The PC as MS-DOS leaves it for a program: mode 3 (7 on mono), the adapter's font,
// blank cells in attribute 07h, cursor at the top left with the usual underline.
void PcReset(AdapterKind kind);

// Video BIOS, interrupt 10h.
void VideoSetMode(uint8_t mode);                                                         // 00h
void VideoSetCursorShape(uint8_t start, uint8_t end);                                    // 01h
void VideoSetCursorPosition(uint8_t column, uint8_t row);                                // 02h, 0-based
void VideoReadCursor(uint8_t& column, uint8_t& row, uint8_t& start, uint8_t& end);      // 03h
uint8_t VideoReadMode();                                                                 // 0Fh
void VideoEgaInformation(uint16_t& cx);                                                  // 12h, BL=10h
void VideoDisplayCombination(uint8_t& al, uint8_t& bl);                                  // 1Ah/00h
// With recalculate, the character rows take the glyph height, up to the tallest
// cells the adapter shows (32 scan lines on VGA and MCGA, 14 on EGA and MDA, 8 on CGA),
// and the screen keeps 25 rows. GLYFDESK's own loads: through a resident program's
// hook of interrupt 10h where there is one (VideoInterrupt), else the service itself.
void VideoLoadFont(const uint8_t* table, uint8_t bytesPerGlyph, bool recalculate);       // 11h/00h, 11h/10h
void VideoLoadFontService(const uint8_t* table, uint8_t bytesPerGlyph, bool recalculate);
// What the video BIOS adds to a recalculating load for a program: the adapter keeps its
// scan lines (400 on VGA and MCGA, 350 on EGA and MDA, 200 on CGA) and the screen then
// holds as many rows as fit, the last perhaps in part. A mode set gives 25 rows again.
void VideoFitRowsToDisplay();
// The character rows the screen shows (a partial last row counted) and its scan lines.
int VideoShownRows();
int VideoScanLines();
// The cell width pictures of the screen are drawn in: GLYFDESK_DOTS (VideoDotsChosen 0:
// as the sequencer's clocking mode says; 8 or 9 whatever it says). Nine-dot cells
// repeat the eighth dot of codes C0h-DFh where the attribute controller says so, and
// always where nine dots are forced on an 8-dot adapter.
extern uint8_t VideoDotsChosen;
int VideoCellWidth();
bool VideoJoinsLineCodes();
// Scan lines per character row (CX) and the last text row, 0-based (DL).
void VideoFontInformation(uint16_t& points, uint8_t& lastRow);                           // 11h/30h
void VideoSetBlockSpecifier(uint8_t block);                                              // 11h/03h
bool VideoCursorShown();
// 10h/1003h: attribute bit 7 blinks (on) or brightens the background (off).
void VideoSetBlink(bool on);

// Text memory (segment B800h), 0-based cell coordinates: the whole regen memory, of
// which the first VideoShownRows() rows are shown.
void VideoPutCell(int column, int row, uint8_t ch, uint8_t attr);
TextCell VideoGetCell(int column, int row);
// Scrolls the rectangle up one row and blanks the last row in attr (function 06h, AL=1).
void VideoScrollUp(int left, int top, int right, int bottom, uint8_t attr);

// Keyboard BIOS, interrupt 16h. A key is (scan code << 8) | character code.
uint16_t KbdReadKey();              // 00h: waits for a key and removes it
bool KbdKeyWaiting(uint16_t* key);  // 01h: never waits; the key stays in the buffer
void KbdWaitForKey();               // blocks on the front end until a key is in the buffer
void KbdPushKey(uint8_t ch, uint8_t scan);
// A front end that reads keys in batches holds back what does not fit instead of
// losing it: on a PC the keys would have arrived one at a time as the program read them.
bool KbdBufferFull();
void DosFlushKeyboard();            // int 21h, 0Ch with AL = 0

// The mouse driver (interrupt 33h with an event handler): front ends hand in what the
// mouse does, in text cells; a program that switched the events on reads them. While
// they are off (the start), events are dropped, so nothing waits from before.
enum MouseAction : uint8_t { MousePress, MouseMove, MouseRelease, MouseWheelUp, MouseWheelDown };
struct MouseEvent {
  MouseAction Action;  // press, move and release of the left button, or a wheel step
  uint8_t Column;      // 0-based cell
  uint8_t Row;
};
void MouseSetEvents(bool on);
bool MouseEventsOn();
void MousePushEvent(const MouseEvent& event);
bool MouseEventWaiting();
MouseEvent MouseReadEvent();
// Blocks on the front end until a key or a mouse event waits.
void KbdWaitForKeyOrMouse();

// Ctrl+Break / Ctrl+C. Front ends raise it (also from a signal handler); the console
// acts on it at its next write or line input.
extern volatile int BreakRequested;
void KbdRequestBreak();
// Takes a pending Ctrl+Break, and the keys typed before it: true when there was one.
bool KbdTakeBreak();

// 1 while the program holds work that an end now would lose (the editor's unsaved
// edits): closing the window then asks, as Esc does, instead of ending the program.
extern uint8_t UnsavedWorkFlag;

// Keeps the front end going while the program works without waiting for a key (a
// copy, a listing): the screen is shown as it now is and arrived keys, Ctrl+Break and
// signals are taken, at most about 20 times a second. Cheap enough to call often.
void PcKeepFrontEnd();
// Waits up to ms milliseconds beside something outside the PC (a child program, a
// port), keeping the front end going meanwhile; returns early when fd (unless -1) is
// ready for events, or when Ctrl+Break arrived.
void PcWaitBeside(int fd, short events, int ms);

// Where a child process runs: the terminal it reads and writes (-1: none, its
// standard input is /dev/null); whether someone watches, so that a child may open
// a window of its own where a graphical display is reachable; and whether that
// terminal lies apart from the screen (the window lends the terminal it was started
// from), so that the screen must say where the child is.
struct ChildSeat {
  int Terminal;
  bool Watched;
  bool Apart;
};

// What the front end in use provides. Present brings the shown screen up to date;
// WaitInput moves arrived keys into the keyboard buffer, waiting at most timeoutMs
// (-1: until something arrives); Stop ends the display for good (idempotent).
// Suspend gives the terminal to a child that needs one, or only says where a child
// can show itself; false when the child cannot run here. Resume takes the terminal
// back and shows the whole screen again.
struct PcFrontEnd {
  void (*Present)();
  void (*WaitInput)(int timeoutMs);
  void (*Stop)(int exitCode);
  void (*Beep)(unsigned frequency, unsigned milliseconds);
  bool (*Suspend)(bool needsTerminal, ChildSeat& seat);
  void (*Resume)();
};
extern PcFrontEnd FrontEnd;
// Where no one sees a child (no front end, headless): no terminal (standard input
// /dev/null), no window, and nothing to take back.
bool PcNoSuspend(bool needsTerminal, ChildSeat& seat);
void PcNoResume();
