#include "converters/dblisting.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "converters/frame.h"

namespace {

// Values are formatted a run at a time between buffer flushes. A run is as long as
// what is left of the buffer surely holds, at most 9 characters a value (one value to
// a line) and a glyph comment every 16 values, but at least RunFloor values; so the
// text reaches past DbBufferSize by no more than RunFloor values' text and 8 bytes of
// over-write, and only that little moves to the front of the next buffer.
constexpr size_t MostTextPerValue = 10;
constexpr size_t RunFloor = 64;
constexpr size_t TextCapacity = DbBufferSize + RunFloor * MostTextPerValue + 64;

// ",ddd" for every byte value, and four spare bytes so that the 3-digit form can be
// copied as 4 bytes from one position further on.
constexpr std::array<char, 256 * 4 + 4> ValueTexts = [] {
  std::array<char, 256 * 4 + 4> t{};
  for (int v = 0; v < 256; ++v) {
    t[v * 4] = ',';
    t[v * 4 + 1] = static_cast<char>('0' + v / 100);
    t[v * 4 + 2] = static_cast<char>('0' + v / 10 % 10);
    t[v * 4 + 3] = static_cast<char>('0' + v % 10);
  }
  return t;
}();

constexpr char LineBreak[8] = {'\r', '\n', '\t', 'D', 'B', '\t', 0, 0};

// The glyph comment of each number, "  {n}" or "  ; n", with its length in the last byte.
using CommentTexts = std::array<std::array<char, 8>, 256>;
constexpr CommentTexts MakeCommentTexts(bool nasm) {
  CommentTexts t{};
  for (int n = 0; n < 256; ++n) {
    int length = 0;
    auto put = [&](char c) { t[n][length++] = c; };
    put(' ');
    put(' ');
    put(nasm ? ';' : '{');
    if (nasm) put(' ');
    if (n >= 100) put(static_cast<char>('0' + n / 100));
    if (n >= 10) put(static_cast<char>('0' + n / 10 % 10));
    put(static_cast<char>('0' + n % 10));
    if (!nasm) put('}');
    t[n][7] = static_cast<char>(length);
  }
  return t;
}
constexpr CommentTexts BraceComments = MakeCommentTexts(false);
constexpr CommentTexts NasmComments = MakeCommentTexts(true);

char* PutComment(DbListing& d, char* p) {
  const std::array<char, 8>& text = (d.NasmComments ? NasmComments : BraceComments)[d.GlyphNumber++];
  std::memcpy(p, text.data(), 8);
  return p + text[7];
}

// The buffers grow to their full size only as text arrives, so that a small listing
// does not pay for memory it never fills.
void MakeRoom(DbListing& d, size_t values) {
  size_t need = d.Fill + values * MostTextPerValue + 64;
  if (d.Text.size() < need) d.Text.resize(std::min(TextCapacity, std::max(need, 2 * d.Text.size())));
}

// A full buffer goes to the disk behind the program, and the text beyond it moves to
// the front of the next buffer, whose own write is over by then.
void FlushFullBuffer(DbListing& d) {
  if (d.Fill < DbBufferSize || Frame.PendingError != 0) return;
  WriteBehind(d.Handle, d.Text.data(), DbBufferSize);
  d.Fill -= DbBufferSize;
  TextBuffer& next = d.Written[d.Next];
  next.resize(TextCapacity);
  std::memcpy(next.data(), d.Text.data() + DbBufferSize, d.Fill);
  d.Text.swap(next);
  d.Next = static_cast<uint8_t>((d.Next + 1) % WriteBehindDepth);
}

// Whole lines from a line start: the same text WriteDataByte gives, without its tests.
// With comments the lines hold 8 values and GlyphRowCount is 0 or 8 at every line
// start, so a glyph's first line always ends in its comment.
// The common line lengths (8 values: height 16 and BYTELIST, 7: height 14, 1: heights
// 2 and 3) are made with the length known, so that a line is straight copies.
template <size_t Length>
char* PutLines(DbListing& d, char* p, const uint8_t*& values, size_t& count, size_t length) {
  if constexpr (Length != 0) length = Length;
  while (count >= length) {
    std::memcpy(p, &ValueTexts[size_t{values[0]} * 4 + 1], 4);
    p += 3;
#pragma GCC unroll 8
    for (size_t k = 1; k < length; ++k) {
      std::memcpy(p, &ValueTexts[size_t{values[k]} * 4], 4);
      p += 4;
    }
    if (d.Comments) {
      d.GlyphRowCount = static_cast<uint16_t>(d.GlyphRowCount + length);
      if (d.GlyphRowCount == 16) {
        d.GlyphRowCount = 0;
        p = PutComment(d, p);
      }
    }
    std::memcpy(p, LineBreak, 8);
    p += 6;
    values += length;
    count -= length;
  }
  return p;
}

void FormatRun(DbListing& d, const uint8_t* values, size_t count) {
  size_t length = d.LineEnd == 0 ? 256 : d.LineEnd;
  while (count > 0 && d.LineCount != 0) {
    WriteDataByte(d, *values++);
    --count;
  }
  char* p = d.Text.data() + d.Fill;
  if (length == 8)
    p = PutLines<8>(d, p, values, count, length);
  else if (length == 7)
    p = PutLines<7>(d, p, values, count, length);
  else if (length == 1)
    p = PutLines<1>(d, p, values, count, length);
  else
    p = PutLines<0>(d, p, values, count, length);
  d.Fill = static_cast<size_t>(p - d.Text.data());
  while (count > 0) {
    WriteDataByte(d, *values++);
    --count;
  }
}

}  // namespace

void StartListing(DbListing& d, DosHandle handle, uint8_t lineEnd, bool comments, bool nasmComments) {
  d.Handle = handle;
  d.LineEnd = lineEnd;
  d.Comments = comments;
  d.NasmComments = nasmComments;
  d.LineCount = 0;
  d.GlyphRowCount = 8;
  d.GlyphNumber = 0;
  d.Text.assign(4096, 0);
  d.Next = 0;
  std::memcpy(d.Text.data(), "\tDB\t", 4);
  d.Fill = 4;
}

void WriteDataByte(DbListing& d, uint8_t value) {
  ++d.LineCount;
  char* p = d.Text.data() + d.Fill;
  if (d.LineCount != 1) *p++ = ',';
  std::memcpy(p, &ValueTexts[value * 4 + 1], 3);
  p += 3;
  if (d.Comments && ++d.GlyphRowCount == 16) {
    d.GlyphRowCount = 0;
    p = PutComment(d, p);
  }
  if (d.LineCount == d.LineEnd) {
    std::memcpy(p, LineBreak, 6);
    p += 6;
    d.LineCount = 0;
  }
  d.Fill = static_cast<size_t>(p - d.Text.data());
}

void WriteDataBytes(DbListing& d, const uint8_t* values, size_t count) {
  while (count > 0 && Frame.PendingError == 0) {
    size_t room = d.Fill < DbBufferSize ? DbBufferSize - d.Fill : 0;
    size_t run = std::min(count, std::max(RunFloor, room / MostTextPerValue));
    MakeRoom(d, run);
    FormatRun(d, values, run);
    FlushFullBuffer(d);
    values += run;
    count -= run;
  }
}

void CloseListing(DbListing& d) {
  SettleWrites();
  if (d.Fill > 0 && Frame.PendingError == 0) WriteBytes(d.Handle, d.Text.data(), static_cast<uint32_t>(d.Fill));
  d.Fill = 0;
  CloseFile(d.Handle);
}
