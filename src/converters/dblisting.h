#pragma once
// The DB data file: lines of TAB "DB" TAB and three-digit values separated by ",",
// CR LF between lines. The text goes through an output buffer that reaches the disk
// whenever it holds DbBufferSize bytes, and with the rest when the file is closed;
// a program that stops on a run-time error loses what is still in the buffer.
// A full buffer is written behind (WriteBehind) while the next one fills.
#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "converters/frame.h"
#include "converters/writebehind.h"
#include "host/dos.h"

inline constexpr uint32_t DbBufferSize = 256 * 1024;

// Text buffers start on a page: the kernel copies a page-aligned buffer into the
// page cache markedly faster than one 16 bytes into a page, where malloc puts large blocks.
template <typename T>
struct PageAligned {
  using value_type = T;
  static constexpr std::align_val_t Page{4096};
  PageAligned() = default;
  template <typename U>
  PageAligned(const PageAligned<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), Page)); }
  void deallocate(T* p, size_t) { ::operator delete(p, Page); }
  bool operator==(const PageAligned&) const = default;
};
using TextBuffer = std::vector<char, PageAligned<char>>;

struct DbListing {
  DosHandle Handle;
  uint8_t LineEnd;  // the value of LineCount that ends a line: values per line, 0 for 256
  bool Comments;    // glyph numbers after the first line of each 16-row glyph
  bool NasmComments;  // written "  ; n" (which NASM takes) in place of "  {n}"
  uint8_t LineCount;
  uint16_t GlyphRowCount;
  uint8_t GlyphNumber;
  TextBuffer Text;  // the buffer that fills; its first Fill bytes are the text
  size_t Fill;
  // The full buffers before it, in turn, maybe still being written; Next is the one
  // to fill after Text, written longest ago.
  std::array<TextBuffer, WriteBehindDepth> Written;
  uint8_t Next;
};

// Sets up the listing and writes the first line's TAB "DB" TAB.
void StartListing(DbListing& d, DosHandle handle, uint8_t lineEnd, bool comments, bool nasmComments = false);
// One value with the comma, glyph comment and line break that belong to it.
void WriteDataByte(DbListing& d, uint8_t value);
// The same for a run of values, a whole line at a time where it can; the buffer goes
// out as it fills. Nothing is written while an I/O error is pending.
void WriteDataBytes(DbListing& d, const uint8_t* values, size_t count);
// Writes out the rest of the buffer and closes the file; failures stay pending.
void CloseListing(DbListing& d);
