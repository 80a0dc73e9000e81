// Font files, the font buffer and the character generator.
#include <algorithm>
#include <array>
#include <string>

#include "fonts/fonts.h"
#include "formats/foundsource.h"
#include "host/dos.h"
#include "host/pc.h"
#include "list/listed.h"
#include "toolkit/paths.h"
#include "toolkit/toolkit.h"

std::vector<uint8_t> FontBuffer;
FontSource FormatSource;

int FontHeaderSize(std::string_view name) { return FontHeaderOfExtension(NameExtension(BaseName(name))); }

uint32_t FontFileHeight(std::string_view name, uint32_t size) {
  const int header = FontHeaderSize(name);
  if (header < 0) return 0;
  const uint32_t rows = FontFileRows(size, header);
  return AcceptedHeight(rows) ? rows : 0;
}

FontKind FontKindOfName(std::string_view name) {
  if (FoundSource found; ParseFoundSource(name, found)) return KindFound;
  if (const int header = FontHeaderSize(name); header >= 0) return header == 0 ? KindFnt : KindFon;
  std::string hostPath;
  if (DosHostPath(name, hostPath) != DosOk) return KindOther;
  const FontKind kind = KindOfName(hostPath.substr(hostPath.rfind('/') + 1));
  return IsFontFileKind(kind) ? KindOther : kind;
}

void AddFontExtension(std::string& name) {
  if (BaseName(name).find('.') == std::string_view::npos) name += ".FNT";
}

std::string ShownFilePath(std::string_view name) {
  if (FoundSource found; ParseFoundSource(name, found)) return FoundSourceName(found, ShownFilePath(found.File));
  std::string path = ExpandPath(name);
  std::string hostPath;
  if (DosHostPath(name, hostPath) != DosOk) return path;
  // A name MS-DOS shows as it is stays as the list shows it; an alias, or a long
  // name typed on the command line, gives way to the host's own.
  const std::string_view shown = BaseName(path);
  const size_t dot = shown.find('.');
  const bool shortName = (dot == std::string_view::npos ? shown.size() <= 8
                                                        : dot <= 8 && shown.size() - dot <= 4 &&
                                                              shown.find('.', dot + 1) == std::string_view::npos);
  const std::string_view hostName = std::string_view(hostPath).substr(hostPath.rfind('/') + 1);
  if (shortName && DosUpperCase(DosShownName(hostName)) == shown) return path;
  return path.substr(0, path.size() - shown.size()) + std::string(hostName);
}

void CheckDos(uint16_t code) {
  if (code != DosOk) RunTimeError(code);
}

void ReadFileBytes(DosHandle handle, void* buffer, uint32_t count) {
  uint32_t done = 0;
  CheckDos(DosRead(handle, buffer, count, done));
  if (done != count) RunTimeError(DosReadPastEnd);
}

static_assert(MaxFontHeight == MaxGlyphRows, "a font's glyphs fit the generator's");

namespace {

// An unknown GLYFDESK_CODEPAGE is told at start, before the screen is taken.
[[maybe_unused]] const uint16_t StartCodePage = DeskCodePage();

// An EGA's cells are at most 14 scan lines (350 lines for 25 rows).
constexpr uint8_t EgaMaxHeight = 14;

// Row of glyph 0 and the pixels inverted there, per matrix height.
struct GlyphZeroMark {
  uint8_t Height;
  uint8_t Row;
  uint8_t Mask;
};
constexpr std::array<GlyphZeroMark, 5> GlyphZeroMarks = {{
    {8, 6, 0x80},
    {10, 6, 0xA0},
    {11, 6, 0xB0},
    {14, 6, 0xE0},
    {16, 7, 0x01},
}};

void CloseFontFile(DosHandle handle) {
  if (uint16_t rc = DosClose(handle)) RunTimeError(rc);
}

FontReadResult RefuseFontFile(DosHandle handle, FontReadResult code, bool report, std::string_view message,
                              std::string_view name = {}, std::string_view after = {}) {
  if (report) ShowMessage(message, name, after);
  CloseFontFile(handle);
  return code;
}

// What follows the name in "Error opening file X": the host's reason on the row
// under it, where it has one.
std::string OpenFailureAfter(uint16_t failed) {
  const std::string_view words = DosErrorWords(failed);
  return words.empty() ? std::string(".") : ".| " + std::string(words);
}

// What a reader's refusal says, after "File X is not a PSF font." (a PNG's own fault
// comes from the reader).
std::string_view RefusalWords(FontStatus status) {
  switch (status) {
    case FontNotEightWide: return "Its glyphs are not 8 pixels wide.";
    case FontBadHeight: return "Its glyphs are not 1 to 32 rows high.";
    case FontTooFewGlyphs: return "It has fewer than 256 glyphs.";
    case FontDamagedTable: return "Its Unicode table is damaged.";
    case FontOtherCharset: return "It is neither in Unicode nor in code page 437.";
    default: return "It is damaged or of another kind.";
  }
}

void ReleaseFontBuffer() {
  FontBuffer.clear();
  FontBuffer.shrink_to_fit();
}

}  // namespace

// The file is opened for reading only, so fonts with the read-only attribute load
// and show.
FontReadResult OpenFontFile(std::string_view name, DosHandle& handle, int& header, uint32_t& rows, bool report) {
  rows = 0;
  header = FontHeaderSize(name);
  if (header < 0) return FontNotFontName;
  if (const uint16_t failed = DosOpen(name, DosReadOnlyAccess, handle)) {
    if (report) ShowMessage("Error opening file ", name, OpenFailureAfter(failed));
    return FontCannotOpen;
  }
  uint32_t size;
  if (uint16_t rc = DosSeek(handle, 0, DosSeekEnd, size)) RunTimeError(rc);
  rows = FontFileRows(size, header);
  if (!AcceptedHeight(rows))
    return RefuseFontFile(handle, FontBadSize, report, "Incorrect size of file ", name,
                          "!| A font has 256 x (1 to 32) bytes, a .FON 20 bytes more.");
  return FontRead;
}

FontReadResult ReadFontTable(std::string_view name, std::vector<uint8_t>& font, uint8_t& height, bool report) {
  DosHandle handle;
  int header;
  uint32_t rows;
  const FontReadResult opened = OpenFontFile(name, handle, header, rows, report);
  // The height takes the low byte of the file's rows, also when they are refused.
  if (opened == FontRead || opened == FontBadSize) height = static_cast<uint8_t>(rows);
  if (opened != FontRead) return opened;

  const uint32_t wanted = 256u * rows;
  std::vector<uint8_t> table(wanted, 0);
  uint32_t position;
  if (uint16_t rc = DosSeek(handle, header, DosSeekStart, position)) RunTimeError(rc);
  uint32_t done = 0;
  if (uint16_t rc = DosRead(handle, table.data(), wanted, done)) RunTimeError(rc);
  if (done < wanted) return RefuseFontFile(handle, FontShortRead, report, "Error reading file!");
  CloseFontFile(handle);
  font = std::move(table);
  return FontRead;
}

namespace {

// The file read whole into source: FontRead, else the failure with the words a message
// gives for it (before: what comes before the name, after: what follows it).
FontReadResult ReadFormatSource(std::string_view name, FontKind kind, FontSource& source, std::string& before,
                                std::string& after) {
  DosHandle handle;
  before = "File ";
  // A font inside another file is read from that file, as far as the finder searches.
  FoundSource found;
  const bool inside = kind == KindFound && ParseFoundSource(name, found);
  if (const uint16_t failed = DosOpen(inside ? std::string_view(found.File) : name, DosReadOnlyAccess, handle)) {
    before = "Error opening file ";
    after = OpenFailureAfter(failed);
    return FontCannotOpen;
  }
  after = " is not a " + std::string(KindNoun(kind)) + ".| ";
  uint32_t size = 0;
  uint32_t position = 0;
  CheckDos(DosSeek(handle, 0, DosSeekEnd, size));
  if (inside) size = std::min(size, MaxSourceBytes(kind));
  if (size > MaxSourceBytes(kind)) {
    after += "It is larger than any font of its kind.";
    CloseFontFile(handle);
    return FontRefused;
  }
  std::vector<uint8_t> bytes(size);
  CheckDos(DosSeek(handle, 0, DosSeekStart, position));
  uint32_t done = 0;
  CheckDos(DosRead(handle, bytes.data(), size, done));
  CloseFontFile(handle);
  if (done < size) {
    before = "Error reading file ";
    after = "!";
    return FontShortRead;
  }
  const FontStatus status = inside ? ReadFoundSource(found, bytes, source)
                                   : ReadFontSource(kind, std::move(bytes), false, DeskCodePage(), source);
  if (status != FontOk) {
    after += source.Why.empty() ? std::string(RefusalWords(status)) : source.Why;
    return FontRefused;
  }
  return FontRead;
}

}  // namespace

FontReadResult ReadFormatFont(std::string_view name, FontKind kind, std::vector<uint8_t>& font, uint8_t& height,
                              bool report) {
  FontSource source;
  std::string before, after;
  const FontReadResult read = ReadFormatSource(name, kind, source, before, after);
  if (read != FontRead) {
    if (report) ShowMessage(before, name, after);
    return read;
  }
  font = source.Font.Glyphs;
  height = static_cast<uint8_t>(source.Font.Height);
  FormatSource = std::move(source);
  return FontRead;
}

std::string FormatFontSummary(std::string_view name, FontKind kind) {
  FontSource source;
  std::string before, after;
  if (ReadFormatSource(name, kind, source, before, after) == FontRead) return source.Summary;
  // The message's second row says why.
  const size_t bar = after.find("| ");
  return bar == std::string::npos ? before + std::string(name) + after : after.substr(bar + 2);
}

FontReadResult ReadListedFont(std::string_view name, std::vector<uint8_t>& font, uint8_t& height, bool report) {
  const FontKind kind = FontKindOfName(name);
  FoundSource found;
  const std::string_view file = ParseFoundSource(name, found) ? std::string_view(found.File) : name;
  if (kind != KindOther && !ListedFileHolds(file)) return FontMoved;
  if (kind == KindOther || IsFontFileKind(kind)) return ReadFontTable(name, font, height, report);
  return ReadFormatFont(name, kind, font, height, report);
}

FontReadResult ReadFontFile(std::string_view name, bool report) {
  if (HighlightedIsFolder()) return FontIsFolder;
  // The refused file's height stays set in the matrix.
  return ReadListedFont(name, FontBuffer, MatrixHeight, report);
}

// A failure shows its message, over the main screen, which is then drawn anew, and
// leaves the character generator as it was.
void LoadFontFile(std::string_view name) {
  if (ReadFontFile(name, true) != FontRead) {
    RedrawFlag = 1;
    return;
  }
  const uint8_t height = MatrixHeight;
  if (AdapterClass == ClassEga && height > EgaMaxHeight) {
    ReleaseFontBuffer();
    RedrawFlag = 1;
    ShowMessage("Incorrect height!| The font has ", std::to_string(height), " rows; an EGA shows at most 14.");
    return;
  }
  if (AdapterClass == ClassMcga || AdapterClass == ClassVga) MarkGlyphZero();
  PutFontInGenerator(FontBuffer.data(), height);
  ReleaseFontBuffer();
}

void PutFontInGenerator(const uint8_t* table, uint8_t height) {
  uint16_t cells = 0;
  uint8_t lastRow = 0;
  VideoFontInformation(cells, lastRow);
  if (height > cells) {
    // The cells grow to the font's height, as function 11h/10h sets them; it also
    // gives the cursor its underline, and the program keeps its own hidden.
    VideoLoadFont(table, height, true);
    VideoSetBlockSpecifier(0);
    HideCursor();
  } else {
    // A lower font stands over a blank font of the cells' height, so the rows
    // beneath its glyphs are empty.
    std::vector<uint8_t> blank(256u * cells, 0);
    LoadCharGenerator(blank.data(), static_cast<uint8_t>(cells));
    LoadCharGenerator(table, height);
  }
}

// Font block 0, without changing the display's scan lines per row.
void LoadCharGenerator(const uint8_t* table, uint8_t height) {
  VideoLoadFont(table, height, false);
  VideoSetBlockSpecifier(0);
}

void MarkGlyphZero() {
  for (const GlyphZeroMark& m : GlyphZeroMarks)
    if (m.Height == MatrixHeight && m.Row < FontBuffer.size()) FontBuffer[m.Row] ^= m.Mask;
}
