#include "converters/dblisting.h"

#include <array>
#include <cstring>

#include "converters/frame.h"

namespace {

// Values are formatted a run at a time between buffer flushes, so the buffer needs
// room for one run's text beyond DbBufferSize: at most 9 characters a value (one value
// to a line), a glyph comment every 16 values, and 8 bytes of over-write.
constexpr size_t RunSize = 16 * 1024;
constexpr size_t TextCapacity = DbBufferSize + RunSize * 10 + 64;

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

char* PutComment(char* p, uint8_t number) {
  std::memcpy(p, "  {", 3);
  p += 3;
  if (number >= 100) *p++ = static_cast<char>('0' + number / 100);
  if (number >= 10) *p++ = static_cast<char>('0' + number / 10 % 10);
  *p++ = static_cast<char>('0' + number % 10);
  *p++ = '}';
  return p;
}

// Text writes go out in whole buffers; what is left over moves to the front.
void FlushFullBuffers(DbListing& d) {
  size_t start = 0;
  while (d.Fill - start >= DbBufferSize && Frame.PendingError == 0) {
    WriteBytes(d.Handle, d.Text.data() + start, DbBufferSize);
    start += DbBufferSize;
  }
  if (start == 0) return;
  d.Fill -= start;
  std::memmove(d.Text.data(), d.Text.data() + start, d.Fill);
}

// Whole lines from a line start: the same text WriteDataByte gives, without its tests.
// With comments the lines hold 8 values and GlyphRowCount is 0 or 8 at every line
// start, so a glyph's first line always ends in its comment.
template <size_t Length>
char* PutLines(DbListing& d, char* p, const uint8_t*& values, size_t& count, size_t length) {
  if constexpr (Length != 0) length = Length;
  while (count >= length) {
    std::memcpy(p, &ValueTexts[values[0] * 4 + 1], 4);
    p += 3;
    for (size_t k = 1; k < length; ++k) {
      std::memcpy(p, &ValueTexts[values[k] * 4], 4);
      p += 4;
    }
    if (d.Comments) {
      d.GlyphRowCount = static_cast<uint16_t>(d.GlyphRowCount + length);
      if (d.GlyphRowCount == 16) {
        d.GlyphRowCount = 0;
        p = PutComment(p, d.GlyphNumber++);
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
  p = length == 8 ? PutLines<8>(d, p, values, count, length) : PutLines<0>(d, p, values, count, length);
  d.Fill = static_cast<size_t>(p - d.Text.data());
  while (count > 0) {
    WriteDataByte(d, *values++);
    --count;
  }
}

}  // namespace

void StartListing(DbListing& d, DosHandle handle, uint8_t lineEnd, bool comments) {
  d.Handle = handle;
  d.LineEnd = lineEnd;
  d.Comments = comments;
  d.LineCount = 0;
  d.GlyphRowCount = 8;
  d.GlyphNumber = 0;
  d.Text.assign(TextCapacity, 0);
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
    p = PutComment(p, d.GlyphNumber++);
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
    size_t run = count < RunSize ? count : RunSize;
    FormatRun(d, values, run);
    FlushFullBuffers(d);
    values += run;
    count -= run;
  }
}

void CloseListing(DbListing& d) {
  if (d.Fill > 0 && Frame.PendingError == 0) WriteBytes(d.Handle, d.Text.data(), static_cast<uint32_t>(d.Fill));
  d.Fill = 0;
  CloseFile(d.Handle);
}
