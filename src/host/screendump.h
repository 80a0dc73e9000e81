#pragma once
#include <string>

// The screen as text: 25 rows of 80 characters (code page 437 as Unicode, code 0
// as a blank), an empty line, then 25 lines of 80 two-digit upper-case hexadecimal
// attribute bytes. LF line ends.
std::string ScreenDumpText();
