#pragma once
// The terminal front end's own queue of typed bytes: keys read with the terminal's
// answers wait there for curses to read as typed (key sequences too). The system's
// own way to hand bytes back to a terminal (TIOCSTI) is refused to most programs;
// the queue is the program's own.
#include <cstdio>
#include <string_view>

// Opens what curses reads its keys from: a copy of the terminal's descriptor, or,
// while keys wait in the queue (a pipe) or the terminal is read before curses
// (answers still awaited, the mouse over the picture), the queue's reading end put
// in its place. Null, with errno, on failure.
FILE* OpenInputQueue();
// The bytes waiting in the queue; the terminal is read for it only while they are
// fewer than QueueRoom.
int QueuedBytes();
inline constexpr int QueueRoom = 16384;
void QueueInput(std::string_view keys);
// Curses reads the queue while it holds keys or the terminal is read before it, else the terminal.
void FollowInputQueue();
void DropQueuedInput();
