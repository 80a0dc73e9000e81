#pragma once
// On a Linux virtual console the terminal front end also shows the emulated
// character generator on the real screen: the console's font and Unicode map
// follow font block 0, and the console's own font and map come back at the end.
// GLYFDESK_CONSOLE=off leaves the console's font alone.

// Reads GLYFDESK_CONSOLE and, on a virtual console, saves its font and Unicode
// map. False, with a message on standard error, for an unknown setting.
bool ConsoleFontStart(int fd);
// Loads the generator and the code page 437 map into the console when the font or
// the character height changed since the last load.
void ConsoleFontMirror();
// Gives the console its own font and map back for good (idempotent, safe in a
// signal handler).
void ConsoleFontRestore();
// Writes the first failed console call, once, to standard error, and that glyphs
// were shown cut because the console's scan lines hold no 25 rows of the emulated
// cells; for after the screen has been given back.
void ConsoleFontReportFailure();

// For a program run from the list (F9 too): the console's own font and map while it runs.
void ConsoleFontGiveBack();
// After such a program: the generator on the console again.
void ConsoleFontTakeBack();
