// The create dialog: a font loader program, a new font, or the loader as Turbo
// Pascal source.
#include "fileops/fileops.h"
#include "fileops/loader.h"
#include "fileops/printout.h"
#include "fontdata/font_tables.h"
#include "fonts/editor.h"
#include "fonts/fonts.h"
#include "host/dos.h"
#include "state/state.h"
#include "toolkit/help.h"
#include "toolkit/keycodes.h"
#include "toolkit/toolkit.h"

namespace {

// The dialog's choices, top to bottom.
enum CreateChoice : uint8_t { ChoiceLoader = 1, ChoiceNewFont = 2, ChoicePascal = 3 };

void DrawCreateDialog() {
  DrawDialogBox();
  WriteMarkup("| What do you want to create ?||\t ( ) a font loader.|\t ( ) a new file with fonts.|"
              "\t ( ) a font loader in Turbo Pascal.");
  SetWindow(1, 1, 80, 25);
}

// Choice c lies on screen row c + 7.
void PutMarker(uint8_t choice, uint8_t colour, uint8_t ch) {
  MoveCursor(19, choice + 7);
  SetTextColor(colour);
  WriteChar(ch);
  SetTextColor(0);
}

// A name typed in the entry box, with the typed text highlighted, in MS-DOS form
// (upper case, "\" separators, no surrounding blanks); empty for an empty line.
std::string AskName(std::string_view prompt) {
  DrawEntryBox(NameEntryRight, prompt);
  std::string typed;  // stays empty when the name is too long for the field
  ReadName(typed);
  CloseEntryBox();
  // The highlight ends with the entry, so that later texts show as written.
  ResetHighlight();
  return TypedDosName(typed);
}

bool CreateLoader() {
  std::string fontName = AskName("Font file to load: ~");
  if (fontName.empty()) return false;
  AddFontExtension(fontName);
  std::vector<uint8_t> font;
  uint8_t height = 0;
  // Any font that reads: the loader's function 11h/10h sets cells of its height.
  if (!ReadFontCopy(fontName, font, height)) return false;
  std::string program = AskName("Program name (.COM): ~");
  if (program.empty()) return false;
  // A name without an extension gets the one it must have.
  const size_t dot = BaseName(program).rfind('.');
  if (dot == std::string_view::npos) program += ".COM";
  else if (BaseName(program).substr(dot) != ".COM") {
    ShowMessage("The program name must end in .COM!");
    return false;
  }
  std::vector<uint8_t> bytes = FontLoaderProgram(font, height);
  return SaveOutputFile(program, bytes.data(), bytes.size(), fontName);
}

// The program's own glyphs of a height it has: 16 and 14 as they are, 8 from every
// other row of the 16-row glyphs, as the emulated PC makes its 8x8 font.
std::vector<uint8_t> BuiltInGlyphs(uint8_t height) {
  if (height == 16) return {BuiltInTable16.begin(), BuiltInTable16.end()};
  if (height == 14) return {BuiltInTable14.begin(), BuiltInTable14.end()};
  std::vector<uint8_t> glyphs(256u * height);
  for (int g = 0; g < 256; ++g)
    for (int row = 0; row < 8; ++row) glyphs[g * 8u + row] = BuiltIn8Row(g, row);
  return glyphs;
}

// A height (1 to 32) gives an empty font; 8x8, 8x14 or 8x16 starts from the program's own.
bool CreateNewFont() {
  DrawEntryBox(68, "Font height [1..32], or 8x8, 8x14, 8x16: ");
  const std::string line = ReadLine(40);
  CloseEntryBox();
  // The first word is the answer; an empty line goes back to the dialog.
  const size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos) return false;
  const std::string answer = AsciiUpper(line.substr(first, line.find(' ', first) - first));
  for (uint8_t height : {8, 14, 16})
    if (answer == "8X" + std::to_string(height)) {
      EditNewFontFrom(BuiltInGlyphs(height), height);
      return true;
    }
  int32_t height = 0;
  if (!ParseNumber(answer, height) || height < 0 || !AcceptedHeight(static_cast<uint32_t>(height))) {
    ShowMessage("Incorrect height!");
    return false;
  }
  EditNewFont(static_cast<uint8_t>(height));
  return true;
}

bool CreatePascalLoader() { return SaveOutputFile("FONTLOAD.PAS", FontLoadPascal.data(), FontLoadPascal.size()); }

// True when something was created (or the new font edited); false when the user
// went back or a failure was shown, and the dialog is to be seen again.
bool Create(uint8_t choice) {
  return choice == ChoiceLoader ? CreateLoader() : choice == ChoiceNewFont ? CreateNewFont() : CreatePascalLoader();
}

}  // namespace

void CreateDialog() {
  RedrawFlag = 1;
  uint8_t choice = ChoiceNewFont;
  uint8_t previous = ChoiceNewFont;
  DrawCreateDialog();
  bool done = false;
  do {
    PutMarker(previous, 0, ' ');
    previous = choice;
    PutMarker(choice, 4, 'X');
    // The dialog's key is kept apart: the editor of a new font reads its own keys into
    // LastKey, which gets the dialog's back when the pass ends.
    const uint8_t key = ReadKeyCode();
    if (key == 0) {
      switch (ReadKeyCode()) {
        case ScanDown:
          if (choice < ChoicePascal) ++choice;
          break;
        case ScanUp:
          if (choice > ChoiceLoader) --choice;
          break;
        case ScanPgDn: choice = ChoicePascal; break;
        case ScanPgUp: choice = ChoiceLoader; break;
        case ScanF1:
          ShowHelp(static_cast<uint8_t>(HelpCreateChoices + choice));
          DrawCreateDialog();
          break;
        default: break;
      }
    }
    if (key == KeyEnter || key == KeySpace) {
      // Enter creates and closes, Space creates and stays; after Space the marker is
      // drawn over what the action left. A choice that went back shows the dialog again.
      if (Create(choice)) {
        done = key == KeyEnter;
      } else {
        DrawCreateDialog();
      }
    }
    if (key == KeyEsc) done = true;
    LastKey = key;
  } while (!done);
  ResetScreen();
}
