#include "formats/bdf.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <utility>
#include <vector>

#include "host/dos.h"

namespace {

constexpr uint32_t Resolution = 72;  // so that the point size is the pixel size

// The rows below the baseline: a quarter of the cell, as on the PC's 8x16 and 8x14 fonts.
uint32_t Descent(uint32_t height) { return height / 4; }

std::string XlfdField(std::string_view text) {
  std::string field;
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    field += u <= 32 || u >= 127 || c == '-' || c == '*' || c == '?' || c == ',' || c == '"' ? '_' : c;
  }
  return field.empty() ? "font" : field;
}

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

bool Number(std::string_view word, int32_t& value) {
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  return ec == std::errc() && end == word.data() + word.size();
}

bool Numbers(const std::vector<std::string_view>& words, size_t count, int32_t* values) {
  if (words.size() < count + 1) return false;
  for (size_t i = 0; i < count; ++i)
    if (!Number(words[i + 1], values[i])) return false;
  return true;
}

// One line at a time.
struct LineReader {
  std::string_view Text;
  size_t At = 0;
  bool Next(std::string_view& line) { return NextLine(Text, At, line); }
};

struct BdfReader {
  LineReader Lines;
  bool ForceCodes;
  Cp437Font* Font;
  BdfFacts* Facts;
  int32_t Box[4] = {0, 0, 0, 0};  // width, height, x and y offset of the font's cell
  bool HaveBox = false;
  bool Started = false;  // the box and the charset are checked
  std::string Registry = {}, Encoding = {}, XlfdName = {};
};

// The charset from the properties, else from the last two fields of the FONT name.
FontStatus TakeCharset(BdfReader& r) {
  std::string registry = DosUpperCase(r.Registry), encoding = DosUpperCase(r.Encoding);
  if (registry.empty()) {
    std::string name = DosUpperCase(r.XlfdName);
    size_t last = name.rfind('-');
    size_t before = last == std::string::npos || last == 0 ? std::string::npos : name.rfind('-', last - 1);
    if (before != std::string::npos) {
      registry = name.substr(before + 1, last - before - 1);
      encoding = name.substr(last + 1);
    }
  }
  r.Facts->Charset = registry + "-" + encoding;
  r.Facts->Registry = registry;
  const bool cp437 = registry == "IBM" && (encoding == "CP437" || encoding == "437");
  const bool unicode = registry == "ISO10646" || (registry == "ISO8859" && encoding == "1");
  r.Facts->ByCodes = r.ForceCodes || cp437;
  return r.Facts->ByCodes || unicode ? FontOk : FontOtherCharset;
}

// The font's cell, checked when the first glyph (or the end) comes.
FontStatus StartGlyphs(BdfReader& r) {
  if (r.Started) return FontOk;
  if (!r.HaveBox) return FontNotKind;
  if (r.Box[0] < 0 || r.Box[1] < 0) return FontNotKind;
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
  int32_t encoding = -1;
  bool haveEncoding = false;
  int32_t bbx[4];
  bool haveBbx = false;
  std::string_view line;
  while (r.Lines.Next(line)) {
    std::vector<std::string_view> w = Words(line);
    if (w.empty()) continue;
    if (w[0] == "ENCODING") {
      if (!Numbers(w, 1, &encoding)) return FontNotKind;
      haveEncoding = true;
    } else if (w[0] == "BBX") {
      if (!Numbers(w, 4, bbx) || bbx[0] < 0 || bbx[1] < 0) return FontNotKind;
      haveBbx = true;
    } else if (w[0] == "BITMAP") {
      break;
    } else if (w[0] == "ENDCHAR" || w[0] == "STARTCHAR" || w[0] == "ENDFONT") {
      return FontNotKind;
    }
  }
  if (!haveEncoding || !haveBbx) return FontNotKind;
  // Offsets may lie anywhere in 32 bits; their sums do not, so they are taken in 64.
  const int64_t column = int64_t{bbx[2]} - r.Box[2];
  const int64_t top = int64_t{r.Box[1]} + r.Box[3] - (int64_t{bbx[1]} + bbx[3]);
  // A glyph without pixels (BBX 0 0) may stand anywhere.
  const bool blank = bbx[0] == 0 || bbx[1] == 0;
  if (!blank && column + bbx[0] > 8) return FontNotEightWide;
  if (bbx[1] > r.Box[1] || (!blank && (column < 0 || top < 0 || top + bbx[1] > r.Box[1])))
    return FontNotKind;  // outside the font's cell
  uint8_t rows[MaxFontHeight] = {};
  for (int32_t y = 0; y < bbx[1]; ++y) {
    if (!r.Lines.Next(line)) return FontNotKind;
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (line.size() < 2 || line.size() % 2 != 0 ||
        !AllHex(line))
      return FontNotKind;
    // Bits past the glyph's width are padding.
    const int bits = HexDigit(line[0]) << 4 | HexDigit(line[1]);
    if (!blank) rows[y] = static_cast<uint8_t>((bits & (0xFF00 >> bbx[0])) >> column);
  }
  if (!r.Lines.Next(line) || Words(line) != std::vector<std::string_view>{"ENDCHAR"}) return FontNotKind;
  if (encoding < 0) return FontOk;  // an unencoded glyph
  ++r.Facts->GlyphCount;
  const int code = CodeOfNumber(static_cast<char32_t>(encoding), r.Facts->ByCodes);
  if (code < 0 || r.Font->Placed[code]) return FontOk;  // the first glyph for a code wins
  r.Font->Placed[code] = true;
  uint8_t* glyph = r.Font->Glyphs.data() + size_t(code) * r.Font->Height;
  if (!blank)
    for (int32_t y = 0; y < bbx[1]; ++y) glyph[top + y] = rows[y];
  return FontOk;
}

}  // namespace

std::string BdfFontName(std::string_view family, uint32_t height, bool byCodes) {
  const std::string h = std::to_string(height);
  return "-GlyfDesk-" + XlfdField(family) + "-Medium-R-Normal--" + h + "-" + h + "0-72-72-C-80-" +
         (byCodes ? "IBM-CP437" : "ISO10646-1");
}

std::string WriteBdf(const Cp437Font& font, std::string_view family, bool byCodes) {
  const uint32_t h = font.Height, descent = Descent(h);
  const std::string hs = std::to_string(h);
  const std::string box = "8 " + hs + " 0 -" + std::to_string(descent);
  std::string out = "STARTFONT 2.1\n";
  AppendLine(out, "FONT", BdfFontName(family, h, byCodes));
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
      {"CHARSET_REGISTRY", Quoted(byCodes ? "IBM" : "ISO10646")},
      {"CHARSET_ENCODING", Quoted(byCodes ? "CP437" : "1")},
      {"FONT_ASCENT", std::to_string(h - descent)},
      {"FONT_DESCENT", std::to_string(descent)},
      {"DEFAULT_CHAR", "32"},
  };
  AppendLine(out, "STARTPROPERTIES", std::to_string(std::size(properties)));
  for (const auto& [name, value] : properties) AppendLine(out, name, value);
  out += "ENDPROPERTIES\n";
  AppendLine(out, "CHARS", "256");
  // The scalable width in thousandths of the point size, which is the height here.
  const std::string swidth = std::to_string((8000 + h / 2) / h) + " 0";
  char number[16];
  for (int code : CodesByNumber(byCodes)) {
    const char32_t encoding = NumberOfCode(code, byCodes);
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

FontStatus ReadBdf(std::string_view text, bool forceCodes, Cp437Font& font, BdfFacts& facts) {
  facts = BdfFacts{0, 0, {}, {}, false};
  BdfReader r{LineReader{text}, forceCodes, &font, &facts};
  std::string_view line;
  bool first = true;
  while (r.Lines.Next(line)) {
    std::vector<std::string_view> w = Words(line);
    if (w.empty()) continue;
    if (first) {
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
    } else if (w[0] == "STARTCHAR" || w[0] == "ENDFONT") {
      if (FontStatus s = StartGlyphs(r); s != FontOk) return s;
      if (w[0] == "ENDFONT") return FontOk;
      if (FontStatus s = ReadGlyph(r); s != FontOk) return s;
    }
  }
  return FontNotKind;  // no ENDFONT: cut short
}
