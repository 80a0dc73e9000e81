// GLYFFIT: copies a font of 256 glyphs into a new file with another glyph height,
// adding zero rows at the bottom of each glyph or cutting rows off there. A .FON
// source is read past its 20-byte header, and a .FON destination gets one: the
// source's own, or zeros.
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "converters/frame.h"
#include "fontrules/fontrules.h"
#include "fontrules/glyphfit.h"

namespace {

constexpr ConverterTexts GlyfFitTexts = {
    "GLYFFIT - Height to Height (for fontfile). Version 2.00",
    "Converting file from ",
    true,
    false,
    {" All done . . .", "Syntax: [X_height_font_file] [Y_height_font_file] [Y_height]",
     "Error: Cannot open Source File!", "Error: Cannot create Destination File!",
     "Error: Cannot convert [Y_height] to byte!", ""},
    "Usage: glyffit SOURCE_FONT DESTINATION_FONT HEIGHT\n"
    "Copies a font of 256 glyphs into a new font file whose glyphs are HEIGHT rows\n"
    "high (0 to 65535), adding empty rows at the bottom of each glyph or cutting rows\n"
    "off there. A .FON file has a 20-byte header before its glyphs.\n"
    "Exit status: 0 done, 1 syntax, 2 source not opened, 3 destination not created\n"
    "(also when it is the source itself), 4 height not a number in range; a failure\n"
    "while converting gives the run-time error.",
};

// Refused before anything is truncated: a conversion onto its own source.
constexpr std::string_view SameFileText = "Error: Source and destination are the same file!";

// The checks, in run order. The copy has none of its own: its failures wait for the
// check after the source is closed.
constexpr IoSite SizeChecked = {0x0000, 0x01C3};
constexpr IoSite EchoChecked = {0x0000, 0x0215};
constexpr IoSite MatrixChecked = {0x0000, 0x028C};
constexpr IoSite SourceClosed = {0x0000, 0x02C2};
constexpr IoSite DestinationClosed = {0x0000, 0x02D7};

constexpr uint32_t ChunkSize = 64 * 1024;
// The tallest destination glyph: 256 of them make 16 MiB.
constexpr int32_t MaxTargetHeight = 65535;

// Heights are kept wide, so sources of any size and targets of any height give the
// full layout.
struct GlyfFitRun {
  uint32_t SourceSize;
  uint32_t SourceHeader;  // bytes before the glyphs: 20 for a .FON source
  uint32_t SourceHeight;
  int32_t TargetHeight;
  uint32_t GlyphIndex;
  DosHandle Source;
  DosHandle Destination;
  // Source bytes InStart to InEnd are in In; FilePosition is where the next read starts.
  std::vector<uint8_t> In;
  uint64_t InStart;
  uint64_t InEnd;
  uint64_t FilePosition;
  uint8_t LastByte;  // a failed read leaves the byte as it was
  // Destination bytes not yet written.
  std::vector<char> Out;
  size_t OutFill;
};
GlyfFitRun Run;

void WriteOut() {
  if (Run.OutFill > 0) WriteBytes(Run.Destination, Run.Out.data(), static_cast<uint32_t>(Run.OutFill));
  Run.OutFill = 0;
  // Everything produced is on the disk now, as it would be after each byte write.
  if (BreakPending()) EndOnBreak();
}

void PutBytes(const uint8_t* bytes, uint64_t count) {
  while (count > 0) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(count, Run.Out.size() - Run.OutFill));
    std::memcpy(Run.Out.data() + Run.OutFill, bytes, n);
    Run.OutFill += n;
    bytes += n;
    count -= n;
    if (Run.OutFill == Run.Out.size()) WriteOut();
  }
}

void PutRepeated(uint8_t value, uint64_t count) {
  while (count > 0) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(count, Run.Out.size() - Run.OutFill));
    std::memset(Run.Out.data() + Run.OutFill, value, n);
    Run.OutFill += n;
    count -= n;
    if (Run.OutFill == Run.Out.size()) WriteOut();
  }
}

// The first rows of glyph GlyphIndex, then zero rows. A read that fails (the source
// shrank meanwhile) leaves its error pending and the rest of the glyph's copied rows
// repeat the last byte that was read.
void CopyGlyph(uint64_t rows, uint64_t zeroRows) {
  uint64_t offset = Run.SourceHeader + uint64_t{Run.SourceHeight} * Run.GlyphIndex;
  uint64_t sourceEnd = Run.SourceHeader + uint64_t{Run.SourceHeight} * 256;
  while (rows > 0) {
    if (offset >= Run.InStart && offset < Run.InEnd) {
      uint64_t n = std::min(rows, Run.InEnd - offset);
      PutBytes(Run.In.data() + (offset - Run.InStart), n);
      Run.LastByte = Run.In[offset - Run.InStart + n - 1];
      offset += n;
      rows -= n;
      continue;
    }
    if (Run.FilePosition != offset) {
      uint32_t position = 0;
      SetIoError(DosSeek(Run.Source, static_cast<int32_t>(offset), DosSeekStart, position));
    }
    uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(ChunkSize, sourceEnd - offset));
    SourceRead r = ReadSource(Run.Source, Run.In.data(), want);
    Run.InStart = offset;
    Run.InEnd = offset + r.Got;
    Run.FilePosition = Run.InEnd;
    if (r.Got == 0) {
      SetIoError(r.Error);
      PutRepeated(Run.LastByte, rows);
      rows = 0;
    }
  }
  PutRepeated(0, zeroRows);
}

// A .FON destination's header: the source's own when it has a whole one, else zeros.
// A .FON source shorter than its header is a font of no rows, as GLYFDESK reads it, and
// converts as one; only a read that fails (the source shrank meanwhile) leaves its
// error pending, as the copy's reads do.
void PutHeader(bool copied) {
  std::array<uint8_t, FonHeaderSize> header{};
  if (copied) {
    SourceRead r = ReadSource(Run.Source, header.data(), FonHeaderSize);
    SetIoError(r.Error);
    Run.FilePosition = r.Got;
  }
  PutBytes(header.data(), FonHeaderSize);
}

// Every glyph fitted to the target height: its first rows, then zero rows.
void FitAllGlyphs() {
  const RowFit fit = FitRows(Run.SourceHeight, static_cast<uint32_t>(Run.TargetHeight));
  for (Run.GlyphIndex = 0; Run.GlyphIndex < 256; ++Run.GlyphIndex) CopyGlyph(fit.Kept, fit.Blank);
}

}  // namespace

int main(int argc, char** argv) {
  // Nothing is kept from an earlier run in the same process (the fuzz target runs many).
  Run = GlyfFitRun{};
  StartConverter(argc, argv, GlyfFitTexts);
  std::string sourceName = DosNameFromHost(Argument(1));
  std::string destinationName = DosNameFromHost(Argument(2));
  if (sourceName.empty() || destinationName.empty() || Argument(3).empty()) ExitWithMessage(1);
  // A negative height could never be reached by the copy, and one above 65535 rows
  // (16 MiB, far beyond any font) would fill the disk: both are refused like a
  // non-number.
  if (!ParseNumber(Argument(3), Run.TargetHeight) || Run.TargetHeight < 0 || Run.TargetHeight > MaxTargetHeight)
    ExitWithMessage(4);

  if (!OpenSource(sourceName, Run.Source)) ExitWithMessage(2);
  if (DosSameFile(Run.Source, destinationName)) ExitWithText(3, SameFileText);
  if (!CreateDestination(destinationName, Run.Source, Run.Destination)) ExitWithMessage(3);
  SourceSizeResult size = TakeSourceSize(Run.Source);
  SetIoError(size.Error);
  CheckIo(SizeChecked);
  Run.SourceSize = size.Size;
  Run.SourceHeader = FontHeaderBytes(sourceName);
  Run.SourceHeight = Run.SourceSize > Run.SourceHeader ? (Run.SourceSize - Run.SourceHeader) / 256 : 0;

  WriteEcho(sourceName, destinationName);
  CheckIo(EchoChecked);
  WriteOutput("Source Matrix     : 8x" + std::to_string(Run.SourceHeight) + "\r\nDestination Matrix: 8x" +
              std::to_string(Run.TargetHeight) + "\r\n\r\nPlease wait . . .");
  CheckIo(MatrixChecked);

  // No larger than the source's glyphs and the destination: a small font pays for no more.
  Run.In.resize(static_cast<size_t>(std::min<uint64_t>(ChunkSize, uint64_t{Run.SourceHeight} * 256)));
  uint64_t destinationSize = FonHeaderSize + uint64_t{256} * static_cast<uint32_t>(Run.TargetHeight);
  Run.Out.resize(static_cast<size_t>(std::clamp<uint64_t>(destinationSize, 1, ChunkSize)));
  HoldBreak(true);
  if (FontHeaderBytes(destinationName) != 0) PutHeader(Run.SourceHeader != 0 && Run.SourceSize >= Run.SourceHeader);
  FitAllGlyphs();
  WriteOut();
  HoldBreak(false);

  CloseFile(Run.Source);
  CheckIo(SourceClosed);
  CloseFile(Run.Destination);
  CheckIo(DestinationClosed);
  ExitWithMessage(0);
}
