#pragma once
// What the toolkit's own files share beyond toolkit.h.
#include <cstdint>

// Ends the program the way a break request does, when one is pending: empties the
// keyboard buffer, writes "^C" and a line end, exit code 255. Returns otherwise.
void CheckBreak();
// Puts a character into a screen cell (1-based) in the current attribute without
// moving the cursor; cells off the screen are passed over.
void PutCell(int column, int row, uint8_t ch);
// Back to the start-up state of the key reader and the line editor.
void ResetKeyState();
void ResetLineInput();
// Writes the "Press any key" line at a screen cell (whole screen active) and waits
// until a key is in the buffer; the key stays there.
void WaitOnKeyLine(int column, int row);
