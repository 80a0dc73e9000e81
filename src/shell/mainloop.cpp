// The main screen and the main key loop of the interactive shell.
#include <algorithm>
#include <chrono>
#include <string>

#include "fileops/fileops.h"
#include "fonts/fonts.h"
#include "host/dos.h"
#include "shell/dirlist.h"
#include "shell/shell.h"
#include "toolkit/help.h"
#include "toolkit/keycodes.h"
#include "toolkit/toolkit.h"

namespace {

constexpr std::string_view Title =
    "          GLYFDESK  version 1.2||    Character fonts for the EGA,|      MCGA and VGA text modes";

// One row per line of the key box, from row 6 to row 17; the label is highlighted.
struct KeyLine {
  std::string_view Label;
  std::string_view Text;
};
constexpr KeyLine KeyLines[] = {
    {"\x11\xC4\xD9", "- Load fonts"}, {"F1", " - Help"},         {"F2", " - Load built-in fonts"},
    {"F3", " - View fonts"},          {"F4", " - Edit fonts"},   {"F5", " - Copy"},
    {"F6", " - Print fonts"},         {"F7", " - Create fonts"}, {"F8", " - Delete"},
    {"", ""},                         {"F9", " - DOS shell"},    {"F10", "- Exit from program"},
};

constexpr std::string_view InfoLabels =
    "Information:||Directory   : |File type   : |File name   : |Attributes  : |Size        : |Date        : |";

// Names typed on the main screen: what was typed since the last pause of a second.
struct TypedName {
  std::string Prefix;
  std::chrono::steady_clock::time_point Last;
};
TypedName Typed;
constexpr auto TypingPause = std::chrono::seconds(1);

// The highlight goes to the first entry whose name starts with what was typed, in
// either case; with none it stays.
void JumpToTypedName(uint8_t key) {
  const auto now = std::chrono::steady_clock::now();
  if (now - Typed.Last >= TypingPause) Typed.Prefix.clear();
  Typed.Last = now;
  Typed.Prefix += static_cast<char>(key);
  const std::string prefix = DosUpperCase(Typed.Prefix);
  const auto found = std::find_if(Entries.begin(), Entries.end(),
                                  [&prefix](const DirEntry* e) { return e->Name.starts_with(prefix); });
  if (found != Entries.end()) CurrentIndex = static_cast<size_t>(found - Entries.begin());
}

void ReadCurrentDir() {
  std::string directory;
  DosCurrentDirectory(0, directory);
  CurrentDir = std::string(1, static_cast<char>('A' + DosCurrentDrive())) + ":\\" + directory;
  if (CurrentDir.size() > 79) CurrentDir.resize(79);
}

void EnterHighlighted() {
  const DirEntry* entry = HighlightedEntry();
  if (entry == nullptr) return;
  if (!ListedFileHolds(entry->Name)) return;
  if (entry->Attr & DosAttrDirectory) {
    // A directory that cannot be entered (no permission, vanished) is reported and
    // the list rebuilt; the shell keeps running.
    if (DosChangeDirectory(entry->Name) != DosOk) {
      ShowMessage("Cannot enter directory ", entry->Name, ".");
      RedrawFlag = 1;
      RescanFlag = 1;
      return;
    }
    RescanFlag = 1;
    CurrentIndex = 0;
    return;
  }
  std::string_view extension = NameExtension(entry->Name);
  if (extension == ".BAT" || extension == ".BTM")
    RunProgram(DosGetEnvironment("COMSPEC"), " /C " + entry->Name);
  else if (extension == ".COM" || extension == ".EXE")
    RunProgram(entry->Name, "");
  else if (FontKindOfName(CurrentFile) != KindOther)
    LoadFontFile(CurrentFile);
}

void DispatchExtendedKey(uint8_t scan) {
  // The keys that act on the highlighted file go ahead only while its name leads to
  // the file listed, before any dialog; the actions check again when they touch it.
  const bool onHighlighted = scan == ScanF3 || scan == ScanF4 || scan == ScanF5 || scan == ScanF6 || scan == ScanF8;
  if (onHighlighted && !ListedFileHolds(CurrentFile)) return;
  switch (scan) {
    case ScanF1:
      ShowHelp(HelpMainScreen);
      RescanFlag = 1;
      break;
    case ScanF2:
      // The failure message box covers part of the main screen.
      LoadBuiltInFont(true);
      if (BuiltInFontFailed) RedrawFlag = 1;
      break;
    case ScanF3:
      // Any other file the list shows may hold fonts: a ROM, a program, a .CPI file.
      if (FontKindOfName(CurrentFile) != KindOther) ViewFont(CurrentFile);
      else if (!HighlightedIsFolder()) ListFoundFonts(CurrentFile);
      break;
    case ScanF4: EditFont(CurrentFile); break;
    case ScanF5: CopyFile(CurrentFile); break;
    case ScanF6: PrintDialog(CurrentFile); break;
    case ScanF7: CreateDialog(); break;
    case ScanF8: DeleteFile(CurrentFile); break;
    case ScanF9: DosShell(); break;
    case ScanF10: ExitFlag = 1; break;
    case ScanHome: CurrentIndex = 0; break;
    case ScanUp:
      if (CurrentIndex > 0) --CurrentIndex;
      break;
    case ScanEnd: CurrentIndex = Entries.empty() ? 0 : Entries.size() - 1; break;
    case ScanDown:
      if (CurrentIndex + 1 < Entries.size()) ++CurrentIndex;
      break;
    case ScanPgUp: CurrentIndex -= std::min(CurrentIndex, ListPageEntries); break;
    case ScanPgDn:
      if (!Entries.empty()) CurrentIndex = std::min(CurrentIndex + ListPageEntries, Entries.size() - 1);
      break;
    default: break;
  }
}

}  // namespace

void DrawMainScreen() {
  SetWindow(1, 1, 80, 25);
  ResetHighlight();
  SetBackground(1);
  ClearWindow();
  SetTextColor(15);
  LowIntensity();

  SetWindow(42, 21, 79, 24);
  WriteMarkup(Title);

  SetWindow(1, 1, 80, 25);
  SetBackground(7);
  SetTextColor(0);
  DrawBox(6, 3, 26, 12, SingleBox, 0);
  ClearWindow();
  SetWindow(1, 1, 80, 25);
  DrawBox(40, 4, 80, 19, DoubleBox, 0);
  ClearWindow();
  SetWindow(1, 1, 80, 25);
  DrawBox(1, 14, 38, 25, DoubleBox, 0);
  ClearWindow();

  SetWindow(42, 6, 79, 17);
  SetMarkupMode(ColourMode);
  for (size_t i = 0; i < std::size(KeyLines); ++i) {
    const KeyLine& k = KeyLines[i];
    std::string line = k.Label.empty() ? std::string() : " ~" + std::string(k.Label) + "~" + std::string(k.Text);
    if (i + 1 < std::size(KeyLines)) line += '|';
    WriteMarkup(line);
  }

  SetWindow(4, 15, 38, 24);
  WriteMarkup(InfoLabels);
  SetWindow(1, 1, 80, 25);
}

void MainLoop() {
  do {
    // The directory is read again when an action asks for it, or when it changed
    // from outside (removed too) in a way the list cannot follow name by name. A key
    // acts on the list as it was shown; a change from outside shows after it.
    if (RescanFlag == 1 || TakeOutsideChanges()) {
      const std::string listed = CurrentDir;
      LeaveVanishedDirectory();
      RebuildList();
      ReadCurrentDir();
      // A name typed goes with the folder it was typed in.
      if (CurrentDir != listed) Typed.Prefix.clear();
    }
    if (RedrawFlag == 1) DrawMainScreen();
    RescanFlag = 0;
    RedrawFlag = 0;
    DrawList();
    DrawInfoPanel();
    DrawHighlight();
    SetWindow(8, 5, 25, 11);

    LastKey = ReadKeyCode();
    // Characters of names type a name; any other key ends it.
    const bool typing = LastKey > KeySpace && LastKey != 127;
    if (!typing) Typed.Prefix.clear();
    if (LastKey == KeyEnter)
      EnterHighlighted();
    else if (LastKey == 0)
      DispatchExtendedKey(ReadKeyCode());
    else if (typing)
      JumpToTypedName(LastKey);
  } while (!(LastKey == 0 && ExitFlag == 1));
}
