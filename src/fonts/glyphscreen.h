#pragma once
// The screen of one glyph that the viewer and the editor share beyond fonts.h: the
// band of glyph rows the grid shows, the glyph's fields, the go-to box, the marked
// range with the clipboard, and the note on the last action.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/glyphedit.h"

// A set pixel on the screen.
inline constexpr uint8_t FullBlock = 219;

// The glyph grid shows a band of at most GridMaxRows rows, from the band's top row
// (0-based) on, so that a tall glyph stays inside the header box.
inline constexpr int GridMaxRows = 16;
int GridRows();
// Moves the band that starts at top to start at wanted, kept within the glyph; true
// when it moved.
bool MoveGridBand(int& top, int wanted);

// The glyph number, its hex digits and its character at column 69, rows 6 and 7.
void DrawGlyphFields(uint8_t glyph);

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
