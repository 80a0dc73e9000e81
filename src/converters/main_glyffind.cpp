// GLYFFIND: lists the fonts inside files (video BIOS dumps, font loaders, programs,
// code page information files), one line each: FILE#N, the offset of its first glyph,
// the glyph size, how sure the find is and what found it. /P draws a few glyphs of
// each under its line.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "converters/frame.h"
#include "formats/fontfind.h"

namespace {

constexpr ConverterTexts GlyfFindTexts = {
    "GLYFFIND - Fonts inside ROMs, programs and CPI files. Version 1.0",
    "",
    false,
    false,
    {" All done . . .",
     "Syntax: [file] [file ...] [/P]\r\n"
     "  Lists the fonts inside each file: FILE#N, offset, glyph size, how sure, found by.\r\n"
     "  /P draws a few glyphs of each font.",
     "Error: Some files cannot be opened!", "No font found."},
    "Usage: glyffind FILE... [/P]\n"
    "Lists the fonts inside each file (video BIOS dumps, font loaders, programs, games,\n"
    ".CPI code page files), one line each: FILE#N, the offset of the first glyph in\n"
    "hexadecimal, the glyph size (8x8 split in halves says which), how sure in percent\n"
    "and what found it (a CPI font's code page and device, or the shapes that fit).\n"
    "  /P  draws the glyphs A, g, 5 and a box-drawing cross of each font under its line\n"
    "Exit status: 0 fonts found, 1 syntax, 2 a file not opened (the others are listed),\n"
    "3 no font found; a failure while reading gives the run-time error.",
};

enum : uint8_t { ExitSyntax = 1, ExitCannotOpen = 2, ExitNoFont = 3 };

// The checks, in run order.
constexpr IoSite SizeChecked = {0x0000, 0x0134};
constexpr IoSite ReadChecked = {0x0000, 0x0171};
constexpr IoSite SourceClosed = {0x0000, 0x01A2};
constexpr IoSite LineChecked = {0x0000, 0x01D5};

// The glyphs /P draws; the cross stands for the upper half.
constexpr int PreviewCodes[] = {'A', 'g', '5', 0xC5};

struct GlyfFindRun {
  bool Preview;
  bool OpenFailed;
  bool AnyFound;
};
GlyfFindRun Run;

// Takes /P (also -P, in either case) from among the names.
bool TakePreviewOption() {
  const auto isPreview = [](const std::string& w) {
    return w.size() == 2 && (w[0] == '/' || w[0] == '-') && (w[1] == 'P' || w[1] == 'p');
  };
  const size_t before = Frame.Words.size();
  std::erase_if(Frame.Words, isPreview);
  return Frame.Words.size() != before;
}

// The file's bytes as far as MostSearchedBytes: mapped from the page cache where the host
// file can be, which spares a copy and keeps the search at the pace of reading; read
// into memory otherwise (a device, a mapping refused).
struct FileBytes {
  std::vector<uint8_t> Read;
  const uint8_t* Mapped = nullptr;
  size_t Size = 0;
  bool Cut = false;
  FileBytes() = default;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  ~FileBytes() {
    if (Mapped != nullptr) munmap(const_cast<uint8_t*>(Mapped), Size);
  }
  std::span<const uint8_t> Bytes() const { return Mapped != nullptr ? std::span(Mapped, Size) : std::span(Read); }
};

void MapHostFile(std::string_view name, FileBytes& file) {
  std::string hostPath;
  if (file.Size == 0 || DosHostPath(name, hostPath) != DosOk) return;
  const int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  void* at = mmap(nullptr, file.Size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (at == MAP_FAILED) return;
  madvise(at, file.Size, MADV_SEQUENTIAL);
  file.Mapped = static_cast<const uint8_t*>(at);
}

void ReadWholeFile(std::string_view name, DosHandle handle, FileBytes& file) {
  SourceSizeResult size = TakeSourceSize(handle);
  SetIoError(size.Error);
  CheckIo(SizeChecked);
  file.Cut = size.Size > MostSearchedBytes;
  file.Size = std::min(size.Size, MostSearchedBytes);
  MapHostFile(name, file);
  if (file.Mapped == nullptr && file.Size != 0) {
    file.Read.resize(file.Size);
    SourceRead r = ReadSource(handle, file.Read.data(), static_cast<uint32_t>(file.Size));
    if (r.Got < file.Size) SetIoError(r.Error);
  }
  CheckIo(ReadChecked);
  CloseFile(handle);
  CheckIo(SourceClosed);
}

// The glyphs side by side, "#" for ink, "." for none; a half that is not there is left out.
std::string PreviewText(const std::vector<uint8_t>& glyphs, const FoundFont& font) {
  std::vector<int> codes;
  for (int code : PreviewCodes) {
    const bool upper = code >= 128;
    if (upper ? font.Part == LowerHalf && font.UpperOffset == NoOffset : font.Part == UpperHalf) continue;
    codes.push_back(code);
  }
  std::string text;
  for (uint32_t r = 0; r < font.Height; ++r) {
    text += "   ";
    for (int code : codes) {
      const uint8_t row = glyphs[static_cast<size_t>(code) * font.Height + r];
      for (int bit = 7; bit >= 0; --bit) text += (row >> bit & 1) != 0 ? '#' : '.';
      text += "  ";
    }
    text.erase(text.find_last_not_of(' ') + 1);
    text += "\r\n";
  }
  return text;
}

void ListFile(const std::string& word) {
  DosHandle handle = 0;
  const std::string name = DosNameFromHost(word);
  if (!OpenSource(name, handle)) {
    Run.OpenFailed = true;
    WriteOutput("Error: Cannot open " + word + "!\r\n");
    CheckIo(LineChecked);
    return;
  }
  FileBytes file;
  ReadWholeFile(name, handle, file);
  const std::span<const uint8_t> bytes = file.Bytes();
  std::vector<FoundFont> found;
  FindFonts(bytes, found, IsProgramName(word));
  std::string text;
  if (file.Cut) text += word + ": only the first " + std::to_string(MostSearchedBytes >> 20) + " MiB searched\r\n";
  if (found.empty()) text += word + ": no font found\r\n";
  std::vector<uint8_t> glyphs;
  for (size_t n = 0; n < found.size(); ++n) {
    const FoundFont& font = found[n];
    text += word + "#" + std::to_string(n + 1) + " " + OffsetText(font.Offset) + " " + FoundShapeText(font) + " " +
            std::to_string(font.Score) + "% " + font.Reason;
    text += "\r\n";
    if (Run.Preview) {
      ReadFoundFont(bytes, font, glyphs);
      text += PreviewText(glyphs, font);
    }
  }
  Run.AnyFound = Run.AnyFound || !found.empty();
  WriteOutput(text);
  CheckIo(LineChecked);
}

}  // namespace

int main(int argc, char** argv) {
  StartConverter(argc, argv, GlyfFindTexts);
  Run.Preview = TakePreviewOption();
  if (ArgumentCount() == 0 ||
      std::any_of(Frame.Words.begin(), Frame.Words.end(), [](const std::string& w) { return w.empty(); }))
    ExitWithMessage(ExitSyntax);
  for (int n = 1; n <= ArgumentCount(); ++n) ListFile(Argument(n));
  WriteOutput("\r\n");
  CheckIo(LineChecked);
  if (Run.OpenFailed) ExitWithMessage(ExitCannotOpen);
  ExitWithMessage(Run.AnyFound ? 0 : ExitNoFont);
}
