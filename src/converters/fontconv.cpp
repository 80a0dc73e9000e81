#include "converters/fontconv.h"

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "formats/bdf.h"
#include "formats/carray.h"
#include "formats/fontsource.h"
#include "formats/foundsource.h"
#include "formats/hexfont.h"
#include "formats/sheet.h"
#include "fontrules/fontrules.h"
#include "host/replace.h"

namespace {

// The checks, in run order.
constexpr IoSite SizeChecked = {0x0000, 0x0152};
constexpr IoSite ReadChecked = {0x0000, 0x01A4};
constexpr IoSite MadeChecked = {0x0000, 0x01E9};
constexpr IoSite EchoChecked = {0x0000, 0x0236};
constexpr IoSite WaitChecked = {0x0000, 0x0271};
constexpr IoSite WriteChecked = {0x0000, 0x02B8};
constexpr IoSite SourceClosed = {0x0000, 0x02E3};
constexpr IoSite DestinationClosed = {0x0000, 0x02F7};

struct FontRun {
  uint8_t Version;  // of the PSF written: 1, 2, or 0 for the one its table fits
  bool ByCodes;     // /O
  uint16_t CodePage;  // /CP:nnn
  bool CodePageGiven;
  bool NineDot;        // /9: a .TTF's or .OTB's cells 9 pixels wide
  std::string Family;  // /NAME:, else the destination's host name before its dot
  FontKind SourceKind;
  FontKind DestinationKind;
  DosHandle Source;
  std::vector<uint8_t> SourceBytes;
  std::vector<uint8_t> FonHeader;  // a .FON source's header, which a .FON destination keeps
  FoundSource Found;   // a source inside another file (FILE#N, FILE@OFFSET:H)
  FontSource Read;     // the source's font and what it said of itself
  std::string Report;  // what the lines after the echo say about the conversion
  std::string NotKind, Closing;
};
FontRun Run;

bool IsPsfKind(FontKind kind) { return kind == KindPsf || kind == KindPsfGz; }

bool DirectionGiven(bool psfOnly) {
  // A found font is a bare glyph table, as a font file's.
  const bool tableSource = IsFontFileKind(Run.SourceKind) || Run.SourceKind == KindFound;
  if (psfOnly)
    return (tableSource && IsPsfKind(Run.DestinationKind)) ||
           (IsPsfKind(Run.SourceKind) && IsFontFileKind(Run.DestinationKind));
  return Run.SourceKind != KindOther && Run.DestinationKind != KindOther;
}

// Words after the two names: /PSF1 (or /1), /PSF2, /O, /CP:nnn, and but for GLYFPSF
// /9 and /NAME:family (one word, quoted where it has spaces), also with "-" and in
// either case. A code page that is not known (or that the C library cannot convert)
// ends the run with the known ones.
bool TakeOptions(bool psfOnly) {
  Run.Version = 0;
  Run.CodePage = DefaultCodePage;
  for (int n = 3; n <= ArgumentCount(); ++n) {
    const std::string word = Argument(n);
    if (word.size() < 2 || (word[0] != '/' && word[0] != '-')) return false;
    const std::string name = AsciiUpper(word.substr(1));
    if (name == "1" || name == "PSF1") {
      Run.Version = 1;
    } else if (name == "PSF2") {
      Run.Version = 2;
    } else if (name == "O") {
      Run.ByCodes = true;
    } else if (!psfOnly && name == "9") {
      Run.NineDot = true;
    } else if (!psfOnly && name.starts_with("NAME:") && word.size() > 6) {
      Run.Family = word.substr(6);
    } else if (name.starts_with("CP:")) {
      const std::string text = word.substr(4);
      if (!FindCodePage(text, Run.CodePage) || CodePageTable(Run.CodePage) == nullptr)
        ExitWithText(ExitSyntax, UnknownCodePageMessage(text));
      Run.CodePageGiven = true;
    } else {
      return false;
    }
  }
  return true;
}

uint32_t TakeSize() {
  SourceSizeResult size = TakeSourceSize(Run.Source);
  SetIoError(size.Error);
  CheckIo(SizeChecked);
  return size.Size;
}

void ReadWhole(uint32_t offset, uint32_t count) {
  uint32_t position = 0;
  SetIoError(DosSeek(Run.Source, static_cast<int32_t>(offset), DosSeekStart, position));
  CheckIo(ReadChecked);
  Run.SourceBytes.resize(count);
  SourceRead r = ReadSource(Run.Source, Run.SourceBytes.data(), count);
  if (r.Got < count) SetIoError(r.Error);
  CheckIo(ReadChecked);
}

// What the host's error says to a user, as a message goes on after it: "not found".
std::string ReasonWords(uint16_t error) {
  switch (error) {
    case DosFileNotFound:
      return "not found";
    case DosPathNotFound:
      return "no such folder";
    case DosTooManyOpenFiles:
      return "too many open files";
    case DosAccessDenied:
      return "access denied";
    default:
      return {};
  }
}

// "Cannot open Source File NAME: why", from the program's message without its "!";
// the "!" stays where the host gives no reason.
[[noreturn]] void EndOnFile(uint8_t code, std::string_view name, std::string_view words) {
  std::string message(Frame.Texts->Messages[code]);
  if (message.ends_with('!')) message.pop_back();
  message.append(" ").append(name);
  if (words.empty()) {
    message += "!";
  } else {
    // The host's words are a sentence of their own ("Read-only file."); here they go on one.
    std::string reason(words);
    if (reason.ends_with('.')) reason.pop_back();
    if (reason.size() > 1 && !std::isupper(static_cast<unsigned char>(reason[1])))
      reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    message.append(": ").append(reason);
  }
  ExitWithText(code, message);
}

uint8_t ExitOfStatus(FontStatus status) {
  static constexpr uint8_t Exits[] = {0,          ExitNotKind,      ExitNotEightWide, ExitBadHeight,
                                      ExitTooFewGlyphs, ExitDamagedTable, ExitOtherCharset};
  return Exits[status];
}

void EndOnStatus(FontStatus status) {
  if (status != FontOk) ExitWithMessage(ExitOfStatus(status));
}

// A reason the reader gives (a PNG's fault, the sheet sizes it takes) goes on a line
// of its own, since a picture that an image editor opens can still be no sheet.
void EndOnStatus(FontStatus status, std::string_view why) {
  if (status == FontOk || why.empty()) return EndOnStatus(status);
  const std::string message = status == FontNotKind ? Run.NotKind : std::string(Frame.Texts->Messages[ExitOfStatus(status)]);
  ExitWithText(ExitOfStatus(status), message + "\r\n" + std::string(why));
}

std::string Cell(uint32_t width, uint32_t height) { return std::to_string(width) + "x" + std::to_string(height); }

void AddReport(std::string_view label, std::string_view text) {
  Run.Report.append(label).append(std::string(18 - label.size(), ' ')).append(": ").append(text).append("\r\n");
}

// The glyph table of a .FNT or .FON file; the height comes from the size, and bytes
// past 256 glyphs are not read.
void ReadFontFileSource() {
  uint32_t header = Run.SourceKind == KindFon ? FonHeaderSize : 0;
  uint32_t size = TakeSize();
  const uint32_t height = FontFileRows(size, static_cast<int>(header));
  if (!AcceptedHeight(height)) ExitWithMessage(ExitBadHeight);
  ReadWhole(0, header + 256 * height);
  Run.FonHeader.assign(Run.SourceBytes.begin(), Run.SourceBytes.begin() + header);
  Run.SourceBytes.erase(Run.SourceBytes.begin(), Run.SourceBytes.begin() + header);
  StartCp437Font(Run.Read.Font, height, true);
  Run.Read.Font.Glyphs.swap(Run.SourceBytes);
  Run.Read.CodePageNumber = Run.CodePage;
  AddReport("Source", "font file of 256 glyphs of " + Cell(8, height));
}

// Any other kind is read whole, but no further than a byte past the most a font of
// its kind takes, which tells the reader it is too large.
void ReadSource() {
  if (IsFontFileKind(Run.SourceKind)) return ReadFontFileSource();
  // A file a font is found in is searched as far as the finder searches.
  const bool found = Run.SourceKind == KindFound;
  ReadWhole(0, std::min(TakeSize(), MaxSourceBytes(Run.SourceKind) + (found ? 0 : 1)));
  FontSource& read = Run.Read;
  const FontStatus status =
      found ? ReadFoundSource(Run.Found, Run.SourceBytes, read)
            : ReadFontSource(Run.SourceKind, std::move(Run.SourceBytes), Run.ByCodes, Run.CodePage, read);
  // A bare glyph table is in the code page chosen, as a font file's; a code page
  // file's font is in its own, unless /CP names another.
  if (found && (Run.Found.CodePage == 0 || Run.CodePageGiven)) read.CodePageNumber = Run.CodePage;
  EndOnStatus(status, read.Why);
  for (const auto& [label, text] : read.Report) AddReport(label, text);
}

// What the lines after the source's say of the destination, in the code page the
// source was read in.
void ReportDestination(std::string_view destinationName, const CodePage& page) {
  const Cp437Font& font = Run.Read.Font;
  const std::string codes = Run.ByCodes ? CodePageWords(page) + " codes (/O)" : "Unicode for " + CodePageWords(page);
  const std::string_view fileName = BaseName(destinationName);
  switch (Run.DestinationKind) {
    case KindPsf:
    case KindPsfGz:
      return AddReport("Destination", "PSF version " + std::to_string(Run.Version) + " with a Unicode table for " +
                                          CodePageWords(page));
    case KindBdf:
      AddReport("Destination", "BDF 2.1 font encoded by " + codes);
      return AddReport("X font name",
                       BdfFontName(fileName.substr(0, fileName.find('.')), font.Height, page, Run.ByCodes));
    case KindPng:
      return AddReport("Destination",
                       "PNG sheet of 16 x 16 glyphs, " + Cell(SheetWidth, 16 * font.Height) + " pixels");
    case KindHex:
      return AddReport("Destination", "HEX lines by " + codes);
    case KindH:
    case KindC:
      return AddReport("Destination",
                       "C array " + CArrayName(fileName) + "[256][" + std::to_string(font.Height) + "]");
    case KindTtf:
    case KindOtb:
      AddReport("Destination", (Run.DestinationKind == KindTtf ? "TrueType font \"" : "OpenType bitmap font \"") +
                                   Run.Family + "\" of " + Cell(Run.NineDot ? 9 : 8, font.Height) + " pixels" +
                                   (Run.DestinationKind == KindTtf ? " as outlines" : ""));
      return AddReport("Character map", codes);
    default:
      return;
  }
}

}  // namespace

void CheckDestination(std::string_view destinationName, std::string_view shownName, std::string& target,
                      DosFileIdentity& found) {
  bool exists = false;
  if (const uint16_t error = DosCreateTarget(destinationName, target, exists); error != DosOk)
    EndOnFile(ExitCannotCreate, shownName, ReasonWords(error));
  if (const int error = DosCheckReplace(destinationName, exists, found, &target); error != 0)
    EndOnFile(ExitCannotCreate, shownName, HostErrorWords(error));
}

void BeginDestination(std::string_view destinationName, std::string_view shownName, const std::string& target,
                      const DosFileIdentity& found, DosReplacement& destination) {
  destination.Sweep = false;
  if (const int error = DosBeginReplace(destinationName, destination, found, &target); error != 0)
    EndOnFile(ExitCannotCreate, shownName, HostErrorWords(error));
}

void RunFontConverter(int argc, char** argv, ConverterTexts& texts, bool psfOnly) {
  StartConverter(argc, argv, texts);
  const bool inside = ParseFoundSource(Argument(1), Run.Found);
  std::string sourceName = DosNameFromHost(inside ? Run.Found.File : Argument(1));
  std::string destinationName = DosNameFromHost(Argument(2));
  if (sourceName.empty() || destinationName.empty() || !TakeOptions(psfOnly)) ExitWithMessage(ExitSyntax);
  if (Run.Family.empty()) {
    const std::string host = Argument(2);
    const std::string base = host.substr(host.rfind('/') + 1);
    Run.Family = base.substr(0, base.find('.'));
  }
  Run.SourceKind = inside ? KindFound : KindOfName(sourceName);
  Run.DestinationKind = KindOfName(destinationName);
  if (!DirectionGiven(psfOnly)) ExitWithMessage(ExitNoDirection);
  std::string libraryError;
  if ((Run.SourceKind == KindPng || Run.DestinationKind == KindPng) && !SheetsAvailable(libraryError))
    ExitWithMessage(ExitNoLibpng);
  Run.NotKind = "Error: Source is not a " + std::string(KindNoun(Run.SourceKind)) + "!";
  texts.Messages[ExitNotKind] = Run.NotKind;

  if (uint16_t error = 0; !OpenSource(sourceName, Run.Source, &error))
    EndOnFile(ExitCannotOpen, inside ? Run.Found.File : Argument(1), ReasonWords(error));
  if (DosSameFile(Run.Source, destinationName)) ExitWithMessage(ExitSameFile);
  // The whole source is read and checked, and the destination made, before the
  // destination is touched.
  ReadSource();
  const Cp437Font& font = Run.Read.Font;
  if (Run.DestinationKind == KindHex && font.Height != HexFontHeight) ExitWithMessage(ExitNotSixteen);
  // A BDF source in a code page of its own is written in that one.
  const CodePage& page = PageOrDefault(Run.Read.CodePageNumber);
  if (Run.Version == 0) Run.Version = PsfVersionFor(page);
  ReportDestination(destinationName, page);
  // Empty when a library cannot get its memory.
  std::vector<uint8_t> made =
      MakeFontFile(Run.DestinationKind, font, BaseName(destinationName), Run.ByCodes, page.Number, Run.Version,
                   Run.Family, Run.NineDot);
  // The header of a .FON source goes along, as GLYFFIT keeps it; zeros otherwise.
  if (Run.DestinationKind == KindFon && !made.empty()) std::copy(Run.FonHeader.begin(), Run.FonHeader.end(), made.begin());
  if (made.empty()) SetIoError(203);
  CheckIo(MadeChecked);
  // The destination is replaced whole or not at all (OUT.PSF.GZ included).
  std::string target;
  DosFileIdentity found;
  CheckDestination(destinationName, Argument(2), target, found);
  // The source was read whole; closed now, no failure of it can come between the
  // new content's beginning and its end.
  CloseFile(Run.Source);
  CheckIo(SourceClosed);
  DosReplacement destination;
  BeginDestination(destinationName, Argument(2), target, found, destination);
  // From here a failure drops the new content before the run-time error ends the run.
  const auto check = [&destination](IoSite site) {
    if (Frame.PendingError != 0) DosAbandonReplace(destination);
    CheckIo(site);
  };

  WriteEcho(inside ? FoundSourceName(Run.Found, sourceName) : sourceName, destinationName);
  check(EchoChecked);
  WriteOutput(Run.Report + "\r\nPlease wait . . .");
  check(WaitChecked);
  WriteBytes(destination.Handle, reinterpret_cast<const char*>(made.data()), static_cast<uint32_t>(made.size()));
  check(WriteChecked);
  if (Run.Read.ByNumber) {
    Run.Closing = std::string(texts.Messages[0]) + "\r\n" + std::to_string(MissingCodes(font)) +
                  " of the 256 places found no glyph and stay blank" +
                  (MissingCodes(font) == 0 ? "." : ": " + MissingCodeList(font, page) + ".");
    texts.Messages[0] = Run.Closing;
  }

  if (const int failed = DosFinishReplace(destination)) SetIoError(DosLostDataError(failed));
  CheckIo(DestinationClosed);
  ExitWithMessage(0);
}
