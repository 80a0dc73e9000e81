#pragma once
// A font file of any kind the tool set reads, as one record: its kind by name, its
// glyphs in the order of a code page (437 unless another is chosen), what the panel says about it, and all it holds
// beyond those 256 glyphs, so that it can be written back in its own format with
// only the glyphs that changed made anew. GLYFDESK and the converters read and write
// every kind through these calls.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/fontformat.h"
#include "formats/psf.h"
#include "formats/truetype.h"

// KindFound: a font inside another file (formats/foundsource.h), read by its own
// call and never written back; no name's extension gives it.
enum FontKind : uint8_t {
  KindOther, KindFnt, KindFon, KindPsf, KindPsfGz, KindBdf, KindPng, KindHex, KindH, KindC, KindTtf, KindOtb, KindFound
};

// By the name's extension, in any letter case: .FNT, .FON, .PSF and .PSFU, .PSF.GZ
// and .PSFU.GZ, .BDF, .PNG, .HEX, .H, .C, .TTF, .OTB; KindOther for the rest. Give it the host
// name where there is one: an alias (LAT2-V~1.GZ) keeps only the last extension.
FontKind KindOfName(std::string_view name);
// The font files of GLYFDESK's own kind (.FNT, .FON).
inline bool IsFontFileKind(FontKind kind) { return kind == KindFnt || kind == KindFon; }
// The largest file of the kind that can hold a font of it, in bytes (0 for the font
// files, which are read only as far as their 256 glyphs).
uint32_t MaxSourceBytes(FontKind kind);
// "PSF font", "BDF font", "PNG font sheet", ... as "Source is not a ..." names them.
std::string_view KindNoun(FontKind kind);

struct FontSource {
  FontKind Kind = KindOther;
  bool ByCodes = false;  // read with /O: numbers taken as codes
  // The code page its glyphs are in: the one chosen, or the one a BDF charset names.
  // A write back numbers new glyphs by it.
  uint16_t CodePageNumber = DefaultCodePage;
  Cp437Font Font;        // as read; the glyphs a write back compares against
  bool ByNumber = false; // the glyphs were placed by number: some places may have stayed blank
  // The panel's words: "PSF 2, 512 glyphs, Unicode table", "BDF, 8x13, ISO10646",
  // "BDF, 8x16, IBM-CP852" (a charset that names a code page),
  // "PNG sheet 128x256", "HEX, 8x16", "C array font[256][16]",
  // "TrueType, 8x16 pixels", "OpenType bitmap, 9x16" (the cell's width).
  std::string Summary;
  // The converters' report lines (label, text) for the source, as they print them.
  std::vector<std::pair<std::string, std::string>> Report;
  // Why the file was refused, a sentence, when reading fails (empty when the status
  // says it all).
  std::string Why;
  // The file as read (inflated for .PSF.GZ) and what each kind needs to write itself
  // back: the reader's own records, filled by ReadFontSource.
  std::vector<uint8_t> Bytes;
  bool Packed = false;  // the file was gzip-packed
  PsfFont Psf;
  std::string ArrayName;      // a C array's
  uint32_t SheetScale = 1;    // a PNG sheet's pixels per font pixel
  TrueTypeFacts TrueType;     // a .TTF's or .OTB's family and cell width, made again alike
};

// Reads a whole file of the kind (bytes as they are on disk, packed or not) into
// source, a font numbered by Unicode into code page codePage (one FindCodePage
// gives). FontOk, or the reason it is no font of its kind, with source.Why where
// there is more to say (a PNG's fault, the sheet sizes accepted).
FontStatus ReadFontSource(FontKind kind, std::vector<uint8_t> bytes, bool byCodes, uint16_t codePage,
                          FontSource& source);

// The file's bytes with the glyphs of edited in place of those read: every glyph
// whose pixels did not change, and everything the file holds beyond the 256 glyphs
// (a PSF's other glyphs and Unicode table, a BDF's properties and other glyphs, a
// sheet's size, the array's name and layout), stays as it was, byte for byte where
// the format allows. A place that found no glyph and now has pixels gets one where
// the format can hold it. False, with why, when it cannot be written back (then the
// caller writes nothing).
bool WriteFontBack(const FontSource& source, const Cp437Font& edited, std::vector<uint8_t>& out, std::string& why);

// A new file of the kind from a font: what the converters write for a destination.
// fileName (a DOS name without folders) names a BDF family and a C array; the glyphs
// are the codes of codePage; version is a PSF's (1 or 2, 0 for the one the table fits,
// PsfVersionFor). A .TTF or .OTB takes family (UTF-8; the file name before its dot
// when empty) and, with nineDot, cells 9 pixels wide. Empty when a library cannot get
// its memory, libpng cannot be loaded, or the kind cannot hold the font (a .HEX file
// holds only 8x16 glyphs).
std::vector<uint8_t> MakeFontFile(FontKind kind, const Cp437Font& font, std::string_view fileName, bool byCodes,
                                  uint16_t codePage, uint8_t version, std::string_view family = {},
                                  bool nineDot = false);

// The places that found no glyph, by code in decimal with its character in the code
// page, runs as ranges: "1-31 (☺-▼), 127 (⌂), 158 (₧)".
std::string MissingCodeList(const Cp437Font& font, const CodePage& page);
// The code page GLYFDESK reads and writes fonts numbered by Unicode in: the one the
// environment's GLYFDESK_CODEPAGE names, else DefaultCodePage. An unknown one is told
// on standard error, on the first call only, and DefaultCodePage taken.
uint16_t DeskCodePage();
// A code page as the reports name it: "code page 852", "KOI8-R".
std::string CodePageWords(const CodePage& page);
