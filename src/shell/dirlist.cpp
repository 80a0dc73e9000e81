// The directory list of the main screen: scanning, sorting, the list window, the
// highlight bar and the information panel.
#include "shell/dirlist.h"

#include <algorithm>
#include <new>

#include "fonts/fonts.h"
#include "host/dos.h"
#include "host/pc.h"
#include "host/replace.h"
#include "shell/shell.h"
#include "toolkit/toolkit.h"

// The extension of a bare name: from its first "." on, at most 4 characters, empty
// when there is none. The font file kind test uses it too.

namespace {

// The listed file kinds and their labels in the panel.
struct TypeLabel {
  std::string_view Extension;
  std::string_view Label;
};
constexpr std::array<TypeLabel, 6> TypeLabels = {{
    {".BAT", "MS-DOS batch"},
    {".BTM", "4DOS natch"},
    {".COM", "COM"},
    {".EXE", "EXE"},
    {".FON", "\"Bajtek\" font"},
    {".FNT", "\"MS-DOS\" font"},
}};

constexpr std::array<std::string_view, 12> MonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The list window inside the list box, and the panel's value column.
constexpr int ListLeft = 8, ListTop = 5, ListRight = 25, ListBottom = 11;
constexpr int PanelLeft = 18, PanelTop = 17, PanelRight = 37, PanelBottom = 22;
constexpr int ListedBelowHighlight = 5;
constexpr int PanelPathWidth = 19;

bool IsDirectory(const DirEntry& e) { return (e.Attr & DosAttrDirectory) != 0; }

const TypeLabel* FindFileType(std::string_view name) {
  std::string_view ext = NameExtension(name);
  for (const TypeLabel& t : TypeLabels)
    if (t.Extension == ext) return &t;
  return nullptr;
}

bool IsListed(const DosSearch& found) {
  return (found.Attr & DosAttrDirectory) != 0 || FindFileType(found.Name) != nullptr;
}

// A font file names its glyph size ("8x12 font"); one whose size is no font's keeps
// the label of its kind.
std::string FileTypeLabel(const DirEntry& e) {
  const uint32_t rows = IsDirectory(e) ? 0 : FontFileHeight(e.Name, static_cast<uint32_t>(e.Size));
  if (rows != 0) return "8x" + std::to_string(rows) + " font";
  const TypeLabel* type = FindFileType(e.Name);
  return std::string(type != nullptr ? type->Label : "?");
}

void LineBreak() { WriteText("\r\n"); }

// The day padded to 2, month name, two-digit year, hour padded to 3, minutes.
// A damaged month (0, 13 to 15) has no name and shows as "???".
std::string FormatDateTime(uint32_t dateTime) {
  uint16_t date = static_cast<uint16_t>(dateTime >> 16);
  uint16_t time = static_cast<uint16_t>(dateTime & 0xFFFF);
  unsigned day = date & 0x1F;
  unsigned month = (date >> 5) & 0x0F;
  unsigned year = 1980 + (date >> 9);
  unsigned hour = time >> 11;
  unsigned minute = (time >> 5) & 0x3F;

  std::string out = day < 10 ? " " : "";
  out += std::to_string(day);
  out += '-';
  out += (month >= 1 && month <= 12) ? MonthNames[month - 1] : "???";
  out += '-';
  out += ZeroPad(year % 100, 2);
  std::string hours = std::to_string(hour);
  out.append(3 - hours.size(), ' ');
  out += hours;
  out += ':';
  out += ZeroPad(minute, 2);
  return out;
}

}  // namespace

std::string_view NameExtension(std::string_view name) {
  size_t dot = name.find('.');
  if (dot == std::string_view::npos) return {};
  return name.substr(dot, 4);
}

void ScanDirectory() {
  EntryCount = 0;
  RemoveStaleSaveFiles();
  DosSearch found;
  uint16_t rc = DosFindFirst("*.*", DosAttrReadOnly | DosAttrDirectory | DosAttrArchive, found);
  while (rc == DosOk && EntryCount < MaxEntries) {
    if (IsListed(found) && found.Name != ".") {
      DirEntry* e = new (std::nothrow)
          DirEntry{found.Attr, (uint32_t{found.Date} << 16) | found.Time, static_cast<int32_t>(found.Size), found.Name};
      if (e == nullptr) RunTimeError(203);
      Entries[EntryCount++] = e;
    }
    rc = DosFindNext(found);
  }
}

void LeaveVanishedDirectory() {
  if (!DosLeaveVanishedDirectory()) return;
  std::string directory;
  DosCurrentDirectory(0, directory);
  ShowMessage("Directory gone, now in ", std::string(1, static_cast<char>('A' + DosCurrentDrive())) + ":\\" + directory,
              ".");
  RescanFlag = 1;
  RedrawFlag = 1;
  CurrentIndex = 0;
}

bool NameLess(const DirEntry& a, const DirEntry& b) {
  return std::lexicographical_compare(a.Name.begin(), a.Name.end(), b.Name.begin(), b.Name.end(),
                                      [](char x, char y) { return static_cast<uint8_t>(x) < static_cast<uint8_t>(y); });
}

void QuickSortEntries(int16_t first, int16_t last) {
  int i = first, j = last;
  const DirEntry* pivot = Entries[(first + last) / 2];
  do {
    while (EntryComparator(*Entries[i], *pivot)) ++i;
    while (EntryComparator(*pivot, *Entries[j])) --j;
    if (i <= j) {
      std::swap(Entries[i], Entries[j]);
      ++i;
      --j;
    }
  } while (i <= j);
  if (first < j) QuickSortEntries(first, static_cast<int16_t>(j));
  if (i < last) QuickSortEntries(static_cast<int16_t>(i), last);
}

void SortEntries() {
  if (EntryCount == 0 || EntryComparator == nullptr) return;
  QuickSortEntries(0, static_cast<int16_t>(EntryCount - 1));
}

// The count goes to 0 with the records, so that nothing can reach a released one
// before the next scan.
void FreeEntries() {
  for (uint16_t i = 0; i < EntryCount; ++i) {
    delete Entries[i];
    Entries[i] = nullptr;
  }
  EntryCount = 0;
}

const DirEntry* HighlightedEntry() { return CurrentIndex < EntryCount ? Entries[CurrentIndex] : nullptr; }

// A rescan may leave the list shorter than the selection. The list window is the
// first thing drawn in each turn, so the selection is brought back onto the last
// entry here (0 for an empty list), before the panel and the highlight read it.
void DrawList() {
  if (CurrentIndex >= EntryCount) CurrentIndex = EntryCount > 0 ? EntryCount - 1 : 0;

  SetWindow(ListLeft, ListTop, ListRight, ListBottom);
  SetBackground(7);
  SetTextColor(0);
  ClearWindow();
  LowIntensity();
  int end = std::min<int>(EntryCount, CurrentIndex + ListedBelowHighlight + 1);
  for (int i = CurrentIndex; i < end; ++i) {
    const DirEntry& e = *Entries[i];
    if (IsDirectory(e)) {
      // The name goes out plain: an alias such as LONGDI~1 holds the markup's
      // highlight character.
      WriteMarkup("~[~");
      WriteText(e.Name);
      WriteMarkup("~]~|");
    } else {
      WriteText(e.Name);
      LineBreak();
    }
  }
}

// With no highlighted entry there is no bar and no current file.
void DrawHighlight() {
  const DirEntry* e = HighlightedEntry();
  if (e == nullptr) {
    CurrentFile.clear();
    return;
  }
  CurrentFile = e->Name.substr(0, 12);
  std::string text = IsDirectory(*e) ? "[" + CurrentFile + "]" : CurrentFile;
  // A file's bar runs one cell past its name.
  int barRight = ListLeft + static_cast<int>(CurrentFile.size()) + (IsDirectory(*e) ? 1 : 0);
  SetWindow(ListLeft, ListTop, barRight, ListTop);
  SetBackground(0);
  ClearWindow();
  SetWindow(1, 1, ScreenColumns, ScreenRows);
  MoveCursor(ListLeft, ListTop);
  SetTextColor(15);
  WriteText(text);
  LineBreak();
  SetBackground(7);
  SetTextColor(0);
  LowIntensity();
}

// Lines past the sixth scroll the panel window up, so with two or three attribute
// lines the directory line leaves the panel. With no highlighted entry only the
// directory is shown.
void DrawInfoPanel() {
  SetWindow(PanelLeft, PanelTop, PanelRight, PanelBottom);
  SetBackground(7);
  SetTextColor(0);
  ClearWindow();
  LowIntensity();
  WriteText(ShortenPath(CurrentDir, PanelPathWidth));
  const DirEntry* e = HighlightedEntry();
  if (e == nullptr) return;
  LineBreak();
  WriteText(FileTypeLabel(*e));
  LineBreak();
  WriteText(e->Name);
  LineBreak();
  if (e->Attr & DosAttrDirectory) WriteText("directory\r\n");
  if (e->Attr & DosAttrArchive) WriteText("archive file\r\n");
  if (e->Attr & DosAttrReadOnly) WriteText("read-only file\r\n");
  // Shown unsigned: a file of 2 GiB or more is not a negative size.
  WriteText(std::to_string(static_cast<uint32_t>(e->Size)));
  LineBreak();
  WriteText(FormatDateTime(e->DateTime));
}

std::string ShortenPath(std::string_view path, int maximum) {
  size_t limit = static_cast<size_t>(std::max(maximum, 0));
  if (path.size() <= limit) return std::string(path);
  std::string shortened = "\\...\\";
  shortened += path.substr(std::min<size_t>(5, path.size()));
  return shortened.substr(0, limit);
}

std::string ZeroPad(uint32_t value, int width) {
  std::string out(static_cast<size_t>(std::max(width, 0)), '0');
  for (size_t i = out.size(); i-- > 0 && value != 0; value /= 10) out[i] = static_cast<char>('0' + value % 10);
  return out;
}
