// BYTELIST: lists any file as a DB data file, eight values to a line.
#include <algorithm>
#include <vector>

#include "converters/dblisting.h"
#include "converters/frame.h"

namespace {

constexpr ConverterTexts ByteListTexts = {
    "BYTELIST - Binary File to Date File. Version 1.2",
    "Converting the file ",
    false,
    false,
    {"All done . . .", "Syntax: [binary_file] [date_file]", "Error: Cannot open Binary File !", "", "",
     "Error: Cannot create Date File !"},
    "Usage: bytelist FILE DATA_FILE\n"
    "Lists every byte of any file as DB lines of three-digit values, eight to a line.\n"
    "Exit status: 0 done, 1 syntax, 2 file not opened, 5 data file not created; a\n"
    "failure while converting gives the run-time error.",
};

// The checks, in run order.
constexpr IoSite EchoChecked = {0x0000, 0x00E8};
constexpr IoSite HeadChecked = {0x0000, 0x0107};
constexpr IoSite ReadChecked = {0x0000, 0x0131};
constexpr IoSite SizeChecked = {0x0000, 0x0178};
constexpr IoSite SourceClosed = {0x0000, 0x01A0};
constexpr IoSite ListingClosed = {0x0000, 0x01B4};

constexpr uint32_t ChunkSize = 256 * 1024;

struct ByteListRun {
  uint32_t BytesRead;
  DosHandle Source;
  DbListing Listing;
};
ByteListRun Run;

// Lists bytes until the count read equals the file's size taken after the byte. The
// size is taken once per chunk; a file that changes meanwhile is seen as if it had
// changed between two chunks. An empty file lists as empty.
void ListBytes() {
  SourceSizeResult size = TakeSourceSize(Run.Source);
  SetIoError(size.Error);
  CheckIo(SizeChecked);
  // A small file needs no more than a page; one that grows is read in more chunks.
  std::vector<uint8_t> chunk(std::clamp<uint32_t>(size.Size, 4096, ChunkSize));
  while (size.Size != Run.BytesRead) {
    SourceRead r = ReadSource(Run.Source, chunk.data(), static_cast<uint32_t>(chunk.size()));
    if (r.Got == 0) SetIoError(r.Error);
    CheckIo(ReadChecked);
    size = TakeSourceSize(Run.Source);
    uint32_t count = r.Got;
    if (size.Error != 0)
      count = 1;
    else if (size.Size > Run.BytesRead && size.Size - Run.BytesRead < count)
      count = size.Size - Run.BytesRead;
    WriteDataBytes(Run.Listing, chunk.data(), count);
    Run.BytesRead += count;
    SetIoError(size.Error);
    CheckIo(SizeChecked);
  }
}

}  // namespace

int main(int argc, char** argv) {
  StartConverter(argc, argv, ByteListTexts);
  std::string sourceName = DosNameFromHost(Argument(1));
  std::string dataName = DosNameFromHost(Argument(2));
  if (sourceName.empty() || dataName.empty()) ExitWithMessage(1);

  if (!OpenSource(sourceName, Run.Source)) ExitWithMessage(2);
  DosHandle data = 0;
  if (!CreateDestination(dataName, Run.Source, data)) ExitWithMessage(5);
  Run.BytesRead = 0;

  WriteEcho(sourceName, dataName);
  CheckIo(EchoChecked);
  StartListing(Run.Listing, data, 8, false);
  CheckIo(HeadChecked);

  ListBytes();

  CloseFile(Run.Source);
  CheckIo(SourceClosed);
  CloseListing(Run.Listing);
  CheckIo(ListingClosed);
  ExitWithMessage(0);
}
