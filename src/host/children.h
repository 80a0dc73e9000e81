#pragma once
// Child processes that must not outlive GLYFDESK: DOSBox, the command interpreter and
// the ports' commands. Each one leads a process group of its own, so that ending it
// ends whatever it started as well. However GLYFDESK ends (its own end, a run-time
// error stop, a signal, a crash), every child still running is ended, a terminal lent
// to one is given back, and DOSBox's scratch folder is removed.
#include <sys/types.h>

// Notes a started child (the leader of its own process group); ChildStop, or the
// caller after reaping it, forgets it again. The first note arranges the end at exit.
void ChildNote(pid_t pid);
void ChildForget(pid_t pid);
// Ends a child's process group: SIGTERM and SIGHUP (SIGCONT for a stopped one), then
// SIGKILL for whatever of the group is left once the child has ended or graceMs have
// passed. Reaps and forgets the child; its status as waitpid gives it.
int ChildStop(pid_t pid, int graceMs);

// A terminal lent to a child: its modes are noted before, and given back with the
// foreground when the child has ended, or when GLYFDESK ends while it runs.
void ChildLendTerminal(int fd);
void ChildTakeTerminalBack();
// Makes group the terminal's foreground, also from the background (where SIGTTOU
// would stop GLYFDESK). Async-signal-safe.
void ChildGiveForeground(int fd, pid_t group);

// A scratch folder of a child's (DOSBox's configuration), removed by ChildRemoveFolder
// or at the end. One at a time.
void ChildNoteFolder(const char* path);
void ChildRemoveFolder();

// Every way out: ends every noted child (half a second's grace in all), gives a lent
// terminal back and removes the noted folder. Only async-signal-safe calls, so the
// crash handler calls it too.
void ChildrenEndAll();
