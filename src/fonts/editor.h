#pragma once
// The font editor's state while it runs.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/glyphscreen.h"
#include "formats/fontsource.h"
#include "host/dos.h"

inline constexpr std::string_view NewFontName = "NONAME.FNT";

// What the editor keeps of the file it read, so that saving it over gives back
// the bytes around the glyph table, or, for a font of another format, all the file
// holds beyond its 256 glyphs.
struct FontOrigin {
  std::string HostPath;          // the file read or last saved; empty for a new font
  DosFileIdentity File;          // that file, which F2 alone may replace
  std::vector<uint8_t> Header;   // the 20 header bytes of a .FON file
  std::vector<uint8_t> Tail;     // bytes after the glyph table
  FontSource Source;             // a file of another format as read or last saved; KindOther for a font file
};

struct EditorState {
  std::string FileName;            // the name shown; NewFontName for a new font
  FontOrigin Origin;
  std::vector<uint8_t> SavedFont;  // the buffer as last read or saved
  uint8_t Glyph;
  uint8_t Row;                     // 1 to MatrixHeight
  uint8_t Column;                  // 1 to 8
  int BandTop;                     // the first glyph row the grid shows (0-based)
  GlyphMark Mark;
  EditHistory History;             // behind undo and redo
  std::string Note;                // what the last action did, for the note rows
  FitAnchor Anchor;                // N: what a paste between heights keeps in place
  bool Compare;                    // K: the glyph as last saved beside the grid
  std::vector<uint8_t> HeldCodes;  // the generator's sample codes as the editor found them
  // A stroke of the mouse: the value its first pixel got, which the others take,
  // and the last cell it painted (row and column as the cursor counts them).
  bool Painting;
  bool PaintValue;
  uint8_t PaintRow;
  uint8_t PaintColumn;
};
extern EditorState Editor;

// The editor on a new font named NONAME.FNT that starts as the glyphs (256 of the height).
void EditNewFontFrom(std::vector<uint8_t> glyphs, uint8_t height);
