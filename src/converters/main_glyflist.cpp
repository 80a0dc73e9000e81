// GLYFLIST: lists a font file as a DB data file, half a glyph to a line, with the
// glyph numbers as comments for 16-row glyphs.
#include <algorithm>
#include <vector>

#include "converters/dblisting.h"
#include "converters/frame.h"

namespace {

constexpr ConverterTexts GlyfListTexts = {
    "GLYFLIST - FontFile to DateFile. Version 1.19",
    "Converting the file ",
    true,
    true,
    {" All done ...", "Syntax: [font_file] [date_file] [height_of_file]", "Cannot open [font_file] !",
     "Cannot convert [height_of_file] to byte !", "", "Cannot create [date_file] !"},
};

// The checks, in run order.
constexpr IoSite SizeChecked = {0x0000, 0x0121};
constexpr IoSite EchoChecked = {0x0000, 0x0175};
constexpr IoSite WaitChecked = {0x0000, 0x0193};
constexpr IoSite HeadChecked = {0x0000, 0x01B2};
constexpr IoSite ReadChecked = {0x0000, 0x01DF};
constexpr IoSite SourceClosed = {0x0000, 0x024A};
constexpr IoSite ListingClosed = {0x0000, 0x025E};

constexpr uint32_t ChunkSize = 64 * 1024;

struct GlyfListRun {
  uint8_t Height;
  uint32_t SourceSize;
  DosHandle Font;
  DbListing Listing;
};
GlyfListRun Run;

// Lists SourceSize bytes. A failed buffer write is reported by the check after the
// next byte read, or by the check after closing when the last byte's text filled the
// buffer; so the last byte of every chunk gets its text on its own.
void ListFontBytes() {
  std::vector<uint8_t> chunk(ChunkSize);
  uint32_t remaining = Run.SourceSize;
  while (remaining > 0) {
    SourceRead r = ReadSource(Run.Font, chunk.data(), std::min(remaining, ChunkSize));
    if (r.Got == 0) SetIoError(r.Error);
    CheckIo(ReadChecked);
    WriteDataBytes(Run.Listing, chunk.data(), r.Got - 1);
    CheckIo(ReadChecked);
    WriteDataBytes(Run.Listing, chunk.data() + r.Got - 1, 1);
    remaining -= r.Got;
    if (r.Error != 0) {
      SetIoError(r.Error);
      CheckIo(ReadChecked);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  StartConverter(argc, argv, GlyfListTexts);
  std::string fontName = DosNameFromHost(Argument(1));
  std::string dataName = DosNameFromHost(Argument(2));
  Run.Height = 16;
  if (ArgumentCount() == 3) {
    int32_t height = 0;
    if (!ParseNumber(Argument(3), height)) ExitWithMessage(3);
    Run.Height = static_cast<uint8_t>(height);
  }
  if (fontName.empty() || dataName.empty()) ExitWithMessage(1);

  if (!OpenSource(fontName, Run.Font)) ExitWithMessage(2);
  DosHandle data = 0;
  if (!CreateDestination(dataName, Run.Font, data)) ExitWithMessage(5);
  SourceSizeResult size = TakeSourceSize(Run.Font);
  SetIoError(size.Error);
  CheckIo(SizeChecked);
  Run.SourceSize = size.Size;

  WriteEcho(fontName, dataName);
  CheckIo(EchoChecked);
  WriteOutput("Please wait ... ");
  CheckIo(WaitChecked);
  StartListing(Run.Listing, data, static_cast<uint8_t>(Run.Height / 2), Run.Height == 16);
  CheckIo(HeadChecked);

  ListFontBytes();

  CloseFile(Run.Font);
  CheckIo(SourceClosed);
  CloseListing(Run.Listing);
  CheckIo(ListingClosed);
  ExitWithMessage(0);
}
