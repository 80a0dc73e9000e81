#pragma once
// What the print dialog sends out: a font as text a person can read on paper, or
// as a PNG chart; and the writing of an output file in the current directory,
// which the create dialog shares.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Pages of at most 80 columns and 66 lines, CR LF line ends, a form feed between
// pages. A glyph is a picture of its rows, one character per pixel ("#" set, "."
// clear), headed by its code in decimal and hexadecimal. The whole font lies eight
// glyphs side by side, as many bands to a page as fit; one glyph adds each row's
// value in hexadecimal and binary. The title names the file and the matrix.
inline constexpr int PageColumns = 80;
inline constexpr int PageLines = 66;
std::string FontListing(std::string_view title, const std::vector<uint8_t>& font, uint8_t height);
std::string GlyphListing(std::string_view title, const std::vector<uint8_t>& font, uint8_t height, uint8_t code);

// A grey-scale PNG: the whole font as a 16 by 16 grid with the codes along the top
// (low hexadecimal digit) and the left edge (the row's first code), or one glyph
// enlarged under its code. Black pixels on white, grey grid lines. False when the
// PNG library fails.
bool FontChartPng(const std::vector<uint8_t>& font, uint8_t height, std::vector<uint8_t>& png);
bool GlyphChartPng(const std::vector<uint8_t>& font, uint8_t height, uint8_t code, std::vector<uint8_t>& png);

// Reads a font file through the reader that loading uses (its refusals shown in
// their message boxes, and a name that is not a font file's gets one too) into
// font, with its height; the font buffer is left empty and the current matrix as
// it was, since nothing is loaded. The name was chosen in a dialog, so the
// reader's test of the highlighted list entry does not apply.
bool ReadFontCopy(std::string_view name, std::vector<uint8_t>& font, uint8_t& height);

// Writes a file by its typed name through the one writer: an existing file is
// replaced only after Y at the question box; a failure shows its message box and
// leaves the old file, or none, under the name. True when the file was written;
// false when the user kept the old file or the write failed. A name that reaches the
// source font's file is refused before anything is asked.
bool SaveOutputFile(std::string_view name, const void* bytes, size_t size, std::string_view source = {});

// The one-row entry box of the dialogs (columns 15 to right-1 of row 10, with a
// shadow) holding the prompt as markup, the cursor shown for typing; and its end:
// cursor hidden, low intensity, the whole screen the active window. A box for a
// name is as wide as it may be with its shadow inside the dialog's frame, so that
// long host names fit.
inline constexpr int NameEntryRight = 70;
void DrawEntryBox(int right, std::string_view prompt);
void CloseEntryBox();
