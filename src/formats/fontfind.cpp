#include "formats/fontfind.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "host/cpu.h"

namespace {

// A candidate table: glyph c at Base + c * Height. Only the glyphs of the half being
// scored are looked at, and the caller has checked that they lie in the file.
struct Table {
  std::span<const uint8_t> Bytes;
  int64_t Base;
  uint32_t Height;
};

size_t At(const Table& t, int code) { return static_cast<size_t>(t.Base + int64_t{code} * t.Height); }
const uint8_t* Rows(const Table& t, int code) { return t.Bytes.data() + At(t, code); }
bool Blank(const Table& t, int code) {
  const uint8_t* rows = Rows(t, code);
  uint32_t r = 0;
  for (; r + 8 <= t.Height; r += 8) {
    uint64_t word;
    std::memcpy(&word, rows + r, 8);
    if (word != 0) return false;
  }
  for (; r < t.Height; ++r)
    if (rows[r] != 0) return false;
  return true;
}
// Every row the same, with seven or eight pixels: some fonts draw their blocks a pixel narrower.
bool Solid(const Table& t, int code) {
  const uint8_t* rows = Rows(t, code);
  return std::popcount(rows[0]) >= 7 && std::all_of(rows, rows + t.Height, [rows](uint8_t b) { return b == rows[0]; });
}
std::string_view GlyphBytes(const Table& t, int code) {
  return {reinterpret_cast<const char*>(Rows(t, code)), t.Height};
}

// The first and last rows with ink; -1 for a blank glyph.
int TopRow(const Table& t, int code) {
  const uint8_t* rows = Rows(t, code);
  for (uint32_t r = 0; r < t.Height; ++r)
    if (rows[r] != 0) return static_cast<int>(r);
  return -1;
}
int BottomRow(const Table& t, int code) {
  const uint8_t* rows = Rows(t, code);
  for (uint32_t r = t.Height; r-- > 0;)
    if (rows[r] != 0) return static_cast<int>(r);
  return -1;
}
// The columns with ink, all rows taken together.
uint8_t Columns(const Table& t, int code) {
  uint8_t all = 0;
  for (uint32_t r = 0; r < t.Height; ++r) all |= Rows(t, code)[r];
  return all;
}

// The value most of them share (blank glyphs' -1 left out), and how many share it.
int Shared(const std::vector<int>& values, int& count) {
  // Rows and widths are below MaxFoundHeight: a count for each.
  std::array<int, MaxFoundHeight> counts = {};
  for (int v : values)
    if (v >= 0) counts[static_cast<size_t>(v)] += 1;
  int best = -1;
  count = 0;
  for (int v : values) {
    if (v < 0) continue;
    const int n = counts[static_cast<size_t>(v)];
    if (n > count) best = v, count = n;
  }
  return best;
}

struct Points {
  uint32_t Got = 0;
  std::string Words;
  bool Cased = false;  // lower-case letters below the capitals' tops, on their baseline
};

void Award(Points& points, bool passed, uint32_t worth, std::string_view words) {
  if (!passed) return;
  points.Got += worth;
  if (words.empty() || points.Words.find(words) != std::string::npos) return;
  if (!points.Words.empty()) points.Words += ", ";
  points.Words += words;
}

// What glyphs 0-127 are worth, of LowerWorth.
constexpr uint32_t LowerWorth = 64;
// What glyphs 128-255 are worth, of UpperWorth.
constexpr uint32_t UpperWorth = 40;

constexpr std::string_view Capitals = "ABCDEFGHIKLMNOPRSTUVWXYZ";  // J and Q may reach below
constexpr std::string_view XHeight = "acemnorsuvwxz";
constexpr std::string_view Descenders = "gpqy";

// Letters and digits in their places, on one baseline, and cells with a blank margin row.
// Nothing when the capitals share no baseline or the letters and digits are not there.
Points ScoreLowerHalf(const Table& t) {
  Points points;
  constexpr std::array<std::pair<int, int>, 3> Runs = {{{'0', 10}, {'A', 26}, {'a', 26}}};
  // At most six of the 62 blank; most candidates fail here, so the count stops early.
  int blank = 0;
  for (const auto& [first, count] : Runs)
    for (int c = first; c < first + count && blank <= 6; ++c) blank += Blank(t, c) ? 1 : 0;
  if (blank > 6) return points;
  std::vector<int> tops, bottoms;
  for (char c : Capitals) tops.push_back(TopRow(t, c)), bottoms.push_back(BottomRow(t, c));
  int capitalTops = 0, onBaseline = 0;
  const int capitalTop = Shared(tops, capitalTops);
  const int baseline = Shared(bottoms, onBaseline);
  // Ink from the first row to the last is no letter: bytes of code or data can share both.
  const bool capitalsFit = capitalTop >= 0 && baseline - capitalTop + 1 < static_cast<int>(t.Height);
  // Letters that share no baseline are no font: the gate that spares the rest.
  if (!capitalsFit || onBaseline < 21 || capitalTops < 18) return {};
  std::vector<std::string_view> letters;
  for (const auto& [first, count] : Runs)
    for (int c = first; c < first + count; ++c)
      if (!Blank(t, c)) letters.push_back(GlyphBytes(t, c));
  std::sort(letters.begin(), letters.end());
  const size_t distinct = static_cast<size_t>(std::unique(letters.begin(), letters.end()) - letters.begin());
  if (distinct < 56) return {};
  Award(points, Blank(t, 0), 8, "blank 0 and space");
  Award(points, true, static_cast<uint32_t>(14 * distinct / 62), distinct >= 60 ? "letters and digits" : "");
  Award(points, true, 8, "one baseline");

  tops.clear(), bottoms.clear();
  std::vector<int> widths;
  for (int c = '0'; c <= '9'; ++c) {
    tops.push_back(TopRow(t, c)), bottoms.push_back(BottomRow(t, c));
    const uint8_t columns = Columns(t, c);
    widths.push_back(columns == 0 ? -1 : 8 - std::countr_zero(columns) - std::countl_zero(columns));
  }
  int digitTops = 0, digitBottoms = 0, digitWidths = 0;
  const int digitTop = Shared(tops, digitTops);
  const int digitBottom = Shared(bottoms, digitBottoms);
  Shared(widths, digitWidths);
  Award(points, digitTops >= 9 && digitBottoms >= 9 && digitBottom == baseline && digitTop <= capitalTop + 1, 8,
        "digits of one size");
  Award(points, digitWidths >= 8, 4, "digits of one size");

  tops.clear(), bottoms.clear();
  for (char c : XHeight) tops.push_back(TopRow(t, c)), bottoms.push_back(BottomRow(t, c));
  int smallTops = 0, smallBottoms = 0;
  const int smallTop = Shared(tops, smallTops);
  const int smallBottom = Shared(bottoms, smallBottoms);
  points.Cased = smallTops >= 10 && smallBottoms >= 11 && smallTop > capitalTop && smallBottom == baseline;
  Award(points, points.Cased, 8, "lower case");
  int below = 0;
  for (char c : Descenders) below += BottomRow(t, c) > baseline ? 1 : 0;
  Award(points, below >= 3, 4, "lower case");

  // Cells of the right height leave their top or bottom row blank in most glyphs;
  // read at another height or from another row, the ink spreads over every row.
  std::vector<int> rows(t.Height, 0);
  for (int c = 0x21; c < 0x7F; ++c)
    for (uint32_t r = 0; r < t.Height; ++r) rows[r] += Rows(t, c)[r] != 0 ? 1 : 0;
  const int most = *std::max_element(rows.begin(), rows.end());
  Award(points, 4 * std::min(rows.front(), rows.back()) <= most, 6, "cell margins");
  // The inverse bullet and circle fill the first and the last row, which tells where a
  // cell begins when the letters leave rows blank above and below.
  const uint32_t last = t.Height - 1;
  Award(points, Rows(t, 0x08)[0] == 0xFF && Rows(t, 0x08)[last] == 0xFF && Rows(t, 0x0A)[0] == 0xFF &&
                    Rows(t, 0x0A)[last] == 0xFF, 4, "inverse cells");
  return points;
}

// The box-drawing lines meet their neighbours: B3h is one column top to bottom, C4h
// rows across the whole cell, C5h both; the corners join them; the blocks fill the
// cell in halves; the shades grow darker.
Points ScoreUpperHalf(const Table& t) {
  Points points;
  const uint32_t h = t.Height;
  const uint8_t* vertical = Rows(t, 0xB3);
  const uint8_t column = vertical[0];
  const bool line = column != 0 && std::all_of(vertical, vertical + h, [column](uint8_t b) { return b == column; });
  const uint8_t* across = Rows(t, 0xC4);
  int lineRows = 0, firstLine = -1;
  bool onlyLines = true;
  for (uint32_t r = 0; r < h; ++r) {
    if (across[r] == 0xFF) {
      if (firstLine < 0) firstLine = static_cast<int>(r);
      lineRows += 1;
    } else if (across[r] != 0) {
      onlyLines = false;
    }
  }
  const bool row = onlyLines && lineRows > 0 && lineRows <= 2;
  Award(points, line, 6, "box drawing");
  Award(points, row, 6, "box drawing");
  bool cross = line && row;
  for (uint32_t r = 0; cross && r < h; ++r) cross = Rows(t, 0xC5)[r] == (vertical[r] | across[r]);
  Award(points, cross, 6, "box drawing");
  bool corners = line && row;
  if (corners) {
    const uint32_t l = static_cast<uint32_t>(firstLine);
    const uint8_t* downRight = Rows(t, 0xDA);
    const uint8_t* downLeft = Rows(t, 0xBF);
    const uint8_t* upRight = Rows(t, 0xC0);
    const uint8_t* upLeft = Rows(t, 0xD9);
    corners = downRight[h - 1] == column && downLeft[h - 1] == column && upRight[0] == column &&
              upLeft[0] == column && (downRight[l] & 0x01) != 0 && (upRight[l] & 0x01) != 0 &&
              (downLeft[l] & 0x80) != 0 && (upLeft[l] & 0x80) != 0 && downRight[0] == 0 && upRight[h - 1] == 0;
  }
  Award(points, corners, 6, "corners");

  const uint8_t* lower = Rows(t, 0xDC);
  const uint8_t* upper = Rows(t, 0xDF);
  const bool solid = Solid(t, 0xDB);
  const uint8_t block = Rows(t, 0xDB)[0];
  bool halves = solid && !Blank(t, 0xDC) && !Blank(t, 0xDF);
  for (uint32_t r = 0; halves && r < h; ++r) halves = (lower[r] | upper[r]) == block && (lower[r] & upper[r]) == 0;
  Award(points, solid, 6, "blocks");
  Award(points, halves, 6, "blocks");

  std::array<int, 3> ink = {};
  for (int k = 0; k < 3; ++k)
    for (uint32_t r = 0; r < h; ++r) ink[k] += std::popcount(Rows(t, 0xB0 + k)[r]);
  Award(points, ink[0] > 0 && ink[0] < ink[1] && ink[1] < ink[2] && ink[2] < static_cast<int>(8 * h), 4, "shades");
  return points;
}

// How many accented letters of an upper half are the lower half's letters under
// their accents: from the row below the plain letter's top down, row for row.
int MatchingAccents(const Table& lower, const Table& upper) {
  static constexpr std::array<std::pair<int, char>, 21> Accented = {{
      {0x81, 'u'}, {0x82, 'e'}, {0x83, 'a'}, {0x84, 'a'}, {0x85, 'a'}, {0x86, 'a'}, {0x88, 'e'},
      {0x89, 'e'}, {0x8A, 'e'}, {0x8B, 'i'}, {0x8C, 'i'}, {0x8D, 'i'}, {0x93, 'o'}, {0x94, 'o'},
      {0x95, 'o'}, {0x96, 'u'}, {0x97, 'u'}, {0xA0, 'a'}, {0xA1, 'i'}, {0xA2, 'o'}, {0xA3, 'u'},
  }};
  int matching = 0;
  for (const auto& [code, letter] : Accented) {
    const int top = TopRow(lower, letter);
    if (top < 0 || Blank(upper, code)) continue;
    const uint32_t from = static_cast<uint32_t>(top) + 1;
    if (from >= lower.Height) continue;
    if (std::memcmp(Rows(lower, letter) + from, Rows(upper, code) + from, lower.Height - from) == 0) matching += 1;
  }
  return matching;
}

// The least score that counts as a find, of 100.
constexpr uint32_t WholeFloor = 50;
constexpr uint32_t HalfFloor = 70;
// An 8x8 table whose glyphs 128-255 score less than this is a lower half.
constexpr uint32_t UpperPresent = UpperWorth / 2;
// Accented letters that join an upper half to a lower half.
constexpr int JoiningAccents = 5;

struct Candidate {
  FoundFont Font;
  uint32_t Begin, End;  // the bytes it takes
  int Rank;             // CPI fonts before whole tables before halves
  uint32_t Order;       // where it is listed: where it begins, or a DRFONT font's header
};

uint32_t Percent(uint32_t got, uint32_t worth) { return std::min<uint32_t>(100, (got * 100 + worth / 2) / worth); }

void AddCandidate(std::vector<Candidate>& list, FoundFont font, int rank) {
  const uint32_t glyphs = font.Part == WholeTable ? 256 : 128;
  const uint32_t begin = font.Offset, end = begin + glyphs * font.Height;
  list.push_back({std::move(font), begin, end, rank, begin});
}

// A table at o of height h whose space is blank, scored as a whole table or, in 8x8,
// as a lower half.
void TryLowerHalf(std::span<const uint8_t> bytes, size_t o, uint32_t h, std::vector<Candidate>& list) {
  const size_t lowerBytes = 128u * h;
  Table t = {bytes, static_cast<int64_t>(o), h};
  if (Blank(t, 'A') || Blank(t, 'a') || Blank(t, '0')) return;
  const Points lower = ScoreLowerHalf(t);
  if (lower.Got == 0) return;
  const bool whole = o + 2 * lowerBytes <= bytes.size();
  const Points upper = whole ? ScoreUpperHalf(t) : Points{};
  FoundFont font;
  font.Offset = static_cast<uint32_t>(o);
  font.Height = h;
  // Without lower case only the box drawing tells a font from other data.
  if (!lower.Cased && upper.Got < UpperPresent) return;
  if (h == 8 && upper.Got < UpperPresent) {
    font.Part = LowerHalf;
    font.Score = Percent(lower.Got, LowerWorth);
    font.Reason = "shape: " + lower.Words;
    if (font.Score >= HalfFloor) AddCandidate(list, std::move(font), 2);
    return;
  }
  if (!whole) return;
  font.Score = Percent(lower.Got + upper.Got, LowerWorth + UpperWorth);
  font.Reason = "shape: " + lower.Words + (upper.Words.empty() ? "" : ", " + upper.Words);
  if (font.Score >= WholeFloor) AddCandidate(list, std::move(font), 1);
}

// The upper half of an 8x8 table at u (glyph 128) whose full block is solid.
void TryUpperHalf(std::span<const uint8_t> bytes, size_t u, std::vector<Candidate>& list) {
  Table t = {bytes, static_cast<int64_t>(u) - 128 * 8, 8};
  if (Blank(t, 0xB3)) return;
  const Points upper = ScoreUpperHalf(t);
  FoundFont font;
  font.Offset = static_cast<uint32_t>(u);
  font.Height = 8;
  font.Part = UpperHalf;
  font.Score = Percent(upper.Got, UpperWorth);
  font.Reason = "shape: " + upper.Words;
  if (font.Score >= HalfFloor) AddCandidate(list, std::move(font), 2);
}

// Every table holds a run of one byte: its blank space, MinFoundHeight zeros or more,
// or its full block, a byte of seven or eight pixels eight times. Runs of three or
// more are looked for a block at a time, sixteen bytes to a vector register;
// most blocks of most files have none and are passed over at the speed of reading.
constexpr size_t LeastRun = MinFoundHeight;

using Lanes = uint8_t __attribute__((vector_size(16)));
Lanes LoadLanes(const uint8_t* at) {
  Lanes lanes;
  std::memcpy(&lanes, at, sizeof lanes);
  return lanes;
}

template <class OnRun>
void ForEachRun(std::span<const uint8_t> bytes, OnRun onRun) {
  constexpr size_t Block = 64;
  const uint8_t* b = bytes.data();
  const size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
    if (i + Block + 2 <= n) {
      Lanes any = {};
      for (size_t j = i; j < i + Block; j += sizeof(Lanes)) {
        const Lanes here = LoadLanes(b + j), next = LoadLanes(b + j + 1), after = LoadLanes(b + j + 2);
        any |= reinterpret_cast<Lanes>((here == next) & (here == after));
      }
      uint64_t words[2];
      std::memcpy(words, &any, sizeof words);
      if ((words[0] | words[1]) == 0) {
        i += Block;
        continue;
      }
    }
    // A run that begins in this block is walked to its end, wherever that is.
    const size_t blockEnd = std::min(n, i + Block);
    while (i < blockEnd) {
      size_t e = i + 1;
      while (e < n && b[e] == b[i]) ++e;
      if (e - i >= LeastRun) onRun(i, e);
      i = e;
    }
  }
}

// Where the full block DBh of an 8x8 upper half lies from its glyph 128, and the first
// and the last glyph it scores.
constexpr size_t BlockFromHalf = (0xDB - 0x80) * 8;
constexpr size_t FirstScoredBeforeBlock = (0xDB - 0xB0) * 8;  // the light shade, B0h
constexpr size_t LastScoredAfterBlock = (0xDF - 0xDB + 1) * 8;  // the upper half block, DFh

void ScanShapes(std::span<const uint8_t> bytes, std::vector<Candidate>& list) {
  const size_t size = bytes.size();
  std::vector<Candidate> lowers, uppers;
  ForEachRun(bytes, [&](size_t s, size_t e) {
    const size_t length = e - s;
    if (bytes[s] == 0) {
      // The space of a table of height h, at o + 32h, lies in this run; its digit
      // 0 at o + 48h may not lie wholly in it too.
      for (uint32_t h = MinFoundHeight; h <= MaxFoundHeight && h <= length; ++h) {
        const size_t from = std::max<size_t>({s, e > 17u * h ? e - 17u * h + 1 : 0, 32u * h});
        for (size_t p = from; p + h <= e; ++p) {
          const size_t o = p - 32u * h;
          if (o + 128u * h <= size) TryLowerHalf(bytes, o, h, lowers);
        }
      }
    } else if (std::popcount(bytes[s]) >= 7 && length >= 8) {
      // Where every scored glyph of the half, B0h to DFh, lies in the run they are
      // all alike and score only the line and the block: too little for a find.
      for (size_t q = std::max(s, BlockFromHalf); q + 8 <= e; ++q) {
        if (q >= s + FirstScoredBeforeBlock && q + LastScoredAfterBlock <= e) {
          q = e - LastScoredAfterBlock;
          continue;
        }
        const size_t u = q - BlockFromHalf;
        if (u + 128 * 8 <= size) TryUpperHalf(bytes, u, uppers);
      }
    }
  });
  // In the order of a scan by height, then offset: candidates alike in rank, score
  // and place are then kept as before.
  std::stable_sort(lowers.begin(), lowers.end(), [](const Candidate& a, const Candidate& b) {
    return a.Font.Height != b.Font.Height ? a.Font.Height < b.Font.Height : a.Begin < b.Begin;
  });
  std::stable_sort(uppers.begin(), uppers.end(), [](const Candidate& a, const Candidate& b) { return a.Begin < b.Begin; });
  list.insert(list.end(), std::make_move_iterator(lowers.begin()), std::make_move_iterator(lowers.end()));
  list.insert(list.end(), std::make_move_iterator(uppers.begin()), std::make_move_iterator(uppers.end()));
}

uint16_t Word(std::span<const uint8_t> b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
uint32_t Long(std::span<const uint8_t> b, size_t at) {
  return uint32_t{Word(b, at)} | uint32_t{Word(b, at + 2)} << 16;
}

// The screen fonts of a code page information file, by its headers: the file header
// (FFh "FONT   " or "FONT.NT", or 7Fh "DRFONT ", the offset of the font information
// header at 19), the number of code pages, and for each a 28-byte entry header (its
// size, the next entry, the device type, 1 for a screen, the device name, the code
// page, the offset of its font data header), the font data header (version, number of
// fonts, size) and each font's header (height, width, two aspect bytes, number of
// glyphs) before its glyphs. FONT.NT counts the entries' offsets from the entry itself.
//
// DRFONT keeps each size's glyphs once for all code pages: its file header goes on at
// 23 with the number of sizes, their heights and where each size's glyphs begin; a
// code page's font data header (version 2) and font headers are followed by 256
// glyph numbers, glyph c of a size at its beginning + number * height.
void ReadCodePageFile(std::span<const uint8_t> bytes, std::vector<Candidate>& list) {
  const size_t size = bytes.size();
  if (size < 25) return;
  const bool nt = bytes[0] == 0xFF && std::memcmp(bytes.data() + 1, "FONT.NT", 7) == 0;
  const bool dr = bytes[0] == 0x7F && std::memcmp(bytes.data() + 1, "DRFONT ", 7) == 0;
  if (!nt && !dr && (bytes[0] != 0xFF || std::memcmp(bytes.data() + 1, "FONT   ", 7) != 0)) return;
  const size_t sizes = bytes[23];
  if (dr && 24 + 5 * sizes > size) return;
  const size_t info = Long(bytes, 19);
  if (info + 2 > size) return;
  const uint16_t pages = Word(bytes, info);
  size_t entry = info + 2;
  for (uint16_t page = 0; page < pages && entry + 28 <= size; ++page) {
    const size_t next = Long(bytes, entry + 2) + (nt ? entry : 0);
    const uint16_t device = Word(bytes, entry + 6);
    std::string name(reinterpret_cast<const char*>(bytes.data() + entry + 8), 8);
    name.erase(name.find_last_not_of(' ') + 1);
    const uint16_t codePage = Word(bytes, entry + 16);
    size_t data = Long(bytes, entry + 24) + (nt ? entry : 0);
    const uint16_t version = dr ? 2 : 1;
    if (device == 1 && data + 6 <= size && Word(bytes, data) == version) {
      const uint16_t fonts = Word(bytes, data + 2);
      const size_t numbers = data + 6 + 6 * size_t{fonts};
      size_t at = data + 6;
      for (uint16_t f = 0; f < fonts && at + 6 <= size; ++f) {
        const uint32_t height = bytes[at], width = bytes[at + 1], glyphs = Word(bytes, at + 4);
        const size_t glyphBytes = dr ? 0 : size_t{glyphs} * height * ((width + 7) / 8);
        FoundFont font;
        font.Offset = static_cast<uint32_t>(at + 6);
        font.Height = height;
        font.Score = 100;
        font.CodePage = codePage;
        font.Reason = "CPI code page " + std::to_string(codePage) + (name.empty() ? "" : ", " + name);
        bool whole = width == 8 && glyphs == 256 && height >= 1 && height <= MaxFoundHeight &&
                     at + 6 + glyphBytes <= size;
        size_t end = font.Offset + 256 * height;
        if (whole && dr) {
          // The size of this height, and every glyph its numbers name within the file.
          size_t k = 0;
          while (k < sizes && bytes[24 + k] != height) ++k;
          whole = k < sizes && numbers + 512 <= size;
          font.Part = IndexedGlyphs;
          font.Offset = whole ? Long(bytes, 24 + sizes + 4 * k) : 0;
          font.IndexOffset = static_cast<uint32_t>(numbers);
          uint32_t most = 0;
          for (size_t c = 0; whole && c < 256; ++c) most = std::max<uint32_t>(most, Word(bytes, numbers + 2 * c));
          end = font.Offset + size_t{most + 1} * height;
          whole = whole && end <= size;
        }
        if (whole) {
          const uint32_t begin = font.Offset;
          list.push_back({std::move(font), begin, static_cast<uint32_t>(end), 0, static_cast<uint32_t>(at)});
        }
        at += 6 + glyphBytes;
      }
    }
    // The entries follow one another; one that points back would go round for ever.
    if (next <= entry) break;
    entry = next;
  }
}

// An upper half whose accents fit a lower half becomes that lower half's.
void JoinHalves(std::span<const uint8_t> bytes, std::vector<FoundFont>& found) {
  std::vector<uint32_t> taken;
  for (FoundFont& lower : found) {
    if (lower.Part != LowerHalf) continue;
    const Table lowerTable = {bytes, lower.Offset, 8};
    int best = JoiningAccents - 1;
    auto match = found.end();
    for (auto upper = found.begin(); upper != found.end(); ++upper) {
      if (upper->Part != UpperHalf || std::ranges::count(taken, upper->Offset) != 0) continue;
      const int matching = MatchingAccents(lowerTable, {bytes, int64_t{upper->Offset} - 128 * 8, 8});
      if (matching > best) best = matching, match = upper;
    }
    if (match == found.end()) continue;
    lower.UpperOffset = match->Offset;
    lower.Reason += ", accents of the upper half";
    taken.push_back(match->Offset);
  }
  std::erase_if(found, [&taken](const FoundFont& f) { return f.Part == UpperHalf && std::ranges::count(taken, f.Offset) != 0; });
}

// The whole tables the program loads when run, each once, with where its bytes lie in
// the file when they are stored there as they are.
void AddLoadedTables(std::span<const uint8_t> bytes, std::vector<FoundFont>& found) {
  std::vector<CpuLoadedFont> loads;
  CpuProbeFonts(bytes, loads);
  for (CpuLoadedFont& load : loads) {
    if (load.Count != 256 || load.First != 0 || load.Height > MaxFoundHeight) continue;
    const bool again = std::any_of(found.begin(), found.end(), [&load](const FoundFont& f) {
      return f.Height == load.Height && f.Glyphs == load.Table;
    });
    if (again) continue;
    FoundFont font;
    const auto at = std::search(bytes.begin(), bytes.end(), load.Table.begin(), load.Table.end());
    font.Offset = at == bytes.end() ? NoOffset : static_cast<uint32_t>(at - bytes.begin());
    font.Height = load.Height;
    font.Part = LoadedTable;
    font.Score = 100;
    font.Reason = "loaded by running";
    font.Glyphs = std::move(load.Table);
    found.push_back(std::move(font));
  }
}

// The bytes a find reads from the file, as one range.
bool Overlaps(const FoundFont& a, uint32_t begin, uint32_t end) {
  if (a.Part == IndexedGlyphs || a.Part == LoadedTable) return false;
  const uint32_t size = (a.Part == WholeTable ? 256u : 128u) * a.Height;
  return a.Offset < end && begin < a.Offset + size;
}

}  // namespace

bool IsProgramName(std::string_view name) {
  if (name.size() < 4 || name[name.size() - 4] != '.') return false;
  std::string ext;
  for (char c : name.substr(name.size() - 3)) ext += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext == "COM" || ext == "EXE";
}

void FindFonts(std::span<const uint8_t> bytes, std::vector<FoundFont>& found, bool run) {
  found.clear();
  if (run) AddLoadedTables(bytes, found);
  const size_t loaded = found.size();
  std::vector<Candidate> list;
  ReadCodePageFile(bytes, list);
  ScanShapes(bytes, list);
  // The best of the candidates that share bytes: a read header before a shape, a
  // whole table before a half, a higher score, the earlier offset.
  std::stable_sort(list.begin(), list.end(), [](const Candidate& a, const Candidate& b) {
    if (a.Rank != b.Rank) return a.Rank < b.Rank;
    if (a.Font.Score != b.Font.Score) return a.Font.Score > b.Font.Score;
    return a.Begin < b.Begin;
  });
  // The code pages of a DRFONT file share their glyphs: read fonts never hide each other.
  std::vector<const Candidate*> kept;
  for (const Candidate& c : list) {
    const bool overlaps = std::any_of(kept.begin(), kept.end(), [&c](const Candidate* k) {
      return c.Begin < k->End && k->Begin < c.End && (c.Rank != 0 || k->Rank != 0);
    });
    if (!overlaps) kept.push_back(&c);
  }
  std::sort(kept.begin(), kept.end(), [](const Candidate* a, const Candidate* b) { return a->Order < b->Order; });
  std::vector<FoundFont> shapes;
  for (const Candidate* c : kept) shapes.push_back(c->Font);
  JoinHalves(bytes, shapes);
  for (FoundFont& shape : shapes) {
    const bool hidden = std::any_of(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(loaded), [&shape](const FoundFont& f) {
      return f.Offset != NoOffset && Overlaps(shape, f.Offset, f.Offset + 256u * f.Height);
    });
    if (!hidden) found.push_back(std::move(shape));
  }
}

bool FindFontNumber(std::span<const uint8_t> bytes, uint32_t n, FoundFont& font) {
  std::vector<FoundFont> found;
  FindFonts(bytes, found);
  if (n < 1 || n > found.size()) return false;
  font = found[n - 1];
  return true;
}

void ReadFoundFont(std::span<const uint8_t> bytes, const FoundFont& font, std::vector<uint8_t>& glyphs) {
  const size_t half = 128u * font.Height;
  glyphs.assign(2 * half, 0);
  const auto copy = [&](uint32_t from, size_t count, size_t to) {
    if (from <= bytes.size() && count <= bytes.size() - from)
      std::copy_n(bytes.begin() + from, count, glyphs.begin() + static_cast<std::ptrdiff_t>(to));
  };
  switch (font.Part) {
    case WholeTable:
      return copy(font.Offset, 2 * half, 0);
    case LowerHalf:
      copy(font.Offset, half, 0);
      if (font.UpperOffset != NoOffset) copy(font.UpperOffset, half, half);
      return;
    case UpperHalf:
      return copy(font.Offset, half, half);
    case LoadedTable:
      glyphs = font.Glyphs;
      return;
    case IndexedGlyphs:
      for (size_t c = 0; c < 256 && size_t{font.IndexOffset} + 2 * c + 2 <= bytes.size(); ++c)
        copy(static_cast<uint32_t>(font.Offset + size_t{Word(bytes, font.IndexOffset + 2 * c)} * font.Height),
             font.Height, c * font.Height);
      return;
  }
}

CpiFind FindCpiFont(std::span<const uint8_t> bytes, uint16_t codePage, uint32_t height, std::vector<uint8_t>& glyphs) {
  std::vector<Candidate> list;
  ReadCodePageFile(bytes, list);
  if (list.empty()) return CpiNotCpi;
  CpiFind result = CpiNoCodePage;
  for (const Candidate& c : list) {
    if (c.Font.CodePage != codePage) continue;
    result = CpiNoHeight;
    if (c.Font.Height != height) continue;
    ReadFoundFont(bytes, c.Font, glyphs);
    return CpiFound;
  }
  return result;
}

bool ReadFontAt(std::span<const uint8_t> bytes, uint32_t offset, uint32_t height, std::vector<uint8_t>& glyphs) {
  if (height < 1 || height > MaxFoundHeight || offset > bytes.size() || bytes.size() - offset < 256u * height)
    return false;
  glyphs.assign(bytes.begin() + offset, bytes.begin() + offset + 256u * height);
  return true;
}

std::string OffsetText(uint32_t offset) {
  if (offset == NoOffset) return "-";
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", offset);
  return text;
}

std::string FoundShapeText(const FoundFont& font) {
  std::string text = "8x" + std::to_string(font.Height);
  if (font.Part == LowerHalf) {
    text += ", lower half";
    if (font.UpperOffset != NoOffset) text += " + upper half at " + OffsetText(font.UpperOffset);
  } else if (font.Part == UpperHalf) {
    text += ", upper half";
  }
  return text;
}
