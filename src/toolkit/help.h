#pragma once
#include <cstdint>

// The help texts by context number: a screen's own, and one for each row of the print
// dialog and each choice of the create dialog, numbered from a base.
enum HelpContext : uint8_t {
  HelpCommandLine = 0,
  HelpMainScreen = 1,
  HelpEditor = 2,
  HelpViewer = 3,
  HelpPrintRows = 5,       // + the print dialog's row, 1 to 11
  HelpCreateChoices = 17,  // + the create dialog's choice, 1 to 3
};

// Shows the help box for a context number and waits for a key; sets RedrawFlag.
void ShowHelp(uint8_t context);
