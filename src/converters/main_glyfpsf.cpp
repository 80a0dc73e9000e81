// GLYFPSF: converts a font file (.FNT, .FON) into a console font of the Linux console
// (.PSF, .PSF.GZ) with a Unicode table for code page 437 or the one /CP:nnn names, and
// a console font back into a font file in that code page's order. The run is
// GLYFCONV's, kept to these formats.
#include "converters/fontconv.h"

namespace {

// Not constant: the run makes the closing messages of codes 0 and 5.
ConverterTexts GlyfPsfTexts = {
    "GLYFPSF - FontFile to and from PSF (Linux console). Version 1.0",
    "Converting file from ",
    true,
    false,
    {" All done . . .",
     "Syntax: [source_file] [destination_file] [/CP:nnn] [/PSF1|/PSF2] [/O]\r\n"
     "  A font file (.FNT, .FON) and a PSF file (.PSF, .PSF.GZ), either way round.\r\n"
     "  /CP:nnn the font's code page (437; 737-869, 1250-1252, KOI8-R, KOI8-U);\r\n"
     "  /PSF1 or /PSF2 the PSF version (else 1 where it fits); /O keeps the PSF's own\r\n"
     "  glyph order.",
     "Error: Cannot open Source File!", "Error: Cannot create Destination File!",
     "Error: One file must be .FNT or .FON, the other .PSF or .PSF.GZ!", "",
     "Error: Source glyphs are not 8 pixels wide!", "Error: Source height is not 1 to 32 rows!",
     "Error: Source has fewer than 256 glyphs!", "Error: Unicode table of the source is damaged!",
     "Error: Source and destination are the same file!"},
};

}  // namespace

int main(int argc, char** argv) { RunFontConverter(argc, argv, GlyfPsfTexts, true); }
