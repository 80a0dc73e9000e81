#pragma once
// The run the font converters share (GLYFPSF, GLYFCONV): the formats chosen by the
// names' extensions, the source read whole and checked before the destination is
// created, its glyphs put in the order of a code page (437, or the one /CP:nnn
// names), the destination written from them.
//
// Exit codes: 0 done, 1 syntax (also an unknown code page, told with the known ones), 2 source cannot be opened, 3 destination cannot be
// created, 4 the extensions give no direction, 5 the source is not a font of its
// kind, 6 its glyphs are not 8 pixels wide, 7 its height is not 1 to 32, 8 it has
// fewer than 256 glyphs, 9 its Unicode table is damaged, 10 source and destination
// are one file, 11 a BDF source is neither in Unicode nor in a known code page, 12 libpng
// cannot be loaded for a PNG sheet, 13 a .HEX destination needs 16 rows. A failing
// host operation ends the run with the run-time error report.
#include <cstdint>
#include <string>
#include <string_view>

#include "converters/frame.h"
#include "host/replace.h"

enum : uint8_t {
  ExitSyntax = 1,
  ExitCannotOpen = 2,
  ExitCannotCreate = 3,
  ExitNoDirection = 4,
  ExitNotKind = 5,
  ExitNotEightWide = 6,
  ExitBadHeight = 7,
  ExitTooFewGlyphs = 8,
  ExitDamagedTable = 9,
  ExitSameFile = 10,
  ExitOtherCharset = 11,
  ExitNoLibpng = 12,
  ExitNotSixteen = 13,
};

// The messages of codes 0 (with the count of blank places after it) and 5 (naming
// the source's kind) are made by the run; texts gives the others. psfOnly takes only
// a font file (.FNT, .FON) on one side and a PSF file on the other, as GLYFPSF does.
[[noreturn]] void RunFontConverter(int argc, char** argv, ConverterTexts& texts, bool psfOnly);

// A destination is replaced whole or not at all: the new content takes its name only
// once complete, so a failure, from a full disk to a closed standard output, leaves
// the old file. CheckDestination takes the name as the MS-DOS layer creates files and
// ends the run (code 3, shownName and the reason) where it cannot be replaced;
// BeginDestination then starts the new content, or ends the run so.
void CheckDestination(std::string_view destinationName, std::string_view shownName, std::string& target,
                      DosFileIdentity& found);
void BeginDestination(std::string_view destinationName, std::string_view shownName, const std::string& target,
                      const DosFileIdentity& found, DosReplacement& destination);
