#pragma once
// Font files, the font buffer and the character generator; the built-in fonts;
// the viewer and the editor.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fontrules/fontrules.h"
#include "formats/fontsource.h"
#include "host/dos.h"

// The bytes before the glyph table (FontHeaderOfExtension) for a name as GLYFDESK
// takes it: the extension of its last component (NameExtension), which upper case
// alone makes a font file's.
int FontHeaderSize(std::string_view name);
// The rows of a font file by its name and size, 0 when it is no font that can be
// read (not a .FNT or .FON name, or a size that gives no accepted height).
uint32_t FontFileHeight(std::string_view name, uint32_t size);
// The kind of font a name leads to: a font file (.FNT, .FON) by the name as above; a
// font of another format (.PSF, .BDF, .PNG, ...) by the host file's own name, since
// an alias (LAT2-V~1.GZ) keeps only its last extension. KindOther for the rest.
FontKind FontKindOfName(std::string_view name);
// A name without an extension gets .FNT, as the command line and the dialogs take it.
void AddFontExtension(std::string& name);
// The path a title line shows for a file: its folders as MS-DOS names, the file by the
// host's own name where the listed one is an alias.
std::string ShownFilePath(std::string_view name);

// An MS-DOS failure the caller does not handle ends the program with the
// run-time error report.
void CheckDos(uint16_t code);
// Reads exactly count bytes; fewer is a read past the end of the file (error 100).
void ReadFileBytes(DosHandle handle, void* buffer, uint32_t count);

// The font buffer: 256 glyphs of MatrixHeight bytes, alive during one font action.
extern std::vector<uint8_t> FontBuffer;

// What reading a font file gives. (2, too tall for the adapter, is a load's refusal:
// the file itself reads on every adapter.)
enum FontReadResult : uint8_t {
  FontRead = 0,
  FontCannotOpen = 1,
  FontBadSize = 3,
  FontShortRead = 4,
  FontNotFontName = 5,  // the extension is neither .FNT nor .FON
  FontIsFolder = 6,     // the highlighted entry is a directory
  FontMoved = 7,        // the name no longer leads to the file the list shows under it (said in a message)
  FontRefused = 8,      // a file of another format that holds no font of its kind (said in a message)
};
// The file of another format the font buffer was last read from, with all it holds
// beyond the 256 glyphs: what the editor writes back into on saving.
extern FontSource FormatSource;
FontReadResult ReadFontFile(std::string_view name, bool report);
// What ReadFontFile does after its directory test, into the given table and height:
// FontMoved, else ReadFontTable's result for a font file and ReadFormatFont's for
// one of another format.
FontReadResult ReadListedFont(std::string_view name, std::vector<uint8_t>& font, uint8_t& height, bool report);
// Opens a font file for reading and checks its size by the rule above: FontNotFontName,
// FontCannotOpen, FontBadSize (shown in a message when report is set), or FontRead with
// the file left open in handle. Header is the name's FontHeaderSize; rows are the
// file's rows from FontBadSize on, also when they are refused.
FontReadResult OpenFontFile(std::string_view name, DosHandle& handle, int& header, uint32_t& rows, bool report);
// The file read into the given table and height and nothing else: the results of
// OpenFontFile and FontShortRead, font changed only on FontRead, height set to the
// low byte of the file's rows when it opened (also when they are refused).
FontReadResult ReadFontTable(std::string_view name, std::vector<uint8_t>& font, uint8_t& height, bool report);
// A font of another format read whole through its format's reader, into the table,
// its height and FormatSource: FontCannotOpen, FontShortRead, FontRefused (each shown
// in a message when report is set), or FontRead.
FontReadResult ReadFormatFont(std::string_view name, FontKind kind, std::vector<uint8_t>& font, uint8_t& height,
                              bool report);
// What the panel says of a font of another format: its format and what matters in
// it ("PSF 2, 512 glyphs, Unicode table"), or why it does not read.
std::string FormatFontSummary(std::string_view name, FontKind kind);
// Puts the font file into the character generator: a shorter font than the cells
// stands on blank rows at their top, a taller one makes them as tall as its glyphs.
// Failures show their message.
void LoadFontFile(std::string_view name);
// The generator part of a load, for a glyph table of that height.
void PutFontInGenerator(const uint8_t* table, uint8_t height);
void LoadCharGenerator(const uint8_t* table, uint8_t height);
void MarkGlyphZero();

extern bool BuiltInFontFailed;
void LoadBuiltInFont(bool report);
void InstallBuiltInFont();
uint8_t BuiltInFontKind();
void LoadFontTable(const uint8_t* table);

void ViewFont(std::string_view name);
// F3 on a file that is no font (a ROM, a program, a .CPI file): the fonts found inside
// it, each viewed as FILE#N; a message when there are none.
void ListFoundFonts(std::string_view name);
// The viewer and the editor show a band of a tall glyph's rows from bandTop (0-based) on.
void DrawViewerFrame(std::string_view name, int bandTop);
void DrawFontHeader(std::string_view name);
void DrawGridFrame(int x, int y, int bandTop);
std::string HexByte(uint8_t b);
std::string BinByte(uint8_t b);
std::string DecByte(uint8_t b);
std::string BitPattern(uint8_t b, uint8_t off, uint8_t on);
// Beside a glyph row, right of the grid's frame: the ninth dot a nine-dot adapter shows,
// which the line-drawing codes C0h-DFh fill from their last dot so that boxes join;
// dimmed (shown, not edited), blank for the other codes.
void DrawNinthDot(int column, int row, uint8_t glyph, uint8_t bits);

void EditFont(std::string_view name);
// The editor on an empty font of the height (1 to 32) named NONAME.FNT, also when a
// file of that name exists: F2 then asks for a name.
void EditNewFont(uint8_t height);
void DrawEditorFrame(std::string_view name);
void DrawGlyphCells();
