// Saving the edited font. The file kind follows the name's extension, and the file
// on disk is replaced in one step or not at all, unless its other hard links or its
// directory call for writing it in place.
#include "fonts/fontsave.h"

#include "fonts/editor.h"
#include "fonts/fonts.h"
#include "state/state.h"
#include "toolkit/toolkit.h"

namespace {

// The save-as box, drawn like the copy dialog. Returns the typed name in MS-DOS
// form (upper case, "\" separators, no surrounding blanks); empty when cancelled.
// shownName: the font's own; backTo: the screen an empty line goes back to.
std::string AskFileName(std::string_view shownName, std::string_view backTo) {
  SetWindow(1, 1, 80, 25);
  OpenNameBox();
  ResetHighlight();
  SetMarkupMode(ColourMode);
  WriteMarkup("\tWhere to save the font (");
  WriteText(BaseName(shownName));
  WriteMarkup(") :");
  // Esc only erases what was typed; an empty line is the way back.
  SetWindow(1, 1, 80, 25);
  MoveCursor(23, 13);
  WriteText(" Enter on an empty line: back to the " + std::string(backTo) + " ");
  SetWindow(12, 10, 68, 12);
  MoveCursor(1, 2);
  WriteMarkup("~");
  std::string answer;  // stays empty when the name is too long for the field
  ReadName(answer);
  HideCursor();
  ResetHighlight();
  SetMarkupMode(IntensityMode);
  SetWindow(1, 1, 80, 25);
  return TypedDosName(answer);
}

// A new file of the kind the name gives; false, with the reason shown, when the kind
// cannot hold the font.
bool NewFontBytes(std::string_view name, FontKind kind, const Cp437Font& font, std::vector<uint8_t>& bytes) {
  bytes = MakeFontFile(kind, font, BaseName(name), false, DeskCodePage(), 2);
  if (!bytes.empty()) return true;
  ShowMessage("I cannot save the font as ", name,
              kind == KindHex ? "| A HEX font holds glyphs of 16 rows only." : "| Not enough memory, or libpng is missing.");
  return false;
}

// The name typed for a new file, with .FNT where it has no extension; empty when
// none was typed or it names no font kind (said in a message).
std::string AskFontName(std::string_view shownName, std::string_view backTo) {
  std::string name = AskFileName(shownName, backTo);
  if (name.empty()) return name;
  AddFontExtension(name);
  if (const FontKind kind = FontKindOfName(name); kind == KindOther || kind == KindFound) {
    ShowMessage("Save as a font file only!| .FNT .FON .PSF .PSF.GZ .BDF .PNG .HEX .H .C .TTF .OTB");
    return {};
  }
  return name;
}

// Header, glyph table and, when the file read is saved
// over, the bytes it had after its table.
std::vector<uint8_t> FontFileBytes(int header, bool savedOver) {
  std::vector<uint8_t> bytes;
  if (header == FonHeaderSize) {
    if (Editor.Origin.Header.size() == FonHeaderSize) bytes = Editor.Origin.Header;
    else bytes.assign(FonHeaderSize, 0);
  }
  bytes.insert(bytes.end(), FontBuffer.begin(), FontBuffer.end());
  if (savedOver) bytes.insert(bytes.end(), Editor.Origin.Tail.begin(), Editor.Origin.Tail.end());
  return bytes;
}

// The file's bytes for a name of any kind: a font file as above; the file read, of
// another format, written back with the glyphs changed; any other file made anew in
// the format of its name. False, with the reason shown, when the kind cannot hold the
// font.
bool FontBytesFor(std::string_view name, FontKind kind, bool savedOver, std::vector<uint8_t>& bytes) {
  if (IsFontFileKind(kind)) {
    bytes = FontFileBytes(FontHeaderSize(name), savedOver);
    return true;
  }
  Cp437Font font;
  StartCp437Font(font, MatrixHeight, true);
  font.Glyphs = FontBuffer;
  if (!savedOver || Editor.Origin.Source.Kind != kind) return NewFontBytes(name, kind, font, bytes);
  std::string why;
  if (WriteFontBack(Editor.Origin.Source, font, bytes, why)) return true;
  ShowMessage("I cannot save the font as ", name, "| " + why);
  return false;
}

// ask: the question comes before an existing file is replaced. The editor's own file
// (F2) is the host file it read or last saved, whatever its name's alias leads to now.
bool SaveFont(std::string_view name, bool ask) {
  const bool ownFile = !ask && !Editor.Origin.HostPath.empty();
  std::string hostPath = Editor.Origin.HostPath;
  if (!ownFile && DosHostPath(name, hostPath) != DosOk) hostPath.clear();  // a new file
  const bool savedOver = !Editor.Origin.HostPath.empty() && hostPath == Editor.Origin.HostPath;
  // The editor's own file keeps the kind it was read as, whatever its name says now.
  const FontKind kind = savedOver && Editor.Origin.Source.Kind != KindOther ? Editor.Origin.Source.Kind
                                                                            : FontKindOfName(name);
  std::vector<uint8_t> bytes;
  if (!FontBytesFor(name, kind, savedOver, bytes)) return false;
  DosFileIdentity own = Editor.Origin.File;
  if (!SaveWholeFile(name, name, bytes.data(), bytes.size(), ask, ownFile ? &hostPath : nullptr, &own)) return false;
  Editor.Origin.File = own;
  Editor.SavedFont = FontBuffer;
  // A new file is the editor's own from now on.
  if (!savedOver) {
    if (DosHostPath(name, Editor.Origin.HostPath) != DosOk) Editor.Origin.HostPath.clear();
    Editor.Origin.Tail.clear();
  }
  // What the file holds now is what the next save writes back into.
  Editor.Origin.Source = FontSource{};
  if (!IsFontFileKind(kind) && ReadFontSource(kind, bytes, false, DeskCodePage(), Editor.Origin.Source) != FontOk)
    Editor.Origin.Source = FontSource{};
  // The directory has a new or changed file: the list and its panel must show it.
  RescanFlag = 1;
  return true;
}

}  // namespace

void KeepFontOrigin(std::string_view name) {
  Editor.Origin = FontOrigin{};
  // A font inside another file is never written back: no file is its own.
  if (FontKindOfName(name) == KindFound) {
    Editor.Origin.Source = std::move(FormatSource);
    return;
  }
  if (DosHostPath(name, Editor.Origin.HostPath) != DosOk) Editor.Origin.HostPath.clear();
  // A font of another format was read whole: its record holds all the file has.
  const bool otherFormat = !IsFontFileKind(FontKindOfName(name));
  if (otherFormat) Editor.Origin.Source = std::move(FormatSource);
  const int header = otherFormat ? 0 : FontHeaderSize(name);
  DosHandle file = 0;
  uint32_t size = 0;
  uint32_t position = 0;
  CheckDos(DosOpen(name, DosReadOnlyAccess, file));
  // The file F2 alone may replace: the one open here, whatever takes the name later.
  if (DosHandleIdentity(file, Editor.Origin.File) != DosOk) Editor.Origin.File = {};
  CheckDos(DosSeek(file, 0, DosSeekEnd, size));
  if (header > 0) {
    Editor.Origin.Header.resize(header);
    CheckDos(DosSeek(file, 0, DosSeekStart, position));
    ReadFileBytes(file, Editor.Origin.Header.data(), header);
  }
  const uint32_t tableEnd = static_cast<uint32_t>(header) + 256u * MatrixHeight;
  if (!otherFormat && size > tableEnd) {
    Editor.Origin.Tail.resize(size - tableEnd);
    CheckDos(DosSeek(file, static_cast<int32_t>(tableEnd), DosSeekStart, position));
    ReadFileBytes(file, Editor.Origin.Tail.data(), size - tableEnd);
  }
  CheckDos(DosClose(file));
}

void SaveFontKey() {
  // A new font asks for its name; a real NONAME.FNT that was opened saves as any file.
  // So does a font inside another file, which is read only.
  if ((Editor.FileName == NewFontName && Editor.Origin.HostPath.empty()) || Editor.Origin.Source.Kind == KindFound)
    SaveFontAsKey();
  else SaveFont(Editor.FileName, false);
}

void SaveFontAsKey() {
  const std::string name = AskFontName(Editor.FileName, "editor");
  if (!name.empty() && SaveFont(name, true)) Editor.FileName = name;
}

void SaveGlyphTableAs(const std::vector<uint8_t>& table, uint8_t height, std::string_view shownName) {
  const std::string name = AskFontName(shownName, "viewer");
  if (name.empty()) return;
  Cp437Font font;
  StartCp437Font(font, height, true);
  font.Glyphs = table;
  std::vector<uint8_t> bytes;
  if (!NewFontBytes(name, FontKindOfName(name), font, bytes)) return;
  if (SaveWholeFile(name, name, bytes.data(), bytes.size(), true)) RescanFlag = 1;
}

