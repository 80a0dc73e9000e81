// The directory list of the main screen: scanning, sorting, the list window, the
// highlight bar and the information panel.
#include "shell/dirlist.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

#include "fonts/fonts.h"
#include "host/dos.h"
#include "host/pc.h"
#include "host/replace.h"
#include "shell/shell.h"
#include "toolkit/toolkit.h"

namespace {

// The listed file kinds and their labels in the panel.
struct TypeLabel {
  std::string_view Extension;
  std::string_view Label;
};
constexpr std::array<TypeLabel, 9> TypeLabels = {{
    {".BAT", "MS-DOS batch"},
    // Video BIOS dumps and code page files: F3 lists the fonts inside.
    {".BIN", "font container"},
    {".CPI", "font container"},
    {".ROM", "font container"},
    {".BTM", "4DOS batch"},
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
constexpr int PanelPathWidth = 19;
constexpr int PanelValueWidth = PanelRight - PanelLeft + 1;
// The panel's rows, one value beside each label.
enum PanelRow { DirectoryRow = 1, TypeRow, NameRow, AttributeRow, SizeRow, DateRow };
// The rows below the labels where an alias's host name and what a font of another
// format holds show, across the box.
constexpr int HostNameLeft = 4, HostNameRight = 37, HostNameRow = 23, SummaryRow = 24;

// The directory as it was listed: later stamps tell whether it changed since.
struct {
  bool Known = false;
  DosDirStamp Stamp;
} Listed;

bool IsDirectory(const DirEntry& e) { return (e.Attr & DosAttrDirectory) != 0; }

const TypeLabel* FindFileType(std::string_view name) {
  std::string_view ext = NameExtension(name);
  for (const TypeLabel& t : TypeLabels)
    if (t.Extension == ext) return &t;
  return nullptr;
}

// Fonts of other formats are told by the host's own name: an alias keeps only the
// last extension (.GZ of .PSF.GZ).
bool IsListed(const DosListedName& found) {
  return (found.Attr & DosAttrDirectory) != 0 || FindFileType(found.Name) != nullptr ||
         KindOfName(found.HostName) != KindOther;
}

// The record of a listed name, read further when it is first shown.
DirEntry ScannedEntry(DosListedName& found) {
  return {found.Attr, 0, 0, std::move(found.Name), {.HostName = std::move(found.HostName)}, false};
}

bool EntryBefore(const DirEntry* a, const DirEntry* b) { return EntryComparator(*a, *b); }

// The place of a record in the sorted list, found by its name.
size_t PlaceOf(const DirEntry* entry) {
  auto [first, last] = std::equal_range(Entries.begin(), Entries.end(), entry, EntryBefore);
  return static_cast<size_t>(std::find(first, last, entry) - Entries.begin());
}

// Where the highlight goes when the list changes under it in the same directory: to
// the entry of its own file; when that went, to the first entry after it in the list
// as the user saw it whose file is still listed; with none after it, to the nearest
// before it. So a file that goes never hands the highlight to one that came since the
// list was shown, however often others come and go. nowListed gives the record
// listed now for the file of a shown entry (by its place in the shown list), nullptr
// when it went; nullptr when nothing shown is left.
const DirEntry* HighlightTarget(const std::vector<DirEntry*>& shown, size_t at,
                                const std::function<const DirEntry*(size_t)>& nowListed) {
  for (size_t i = at; i < shown.size(); ++i)
    if (const DirEntry* now = nowListed(i)) return now;
  for (size_t i = at; i-- > 0;)
    if (const DirEntry* now = nowListed(i)) return now;
  return nullptr;
}

// With no target, where the highlighted entry stood in the order (past the end, the
// last entry: the list window brings it back).
void PlaceHighlight(const DirEntry* target, const DirEntry& was) {
  CurrentIndex = target != nullptr ? PlaceOf(target)
                                   : static_cast<size_t>(std::lower_bound(Entries.begin(), Entries.end(), &was,
                                                                          EntryBefore) -
                                                         Entries.begin());
}

// Applies the names that came and went to the sorted list, record by record; false
// when the list cannot follow them (no order to keep, or a name that came is listed).
bool FollowChanges(std::vector<DosListedName>& came, const std::vector<DosListedName>& went) {
  if (EntryComparator == nullptr) return false;
  std::vector<size_t> gone;  // places in the list
  for (const DosListedName& w : went) {
    const DirEntry key{0, 0, 0, w.Name};
    auto [first, last] = std::equal_range(Entries.begin(), Entries.end(), &key, EntryBefore);
    for (auto e = first; e != last; ++e)
      if ((*e)->File.HostName == w.HostName) gone.push_back(static_cast<size_t>(e - Entries.begin()));
  }
  std::sort(gone.begin(), gone.end());
  gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
  auto isGone = [&gone](size_t place) { return std::binary_search(gone.begin(), gone.end(), place); };
  std::vector<DirEntry*> fresh;
  for (DosListedName& c : came)
    if (IsListed(c)) fresh.push_back(NewEntry(ScannedEntry(c)));
  std::sort(fresh.begin(), fresh.end(), EntryBefore);
  for (const DirEntry* e : fresh) {
    auto [first, last] = std::equal_range(Entries.begin(), Entries.end(), e, EntryBefore);
    for (auto same = first; same != last; ++same)
      if (!isGone(static_cast<size_t>(same - Entries.begin()))) {
        FreeEntries(fresh);
        return false;
      }
  }

  const DirEntry* target = nullptr;
  const bool highlighted = CurrentIndex < Entries.size();
  const DirEntry was = highlighted ? *Entries[CurrentIndex] : DirEntry{};
  if (highlighted)
    target = HighlightTarget(Entries, CurrentIndex, [&](size_t place) -> const DirEntry* {
      if (!isGone(place)) return Entries[place];
      // Gone and back: another file under the name, in the same place.
      auto back = std::find_if(fresh.begin(), fresh.end(), [&](const DirEntry* f) {
        return f->File.HostName == Entries[place]->File.HostName;
      });
      return back != fresh.end() ? *back : nullptr;
    });

  if (!gone.empty()) {
    // The records between two that went move down together.
    auto to = Entries.begin() + static_cast<ptrdiff_t>(gone.front());
    for (size_t k = 0; k < gone.size(); ++k) {
      delete Entries[gone[k]];
      const size_t end = k + 1 < gone.size() ? gone[k + 1] : Entries.size();
      to = std::move(Entries.begin() + static_cast<ptrdiff_t>(gone[k] + 1), Entries.begin() + static_cast<ptrdiff_t>(end),
                     to);
    }
    Entries.erase(to, Entries.end());
  }
  if (!fresh.empty()) {
    // Each in its place, the records after it moved up once.
    std::vector<size_t> places;
    for (const DirEntry* e : fresh)
      places.push_back(static_cast<size_t>(std::upper_bound(Entries.begin(), Entries.end(), e, EntryBefore) -
                                           Entries.begin()));
    size_t from = Entries.size();
    Entries.resize(from + fresh.size());
    auto to = Entries.end();
    for (size_t k = fresh.size(); k-- > 0;) {
      to = std::move_backward(Entries.begin() + static_cast<ptrdiff_t>(places[k]),
                              Entries.begin() + static_cast<ptrdiff_t>(from), to);
      from = places[k];
      *--to = fresh[k];
    }
  }
  if (highlighted) PlaceHighlight(target, was);
  return true;
}

// The font of another format an entry is, by its host name; KindOther for the rest.
FontKind OtherFormatOf(const DirEntry& e) {
  if (IsDirectory(e)) return KindOther;
  const FontKind kind = KindOfName(e.File.HostName);
  return IsFontFileKind(kind) ? KindOther : kind;
}

// A font file names its glyph size ("8x12 font"); one whose size is no font's keeps
// the label of its kind; a font of another format names its format.
std::string FileTypeLabel(const DirEntry& e) {
  const uint32_t rows = IsDirectory(e) ? 0 : FontFileHeight(e.Name, static_cast<uint32_t>(e.Size));
  if (rows != 0) return "8x" + std::to_string(rows) + " font";
  if (const TypeLabel* type = FindFileType(e.Name)) return std::string(type->Label);
  const FontKind kind = OtherFormatOf(e);
  return kind != KindOther ? std::string(KindNoun(kind)) : "?";
}

// What a font of another format holds, read once for each file as the list shows
// it: a file is known by its host name, size and time.
std::string FormatSummaryOf(const DirEntry& e) {
  static std::unordered_map<std::string, std::string> known;
  const FontKind kind = OtherFormatOf(e);
  if (kind == KindOther) return {};
  const std::string key = e.File.HostName + '/' + std::to_string(e.Size) + '/' + std::to_string(e.DateTime);
  if (auto found = known.find(key); found != known.end()) return found->second;
  // Enough for the folders a user goes through; a folder of thousands starts afresh.
  if (known.size() >= 4096) known.clear();
  return known[key] = FormatFontSummary(e.Name, kind);
}

void LineBreak() { WriteText("\r\n"); }

// Text cut to the width, its end as "..." when it is longer.
std::string CutToWidth(std::string_view text, size_t width) {
  if (text.size() <= width) return std::string(text);
  return std::string(text.substr(0, width > 3 ? width - 3 : 0)) + std::string("...").substr(0, width);
}

// One attribute keeps its own words; several share the row.
std::string AttributeText(uint8_t attr) {
  struct Word {
    uint8_t Bit;
    std::string_view Alone;
    std::string_view Shared;
  };
  constexpr Word Words[] = {{DosAttrReadOnly, "read-only file", "read-only"},
                            {DosAttrArchive, "archive file", "archive"},
                            {DosAttrDirectory, "directory", "directory"}};
  std::string text;
  std::string_view alone;
  int count = 0;
  for (const Word& w : Words) {
    if ((attr & w.Bit) == 0) continue;
    if (count++ > 0) text += ", ";
    text += w.Shared;
    alone = w.Alone;
  }
  return count == 1 ? std::string(alone) : text;
}

void WritePanelRow(int row, std::string_view text) {
  MoveCursor(1, row);
  WriteText(CutToWidth(text, PanelValueWidth));
}

// The host name of an entry whose DOS name is an alias; empty for the others.
std::string AliasedHostName(const DirEntry& e) {
  const std::string& host = e.File.HostName;
  if (host.empty() || host == "." || host == "..") return {};
  std::string shown = DosShownName(host);
  return shown.size() == e.Name.size() && DosUpperCase(shown) == e.Name ? std::string() : shown;
}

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

void ScanDirectory() {
  DosDirStamp now{};
  bool known = DosStampCurrentDirectory(now);
  // What a save killed half-way leaves is new in the directory: an unchanged
  // directory has nothing to remove.
  if (!known || !Listed.Known || !Listed.Stamp.Settled || !DosSameStamp(now, Listed.Stamp)) {
    RemoveStaleSaveFiles();
    known = DosStampCurrentDirectory(now);
  }
  TellRolledBackFiles();
  Listed = {known, now};
  std::vector<DosListedName> names;
  DosListCurrentDirectory(DosAttrReadOnly | DosAttrDirectory | DosAttrArchive, names);
  Entries.reserve(names.size());
  for (DosListedName& found : names)
    if (IsListed(found)) AddEntry(ScannedEntry(found));
}

void RebuildList() {
  // In the same directory the highlight keeps to its file; elsewhere it stays as set.
  DosDirStamp now{};
  const bool sameDirectory = Listed.Known && DosStampCurrentDirectory(now) && now.Device == Listed.Stamp.Device &&
                             now.Inode == Listed.Stamp.Inode;
  const bool keep = sameDirectory && HighlightedEntry() != nullptr && EntryComparator != nullptr;
  // The list as the user saw it stays until the highlight has its place in the new one.
  std::vector<DirEntry*> shown;
  shown.swap(Entries);
  ScanDirectory();
  SortEntries();
  if (keep) {
    std::unordered_map<std::string_view, const DirEntry*> listed;
    listed.reserve(Entries.size());
    for (const DirEntry* e : Entries) listed.emplace(e->File.HostName, e);
    const DirEntry* target = HighlightTarget(shown, CurrentIndex, [&](size_t place) -> const DirEntry* {
      auto now = listed.find(shown[place]->File.HostName);
      return now != listed.end() ? now->second : nullptr;
    });
    PlaceHighlight(target, *shown[CurrentIndex]);
  }
  FreeEntries(shown);
}

bool TakeOutsideChanges() {
  if (!Listed.Known) return false;
  std::vector<DosListedName> came, went;
  switch (DosCurrentDirectoryChanges(came, went)) {
    case DosDirSame: return false;
    case DosDirChanged: return !FollowChanges(came, went);
    case DosDirRelist: return true;
    case DosDirUnwatched: break;
  }
  // Only the folder's time tells. A file system stamps a change with a clock that may
  // lag by a tick, and some keep whole seconds, so a change made just after the
  // listing can carry the time the listing saw: a listing that soon after a change is
  // made again once the time lies far enough back (up to two seconds later).
  DosDirStamp now{};
  if (!DosStampCurrentDirectory(now)) return true;
  return !DosSameStamp(now, Listed.Stamp) || (!Listed.Stamp.Settled && now.Settled);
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

// A string's order compares characters as unsigned bytes.
bool NameLess(const DirEntry& a, const DirEntry& b) { return a.Name < b.Name; }

void QuickSortEntries(ptrdiff_t first, ptrdiff_t last) {
  ptrdiff_t i = first, j = last;
  const DirEntry* pivot = Entries[static_cast<size_t>((first + last) / 2)];
  do {
    while (EntryComparator(*Entries[static_cast<size_t>(i)], *pivot)) ++i;
    while (EntryComparator(*pivot, *Entries[static_cast<size_t>(j)])) --j;
    if (i <= j) {
      std::swap(Entries[static_cast<size_t>(i)], Entries[static_cast<size_t>(j)]);
      ++i;
      --j;
    }
  } while (i <= j);
  if (first < j) QuickSortEntries(first, j);
  if (i < last) QuickSortEntries(i, last);
}

void SortEntries() {
  if (Entries.empty() || EntryComparator == nullptr) return;
  QuickSortEntries(0, static_cast<ptrdiff_t>(Entries.size()) - 1);
}

// A rescan may leave the list shorter than the selection. The list window is the
// first thing drawn in each turn, so the selection is brought back onto the last
// entry here (0 for an empty list), before the panel and the highlight read it.
void DrawList() {
  if (CurrentIndex >= Entries.size()) CurrentIndex = Entries.empty() ? 0 : Entries.size() - 1;

  SetWindow(ListLeft, ListTop, ListRight, ListBottom);
  SetBackground(7);
  SetTextColor(0);
  ClearWindow();
  LowIntensity();
  const size_t end = std::min(Entries.size(), CurrentIndex + ListPageEntries);
  for (size_t i = CurrentIndex; i < end; ++i) {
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

// Each value on the row of its label. With no highlighted entry only the directory
// is shown.
void DrawInfoPanel() {
  if (CurrentIndex < Entries.size()) ExamineEntry(*Entries[CurrentIndex]);
  const DirEntry* e = HighlightedEntry();
  SetBackground(7);
  SetTextColor(0);
  LowIntensity();
  // One column short of the edge, so that the cursor stays on the row; a text is
  // written over what stood there, blanks after it.
  const size_t width = HostNameRight - HostNameLeft;
  const auto writeAcross = [width](int row, const std::string& text) {
    SetWindow(HostNameLeft, row, HostNameRight, row);
    if (text.empty()) return ClearWindow();
    std::string shown = CutToWidth(text, width);
    shown.resize(width, ' ');
    WriteText(shown);
  };
  writeAcross(HostNameRow, e != nullptr ? AliasedHostName(*e) : std::string());
  writeAcross(SummaryRow, e != nullptr ? FormatSummaryOf(*e) : std::string());
  SetWindow(PanelLeft, PanelTop, PanelRight, PanelBottom);
  ClearWindow();
  WritePanelRow(DirectoryRow, ShortenPath(CurrentDir, PanelPathWidth));
  if (e == nullptr) return;
  WritePanelRow(TypeRow, FileTypeLabel(*e));
  WritePanelRow(NameRow, e->Name);
  WritePanelRow(AttributeRow, AttributeText(e->Attr));
  // Shown unsigned: a file of 2 GiB or more is not a negative size.
  WritePanelRow(SizeRow, std::to_string(static_cast<uint32_t>(e->Size)));
  WritePanelRow(DateRow, FormatDateTime(e->DateTime));
}

std::string ShortenPath(std::string_view path, int maximum) {
  const size_t limit = static_cast<size_t>(std::max(maximum, 0));
  if (path.size() <= limit) return std::string(path);
  constexpr std::string_view Mark = "...";
  if (limit <= Mark.size()) return std::string(Mark.substr(0, limit));
  std::string_view tail = path.substr(path.size() - (limit - Mark.size()));
  // From the start of a folder's name, where one starts within what fits.
  if (size_t folder = tail.find('\\'); folder != std::string_view::npos) tail.remove_prefix(folder);
  return std::string(Mark) + std::string(tail);
}

std::string ZeroPad(uint32_t value, int width) {
  std::string out(static_cast<size_t>(std::max(width, 0)), '0');
  for (size_t i = out.size(); i-- > 0 && value != 0; value /= 10) out[i] = static_cast<char>('0' + value % 10);
  return out;
}
