// GLYFLIST: lists a font file as a DB data file, half a glyph to a line, with the
// glyph numbers as comments for 16-row glyphs. A .FON file is listed from byte 20, past
// its header. /N after the names writes the comments so that NASM takes them.
#include <algorithm>
#include <cstddef>
#include <string_view>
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
    "Usage: glyflist FONT_FILE DATA_FILE [HEIGHT] [/N]\n"
    "Lists every glyph row of a font file (a .FON file past its 20-byte header) as DB\n"
    "lines of three-digit values, HEIGHT / 2 to a line; HEIGHT is 16 when not given.\n"
    "For height 16 each glyph's number follows its first line as a comment, {n}.\n"
    "  /N  writes the comments as \"; n\", so that NASM assembles the listing\n"
    "Exit status: 0 done, 1 syntax, 2 font file not opened, 3 height not a number,\n"
    "5 data file not created; a failure while converting gives the run-time error.",
};

// The checks, in run order.
constexpr IoSite SizeChecked = {0x0000, 0x0121};
constexpr IoSite EchoChecked = {0x0000, 0x0175};
constexpr IoSite WaitChecked = {0x0000, 0x0193};
constexpr IoSite HeadChecked = {0x0000, 0x01B2};
constexpr IoSite ReadChecked = {0x0000, 0x01DF};
constexpr IoSite SourceClosed = {0x0000, 0x024A};
constexpr IoSite ListingClosed = {0x0000, 0x025E};

constexpr uint32_t ChunkSize = 256 * 1024;

struct GlyfListRun {
  uint8_t Height;
  bool NasmComments;
  uint32_t SourceSize;
  DosHandle Font;
  DbListing Listing;
};
GlyfListRun Run;

// Lists SourceSize bytes. A failed buffer write is reported by the check after the
// next byte read, or by the check after closing when the last byte's text filled the
// buffer; so the last byte of every chunk gets its text on its own.
void ListFontBytes() {
  std::vector<uint8_t> chunk(std::min(Run.SourceSize, ChunkSize));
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

bool IsNasmOption(std::string_view word, std::string_view leads) {
  return word.size() == 2 && leads.find(word[0]) != std::string_view::npos && (word[1] == 'N' || word[1] == 'n');
}

// Takes /N (also -N, in either case) from the words after the two names; it does not
// count as an argument, so the height keeps its place.
bool TakeNasmOption() {
  bool found = false;
  for (size_t n = Frame.Words.size(); n > 2; --n) {
    if (IsNasmOption(Frame.Words[n - 1], "/-")) {
      Frame.Words.erase(Frame.Words.begin() + static_cast<std::ptrdiff_t>(n - 1));
      found = true;
    }
  }
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  StartConverter(argc, argv, GlyfListTexts);
  Run.NasmComments = TakeNasmOption();
  std::string fontName = DosNameFromHost(Argument(1));
  std::string dataName = DosNameFromHost(Argument(2));
  Run.Height = 16;
  if (ArgumentCount() == 3) {
    int32_t height = 0;
    if (!ParseNumber(Argument(3), height)) ExitWithMessage(3);
    Run.Height = static_cast<uint8_t>(height);
  }
  // /N where the data file's name belongs means that name is missing: taken as a name,
  // it would create a file in the root folder. (-N there is an ordinary host name.)
  if (fontName.empty() || dataName.empty() || IsNasmOption(Argument(2), "/")) ExitWithMessage(1);

  if (!OpenSource(fontName, Run.Font)) ExitWithMessage(2);
  DosHandle data = 0;
  if (!CreateDestination(dataName, Run.Font, data)) ExitWithMessage(5);
  SourceSizeResult size = TakeSourceSize(Run.Font);
  SetIoError(size.Error);
  uint32_t header = FontHeaderBytes(fontName);
  if (header != 0 && size.Error == 0) {
    uint32_t position = 0;
    SetIoError(DosSeek(Run.Font, static_cast<int32_t>(header), DosSeekStart, position));
  }
  CheckIo(SizeChecked);
  Run.SourceSize = size.Size > header ? size.Size - header : 0;

  WriteEcho(fontName, dataName);
  CheckIo(EchoChecked);
  WriteOutput("Please wait ... ");
  CheckIo(WaitChecked);
  StartListing(Run.Listing, data, static_cast<uint8_t>(Run.Height / 2), Run.Height == 16, Run.NasmComments);
  CheckIo(HeadChecked);

  ListFontBytes();

  CloseFile(Run.Font);
  CheckIo(SourceClosed);
  CloseListing(Run.Listing);
  CheckIo(ListingClosed);
  ExitWithMessage(0);
}
