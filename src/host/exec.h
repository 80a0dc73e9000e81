#pragma once
// Load and execute (int 21h, 4Bh/00h) on the host. A DOS program (.COM, .EXE) runs on
// the emulated PC's own CPU (host/cpu.h), or in DOSBox as GLYFDESK_DOS says (auto:
// DOSBox is offered when the program needs what the PC lacks, which the screen
// names); a batch file (.BAT, .BTM, also when named after COMSPEC's "/C") runs in
// DOSBox with the current directory mounted as C:; anything else, the command
// interpreter above all, runs as a host process on the terminal the front end hands
// over. The call returns when the child has ended.
#include <cstdint>
#include <string_view>

// 0 when the child ran, else the MS-DOS error code of the start: 2 no such program
// (or DOSBox missing), 3 a DOS program outside the current directory, 5 not a
// program (a host name without the program's extension, an alias DOSBox would not
// know, a name that could change the command DOSBox runs), 8 no process, 31 no
// terminal for a command interpreter.
// Where the user must know more, a line of the layer's own goes on the screen at the
// cursor, as MS-DOS writes its messages: DOSBox missing, a DOS program run without a
// visible screen (and that Ctrl+C stops it), no terminal for the command interpreter,
// or where it runs when that is not where the screen shows. While the child runs the
// front end goes on showing the screen; Ctrl+Break ends a DOS program and reaches a
// host program as Ctrl+C.
uint16_t DosExec(std::string_view program, std::string_view tail);
