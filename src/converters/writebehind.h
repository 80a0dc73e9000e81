#pragma once
// The write behind: a thread of its own writes a text destination's buffers while the
// program formats the next ones.
#include <cstdint>

#include "converters/frame.h"

// WriteBytes on a thread of its own, so that the program formats its next buffers while
// this one goes to the disk. Returns once the writer is done with the buffer handed
// over WriteBehindDepth calls before, so a program that rotates WriteBehindDepth + 1
// buffers never writes into one still being written (when the queue is full, it waits
// until half of it is free). Nothing is handed over while an error is pending, and
// after a failed write nothing more is written. Whatever the timing, a failure ends
// the program as the same write made in place would: the first CheckIo after the
// handover reports it, unless an error that the program met later, before that check,
// replaces it.
// Sixteen buffers of a quarter MiB: when the program is woken after a full queue, the
// writer still has 2 MiB to write, more than the wake-up takes on a busy machine.
inline constexpr uint32_t WriteBehindDepth = 16;
void WriteBehind(DosHandle handle, const char* bytes, uint32_t count);
// Waits for every write behind; a failure is pending afterwards (or reported, as the
// check after its handover would have reported it).
void SettleWrites();

// What the frame asks of it: a new run starts with an empty queue (the fuzz target
// runs many in one process); a check takes the outcome of the buffers written so far
// and marks those still with the writer as checked at its site.
void ResetWriteBehind();
void CheckWritesBehind(IoSite site);
// The break request's handler: ends the program at once, or, while a buffer is being
// written, once it is whole.
void BreakUnlessWriting(int);
