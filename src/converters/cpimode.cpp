/*
 * Writes a code page information file from the command line, each word after the destination
 * naming a code page and its font files. Every font's glyph table is read, checked and closed
 * first, with CheckIo ending the run at the first pending I/O error. Only then is the destination
 * replaced whole and a report of each page's cell sizes printed.
 */
#include "converters/cpimode.h"

#include <string>
#include <string_view>
#include <vector>

#include "converters/fontconv.h"
#include "formats/cpiwrite.h"
#include "formats/fontformat.h"
#include "host/dos.h"

namespace {

// The checks, in run order.
constexpr IoSite SizeChecked = {0x0000, 0x0318};
constexpr IoSite ReadChecked = {0x0000, 0x0342};
constexpr IoSite SourceClosed = {0x0000, 0x0367};
constexpr IoSite WriteChecked = {0x0000, 0x0391};
constexpr IoSite DestinationClosed = {0x0000, 0x03B4};

// The glyph table of a font file: the bytes after its header, 256 glyphs of the height
// its size gives.
void ReadTable(const std::string& word, std::vector<uint8_t>& table) {
  const std::string name = DosNameFromHost(word);
  // A name with no font file header size (a negative result) ends the run before anything is
  // opened.
  if (FontFileHeader(name) < 0) ExitWithMessage(ExitNoDirection);
  DosHandle handle = 0;
  if (!OpenSource(name, handle)) ExitWithText(ExitCannotOpen, "Error: Cannot open Source File " + word + "!");
  const uint32_t header = FontHeaderBytes(name);
  const SourceSizeResult size = TakeSourceSize(handle);
  SetIoError(size.Error);
  CheckIo(SizeChecked);
  // The height rests on the file's size and header length alone, and heights AcceptedHeight
  // refuses end the run.
  const uint32_t height = FontFileRows(size.Size, static_cast<int>(header));
  if (!AcceptedHeight(height)) ExitWithMessage(ExitBadHeight);
  uint32_t position = 0;
  SetIoError(DosSeek(handle, static_cast<int32_t>(header), DosSeekStart, position));
  CheckIo(ReadChecked);
  table.resize(256 * height);
  const SourceRead r = ReadSource(handle, table.data(), static_cast<uint32_t>(table.size()));
  // Only a short read records the error, so a full read passes the check below.
  if (r.Got < table.size()) SetIoError(r.Error);
  CheckIo(ReadChecked);
  CloseFile(handle);
  CheckIo(SourceClosed);
}

// "850=B16.FNT,B14.FNT": the code page (1 to 65535) and its fonts.
bool TakePage(const std::string& word, CpiPageFonts& page) {
  const size_t equals = word.find('=');
  int32_t number = 0;
  // The number must lie in 1 to 65535, so that it fits CodePage's uint16_t.
  if (equals == std::string::npos || !ParseNumber(word.substr(0, equals), number) || number < 1 || number > 0xFFFF)
    return false;
  page.CodePage = static_cast<uint16_t>(number);
  size_t at = equals + 1;
  // For "850=A,B" the loop takes A (comma at 5), then B (no comma, so the end at 8), and stops at
  // 9. Letting at equal the size makes "850=" or a trailing comma reach the empty-name test and
  // fail.
  while (at <= word.size()) {
    size_t comma = word.find(',', at);
    if (comma == std::string::npos) comma = word.size();
    if (comma == at) return false;
    page.Tables.emplace_back();
    ReadTable(word.substr(at, comma - at), page.Tables.back());
    at = comma + 1;
  }
  return true;
}

}  // namespace

bool IsCpiRun(int argc, char** argv) {
  if (argc < 2) return false;
  const std::string word = argv[1];
  return word.size() == 4 && (word[0] == '/' || word[0] == '-') && AsciiUpper(word.substr(1)) == "CPI";
}

void RunCpiWriter(int argc, char** argv, const ConverterTexts& texts) {
  StartConverter(argc, argv, texts);
  const std::string destinationName = DosNameFromHost(Argument(2));
  if (destinationName.empty() || ArgumentCount() < 3) ExitWithMessage(ExitSyntax);
  // One page for each word from the third on, filled in order.
  std::vector<CpiPageFonts> pages(static_cast<size_t>(ArgumentCount() - 2));
  for (int n = 3; n <= ArgumentCount(); ++n)
    if (!TakePage(Argument(n), pages[static_cast<size_t>(n - 3)])) ExitWithMessage(ExitSyntax);
  const std::vector<uint8_t> made = MakeCodePageFile(pages);

  // Every font was read and closed; the file is replaced whole or not at all.
  std::string target;
  DosFileIdentity found;
  CheckDestination(destinationName, Argument(2), target, found);
  DosReplacement destination;
  BeginDestination(destinationName, Argument(2), target, found, destination);
  WriteBytes(destination.Handle, reinterpret_cast<const char*>(made.data()), static_cast<uint32_t>(made.size()));
  // A failed write drops the new content before CheckIo ends the run, so the destination is not
  // left half written.
  if (Frame.PendingError != 0) DosAbandonReplace(destination);
  CheckIo(WriteChecked);
  if (const int failed = DosFinishReplace(destination)) SetIoError(DosLostDataError(failed));
  CheckIo(DestinationClosed);
  std::string report = "Code page file " + Argument(2) + ":\r\n";
  for (const CpiPageFonts& page : pages) {
    report += "  code page " + std::to_string(page.CodePage) + ":";
    // Each table holds 256 glyphs, so its size over 256 is the height: 4096 bytes are reported as
    // 8x16.
    for (const auto& table : page.Tables) report += " 8x" + std::to_string(table.size() / 256);
    report += "\r\n";
  }
  WriteOutput(report);
  ExitWithMessage(0);
}
