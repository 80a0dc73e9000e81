/*
 * Reads and writes every font kind the tools handle through one FontSource record. ReadFontSource
 * checks the kind and its size limit, then hands the bytes to a per-kind reader that fills the
 * font, the summary, the report lines and whatever that kind keeps for later. WriteFontBack uses
 * those kept bytes and records to rebuild the file with the edited glyphs. MakeFontFile writes a
 * new file of a kind from a font alone. PSF packing goes through the loaded zlib, and TrueType and
 * OpenType output always pass through MakeTrueType.
 */
#include "formats/fontsource.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "formats/bdf.h"
#include "formats/carray.h"
#include "formats/fontfind.h"
#include "formats/hexfont.h"
#include "formats/sheet.h"
#include "host/optional.h"

namespace {

constexpr uint32_t MiB = 1 << 20;

struct KindInfo {
  std::string_view Noun;  // "Source is not a ..."
  // A larger file is no font of its kind: a PSF far beyond any console font (65536
  // glyphs of 32 rows and their table), packed or not; text with room for a whole
  // Unicode font.
  uint32_t MaxSourceBytes;
};
// By FontKind.
constexpr KindInfo Kinds[] = {
    {"", 0},
    {"font file", 0},
    {"font file", 0},
    {"PSF font", 4 * MiB},
    {"PSF font", 4 * MiB},
    {"BDF font", 64 * MiB},
    {"PNG font sheet", 4 * MiB},
    {"HEX font", 64 * MiB},
    {"C font array", 64 * MiB},
    {"C font array", 64 * MiB},
    // Far more than 256 glyphs of 9x32 pixels traced take.
    {"TrueType font", 16 * MiB},
    {"bitmap OpenType font", 16 * MiB},
    {"font found inside a file", MostSearchedBytes},
};
// The other kinds by the end of the name, in upper case; .PSF.GZ before .GZ would
// matter if .GZ were one.
constexpr std::pair<std::string_view, FontKind> Extensions[] = {
    {".PSF", KindPsf},   {".PSFU", KindPsf}, {".PSF.GZ", KindPsfGz}, {".PSFU.GZ", KindPsfGz}, {".BDF", KindBdf},
    {".PNG", KindPng},   {".HEX", KindHex},  {".H", KindH},          {".C", KindC},
    {".TTF", KindTtf},   {".OTB", KindOtb},
};

// Cell(8, 16) gives "8x16".
std::string Cell(uint32_t width, uint32_t height) { return std::to_string(width) + "x" + std::to_string(height); }

// The view points at the vector's own bytes without copying, so it is valid only while that vector
// lives unchanged.
std::string_view Text(const std::vector<uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Every gzip member inflated, one after the other, as gzip -dc gives them; zeros
// after the last member are padding. False when a member is damaged, when anything
// else follows, or when the whole inflates past limit.
bool Inflate(const std::vector<uint8_t>& packed, uint32_t limit, std::vector<uint8_t>& bytes) {
  z_stream z = {};
  // 16 + MAX_WBITS makes zlib expect a gzip header and trailer rather than a zlib one.
  if (Zlib.InflateInit(&z, 16 + MAX_WBITS, ZLIB_VERSION, static_cast<int>(sizeof(z_stream))) != Z_OK) return false;
  // The buffer is one byte past limit. Output that fills it has more than limit bytes and fails
  // the final check, and output needing still more stops with Z_BUF_ERROR.
  bytes.resize(limit + 1);
  z.next_in = const_cast<Bytef*>(packed.data());
  z.avail_in = static_cast<uInt>(packed.size());
  z.next_out = bytes.data();
  z.avail_out = static_cast<uInt>(bytes.size());
  int rc;
  for (;;) {
    rc = Zlib.Inflate(&z, Z_FINISH);
    // Any other result ends the loop and the call fails: a damaged member, or output that ran out
    // of room.
    if (rc != Z_STREAM_END) break;
    const uint8_t* rest = z.next_in;
    const uint8_t* end = rest + z.avail_in;
    while (rest < end && *rest == 0) ++rest;
    if (rest == end) break;
    if (Zlib.InflateReset(&z) != Z_OK) break;
  }
  // The reset clears the counts, so the size is where the output stands.
  bytes.resize(static_cast<size_t>(z.next_out - bytes.data()));
  Zlib.InflateEnd(&z);
  // The last member must have ended, and the whole must stay within limit: with a 4 MiB limit, 4
  // MiB + 1 bytes of output fail.
  return rc == Z_STREAM_END && bytes.size() <= limit;
}

// Empty when zlib cannot be loaded or cannot get its memory.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& bytes) {
  std::string error;
  // zlib is loaded here too, since a new file may be written without any packed read before it.
  if (!LoadZlib(error)) return {};
  z_stream z = {};
  // This means best compression, a gzip wrapper (16 + MAX_WBITS) and memory level 8.
  if (Zlib.DeflateInit(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY, ZLIB_VERSION,
                       static_cast<int>(sizeof(z_stream))) != Z_OK)
    return {};
  // DeflateBound gives the most output the input can need, so the single Z_FINISH call below ends
  // the stream and total_out is the packed size.
  std::vector<uint8_t> packed(Zlib.DeflateBound(&z, static_cast<uLong>(bytes.size())));
  z.next_in = const_cast<Bytef*>(bytes.data());
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = packed.data();
  z.avail_out = static_cast<uInt>(packed.size());
  int rc = Zlib.Deflate(&z, Z_FINISH);
  // Any other result leaves the vector empty, which callers take as failure.
  packed.resize(rc == Z_STREAM_END ? z.total_out : 0);
  Zlib.DeflateEnd(&z);
  return packed;
}

// These are the two gzip magic bytes, 1F 8B.
bool IsPacked(const std::vector<uint8_t>& bytes) { return bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B; }

// A packed PSF is told by its content, so a plain file named .PSF.GZ reads too.
FontStatus ReadPsfSource(FontSource& s) {
  if (IsPacked(s.Bytes)) {
    std::string error;
    if (!LoadZlib(error)) {
      s.Why = "zlib, which packed fonts need, cannot be loaded: " + error;
      return FontNotKind;
    }
    std::vector<uint8_t> bytes;
    // The inflated PSF is capped at the PSF limit of 4 MiB, whatever the file's name.
    if (!Inflate(s.Bytes, Kinds[KindPsf].MaxSourceBytes, bytes)) return FontNotKind;
    s.Bytes.swap(bytes);
    // Packed makes a write back pack the result again.
    s.Packed = true;
  }
  PsfFont& psf = s.Psf;
  const CodePage& page = PageOrDefault(s.CodePageNumber);
  // Without /O the PSF's Unicode table places glyphs by the page's characters.
  if (FontStatus status = ReadPsf(s.Bytes, !s.ByCodes, page, psf); status != FontOk) return status;
  ArrangeCp437(psf, s.ByCodes, s.Font);
  // Only a Unicode table places glyphs by number; without one they keep the PSF's own order and no
  // place is left unreached.
  s.ByNumber = psf.HasTable;
  s.Summary = "PSF " + std::to_string(psf.Version) + ", " + std::to_string(psf.GlyphCount) + " glyphs" +
              (psf.HasTable ? ", Unicode table" : "");
  s.Report = {{"Source", "PSF version " + std::to_string(psf.Version) + ", " + std::to_string(psf.GlyphCount) +
                             " glyphs of " + Cell(8, psf.Height)},
              {"Glyph order", psf.HasTable ? CodePageWords(page) + ", by the Unicode table"
                              : s.ByCodes  ? "the PSF's own (/O)"
                                           : "the PSF's own (no Unicode table)"}};
  return FontOk;
}

FontStatus ReadBdfSource(FontSource& s) {
  BdfFacts facts;
  if (FontStatus status = ReadBdf(Text(s.Bytes), s.ByCodes, PageOrDefault(s.CodePageNumber), s.Font, facts);
      status != FontOk)
    return status;
  // A font in a code page is in that one.
  if (facts.CodePage != 0 && !s.ByCodes) s.CodePageNumber = facts.CodePage;
  const std::string page = CodePageWords(PageOrDefault(s.CodePageNumber));
  s.ByNumber = true;
  // The summary names the charset when it gave a code page, else the registry.
  s.Summary = "BDF, " + Cell(facts.Width, s.Font.Height) + ", " + (facts.CodePage != 0 ? facts.Charset : facts.Registry);
  s.Report = {{"Source", "BDF font of " + std::to_string(facts.GlyphCount) + " glyphs of " +
                             Cell(facts.Width, s.Font.Height) + ", " + facts.Charset},
              {"Glyph order", !facts.ByCodes ? page + ", by Unicode"
                              : s.ByCodes    ? "the font's codes as " + page + " (/O)"
                                             : page + ", by the font's codes"}};
  return FontOk;
}

FontStatus ReadHexSource(FontSource& s) {
  HexFacts facts;
  const CodePage& page = PageOrDefault(s.CodePageNumber);
  if (FontStatus status = ReadHexFont(Text(s.Bytes), s.ByCodes, page, s.Font, facts); status != FontOk) return status;
  s.ByNumber = true;
  // HEX glyphs are read only at HexFontHeight, so the cell is fixed.
  s.Summary = "HEX, " + Cell(8, HexFontHeight);
  std::string what = "HEX font of " + std::to_string(facts.GlyphCount) + " glyphs of " + Cell(8, HexFontHeight);
  if (facts.WideCount > 0) what += " (" + std::to_string(facts.WideCount) + " of them 16 wide, passed over)";
  s.Report = {{"Source", what},
              {"Glyph order", s.ByCodes ? "the file's numbers as " + CodePageWords(page) + " codes (/O)"
                                        : CodePageWords(page) + ", by Unicode"}};
  return FontOk;
}

FontStatus ReadSheetSource(FontSource& s) {
  // libpng is checked first so that Why explains the refusal.
  if (std::string error; !SheetsAvailable(error)) {
    s.Why = "libpng, which PNG sheets need, cannot be loaded: " + error;
    return FontNotKind;
  }
  if (FontStatus status = ReadSheet(s.Bytes, s.Font, s.SheetScale, s.Why); status != FontOk) return status;
  const uint32_t scale = s.SheetScale;
  // The sheet holds 16 rows of glyphs, each Height × scale pixels high: height 16 at scale 2 gives
  // 512 pixels.
  s.Summary = "PNG sheet " + Cell(SheetWidth * scale, 16 * s.Font.Height * scale);
  std::string what = "PNG sheet of 256 glyphs of " + Cell(8, s.Font.Height);
  if (scale > 1) what += ", scaled " + std::to_string(scale) + " times";
  s.Report = {{"Source", what}};
  return FontOk;
}

FontStatus ReadCArraySource(FontSource& s) {
  if (FontStatus status = ReadCArray(Text(s.Bytes), s.Font, s.ArrayName); status != FontOk) return status;
  s.Summary = "C array " + s.ArrayName + "[256][" + std::to_string(s.Font.Height) + "]";
  s.Report = {{"Source", s.Summary}};
  return FontOk;
}

// Each code's character in the character map: its number in the code page, none
// for a code without one.
std::array<char32_t, 256> CharactersOfCodes(const CodePage& page, bool byCodes) {
  std::array<char32_t, 256> characters;
  for (int code = 0; code < 256; ++code) characters[code] = NumberOfCode(code, page, byCodes);
  return characters;
}

FontStatus ReadTrueTypeSource(FontSource& s) {
  const CodePage& page = PageOrDefault(s.CodePageNumber);
  // ReadTrueType looks each code's character up in the font's character map.
  if (FontStatus status = ReadTrueType(s.Bytes, s.Font, CharactersOfCodes(page, s.ByCodes), s.TrueType);
      status != FontOk)
    return status;
  const TrueTypeFacts& facts = s.TrueType;
  const std::string cell = Cell(facts.NineDot ? 9 : 8, s.Font.Height);
  s.ByNumber = true;
  s.Summary = facts.Bitmap ? "OpenType bitmap, " + cell : "TrueType, " + cell + " pixels";
  s.Report = {{"Source", (facts.Bitmap ? "OpenType bitmap font \"" : "TrueType font \"") + facts.Family + "\" of " +
                             cell + " pixels"},
              {"Glyph order", s.ByCodes ? "the character map's numbers as " + CodePageWords(page) + " codes (/O)"
                                        : CodePageWords(page) + ", by the character map"}};
  return FontOk;
}

// The characters a code page has no place for in the character map (a byte it leaves
// undefined) keep their glyphs out of it.
std::vector<uint8_t> MakeTrueType(bool bitmap, const Cp437Font& font, const CodePage& page, bool byCodes,
                                  std::string_view family, bool nineDot) {
  const std::array<char32_t, 256> characters = CharactersOfCodes(page, byCodes);
  Cp437Font mapped = font;
  // The copy leaves the caller's font as it was. Codes whose character is 0xFFFF or above count as
  // unplaced, so they get no glyph in the map.
  for (int code = 0; code < 256; ++code) mapped.Placed[code] = mapped.Placed[code] && characters[code] < 0xFFFF;
  std::vector<uint8_t> bytes;
  const bool made = bitmap ? WriteOpenTypeBitmap(mapped, characters, family, nineDot, bytes)
                           : WriteTrueType(mapped, characters, family, nineDot, bytes);
  // An empty result tells callers that nothing was made.
  if (!made) bytes.clear();
  return bytes;
}

}  // namespace

FontKind KindOfName(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    // The last extension is tried as a font file's first: 0 gives KindFnt, and any other
    // non-negative value KindFon.
    const int header = FontHeaderOfExtension(DosUpperCase(name.substr(dot)));
    if (header >= 0) return header == 0 ? KindFnt : KindFon;
  }
  const std::string upper = DosUpperCase(name);
  FontKind kind = KindOther;
  // The longest matching extension wins, so a longer one such as .PSF.GZ beats any shorter one it
  // ends with.
  size_t longest = 0;
  for (const auto& [extension, k] : Extensions)
    if (upper.ends_with(extension) && extension.size() > longest) {
      kind = k;
      longest = extension.size();
    }
  return kind;
}

// Kinds is indexed by the enum's value, so its rows must stay in FontKind's order.
uint32_t MaxSourceBytes(FontKind kind) { return Kinds[kind].MaxSourceBytes; }

std::string_view KindNoun(FontKind kind) { return Kinds[kind].Noun; }

FontStatus ReadFontSource(FontKind kind, std::vector<uint8_t> bytes, bool byCodes, uint16_t codePage,
                          FontSource& source) {
  // The reset keeps nothing from an earlier read in the record.
  source = FontSource{};
  source.Kind = kind;
  source.ByCodes = byCodes;
  source.CodePageNumber = codePage;
  // The font files are GLYFDESK's own, read by its own rules.
  if (kind == KindOther || kind == KindFound || IsFontFileKind(kind)) return FontNotKind;
  // A 5 MiB PSF, for one, is refused before any parsing; only a PNG gets a sentence saying why.
  if (bytes.size() > MaxSourceBytes(kind)) {
    if (kind == KindPng)
      source.Why = "It is larger than " + std::to_string(MaxSourceBytes(kind) / MiB) + " MiB, more than any sheet takes.";
    return FontNotKind;
  }
  // A reader may replace these bytes, as the PSF reader does with the inflated ones.
  source.Bytes = std::move(bytes);
  switch (kind) {
    case KindPsf:
    case KindPsfGz:
      return ReadPsfSource(source);
    case KindBdf:
      return ReadBdfSource(source);
    case KindHex:
      return ReadHexSource(source);
    case KindPng:
      return ReadSheetSource(source);
    case KindTtf:
    case KindOtb:
      return ReadTrueTypeSource(source);
    // Only KindH and KindC reach this branch, since every other kind returned above.
    default:
      return ReadCArraySource(source);
  }
}

std::vector<uint8_t> MakeFontFile(FontKind kind, const Cp437Font& font, std::string_view fileName, bool byCodes,
                                  uint16_t codePage, uint8_t version, std::string_view family, bool nineDot) {
  const CodePage& page = PageOrDefault(codePage);
  std::vector<uint8_t> bytes;
  std::string text;
  switch (kind) {
    case KindFnt:
    case KindFon:
      // A .FON file's header is zeros here: a converter puts a source's own in.
      bytes.assign(kind == KindFon ? FonHeaderSize : 0, 0);
      bytes.insert(bytes.end(), font.Glyphs.begin(), font.Glyphs.end());
      return bytes;
    case KindPsf:
    case KindPsfGz:
      bytes = WritePsf(font, page, version);
      // Deflate gives an empty vector on failure, which then is the result.
      return kind == KindPsfGz ? Deflate(bytes) : bytes;
    case KindBdf:
      // The BDF family is the name before its first dot: "VGA.BDF" gives "VGA".
      text = WriteBdf(font, fileName.substr(0, fileName.find('.')), page, byCodes);
      break;
    case KindPng:
      if (!WriteSheet(font, bytes)) bytes.clear();
      return bytes;
    case KindHex:
      // A .HEX file holds only HexFontHeight rows, so any other height gives no file.
      if (font.Height != HexFontHeight) return {};
      text = WriteHexFont(font, page, byCodes);
      break;
    case KindH:
    case KindC:
      text = WriteCArray(font, CArrayName(fileName), kind == KindH);
      break;
    case KindTtf:
    case KindOtb:
      return MakeTrueType(kind == KindOtb, font, page, byCodes,
                          family.empty() ? HostFormOf(fileName.substr(0, fileName.find('.'))) : std::string(family),
                          nineDot);
    default:
      return {};
  }
  // The text kinds break out of the switch to here, and their text becomes the bytes.
  return {text.begin(), text.end()};
}

bool WriteFontBack(const FontSource& source, const Cp437Font& edited, std::vector<uint8_t>& out, std::string& why) {
  const Cp437Font& font = source.Font;
  const CodePage& page = PageOrDefault(source.CodePageNumber);
  // A write back replaces glyph by glyph, so the height and size must match those read.
  if (edited.Height != font.Height || edited.Glyphs.size() != font.Glyphs.size()) {
    why = "The file holds glyphs of " + std::to_string(font.Height) + " rows; these have " +
          std::to_string(edited.Height) + ".";
    return false;
  }
  std::vector<uint8_t> bytes;
  std::string text;
  switch (source.Kind) {
    case KindPsf:
    case KindPsfGz:
      if (!WritePsfBack(source.Bytes, source.Psf, source.ByCodes, page, font, edited, bytes, why)) return false;
      // A source read from gzip is packed again, and an empty result means zlib failed.
      if (source.Packed) {
        bytes = Deflate(bytes);
        if (bytes.empty()) {
          why = "zlib cannot pack the font.";
          return false;
        }
      }
      break;
    case KindBdf:
      if (!WriteBdfBack(Text(source.Bytes), source.ByCodes, page, font, edited, text, why)) return false;
      break;
    case KindPng:
      // Read, the sheet had libpng loaded.
      if (!WriteSheetBack(source.Bytes, source.SheetScale, font, edited, bytes, why)) return false;
      break;
    case KindHex:
      if (!WriteHexBack(Text(source.Bytes), source.ByCodes, page, font, edited, text, why)) return false;
      break;
    case KindH:
    case KindC:
      text = WriteCArrayBack(Text(source.Bytes), font, edited, source.Kind == KindH);
      break;
    case KindTtf:
    case KindOtb: {
      // Made anew alike: the codes the map held, and those that gained pixels.
      Cp437Font placed = edited;
      for (int code = 0; code < 256; ++code)
        placed.Placed[code] = font.Placed[code] || !std::equal(edited.Glyphs.begin() + code * edited.Height,
                                                               edited.Glyphs.begin() + (code + 1) * edited.Height,
                                                               font.Glyphs.begin() + code * font.Height);
      bytes = MakeTrueType(source.Kind == KindOtb, placed, page, source.ByCodes, source.TrueType.Family,
                           source.TrueType.NineDot);
      if (bytes.empty()) {
        why = "It cannot be made again in its format.";
        return false;
      }
      break;
    }
    default:
      // This catches KindOther, KindFound and the font files' own kinds.
      why = "Only fonts of the other systems' kinds are written back here.";
      return false;
  }
  // Text kinds fill text while the others fill bytes, so a non-empty text takes over the bytes.
  if (!text.empty()) bytes.assign(text.begin(), text.end());
  // out changes only on success, so a failed write leaves it as it was.
  out.swap(bytes);
  return true;
}

std::string MissingCodeList(const Cp437Font& font, const CodePage& page) {
  std::array<bool, 256> missing;
  for (int code = 0; code < 256; ++code) missing[code] = !font.Placed[code];
  return CodeRuns(missing, &page);
}

uint16_t DeskCodePage() {
  // A static local runs the lambda on the first call only, so an unknown name is reported just
  // once.
  static const uint16_t chosen = [] {
    const char* text = std::getenv("GLYFDESK_CODEPAGE");
    uint16_t number = DefaultCodePage;
    // An unset or empty variable gives DefaultCodePage without a message.
    if (text != nullptr && *text != '\0' && !FindCodePage(text, number)) {
      std::fprintf(stderr, "GLYFDESK_CODEPAGE: %s Code page %u is used.\n", UnknownCodePageMessage(text).c_str(),
                   unsigned{DefaultCodePage});
      number = DefaultCodePage;
    }
    return number;
  }();
  return chosen;
}

std::string CodePageWords(const CodePage& page) {
  // KOI8's numbers are Windows' own, which no one calls them by.
  return page.Number > 9999 ? std::string(page.Name) : "code page " + std::to_string(page.Number);
}
