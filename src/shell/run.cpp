// Running programs and the command interpreter arrive with the program runner; until
// then Enter on a program or batch file and F9 do nothing.
#include "shell/shell.h"

void RunProgram(std::string_view, std::string_view) {}
void DosShell() {}
