// GLYFPSF: converts a font file (.FNT, .FON) into a console font of the Linux console
// (.PSF, .PSF.GZ) with a Unicode table for code page 437, and a console font back into
// a font file in code page 437 order.
//
// Exit codes: 0 done, 1 syntax, 2 source cannot be opened, 3 destination cannot be
// created, 4 the extensions give no direction, 5 the source is not a PSF font, 6 its
// glyphs are not 8 pixels wide, 7 its height is not 1 to 32, 8 it has fewer than 256
// glyphs, 9 its Unicode table is damaged, 10 source and destination are one file. A
// failing host operation ends the run with the run-time error report.
#include <zlib.h>

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "converters/frame.h"
#include "converters/psf.h"
#include "fonts/fonts.h"

namespace {

// Not constant: the closing message of code 0 carries the count of blank places.
ConverterTexts GlyfPsfTexts = {
    "GLYFPSF - FontFile to and from PSF (Linux console). Version 1.0",
    "Converting file from ",
    true,
    false,
    {" All done . . .",
     "Syntax: [source_file] [destination_file] [/1] [/O]\r\n"
     "  A font file (.FNT, .FON) and a PSF file (.PSF, .PSF.GZ), either way round.\r\n"
     "  /1 writes PSF version 1; /O keeps the PSF's own glyph order.",
     "Error: Cannot open Source File!", "Error: Cannot create Destination File!",
     "Error: One file must be .FNT or .FON, the other .PSF or .PSF.GZ!", "Error: Source is not a PSF font!",
     "Error: Source glyphs are not 8 pixels wide!", "Error: Source height is not 1 to 32 rows!",
     "Error: Source has fewer than 256 glyphs!", "Error: Unicode table of the source is damaged!",
     "Error: Source and destination are the same file!"},
};

enum : uint8_t {
  ExitSyntax = 1,
  ExitCannotOpen = 2,
  ExitCannotCreate = 3,
  ExitNoDirection = 4,
  ExitNotPsf = 5,
  ExitNotEightWide = 6,
  ExitBadHeight = 7,
  ExitTooFewGlyphs = 8,
  ExitDamagedTable = 9,
  ExitSameFile = 10,
};

// The checks, in run order.
constexpr IoSite SizeChecked = {0x0000, 0x0152};
constexpr IoSite ReadChecked = {0x0000, 0x01A4};
constexpr IoSite EchoChecked = {0x0000, 0x0236};
constexpr IoSite WaitChecked = {0x0000, 0x0271};
constexpr IoSite WriteChecked = {0x0000, 0x02B8};
constexpr IoSite SourceClosed = {0x0000, 0x02E3};
constexpr IoSite DestinationClosed = {0x0000, 0x02F7};

// Far beyond any console font (65536 glyphs of 32 rows and their table); a larger
// source, packed or not, is no PSF font.
constexpr uint32_t MaxSourceBytes = 4 << 20;

enum FileKind : uint8_t { KindOther, KindFnt, KindFon, KindPsf, KindPsfGz };

struct GlyfPsfRun {
  bool ToPsf;
  uint8_t Version;  // of the PSF written
  bool KeepOrder;
  FileKind SourceKind;
  FileKind DestinationKind;
  DosHandle Source;
  DosHandle Destination;
  std::vector<uint8_t> SourceBytes;
  uint32_t Height;
  std::string Report;  // what the lines after the echo say about the conversion
  std::string Closing;
};
GlyfPsfRun Run;

FileKind KindOfName(std::string_view name) {
  const std::string upper = DosUpperCase(name);
  if (upper.ends_with(".FNT")) return KindFnt;
  if (upper.ends_with(".FON")) return KindFon;
  if (upper.ends_with(".PSF")) return KindPsf;
  if (upper.ends_with(".PSF.GZ")) return KindPsfGz;
  return KindOther;
}

bool IsFontKind(FileKind kind) { return kind == KindFnt || kind == KindFon; }
bool IsPsfKind(FileKind kind) { return kind == KindPsf || kind == KindPsfGz; }

// Words after the two names: /1 and /O, also with "-" and in either case.
bool TakeOptions() {
  Run.Version = 2;
  for (int n = 3; n <= ArgumentCount(); ++n) {
    std::string word = Argument(n);
    if (word.size() != 2 || (word[0] != '/' && word[0] != '-')) return false;
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(word[1])));
    if (letter == '1')
      Run.Version = 1;
    else if (letter == 'O')
      Run.KeepOrder = true;
    else
      return false;
  }
  return true;
}

// The gzip member inflated; false when it is damaged or inflates past MaxSourceBytes.
bool Inflate(const std::vector<uint8_t>& packed, std::vector<uint8_t>& bytes) {
  z_stream z = {};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return false;
  bytes.resize(MaxSourceBytes + 1);
  z.next_in = const_cast<Bytef*>(packed.data());
  z.avail_in = static_cast<uInt>(packed.size());
  z.next_out = bytes.data();
  z.avail_out = static_cast<uInt>(bytes.size());
  int rc = inflate(&z, Z_FINISH);
  bytes.resize(z.total_out);
  inflateEnd(&z);
  return rc == Z_STREAM_END;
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

// The glyph table of a .FNT or .FON file; the height comes from the size, and bytes
// past 256 glyphs are not read.
void ReadFontSource() {
  uint32_t header = Run.SourceKind == KindFon ? FonHeaderSize : 0;
  uint32_t size = TakeSize();
  Run.Height = size < header ? 0 : (size - header) / 256;
  if (Run.Height < PsfMinHeight || Run.Height > PsfMaxHeight) ExitWithMessage(ExitBadHeight);
  ReadWhole(header, 256 * Run.Height);
  Run.Report = "Source            : font file of 256 glyphs of 8x" + std::to_string(Run.Height) +
               "\r\nDestination       : PSF version " + std::to_string(Run.Version) +
               " with a Unicode table for code page 437\r\n";
}

// A packed source is told by its content, so a plain file named .PSF.GZ reads too.
PsfFont ReadPsfSource(bool& byTable) {
  uint32_t size = TakeSize();
  if (size > MaxSourceBytes) ExitWithMessage(ExitNotPsf);
  ReadWhole(0, size);
  if (size >= 2 && Run.SourceBytes[0] == 0x1F && Run.SourceBytes[1] == 0x8B) {
    std::vector<uint8_t> bytes;
    if (!Inflate(Run.SourceBytes, bytes)) ExitWithMessage(ExitNotPsf);
    Run.SourceBytes.swap(bytes);
  }
  PsfFont font;
  static constexpr uint8_t ExitOfStatus[] = {
      0, ExitNotPsf, ExitNotEightWide, ExitBadHeight, ExitTooFewGlyphs, ExitDamagedTable};
  PsfStatus status = ReadPsf(Run.SourceBytes, !Run.KeepOrder, font);
  if (status != PsfOk) ExitWithMessage(ExitOfStatus[status]);
  Run.Height = font.Height;
  byTable = font.HasTable;
  Run.Report = "Source            : PSF version " + std::to_string(font.Version) + ", " +
               std::to_string(font.GlyphCount) + " glyphs of 8x" + std::to_string(font.Height) +
               "\r\nGlyph order       : " +
               (byTable         ? "code page 437, by the Unicode table"
                : Run.KeepOrder ? "the PSF's own (/O)"
                                : "the PSF's own (no Unicode table)") +
               "\r\n";
  return font;
}

void WriteDestination(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) SetIoError(203);
  CheckIo(WriteChecked);
  WriteBytes(Run.Destination, reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
  CheckIo(WriteChecked);
}

}  // namespace

int main(int argc, char** argv) {
  StartConverter(argc, argv, GlyfPsfTexts);
  std::string sourceName = DosNameFromHost(Argument(1));
  std::string destinationName = DosNameFromHost(Argument(2));
  if (sourceName.empty() || destinationName.empty() || !TakeOptions()) ExitWithMessage(ExitSyntax);
  Run.SourceKind = KindOfName(sourceName);
  Run.DestinationKind = KindOfName(destinationName);
  Run.ToPsf = IsFontKind(Run.SourceKind) && IsPsfKind(Run.DestinationKind);
  if (!Run.ToPsf && !(IsPsfKind(Run.SourceKind) && IsFontKind(Run.DestinationKind))) ExitWithMessage(ExitNoDirection);

  if (!OpenSource(sourceName, Run.Source)) ExitWithMessage(ExitCannotOpen);
  if (DosSameFile(Run.Source, destinationName)) ExitWithMessage(ExitSameFile);
  // The whole source is read and checked before the destination is touched.
  PsfFont font;
  bool byTable = false;
  if (Run.ToPsf)
    ReadFontSource();
  else
    font = ReadPsfSource(byTable);
  if (!CreateDestination(destinationName, Run.Source, Run.Destination)) ExitWithMessage(ExitCannotCreate);

  WriteEcho(sourceName, destinationName);
  CheckIo(EchoChecked);
  WriteOutput(Run.Report + "\r\nPlease wait . . .");
  CheckIo(WaitChecked);

  if (Run.ToPsf) {
    std::vector<uint8_t> psf = WritePsf(Run.SourceBytes.data(), Run.Height, Run.Version);
    WriteDestination(Run.DestinationKind == KindPsfGz ? Deflate(psf) : psf);
  } else {
    std::vector<uint8_t> table;
    uint32_t missing = ArrangeCp437(font, Run.KeepOrder, table);
    if (Run.DestinationKind == KindFon) table.insert(table.begin(), FonHeaderSize, 0);
    WriteDestination(table);
    if (byTable) {
      Run.Closing = std::string(GlyfPsfTexts.Messages[0]) + "\r\n" + std::to_string(missing) +
                    " of the 256 places found no glyph and stay blank.";
      GlyfPsfTexts.Messages[0] = Run.Closing;
    }
  }

  CloseFile(Run.Source);
  CheckIo(SourceClosed);
  CloseFile(Run.Destination);
  CheckIo(DestinationClosed);
  ExitWithMessage(0);
}
