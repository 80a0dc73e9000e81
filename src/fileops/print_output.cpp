// The font files the print and create dialogs read, and the files they write
// through the MS-DOS layer.
#include "fileops/printout.h"
#include "fonts/fonts.h"
#include "host/dos.h"
#include "state/state.h"
#include "toolkit/toolkit.h"

bool ReadFontCopy(std::string_view name, std::vector<uint8_t>& font, uint8_t& height) {
  const FontReadResult read = ReadListedFont(name, font, height, true);
  if (read == FontNotFontName) ShowMessage("The font must be a font file!| .FNT .FON .PSF .PSF.GZ .BDF .PNG .HEX .H .C");
  return read == FontRead;
}

bool SaveOutputFile(std::string_view typed, const void* bytes, size_t size, std::string_view source) {
  const std::string name = TypedName(typed);
  // Written over the font it comes from, the output would lose that font.
  DosFileIdentity font, output;
  if (!source.empty() && DosNameIdentity(source, font) == DosOk && DosNameIdentity(name, output) == DosOk &&
      DosSameIdentity(font, output)) {
    ShowMessage("Error writing file ", typed, ".| Same file as the font.");
    return false;
  }
  const bool written = SaveWholeFile(name, typed, bytes, size, true);
  // The directory holds a new file: the main list must show it.
  if (written) RescanFlag = 1;
  return written;
}
