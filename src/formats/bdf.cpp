/*
 * Reads BDF text fonts whose glyphs fit an 8-pixel-wide cell into a 256-code Cp437Font, and writes
 * such fonts as BDF. Reading walks the text one line at a time. Header keywords set the font's
 * cell and charset. Each STARTCHAR block is checked against the cell, shifted into place and
 * queued with its encoding, and at ENDFONT every code takes the glyph its encoding names. WriteBdf
 * builds a whole new file. WriteBdfBack instead reads the old text again, recording where each
 * placed glyph's lines lie, and splices in only the glyphs that changed, adding new ones before
 * ENDFONT and raising the CHARS count.
 */
#include "formats/bdf.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <utility>
#include <vector>

#include "host/dos.h"

namespace {

constexpr uint32_t Resolution = 72;  // so that the point size is the pixel size

// The rows below the baseline: a quarter of the cell, as on the PC's 8x16 and 8x14 fonts.
uint32_t Descent(uint32_t height) { return height / 4; }

// Turns any blank, control or non-ASCII byte, the field separator '-', the wildcards '*' and '?',
// ',' and '"' into '_' (so "My-Font" becomes "My_Font"). An empty result becomes "font", so the
// name still has all of its fields.
std::string XlfdField(std::string_view text) {
  std::string field;
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    field += u <= 32 || u >= 127 || c == '-' || c == '*' || c == '?' || c == ',' || c == '"' ? '_' : c;
  }
  return field.empty() ? "font" : field;
}

// Writes the keyword, one space, the value and an LF. WriteBdf's output uses LF line ends
// throughout.
void AppendLine(std::string& out, std::string_view keyword, std::string_view value) {
  out.append(keyword).append(" ").append(value).append("\n");
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The words of a line; a property's quoted value stays one word, its quotes taken off.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    size_t end;
    // A quote with no closing quote takes the rest of the line as its word. Then i lands past the
    // end, and the loop stops.
    if (line[i] == '"') {
      end = line.find('"', i + 1);
      if (end == std::string_view::npos) end = line.size();
      words.push_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    end = line.find_first_of(" \t", i);
    if (end == std::string_view::npos) end = line.size();
    words.push_back(line.substr(i, end - i));
    i = end;
  }
  return words;
}

// Decimal only, and the whole word must be used up: "12x" and an out-of-range value both fail.
bool Number(std::string_view word, int32_t& value) {
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  return ec == std::errc() && end == word.data() + word.size();
}

// words[0] is the keyword, so the numbers are read from words[1] to words[count]. Any words after
// them are ignored.
bool Numbers(const std::vector<std::string_view>& words, size_t count, int32_t* values) {
  if (words.size() < count + 1) return false;
  for (size_t i = 0; i < count; ++i)
    if (!Number(words[i + 1], values[i])) return false;
  return true;
}

// Where a glyph stands in the text: its BBX line (without the line end), and its
// rows, from the first to the ENDCHAR line.
struct GlyphPlace {
  // Offsets into the whole text. RowsEnd is where the ENDCHAR line starts, so the range covers
  // every row line with its line end.
  size_t BbxAt = 0, BbxEnd = 0;
  size_t RowsAt = 0, RowsEnd = 0;
  // Width, height, x and y offset, exactly as the glyph's BBX line gave them.
  int32_t Bbx[4] = {0, 0, 0, 0};
};
// What writing a font back needs of its text.
struct BdfPlaces {
  std::array<GlyphPlace, 256> Glyphs;  // of the placed codes
  size_t CharsAt = 0, CharsEnd = 0;    // the count of the CHARS line
  size_t EndFontAt = 0;                // the ENDFONT line
  std::string Metrics;                 // the first glyph's SWIDTH and DWIDTH lines, each ending in LF
  // Set once the first glyph has been read, so Metrics holds only that glyph's lines, whether or
  // not it is encoded.
  bool FirstGlyphRead = false;
};

// One line at a time.
struct LineReader {
  std::string_view Text;
  size_t At = 0;
  bool Next(std::string_view& line) { return NextLine(Text, At, line); }
};

// An encoded glyph as read, in the font's cell.
struct ReadGlyphCell {
  // A whole cell of rows. Rows outside the glyph's box stay zero.
  std::array<uint8_t, MaxFontHeight> Rows;
  GlyphPlace Place;
};

// State shared by the header loop, ReadGlyph, StartGlyphs and PlaceGlyphs for one reading.
struct BdfReader {
  LineReader Lines;
  bool ForceCodes;
  const CodePage* Page;
  Cp437Font* Font;
  BdfFacts* Facts;
  int32_t Box[4] = {0, 0, 0, 0};  // width, height, x and y offset of the font's cell
  bool HaveBox = false;
  bool Started = false;  // the box and the charset are checked
  // Kept as they appear in the file; TakeCharset upper-cases them.
  std::string Registry = {}, Encoding = {}, XlfdName = {};
  BdfPlaces* Places = nullptr;
  // The encoded glyphs in file order, placed on their codes at the end.
  std::vector<NumberedGlyph> Numbered = {};
  // Each entry of Numbered holds an index into this vector.
  std::vector<ReadGlyphCell> Cells = {};
};

// The charset from the properties, else from the last two fields of the FONT name.
FontStatus TakeCharset(BdfReader& r) {
  std::string registry = DosUpperCase(r.Registry), encoding = DosUpperCase(r.Encoding);
  if (registry.empty()) {
    std::string name = DosUpperCase(r.XlfdName);
    size_t last = name.rfind('-');
    // The last == 0 test keeps last - 1 from wrapping around.
    size_t before = last == std::string::npos || last == 0 ? std::string::npos : name.rfind('-', last - 1);
    if (before != std::string::npos) {
      registry = name.substr(before + 1, last - before - 1);
      encoding = name.substr(last + 1);
    }
  }
  r.Facts->Charset = registry + "-" + encoding;
  r.Facts->Registry = registry;
  uint16_t number = 0;
  if (!registry.empty() && FindCodePage(r.Facts->Charset, number)) r.Facts->CodePage = number;
  // The code points of ISO8859-1 are those of Unicode's first 256, so both charsets are read as
  // Unicode.
  const bool unicode = registry == "ISO10646" || (registry == "ISO8859" && encoding == "1");
  r.Facts->ByCodes = r.ForceCodes || r.Facts->CodePage != 0;
  // An unknown charset is refused unless codes are forced.
  return r.Facts->ByCodes || unicode ? FontOk : FontOtherCharset;
}

// The font's cell, checked when the first glyph (or the end) comes.
FontStatus StartGlyphs(BdfReader& r) {
  // Called at every STARTCHAR and at ENDFONT; only the first call does the checks. FONTBOUNDINGBOX
  // and the charset properties must therefore come before the first glyph.
  if (r.Started) return FontOk;
  if (!r.HaveBox) return FontNotKind;
  if (r.Box[0] < 0 || r.Box[1] < 0) return FontNotKind;
  // Cells narrower than 8 are accepted.
  if (r.Box[0] > 8) return FontNotEightWide;
  if (r.Box[1] < static_cast<int32_t>(MinFontHeight) || r.Box[1] > static_cast<int32_t>(MaxFontHeight))
    return FontBadHeight;
  r.Started = true;
  StartCp437Font(*r.Font, static_cast<uint32_t>(r.Box[1]), false);
  r.Facts->Width = static_cast<uint32_t>(r.Box[0]);
  return TakeCharset(r);
}

// STARTCHAR to ENDCHAR: the glyph goes to its code's place in the cell.
FontStatus ReadGlyph(BdfReader& r) {
  // -1 stays if ENCODING gives -1, which marks an unencoded glyph.
  int32_t encoding = -1;
  bool haveEncoding = false;
  int32_t bbx[4];
  bool haveBbx = false;
  GlyphPlace place;
  std::string_view line;
  // At the top of each pass, at is the offset of the line just read, so the BBX line's position
  // can be kept.
  for (size_t at = r.Lines.At; r.Lines.Next(line); at = r.Lines.At) {
    std::vector<std::string_view> w = Words(line);
    if (w.empty()) continue;
    if (r.Places != nullptr && !r.Places->FirstGlyphRead && (w[0] == "SWIDTH" || w[0] == "DWIDTH"))
      r.Places->Metrics.append(line).append("\n");
    if (w[0] == "ENCODING") {
      if (!Numbers(w, 1, &encoding)) return FontNotKind;
      haveEncoding = true;
    } else if (w[0] == "BBX") {
      if (!Numbers(w, 4, bbx) || bbx[0] < 0 || bbx[1] < 0) return FontNotKind;
      haveBbx = true;
      place.BbxAt = at;
      place.BbxEnd = at + line.size();
    } else if (w[0] == "BITMAP") {
      break;
    } else if (w[0] == "ENDCHAR" || w[0] == "STARTCHAR" || w[0] == "ENDFONT") {
      return FontNotKind;
    }
  }
  if (!haveEncoding || !haveBbx) return FontNotKind;
  // Offsets may lie anywhere in 32 bits; their sums do not, so they are taken in 64.
  const int64_t column = int64_t{bbx[2]} - r.Box[2];
  // Example: with a cell of 8 16 0 -4 and a BBX of 6 10 1 0, column = 1 and top = 16 - 4 - 10 = 2.
  // The glyph fills cell rows 2 to 11 and is moved one pixel right.
  const int64_t top = int64_t{r.Box[1]} + r.Box[3] - (int64_t{bbx[1]} + bbx[3]);
  // A glyph without pixels (BBX 0 0) may stand anywhere.
  const bool blank = bbx[0] == 0 || bbx[1] == 0;
  if (!blank && column + bbx[0] > 8) return FontNotEightWide;
  // Even a blank glyph may not be taller than the cell.
  if (bbx[1] > r.Box[1] || (!blank && (column < 0 || top < 0 || top + bbx[1] > r.Box[1])))
    return FontNotKind;  // outside the font's cell
  uint8_t rows[MaxFontHeight] = {};
  place.RowsAt = r.Lines.At;
  for (int32_t y = 0; y < bbx[1]; ++y) {
    if (!r.Lines.Next(line)) return FontNotKind;
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    // Only the first two digits become pixels, since the checks above keep the glyph within 8
    // columns. Further digits are checked for being hex but not used.
    if (line.size() < 2 || line.size() % 2 != 0 ||
        !AllHex(line))
      return FontNotKind;
    // Bits past the glyph's width are padding.
    const int bits = HexDigit(line[0]) << 4 | HexDigit(line[1]);
    // The mask keeps the glyph's bbx[0] leftmost bits; the shift by column puts them where they
    // stand in the cell.
    if (!blank) rows[y] = static_cast<uint8_t>((bits & (0xFF00 >> bbx[0])) >> column);
  }
  place.RowsEnd = r.Lines.At;
  // ENDCHAR must follow the last row directly and stand alone on its line.
  if (!r.Lines.Next(line) || Words(line) != std::vector<std::string_view>{"ENDCHAR"}) return FontNotKind;
  if (r.Places != nullptr) r.Places->FirstGlyphRead = true;
  // An unencoded glyph is checked in full but is neither counted nor kept.
  if (encoding < 0) return FontOk;  // an unencoded glyph
  // Counts every encoded glyph, including those the code page has no code for.
  ++r.Facts->GlyphCount;
  if (!NumberTakesCode(static_cast<char32_t>(encoding), *r.Page, r.Facts->ByCodes)) return FontOk;
  ReadGlyphCell cell = {};
  if (!blank)
    for (int32_t y = 0; y < bbx[1]; ++y) cell.Rows[top + y] = rows[y];
  std::copy(bbx, bbx + 4, place.Bbx);
  cell.Place = place;
  r.Numbered.push_back({static_cast<char32_t>(encoding), static_cast<uint32_t>(r.Cells.size())});
  r.Cells.push_back(cell);
  return FontOk;
}

// Each code gets the glyph its encoding, or an equivalent's, names.
void PlaceGlyphs(BdfReader& r) {
  // Gives, for each code, an index into Cells or NoGlyph. Numbered is no longer needed, so it is
  // moved.
  const std::array<uint32_t, 256> glyphs = GlyphsOfCodes(std::move(r.Numbered), *r.Page, r.Facts->ByCodes);
  for (int code = 0; code < 256; ++code) {
    if (glyphs[code] == NoGlyph) continue;
    const ReadGlyphCell& cell = r.Cells[glyphs[code]];
    r.Font->Placed[code] = true;
    // The font's table holds Height rows for each code, one after another.
    std::copy(cell.Rows.begin(), cell.Rows.begin() + r.Font->Height, r.Font->Glyphs.begin() + code * r.Font->Height);
    if (r.Places != nullptr) r.Places->Glyphs[code] = cell.Place;
  }
}

}  // namespace

// Example: height 16 without codes gives
// "-GlyfDesk-<family>-Medium-R-Normal--16-160-72-72-C-80-ISO10646-1". These fields are pixel size,
// point size in tenths, resolution, character cell, and average width in tenths of a pixel.
std::string BdfFontName(std::string_view family, uint32_t height, const CodePage& page, bool byCodes) {
  const std::string h = std::to_string(height);
  return "-GlyfDesk-" + XlfdField(family) + "-Medium-R-Normal--" + h + "-" + h + "0-72-72-C-80-" +
         (byCodes ? std::string(page.Registry) + "-" + page.Encoding : "ISO10646-1");
}

std::string WriteBdf(const Cp437Font& font, std::string_view family, const CodePage& page, bool byCodes) {
  const uint32_t h = font.Height, descent = Descent(h);
  const std::string hs = std::to_string(h);
  // For h = 16, descent is 4, giving "8 16 0 -4": the baseline lies 4 rows above the cell's
  // bottom, and FONT_ASCENT is 12.
  const std::string box = "8 " + hs + " 0 -" + std::to_string(descent);
  std::string out = "STARTFONT 2.1\n";
  AppendLine(out, "FONT", BdfFontName(family, h, page, byCodes));
  AppendLine(out, "SIZE", hs + " 72 72");
  AppendLine(out, "FONTBOUNDINGBOX", box);
  const std::pair<std::string_view, std::string> properties[] = {
      {"FOUNDRY", Quoted("GlyfDesk")},
      {"FAMILY_NAME", Quoted(XlfdField(family))},
      {"WEIGHT_NAME", Quoted("Medium")},
      {"SLANT", Quoted("R")},
      {"SETWIDTH_NAME", Quoted("Normal")},
      {"ADD_STYLE_NAME", Quoted("")},
      {"PIXEL_SIZE", hs},
      {"POINT_SIZE", hs + "0"},
      {"RESOLUTION_X", std::to_string(Resolution)},
      {"RESOLUTION_Y", std::to_string(Resolution)},
      {"SPACING", Quoted("C")},
      {"AVERAGE_WIDTH", "80"},
      {"CHARSET_REGISTRY", Quoted(byCodes ? page.Registry : "ISO10646")},
      {"CHARSET_ENCODING", Quoted(byCodes ? page.Encoding : "1")},
      {"FONT_ASCENT", std::to_string(h - descent)},
      {"FONT_DESCENT", std::to_string(descent)},
      {"DEFAULT_CHAR", "32"},
  };
  AppendLine(out, "STARTPROPERTIES", std::to_string(std::size(properties)));
  for (const auto& [name, value] : properties) AppendLine(out, name, value);
  out += "ENDPROPERTIES\n";
  const std::array<int, 256> codes = CodesByNumber(page, byCodes);
  // CHARS counts, and the loop writes, only the codes before the first one whose NumberOfCode is
  // NoCharacter.
  const auto numbered = std::find_if(codes.begin(), codes.end(),
                                     [&](int code) { return NumberOfCode(code, page, byCodes) == NoCharacter; });
  AppendLine(out, "CHARS", std::to_string(numbered - codes.begin()));
  // The scalable width in thousandths of the point size, which is the height here.
  const std::string swidth = std::to_string((8000 + h / 2) / h) + " 0";
  char number[16];
  for (auto at = codes.begin(); at != numbered; ++at) {
    const int code = *at;
    const char32_t encoding = NumberOfCode(code, page, byCodes);
    if (byCodes)
      std::snprintf(number, sizeof number, "char%d", code);
    else
      std::snprintf(number, sizeof number, "uni%04X", static_cast<unsigned>(encoding));
    AppendLine(out, "STARTCHAR", number);
    AppendLine(out, "ENCODING", std::to_string(encoding));
    AppendLine(out, "SWIDTH", swidth);
    AppendLine(out, "DWIDTH", "8 0");
    AppendLine(out, "BBX", box);
    out += "BITMAP\n";
    for (uint32_t y = 0; y < h; ++y) {
      AppendHexByte(out, font.Glyphs[size_t(code) * h + y]);
      out += '\n';
    }
    out += "ENDCHAR\n";
  }
  out += "ENDFONT\n";
  return out;
}

namespace {

// With places set, also records where glyphs, CHARS and ENDFONT stand, for WriteBdfBack.
FontStatus ReadBdfText(std::string_view text, bool forceCodes, const CodePage& page, Cp437Font& font, BdfFacts& facts,
                       BdfPlaces* places) {
  facts = BdfFacts{0, 0, {}, {}, false, 0};
  BdfReader r{LineReader{text}, forceCodes, &page, &font, &facts};
  r.Places = places;
  std::string_view line;
  bool first = true;
  for (size_t at = 0; r.Lines.Next(line); at = r.Lines.At) {
    std::vector<std::string_view> w = Words(line);
    if (w.empty()) continue;
    if (first) {
      // The first non-blank line must be STARTFONT.
      if (w[0] != "STARTFONT") return FontNotKind;
      first = false;
      continue;
    }
    if (w[0] == "FONTBOUNDINGBOX") {
      if (!Numbers(w, 4, r.Box)) return FontNotKind;
      r.HaveBox = true;
    } else if (w[0] == "FONT") {
      r.XlfdName = w.size() > 1 ? w[1] : "";
    } else if (w[0] == "STARTPROPERTIES") {
      while (r.Lines.Next(line)) {
        w = Words(line);
        if (w.empty()) continue;
        if (w[0] == "ENDPROPERTIES") break;
        if (w[0] == "CHARSET_REGISTRY" && w.size() > 1) r.Registry = w[1];
        if (w[0] == "CHARSET_ENCODING" && w.size() > 1) r.Encoding = w[1];
      }
    } else if (w[0] == "CHARS" && w.size() > 1 && places != nullptr) {
      // w[1] is a view into text, so the pointer difference is the digits' offset.
      places->CharsAt = static_cast<size_t>(w[1].data() - text.data());
      places->CharsEnd = places->CharsAt + w[1].size();
    } else if (w[0] == "STARTCHAR" || w[0] == "ENDFONT") {
      if (FontStatus s = StartGlyphs(r); s != FontOk) return s;
      // Updated at each glyph. The last value kept is the start of the ENDFONT line, where new
      // glyphs are inserted.
      if (places != nullptr) places->EndFontAt = at;
      if (w[0] == "ENDFONT") {
        PlaceGlyphs(r);
        return FontOk;
      }
      if (FontStatus s = ReadGlyph(r); s != FontOk) return s;
    }
  }
  // Text that ends before ENDFONT.
  return FontNotKind;  // no ENDFONT: cut short
}

// Text made here with LF line ends, in the file's own.
std::string WithLineEnds(std::string_view text, std::string_view lineEnd) {
  std::string out;
  for (char c : text) c == '\n' ? out.append(lineEnd) : out.append(1, c);
  return out;
}

}  // namespace

FontStatus ReadBdf(std::string_view text, bool forceCodes, const CodePage& page, Cp437Font& font, BdfFacts& facts) {
  return ReadBdfText(text, forceCodes, page, font, facts, nullptr);
}

// The text must read again to the very glyphs the caller holds in font; only then do the recorded
// offsets describe this text.
bool WriteBdfBack(std::string_view text, bool forceCodes, const CodePage& page, const Cp437Font& font,
                  const Cp437Font& edited, std::string& out, std::string& why) {
  Cp437Font again;
  BdfFacts facts;
  BdfPlaces places;
  if (ReadBdfText(text, forceCodes, page, again, facts, &places) != FontOk || again.Glyphs != font.Glyphs) {
    why = "The file is not the font that was read.";
    return false;
  }
  const uint32_t h = font.Height;
  int32_t box[4];
  {
    // The cell again, from the FONTBOUNDINGBOX line.
    size_t at = 0;
    std::string_view line;
    while (NextLine(text, at, line)) {
      const std::vector<std::string_view> w = Words(line);
      if (!w.empty() && w[0] == "FONTBOUNDINGBOX" && Numbers(w, 4, box)) break;
    }
  }
  const size_t firstEnd = text.find('\n');
  // The line end comes from the first line: CRLF if it ends in CR, else LF.
  const std::string lineEnd = firstEnd != std::string_view::npos && firstEnd > 0 && text[firstEnd - 1] == '\r' ? "\r\n" : "\n";
  // The changes as (where, how much, what), made from the end so that offsets hold.
  struct Splice {
    size_t At, Size;
    std::string Text;
  };
  std::vector<Splice> splices;
  std::string added, rowsText;
  uint32_t addedCount = 0;
  for (int code = 0; code < 256; ++code) {
    const uint8_t* was = &font.Glyphs[size_t(code) * h];
    const uint8_t* now = &edited.Glyphs[size_t(code) * h];
    if (std::equal(was, was + h, now)) continue;
    uint8_t ink = 0;  // every column with ink
    for (uint32_t y = 0; y < h; ++y) ink |= now[y];
    // The font's cell width, widened to the rightmost inked column. Ink 0x81 gives 8; with a cell
    // of 6, ink 0x60 leaves 6.
    int32_t width = std::max(box[0], 0);
    for (int32_t x = 0; x < 8; ++x)
      if (ink & (0x80 >> x)) width = std::max(width, x + 1);
    rowsText.clear();
    for (uint32_t y = 0; y < h; ++y) {
      AppendHexByte(rowsText, now[y]);
      rowsText += lineEnd;
    }
    // A full-cell BBX, so the glyph's rows match the cell's rows one for one.
    const std::string cellBbx = "BBX " + std::to_string(width) + " " + std::to_string(h) + " " +
                                std::to_string(box[2]) + " " + std::to_string(box[3]);
    // A code the file had no glyph for gets a new STARTCHAR block, named after its character
    // number rather than its code.
    if (!font.Placed[code]) {
      const char32_t number = NumberOfCode(code, page, facts.ByCodes);
      // ISO8859 charsets hold no characters above 255.
      if (number == NoCharacter || (facts.Registry == "ISO8859" && number > 255)) {
        why = "The font's charset, " + facts.Charset + ", has no character for code " + std::to_string(code) + ".";
        return false;
      }
      char name[16];
      std::snprintf(name, sizeof name, facts.ByCodes ? "char%u" : "uni%04X", static_cast<unsigned>(number));
      std::string metrics = places.Metrics;
      if (metrics.empty())
        metrics = "SWIDTH " + std::to_string((1000 * width + h / 2) / h) + " 0\nDWIDTH " + std::to_string(width) +
                  " 0\n";
      // The header lines are built with LF and then converted; rowsText already has the file's
      // line ends.
      added += WithLineEnds("STARTCHAR " + std::string(name) + "\nENCODING " + std::to_string(number) + "\n" +
                                metrics + cellBbx + "\nBITMAP\n",
                            lineEnd) +
               rowsText + "ENDCHAR" + lineEnd;
      ++addedCount;
      continue;
    }
    const GlyphPlace& place = places.Glyphs[code];
    const int32_t* bbx = place.Bbx;
    // Where the glyph's box lies in the cell, as the reader placed it.
    const int64_t column = int64_t{bbx[2]} - box[2];
    const int64_t top = int64_t{box[1]} + box[3] - (int64_t{bbx[1]} + bbx[3]);
    const bool blank = bbx[0] == 0 || bbx[1] == 0;
    const uint8_t boxColumns = blank ? 0 : static_cast<uint8_t>((0xFF00 >> bbx[0]) >> column);
    bool fits = true;
    for (uint32_t y = 0; y < h && fits; ++y) {
      const bool inBox = !blank && int64_t{y} >= top && int64_t{y} < top + bbx[1];
      // The glyph fits when it has no ink outside its old box's columns and rows.
      fits = (now[y] & ~(inBox ? boxColumns : 0)) == 0;
    }
    if (!fits) {
      // A glyph with ink outside its old box gets a full-cell BBX and all of its rows replaced.
      splices.push_back({place.BbxAt, place.BbxEnd - place.BbxAt, cellBbx});
      splices.push_back({place.RowsAt, place.RowsEnd - place.RowsAt, rowsText});
      continue;
    }
    // Each row whose pixels changed gets its first two digits anew; padding bits stay.
    size_t at = place.RowsAt;
    std::string_view line;
    const uint8_t mask = static_cast<uint8_t>(0xFF00 >> bbx[0]);
    for (int32_t y = 0; y < bbx[1] && NextLine(text, at, line); ++y) {
      const size_t lineAt = static_cast<size_t>(line.data() - text.data());
      const uint8_t old = static_cast<uint8_t>(HexDigit(line[0]) << 4 | HexDigit(line[1]));
      // Keeps the old padding bits and moves the cell's pixels back into the glyph's frame. With
      // column 1, a cell row 0x3C becomes 0x78.
      const uint8_t value = static_cast<uint8_t>((old & ~mask) | ((now[top + y] << column) & mask));
      if (value == old) continue;
      // The digits in the letter case the line had.
      std::string digits;
      AppendHexByte(digits, value);
      // Lower case is used if either of the two old digits was lower case.
      if (std::any_of(line.begin(), line.begin() + 2, [](char c) { return c >= 'a' && c <= 'f'; }))
        for (char& c : digits) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      splices.push_back({lineAt, 2, digits});
    }
  }
  if (addedCount > 0) {
    // Inserted without removing anything, just before the ENDFONT line.
    splices.push_back({places.EndFontAt, 0, added});
    if (places.CharsEnd > places.CharsAt) {
      int32_t chars = 0;
      Number(text.substr(places.CharsAt, places.CharsEnd - places.CharsAt), chars);
      // CHARS is raised by the number of glyphs added; the rest of its line stays as it was.
      splices.push_back({places.CharsAt, places.CharsEnd - places.CharsAt, std::to_string(chars + addedCount)});
    }
  }
  // Working from the highest offset down leaves the offsets of the splices not yet made valid.
  std::sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) { return a.At > b.At; });
  out.assign(text);
  for (const Splice& s : splices) out.replace(s.At, s.Size, s.Text);
  return true;
}
