// GLYFCONV: converts a font between the formats the project knows, chosen by the
// extensions: font files (.FNT, .FON), console fonts (.PSF, .PSF.GZ), X11 bitmap fonts
// (.BDF), PNG sheets (.PNG), hexadecimal lines (.HEX), C arrays (.H, .C), and
// TrueType (.TTF) and bitmap-only OpenType (.OTB) fonts for every modern program;
// /CPI makes a code page information file of font files.
#include "converters/cpimode.h"
#include "converters/fontconv.h"

namespace {

// Not constant: the run makes the closing messages of codes 0 and 5.
ConverterTexts GlyfConvTexts = {
    "GLYFCONV - Fonts between FNT, FON, PSF, BDF, PNG, HEX, C, TTF and OTB. Version 1.0",
    "Converting file from ",
    true,
    false,
    {" All done . . .",
     "Syntax: [source_file] [destination_file] [/CP:nnn] [/PSF1|/PSF2] [/O] [/9] [/NAME:family]\r\n"
     "  Formats by extension: .FNT .FON .PSF .PSF.GZ .BDF .PNG .HEX .H .C .TTF .OTB\r\n"
     "  /CP:nnn the font's code page (437; 737-869, 1250-1252, KOI8-R, KOI8-U);\r\n"
     "  /PSF1 or /PSF2 the PSF version (else 1 where it fits); /O takes the codes as\r\n"
     "  they stand: a PSF's own glyph order, and BDF encodings and HEX numbers 0 to 255\r\n"
     "  instead of Unicode; /9 gives a .TTF or .OTB 9-pixel cells, /NAME: its family\r\n"
     "  (else the file name's).",
     "Error: Cannot open Source File!",
     "Error: Cannot create Destination File!",
     "Error: Names must end in .FNT, .FON, .PSF, .PSF.GZ, .BDF, .PNG, .HEX, .H, .C, .TTF or .OTB!",
     "",
     "Error: Source glyphs are not 8 pixels wide!",
     "Error: Source height is not 1 to 32 rows!",
     "Error: Source has fewer than 256 glyphs!",
     "Error: Unicode table of the source is damaged!",
     "Error: Source and destination are the same file!",
     "Error: Source is neither in Unicode nor in a known code page (/O takes its codes as they are)!",
     "Error: PNG sheets need libpng, which cannot be loaded!",
     "Error: A .HEX file holds glyphs of 16 rows; the source has another height!"},
};

}  // namespace

int main(int argc, char** argv) {
  if (IsCpiRun(argc, argv)) RunCpiWriter(argc, argv, GlyfConvTexts);
  RunFontConverter(argc, argv, GlyfConvTexts, false);
}
