// The font converters' readers on arbitrary text and bytes. Input: the format (byte
// 0: BDF, HEX, C, PSF, PNG sheet), the /O switch (byte 1), then the file. A font a
// reader takes must come back the same through its own writer, and with a pixel
// flipped, written back into the file, it reads as the flipped font.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "formats/bdf.h"
#include "formats/carray.h"
#include "formats/fontsource.h"
#include "formats/hexfont.h"
#include "formats/psf.h"
#include "formats/sheet.h"

namespace {

void Same(const Cp437Font& a, const Cp437Font& b) {
  if (a.Height != b.Height || a.Glyphs != b.Glyphs) std::abort();
}

// Codes no glyph reached are blank, and written blank.
void ReadBack(FontStatus status, const Cp437Font& again, const Cp437Font& font) {
  if (status != FontOk) std::abort();
  Same(again, font);
}

// The file read as a whole, one pixel flipped (picked by the file's size) and written
// back: a write that is not refused reads again as the flipped font.
void WriteBack(FontKind kind, const std::vector<uint8_t>& bytes, bool byCodes) {
  FontSource source, again;
  if (ReadFontSource(kind, bytes, byCodes, DefaultCodePage, source) != FontOk) return;
  Cp437Font edited = source.Font;
  edited.Glyphs[bytes.size() % edited.Glyphs.size()] ^= static_cast<uint8_t>(0x80 >> bytes.size() % 8);
  std::vector<uint8_t> out;
  std::string why;
  if (!WriteFontBack(source, edited, out, why)) return;
  if (ReadFontSource(kind, out, byCodes, DefaultCodePage, again) != FontOk) std::abort();
  Same(again.Font, edited);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool byCodes = data[1] & 1;
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::vector<uint8_t> bytes(data + 2, data + size);
  Cp437Font font, again;
  const CodePage& page = PageOrDefault(DefaultCodePage);
  static constexpr FontKind Kinds[] = {KindBdf, KindHex, KindC, KindPsf, KindPng};
  WriteBack(Kinds[data[0] % 5], bytes, byCodes);
  switch (data[0] % 5) {
    case 0: {
      BdfFacts facts;
      if (ReadBdf(text, byCodes, page, font, facts) != FontOk) break;
      ReadBack(ReadBdf(WriteBdf(font, "fuzz", page, facts.ByCodes), facts.ByCodes, page, again, facts), again, font);
      break;
    }
    case 1: {
      HexFacts facts;
      if (ReadHexFont(text, byCodes, page, font, facts) != FontOk) break;
      ReadBack(ReadHexFont(WriteHexFont(font, page, byCodes), byCodes, page, again, facts), again, font);
      break;
    }
    case 2: {
      std::string name;
      if (ReadCArray(text, font, name) != FontOk) break;
      ReadBack(ReadCArray(WriteCArray(font, CArrayName(name), true), again, name), again, font);
      break;
    }
    case 3: {
      PsfFont psf;
      if (ReadPsf(bytes, !byCodes, page, psf) != FontOk) break;
      ArrangeCp437(psf, byCodes, font);
      if (ReadPsf(WritePsf(font, page, 2), true, page, psf) != FontOk) std::abort();
      ArrangeCp437(psf, false, again);
      Same(again, font);
      break;
    }
    default: {
      std::string error;
      uint32_t scale = 1;
      if (!SheetsAvailable(error) || ReadSheet(bytes, font, scale, error) != FontOk) break;
      std::vector<uint8_t> png;
      if (!WriteSheet(font, png)) std::abort();
      ReadBack(ReadSheet(png, again, scale, error), again, font);
      break;
    }
  }
  return 0;
}
