#pragma once
// What the create dialog writes: a font loader as an MS-DOS .COM program, and the
// loader as Turbo Pascal source.
#include <cstdint>
#include <string_view>
#include <vector>

// A .COM program of the project's own machine code followed by the font's glyph
// table (256 glyphs of height bytes): run, it loads the table into font block 0
// through the video BIOS (int 10h, AX=1110h: load and set the character height)
// and ends with int 21h, AH=4Ch, exit code 0.
std::vector<uint8_t> FontLoaderProgram(const std::vector<uint8_t>& font, uint8_t height);

// FONTLOAD.PAS with CR LF line ends: loads the .FNT or .FON file named on its
// command line the same way. Turbo Pascal 6 and 7 compile it.
extern const std::string_view FontLoadPascal;
