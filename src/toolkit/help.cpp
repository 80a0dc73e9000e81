// The help box: one framed box of markup text per context number.
#include "toolkit/help.h"

#include <array>
#include <string_view>

#include "host/pc.h"
#include "state/state.h"
#include "toolkit/console_internal.h"
#include "toolkit/keycodes.h"
#include "toolkit/toolkit.h"

namespace {

// One entry of the help table: ShowHelp writes it for every context number from First to Last, and
// a context that no entry covers gets the box with only its key lines.
struct HelpText {
  uint8_t First;  // context numbers First to Last share the text
  uint8_t Last;
  // Written one after another into the same window, so a text may run across slots; a slot left
  // out of the initialiser is empty and writes nothing.
  std::array<std::string_view, 3> Slots;
};

// Codes 24-27 are the arrows up, down, right, left; 17, 196, 217 the Enter-key sign;
// 34 the double quote.
constexpr HelpText HelpTexts[] = {
    {HelpCommandLine, HelpCommandLine,
     {"|\tSyntax: GLYFDESK [font] [option]||Options:||\t-~L~\tload font.|\t-~V~\tview font.|"
      "\t-~E~\tedit font.|\t-~P~\tprint font.|\t-~C~\tcreate font."}},
    {HelpMainScreen, HelpMainScreen,
     {"In this menu, you can do:|| ~"
      "\x1B\x18\x19\x1A"
      "~ - Move cursor.| ~"
      "\x11\xC4\xD9"
      "~  - Load font file.| ~F2~   - Load built-in font.|",
      " ~F3~   - View font.| ~F4~   - Edit font file.| ~F5~   - Copy file.| ~F6~   - Print fonts (some "
      "interesting functions).|",
      " ~F7~   - Create a new font.| ~F8~   - Delete file.| ~F9~   - DOS shell.| ~F10~  - Exit from program."}},
    {HelpEditor, HelpEditor,
     {"In this menu, you can do:||~F2~        - Save|~F3~        - Save as ...|~"
      "\x1B\x18\x19\x1A"
      "~      - Move cursor.|",
      "~space~     - Put/clear point|~PgUp~/~PgDn~ - Move forward/backward one character|~End~/~Home~  - To "
      "end/beginning of file.|~ESC~       - Exit to menu"}},
    {HelpViewer, HelpViewer,
     {"In this menu, you can do:||~"
      "\x18\x19"
      "~        - Move forward/backward one character.|~PgUp~/~PgDn~ - Move forward/backward 10 characters.|"
      "~End~/~Home~  - To end/beginning of file.|~ESC~       - Exit to menu"}},
    // The print dialog: the ports, the file, the whole font, one glyph, the printing.
    {HelpPrintRows + 1, HelpPrintRows + 5,
     {"This option allows you to choose where|to send the data. Here are some examples:||  LPT1,LPT2,LPT3 "
      "- to a printer port|  COM1,COM2      - to a serial port"}},
    {HelpPrintRows + 6, HelpPrintRows + 6,
     {"This option allows you to choose a file where|you will store the data.||After pressing Enter on this option, you must "
      "write the|name of the file where the program will store the data."}},
    {HelpPrintRows + 8, HelpPrintRows + 8,
     {"|If you choose this option (\"whole font file\"),|the option \"Printing\" will be set to print|all fonts "
      "from the font file."}},
    {HelpPrintRows + 9, HelpPrintRows + 9,
     {"|If you choose this option (\"only one font from file\"),|the option \"Printing\" will be set to "
      "print|one font from the font file.||After choosing this option, you must enter the ASCII|code of the "
      "character you want."}},
    {HelpPrintRows + 11, HelpPrintRows + 11, {"|||||\tThis option will print your font|\tfile with the chosen settings."}},
    // The create dialog: the loader, a new font, the loader's source.
    {HelpCreateChoices + 1, HelpCreateChoices + 1,
     {"With this option you can create a program that|will load your font when it is run.|||Any font "
      "file of 1 to 32 rows will do: the program|also sets the character height. An EGA shows|fonts of at most 14 "
      "rows."}},
    {HelpCreateChoices + 2, HelpCreateChoices + 2,
     {"With this option you can create a new font.||After pressing ENTER you can choose the height|of the font:| "
      "8x8,8x14,8x16   - starts from the program's own|                   font of that size| "
      "1 to 32         - an empty font of that height|"}},
    {HelpCreateChoices + 3, HelpCreateChoices + 3,
     {"With this option this program will create|a FONTLOAD.PAS file that will load fonts.||The FONTLOAD.PAS file "
      "is a public domain file,|so you can use it for your own purposes.|"}},
};

// Second pages, reached with PgDn from the first: the keys that came after the first
// pages were written.
struct MoreKeysText {
  // The context number whose first page gets this second page.
  uint8_t Context;
  std::string_view Text;
};
constexpr MoreKeysText MoreKeysTexts[] = {
    {HelpMainScreen,
     "More keys of this menu:||"
     "~Home~/~End~  - Go to the first / last entry.|"
     "~PgUp~/~PgDn~ - Move the list a page up / down.|"
     "~Typing~    - Go to the first entry whose name starts with|"
     "            what was typed (letters, digits, any character|"
     "            of a name); after a pause of a second, typing|"
     "            starts a new name."},
    {HelpEditor,
     "Letters in either case. With a range marked (~M~), the keys|"
     "from ~W~ to ~E~ act on all of its glyphs.|"
     "~U~ / ~R~     - Undo / redo a change.|"
     "~M~         - Mark the first glyph of a range; again: unmark.|"
     "~C~ / ~V~     - Copy the glyph or range / paste it from here on.|"
     "~N~         - Fit between heights: top/centre/bottom/baseline.|"
     "~W~ ~A~ ~S~ ~D~   - Shift up / left / down / right, rolling round.|"
     "~H~ ~F~ ~I~ ~Z~   - Flip left-right / top-bottom, invert, clear.|"
     "~E~ / ~K~     - Back as last saved / show it beside, or hide.|"
     "~G~         - Go to a glyph: ~A~ or ~65~ or ~$41~, then ~Enter~.|"
     "~T~         - Preview the font as text.|"
     "~Mouse~     - A click flips a pixel, a drag paints its value,|"
     "            the wheel steps through the glyphs."},
    {HelpViewer,
     "Letters in either case:||"
     "~G~        - Go to a glyph: ~A~ or ~65~ or ~$41~, then ~Enter~.|"
     "~M~        - Mark the first glyph of a range; again: unmark.|"
     "~C~        - Copy the glyph or range, to paste in the editor.|"
     "~T~        - Preview the font as text.|"
     "~\x1B~/~\x1A~      - The other rows of glyphs taller than 16.|"
     "~Mouse~    - The wheel steps through the glyphs."},
};

// A linear search of the second pages. An empty result means the context has only one page, and
// ShowHelp then shows no PgDn hint and ends on any key.
std::string_view MoreKeys(uint8_t context) {
  for (const MoreKeysText& more : MoreKeysTexts)
    if (more.Context == context) return more.Text;
  return {};
}

}  // namespace

void DrawDialogBox() {
  SetWindow(1, 1, 80, 25);
  SetBackground(7);
  SetTextColor(0);
  // The shadow is drawn only while NoShadowFlag is 0; it takes columns 73 and 74 and row 19 beside
  // and below the frame.
  DrawBox(8, 4, 72, 18, SingleBox, NoShadowFlag == 0 ? 1 : 0);
  ClearWindow();
}

// Each pass of the loop redraws the whole box, because the key decides which page comes next and
// the previous page must not show through.
void ShowHelp(uint8_t context) {
  const std::string_view more = MoreKeys(context);
  bool second = false;
  for (;;) {
    DrawDialogBox();
    // The text area starts one column inside the frame's left edge (9), which leaves a blank
    // margin.
    SetWindow(10, 5, 71, 18);
    // The highlight is not reset: a caller's text that ended highlighted inverts this one.
    SetMarkupMode(ColourMode);
    // On the first page, every entry whose range covers the context is written, in table order.
    if (second) WriteMarkup(more);
    else
      for (const HelpText& help : HelpTexts)
        if (context >= help.First && context <= help.Last)
          for (std::string_view slot : help.Slots) WriteMarkup(slot);
    // The whole screen is made the window so that the MoveCursor calls below take screen
    // coordinates, as on the frame's bottom row 18.
    SetWindow(1, 1, 80, 25);
    HideCursor();
    if (!more.empty()) {
      // The hint sits on the frame's bottom row, to the right of the key line: the key line is 19
      // characters from column 33, ending at 51. " PgDn: more keys " then runs from 53 to 69,
      // inside the frame's right edge at 72.
      MoveCursor(53, 18);
      WriteText(second ? " PgUp: first page " : " PgDn: more keys ");
    }
    WaitOnKeyLine(33, 18);
    // PgDn turns to the second page and PgUp back; any other key ends the help.
    uint16_t key = 0;
    // This peeks at the key that WaitOnKeyLine left in the buffer, with the scan code in the high
    // byte and the character in the low byte.
    KbdKeyWaiting(&key);
    // PgDn arrives as 81 << 8 = 0x5100, with a zero character byte, so only the bare extended key
    // turns the page. On the first page only PgDn counts, and on the second only PgUp.
    if (more.empty() || key != (second ? ScanPgUp : ScanPgDn) << 8) break;
    // The page key is taken out of the buffer. Without this, the next WaitOnKeyLine would return
    // at once with the same key, and because that key no longer matches, the help would end.
    FlushKeyboard();
    second = !second;
  }
  // Callers get intensity mode back, whatever mode they had before.
  SetMarkupMode(IntensityMode);
  MoveCursor(8, 20);
  // This discards the key that ended the help, which is still in the buffer, so that the caller
  // does not read it too.
  FlushKeyboard();
  RedrawFlag = 1;
}
