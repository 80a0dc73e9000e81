#include "converters/fontconv.h"

#include <zlib.h>

#include <string>
#include <string_view>
#include <vector>

#include "formats/bdf.h"
#include "formats/carray.h"
#include "formats/hexfont.h"
#include "formats/psf.h"
#include "formats/sheet.h"
#include "fontrules/fontrules.h"
#include "host/replace.h"

namespace {

// The checks, in run order.
constexpr IoSite SizeChecked = {0x0000, 0x0152};
constexpr IoSite ReadChecked = {0x0000, 0x01A4};
constexpr IoSite MadeChecked = {0x0000, 0x01E9};
constexpr IoSite EchoChecked = {0x0000, 0x0236};
constexpr IoSite WaitChecked = {0x0000, 0x0271};
constexpr IoSite WriteChecked = {0x0000, 0x02B8};
constexpr IoSite SourceClosed = {0x0000, 0x02E3};
constexpr IoSite DestinationClosed = {0x0000, 0x02F7};

enum FontKind : uint8_t { KindOther, KindFnt, KindFon, KindPsf, KindPsfGz, KindBdf, KindPng, KindHex, KindH, KindC };

constexpr uint32_t MiB = 1 << 20;
struct KindInfo {
  std::string_view Extension;
  std::string_view Noun;  // "Source is not a ..."
  // A larger source is no font of its kind: a PSF far beyond any console font (65536
  // glyphs of 32 rows and their table), packed or not; text with room for a whole
  // Unicode font. Font files are read only as far as their 256 glyphs.
  uint32_t MaxSourceBytes;
};
// By FontKind; the font files are told by their own rule (FontFileHeader).
constexpr KindInfo Kinds[] = {
    {"", "", 0},
    {"", "font file", 0},
    {"", "font file", 0},
    {".PSF", "PSF font", 4 * MiB},
    {".PSF.GZ", "PSF font", 4 * MiB},
    {".BDF", "BDF font", 64 * MiB},
    {".PNG", "PNG font sheet", 4 * MiB},
    {".HEX", "HEX font", 64 * MiB},
    {".H", "C font array", 64 * MiB},
    {".C", "C font array", 64 * MiB},
};

struct FontRun {
  uint8_t Version;  // of the PSF written
  bool ByCodes;     // /O
  FontKind SourceKind;
  FontKind DestinationKind;
  DosHandle Source;
  std::vector<uint8_t> SourceBytes;
  std::vector<uint8_t> FonHeader;  // a .FON source's header, which a .FON destination keeps
  Cp437Font Font;
  bool ByNumber;       // the source placed its glyphs by number: some places may stay blank
  std::string Report;  // what the lines after the echo say about the conversion
  std::string NotKind, Closing;
};
FontRun Run;

FontKind KindOfName(std::string_view name) {
  if (const int header = FontFileHeader(name); header >= 0) return header == 0 ? KindFnt : KindFon;
  const std::string upper = DosUpperCase(name);
  for (int kind = KindPsf; kind < static_cast<int>(std::size(Kinds)); ++kind)
    if (upper.ends_with(Kinds[kind].Extension)) return static_cast<FontKind>(kind);
  return KindOther;
}

bool IsFontKind(FontKind kind) { return kind == KindFnt || kind == KindFon; }
bool IsPsfKind(FontKind kind) { return kind == KindPsf || kind == KindPsfGz; }

bool DirectionGiven(bool psfOnly) {
  if (psfOnly)
    return (IsFontKind(Run.SourceKind) && IsPsfKind(Run.DestinationKind)) ||
           (IsPsfKind(Run.SourceKind) && IsFontKind(Run.DestinationKind));
  return Run.SourceKind != KindOther && Run.DestinationKind != KindOther;
}

// Words after the two names: /1 and /O, also with "-" and in either case.
bool TakeOptions() {
  Run.Version = 2;
  for (int n = 3; n <= ArgumentCount(); ++n) {
    std::string word = Argument(n);
    if (word.size() != 2 || (word[0] != '/' && word[0] != '-')) return false;
    const char letter = AsciiUpper(word[1]);
    if (letter == '1')
      Run.Version = 1;
    else if (letter == 'O')
      Run.ByCodes = true;
    else
      return false;
  }
  return true;
}

// Every gzip member inflated, one after the other, as gzip -dc gives them; zeros
// after the last member are padding. False when a member is damaged, when anything
// else follows, or when the whole inflates past limit.
bool Inflate(const std::vector<uint8_t>& packed, uint32_t limit, std::vector<uint8_t>& bytes) {
  z_stream z = {};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return false;
  bytes.resize(limit + 1);
  z.next_in = const_cast<Bytef*>(packed.data());
  z.avail_in = static_cast<uInt>(packed.size());
  z.next_out = bytes.data();
  z.avail_out = static_cast<uInt>(bytes.size());
  int rc;
  for (;;) {
    rc = inflate(&z, Z_FINISH);
    if (rc != Z_STREAM_END) break;
    const uint8_t* rest = z.next_in;
    const uint8_t* end = rest + z.avail_in;
    while (rest < end && *rest == 0) ++rest;
    if (rest == end) break;
    if (inflateReset(&z) != Z_OK) break;
  }
  // The reset clears the counts, so the size is where the output stands.
  bytes.resize(static_cast<size_t>(z.next_out - bytes.data()));
  inflateEnd(&z);
  return rc == Z_STREAM_END && bytes.size() <= limit;
}

// Empty when zlib cannot get its memory.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& bytes) {
  z_stream z = {};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::vector<uint8_t> packed(deflateBound(&z, static_cast<uLong>(bytes.size())));
  z.next_in = const_cast<Bytef*>(bytes.data());
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = packed.data();
  z.avail_out = static_cast<uInt>(packed.size());
  int rc = deflate(&z, Z_FINISH);
  packed.resize(rc == Z_STREAM_END ? z.total_out : 0);
  deflateEnd(&z);
  return packed;
}

uint32_t TakeSize() {
  SourceSizeResult size = TakeSourceSize(Run.Source);
  SetIoError(size.Error);
  CheckIo(SizeChecked);
  return size.Size;
}

void ReadWhole(uint32_t offset, uint32_t count) {
  uint32_t position = 0;
  SetIoError(DosSeek(Run.Source, static_cast<int32_t>(offset), DosSeekStart, position));
  CheckIo(ReadChecked);
  Run.SourceBytes.resize(count);
  SourceRead r = ReadSource(Run.Source, Run.SourceBytes.data(), count);
  if (r.Got < count) SetIoError(r.Error);
  CheckIo(ReadChecked);
}

void EndOnStatus(FontStatus status) {
  static constexpr uint8_t ExitOfStatus[] = {0,          ExitNotKind,      ExitNotEightWide, ExitBadHeight,
                                             ExitTooFewGlyphs, ExitDamagedTable, ExitOtherCharset};
  if (status != FontOk) ExitWithMessage(ExitOfStatus[status]);
}

// A PNG is refused with the reason on a line of its own, since a picture that an
// image editor opens can still be no sheet.
[[noreturn]] void RefuseSheet(std::string_view why) {
  ExitWithText(ExitNotKind, Run.NotKind + "\r\n" + std::string(why));
}

std::string Cell(uint32_t width, uint32_t height) { return std::to_string(width) + "x" + std::to_string(height); }

void AddReport(std::string_view label, std::string_view text) {
  Run.Report.append(label).append(std::string(18 - label.size(), ' ')).append(": ").append(text).append("\r\n");
}

std::string_view Text(const std::vector<uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The glyph table of a .FNT or .FON file; the height comes from the size, and bytes
// past 256 glyphs are not read.
void ReadFontFileSource() {
  uint32_t header = Run.SourceKind == KindFon ? FonHeaderSize : 0;
  uint32_t size = TakeSize();
  uint32_t height = size < header ? 0 : (size - header) / 256;
  if (height < MinFontHeight || height > MaxFontHeight) ExitWithMessage(ExitBadHeight);
  ReadWhole(0, header + 256 * height);
  Run.FonHeader.assign(Run.SourceBytes.begin(), Run.SourceBytes.begin() + header);
  Run.SourceBytes.erase(Run.SourceBytes.begin(), Run.SourceBytes.begin() + header);
  StartCp437Font(Run.Font, height, true);
  Run.Font.Glyphs.swap(Run.SourceBytes);
  AddReport("Source", "font file of 256 glyphs of " + Cell(8, height));
}

// A packed PSF is told by its content, so a plain file named .PSF.GZ reads too.
void ReadPsfSource() {
  if (Run.SourceBytes.size() >= 2 && Run.SourceBytes[0] == 0x1F && Run.SourceBytes[1] == 0x8B) {
    std::vector<uint8_t> bytes;
    if (!Inflate(Run.SourceBytes, Kinds[KindPsf].MaxSourceBytes, bytes)) ExitWithMessage(ExitNotKind);
    Run.SourceBytes.swap(bytes);
  }
  PsfFont psf;
  EndOnStatus(ReadPsf(Run.SourceBytes, !Run.ByCodes, psf));
  ArrangeCp437(psf, Run.ByCodes, Run.Font);
  Run.ByNumber = psf.HasTable;
  AddReport("Source", "PSF version " + std::to_string(psf.Version) + ", " + std::to_string(psf.GlyphCount) +
                          " glyphs of " + Cell(8, psf.Height));
  AddReport("Glyph order", psf.HasTable ? "code page 437, by the Unicode table"
                           : Run.ByCodes ? "the PSF's own (/O)"
                                         : "the PSF's own (no Unicode table)");
}

void ReadBdfSource() {
  BdfFacts facts;
  EndOnStatus(ReadBdf(Text(Run.SourceBytes), Run.ByCodes, Run.Font, facts));
  Run.ByNumber = true;
  AddReport("Source", "BDF font of " + std::to_string(facts.GlyphCount) + " glyphs of " +
                          Cell(facts.Width, Run.Font.Height) + ", " + facts.Charset);
  AddReport("Glyph order", !facts.ByCodes ? "code page 437, by Unicode"
                           : Run.ByCodes  ? "the font's codes as code page 437 (/O)"
                                          : "code page 437, by the font's codes");
}

void ReadHexSource() {
  HexFacts facts;
  EndOnStatus(ReadHexFont(Text(Run.SourceBytes), Run.ByCodes, Run.Font, facts));
  Run.ByNumber = true;
  std::string what = "HEX font of " + std::to_string(facts.GlyphCount) + " glyphs of " + Cell(8, HexFontHeight);
  if (facts.WideCount > 0) what += " (" + std::to_string(facts.WideCount) + " of them 16 wide, passed over)";
  AddReport("Source", what);
  AddReport("Glyph order", Run.ByCodes ? "the file's numbers as code page 437 codes (/O)" : "code page 437, by Unicode");
}

void ReadSource() {
  if (IsFontKind(Run.SourceKind)) return ReadFontFileSource();
  const uint32_t size = TakeSize();
  const uint32_t cap = Kinds[Run.SourceKind].MaxSourceBytes;
  if (size > cap && Run.SourceKind == KindPng)
    RefuseSheet("It is larger than " + std::to_string(cap / MiB) + " MiB, more than any sheet takes.");
  if (size > cap) ExitWithMessage(ExitNotKind);
  ReadWhole(0, size);
  std::string name;
  switch (Run.SourceKind) {
    case KindPsf:
    case KindPsfGz:
      return ReadPsfSource();
    case KindBdf:
      return ReadBdfSource();
    case KindHex:
      return ReadHexSource();
    case KindPng: {
      std::string why;
      const FontStatus status = ReadSheet(Run.SourceBytes, Run.Font, why);
      if (status == FontNotKind) RefuseSheet(why);
      EndOnStatus(status);
      return AddReport("Source", "PNG sheet of 256 glyphs of " + Cell(8, Run.Font.Height));
    }
    default:
      EndOnStatus(ReadCArray(Text(Run.SourceBytes), Run.Font, name));
      return AddReport("Source", "C array " + name + "[256][" + std::to_string(Run.Font.Height) + "]");
  }
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The destination's bytes, made before it is created; empty when a library cannot
// get its memory.
std::vector<uint8_t> MakeDestination(std::string_view destinationName) {
  const Cp437Font& font = Run.Font;
  const std::string_view fileName = BaseName(destinationName);
  const std::string codes = Run.ByCodes ? "code page 437 codes (/O)" : "Unicode";
  std::vector<uint8_t> bytes;
  switch (Run.DestinationKind) {
    case KindFnt:
    case KindFon:
      bytes = font.Glyphs;
      // The header of a .FON source goes along, as GLYFFIT keeps it; zeros otherwise.
      if (Run.DestinationKind == KindFon) {
        Run.FonHeader.resize(FonHeaderSize);
        bytes.insert(bytes.begin(), Run.FonHeader.begin(), Run.FonHeader.end());
      }
      return bytes;
    case KindPsf:
    case KindPsfGz:
      AddReport("Destination",
                "PSF version " + std::to_string(Run.Version) + " with a Unicode table for code page 437");
      bytes = WritePsf(font, Run.Version);
      return Run.DestinationKind == KindPsfGz ? Deflate(bytes) : bytes;
    case KindBdf: {
      const std::string family(fileName.substr(0, fileName.find('.')));
      AddReport("Destination", "BDF 2.1 font encoded by " + codes);
      AddReport("X font name", BdfFontName(family, font.Height, Run.ByCodes));
      return Bytes(WriteBdf(font, family, Run.ByCodes));
    }
    case KindPng:
      AddReport("Destination", "PNG sheet of 16 x 16 glyphs, " + Cell(SheetWidth, 16 * font.Height) + " pixels");
      if (!WriteSheet(font, bytes)) bytes.clear();
      return bytes;
    case KindHex:
      AddReport("Destination", "HEX lines by " + codes);
      return Bytes(WriteHexFont(font, Run.ByCodes));
    default: {
      const std::string name = CArrayName(fileName);
      AddReport("Destination", "C array " + name + "[256][" + std::to_string(font.Height) + "]");
      return Bytes(WriteCArray(font, name, Run.DestinationKind == KindH));
    }
  }
}

}  // namespace

void RunFontConverter(int argc, char** argv, ConverterTexts& texts, bool psfOnly) {
  StartConverter(argc, argv, texts);
  std::string sourceName = DosNameFromHost(Argument(1));
  std::string destinationName = DosNameFromHost(Argument(2));
  if (sourceName.empty() || destinationName.empty() || !TakeOptions()) ExitWithMessage(ExitSyntax);
  Run.SourceKind = KindOfName(sourceName);
  Run.DestinationKind = KindOfName(destinationName);
  if (!DirectionGiven(psfOnly)) ExitWithMessage(ExitNoDirection);
  std::string libraryError;
  if ((Run.SourceKind == KindPng || Run.DestinationKind == KindPng) && !SheetsAvailable(libraryError))
    ExitWithMessage(ExitNoLibpng);
  Run.NotKind = "Error: Source is not a " + std::string(Kinds[Run.SourceKind].Noun) + "!";
  texts.Messages[ExitNotKind] = Run.NotKind;

  if (!OpenSource(sourceName, Run.Source)) ExitWithMessage(ExitCannotOpen);
  if (DosSameFile(Run.Source, destinationName)) ExitWithMessage(ExitSameFile);
  // The whole source is read and checked, and the destination made, before the
  // destination is touched.
  ReadSource();
  if (Run.DestinationKind == KindHex && Run.Font.Height != HexFontHeight) ExitWithMessage(ExitNotSixteen);
  std::vector<uint8_t> made = MakeDestination(destinationName);
  if (made.empty()) SetIoError(203);
  CheckIo(MadeChecked);
  // The destination is replaced whole or not at all: the new content takes its name
  // only once complete, so a failure, from a full disk to a closed standard output,
  // leaves the old file. The name is taken as the MS-DOS layer creates files
  // (OUT.PSF.GZ included).
  std::string target;
  bool exists = false;
  DosFileIdentity found;
  if (DosCreateTarget(destinationName, target, exists) != DosOk ||
      DosCheckReplace(destinationName, exists, found, &target) != 0)
    ExitWithMessage(ExitCannotCreate);
  // The source was read whole; closed now, no failure of it can come between the
  // new content's beginning and its end.
  CloseFile(Run.Source);
  CheckIo(SourceClosed);
  DosReplacement destination;
  destination.Sweep = false;
  if (DosBeginReplace(destinationName, destination, found, &target) != 0) ExitWithMessage(ExitCannotCreate);
  // From here a failure drops the new content before the run-time error ends the run.
  const auto check = [&destination](IoSite site) {
    if (Frame.PendingError != 0) DosAbandonReplace(destination);
    CheckIo(site);
  };

  WriteEcho(sourceName, destinationName);
  check(EchoChecked);
  WriteOutput(Run.Report + "\r\nPlease wait . . .");
  check(WaitChecked);
  WriteBytes(destination.Handle, reinterpret_cast<const char*>(made.data()), static_cast<uint32_t>(made.size()));
  check(WriteChecked);
  if (Run.ByNumber) {
    Run.Closing = std::string(texts.Messages[0]) + "\r\n" + std::to_string(MissingCodes(Run.Font)) +
                  " of the 256 places found no glyph and stay blank.";
    texts.Messages[0] = Run.Closing;
  }

  if (const int failed = DosFinishReplace(destination)) SetIoError(DosLostDataError(failed));
  CheckIo(DestinationClosed);
  ExitWithMessage(0);
}
