#pragma once
// What the viewer and the editor share beyond fonts.h: the font file kind by its
// extension, checked file reads, the band of glyph rows the grid shows, the
// editor's state and the saving of the edited font.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/glyphedit.h"
#include "host/dos.h"
#include "toolkit/keycodes.h"

// A set pixel on the screen.
inline constexpr uint8_t FullBlock = 219;

// An MS-DOS failure the caller does not handle ends the program with the
// run-time error report.
void CheckDos(uint16_t code);
// Reads exactly count bytes; fewer is a read past the end of the file (error 100).
void ReadFileBytes(DosHandle handle, void* buffer, uint32_t count);

// The glyph grid shows at most GridMaxRows rows, from row Top (0-based) on, so that
// a tall glyph stays inside the header box.
inline constexpr int GridMaxRows = 16;
struct GlyphGrid {
  int Top;
};
extern GlyphGrid Grid;
int GridRows();
// Moves the band to start at top, kept within the glyph; true when it moved.
bool MoveGridBand(int top);

// The glyph number, its hex digits and its character at column 69, rows 6 and 7.
void DrawGlyphFields(uint8_t glyph);

// Letters of the viewer and the editor, taken in either case (Ctrl+C is the break
// and shifted arrows do not reach a terminal).
inline constexpr uint8_t UpperLetter(uint8_t key) {
  return key >= 'a' && key <= 'z' ? static_cast<uint8_t>(key - 'a' + 'A') : key;
}

// G: asks for a glyph in a box over the screen: one character stands for itself, more
// for a code in decimal or "$" and hexadecimal. False when the line was empty or
// named no glyph (which a message says); the caller draws its screen again.
bool AskGlyph(uint8_t& glyph);
// The glyph a go-to line names; false for none.
bool GlyphOfLine(std::string_view line, uint8_t& glyph);

// The marked range and the clipboard, at column 61, rows 9 and 10, and a note on
// the last action at rows 12 and 13 (a "|" starts the second row).
struct GlyphMark {
  bool On;
  uint8_t Glyph;
};
// The glyphs copy and the transforms act on: from the mark to glyph, else glyph alone.
GlyphRange MarkedRange(const GlyphMark& mark, uint8_t glyph);
// "65" for one glyph, "65-70" for more.
std::string RangeText(GlyphRange range);
void DrawMarkAndClip(const GlyphMark& mark, uint8_t glyph);
void DrawNote(std::string_view note);
// M: sets the mark on glyph or takes it away; C: copies the marked range and ends the mark.
std::string ToggleMark(GlyphMark& mark, uint8_t glyph);
std::string CopyMarked(const std::vector<uint8_t>& font, uint8_t height, GlyphMark& mark, uint8_t glyph);

// T: the font in the character generator for as long as the preview screen is up,
// until a key or a click; then the generator holds what it held before. Sets RedrawFlag.
void PreviewFont(const std::vector<uint8_t>& font, uint8_t height, std::string_view name);

inline constexpr std::string_view NewFontName = "NONAME.FNT";

// What the editor keeps of the file it read, so that saving it over gives back
// the bytes around the glyph table.
struct FontOrigin {
  std::string HostPath;          // the file read or last saved; empty for a new font
  DosFileIdentity File;          // that file, which F2 alone may replace
  std::vector<uint8_t> Header;   // the 20 header bytes of a .FON file
  std::vector<uint8_t> Tail;     // bytes after the glyph table
};

struct EditorState {
  std::string FileName;            // the name shown; NewFontName for a new font
  FontOrigin Origin;
  std::vector<uint8_t> SavedFont;  // the buffer as last read or saved
  uint8_t Glyph;
  uint8_t Row;                     // 1 to MatrixHeight
  uint8_t Column;                  // 1 to 8
  GlyphMark Mark;
  std::string Note;                // what the last action did, for the note rows
  // A stroke of the mouse: the value its first pixel got, which the others take,
  // and the last cell it painted (row and column as the cursor counts them).
  bool Painting;
  bool PaintValue;
  uint8_t PaintRow;
  uint8_t PaintColumn;
};
extern EditorState Editor;

// Reads the header and the bytes after the glyph table of a font file that
// ReadFontFile has just accepted.
void KeepFontOrigin(std::string_view name);
// F2: writes the font to the host file the editor read or last saved, whatever its
// name's alias leads to now; a new font asks for a name. Failures show a message and
// leave the file as it was.
void SaveFontKey();
// F3: asks for a name, confirms replacing an existing file, saves and takes the name.
void SaveFontAsKey();
