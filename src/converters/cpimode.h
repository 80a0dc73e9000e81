#pragma once
// GLYFCONV /CPI OUT.CPI 437=A16.FNT,A14.FNT,A8.FNT 850=B16.FNT,...: an MS-DOS code
// page information file made of font files (.FNT, .FON; each one's height from its
// size), the fonts of each code page in the order given.
#include "converters/frame.h"

// Whether the run's first word asks for it (/CPI or -CPI, in either case).
bool IsCpiRun(int argc, char** argv);
// Ends with the font converters' exit codes: 1 syntax, 2 a font cannot be opened, 3
// the destination cannot be created, 4 a name is no font file, 7 a height not 1 to 32.
[[noreturn]] void RunCpiWriter(int argc, char** argv, const ConverterTexts& texts);
