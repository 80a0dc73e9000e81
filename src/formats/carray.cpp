#include "formats/carray.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The words C and C++ keep for themselves, and names a program that includes the
// standard headers already has: a file named after one gets a prefixed name.
constexpr std::string_view Keywords[] = {
    "main", "NULL", "EOF", "stdin", "stdout", "stderr", "errno", "assert", "offsetof",
    "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch",
    "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept", "const", "consteval", "constexpr",
    "constinit", "const_cast", "continue", "co_await", "co_return", "co_yield", "decltype", "default", "delete",
    "do", "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "float", "for",
    "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq",
    "nullptr", "operator", "or", "or_eq", "private", "protected", "public", "register", "reinterpret_cast",
    "requires", "restrict", "return", "short", "signed", "sizeof", "static", "static_assert", "static_cast",
    "struct", "switch", "template", "this", "thread_local", "throw", "true", "try", "typedef", "typeid",
    "typename", "typeof", "typeof_unqual", "union", "unsigned", "using", "virtual", "void", "volatile",
    "wchar_t", "while", "xor", "xor_eq"};

// The words of C source, one at a time: names and numbers whole, punctuation a
// character each; comments, preprocessor lines, strings and character constants left
// out. Read as a stream, so that memory stays the source's own, whatever it holds.
struct CTokenReader {
  std::string_view S;
  size_t I = 0;
  bool LineStart = true;
};

bool NextCToken(CTokenReader& r, std::string_view& token) {
  const std::string_view s = r.S;
  size_t& i = r.I;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\n') {
      r.LineStart = true;
      ++i;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '#' && r.LineStart) {
      while (i < s.size() && s[i] != '\n') i += s[i] == '\\' ? 2 : 1;  // a continued line goes on
    } else if (s.substr(i, 2) == "//") {
      i = s.find('\n', i);
      if (i == std::string_view::npos) i = s.size();
    } else if (s.substr(i, 2) == "/*") {
      const size_t end = s.find("*/", i + 2);
      i = end == std::string_view::npos ? s.size() : end + 2;
    } else if (c == '"' || c == '\'') {
      for (++i; i < s.size() && s[i] != c; ++i)
        if (s[i] == '\\') ++i;
      ++i;
      r.LineStart = false;
    } else {
      size_t end = i + 1;
      if (IsNameChar(c))
        while (end < s.size() && IsNameChar(s[end])) ++end;
      token = s.substr(i, end - i);
      i = end;
      r.LineStart = false;
      return true;
    }
  }
  return false;
}

// A C integer constant with an optional u or l suffix.
bool CNumber(std::string_view token, unsigned long& value) {
  if (token.empty() || !std::isdigit(static_cast<unsigned char>(token[0]))) return false;
  while (!token.empty() && std::strchr("uUlL", token.back()) != nullptr) token.remove_suffix(1);
  int base = 10;
  size_t skip = 0;
  if (token.size() > 1 && token[0] == '0') {
    const char x = static_cast<char>(std::tolower(static_cast<unsigned char>(token[1])));
    base = x == 'x' ? 16 : x == 'b' ? 2 : 8;
    skip = base == 8 ? 1 : 2;
  }
  const std::string digits(token.substr(skip));
  if (digits.empty() || digits.size() > 16) return false;
  char* end = nullptr;
  value = std::strtoul(digits.c_str(), &end, base);
  return *end == '\0';
}

}  // namespace

std::string CArrayName(std::string_view fileName) {
  std::string name(fileName.substr(0, fileName.find('.')));
  for (char& c : name)
    if (!IsNameChar(c) || static_cast<unsigned char>(c) >= 128) c = '_';
  // Names that start with an underscore are the compiler's and the library's at file
  // scope: they lose their underscores and get the prefix.
  const size_t underscores = name.find_first_not_of('_');
  if (underscores != 0) name.erase(0, underscores == std::string::npos ? name.size() : underscores);
  if (underscores != 0 || name.empty() || std::isdigit(static_cast<unsigned char>(name[0])) ||
      std::find(std::begin(Keywords), std::end(Keywords), name) != std::end(Keywords))
    name = "font_" + name;
  return name;
}

std::string WriteCArray(const Cp437Font& font, std::string_view name, bool header) {
  const std::string n(name), h = std::to_string(font.Height);
  std::string guard = DosUpperCase(n);
  guard += "_H";
  std::string out = "/* " + n + ": 256 glyphs of 8x" + h +
                    " in code page 437 order, one byte a row from the top,\n   bit 7 the leftmost pixel. */\n";
  if (header) out += "#ifndef " + guard + "\n#define " + guard + "\n";
  // A header's array is static, so that every C file that includes it has its own
  // and they link together; a .C file is the array's one definition for the others.
  out += std::string(header ? "\nstatic " : "\n") + "const unsigned char " + n + "[256][" + h + "] = {\n";
  char text[16];
  for (int code = 0; code < 256; ++code) {
    out += "    {";
    for (uint32_t y = 0; y < font.Height; ++y) {
      std::snprintf(text, sizeof text, "%s0x%02X", y == 0 ? "" : ", ", font.Glyphs[size_t(code) * font.Height + y]);
      out += text;
    }
    out += code == 255 ? "}  /* " : "}, /* ";
    out += std::to_string(code);
    if (code >= 32 && code < 127) out += std::string(" '") + static_cast<char>(code) + "'";
    out += " */\n";
  }
  out += "};\n";
  if (header) out += "\n#endif\n";
  return out;
}

namespace {

// numbers: each byte's number in the text (where, how long), empty for a byte left out.
FontStatus ReadCText(std::string_view text, Cp437Font& font, std::string& name,
                     std::vector<std::string_view>* numbers) {
  CTokenReader reader{text};
  // The last nine words: the array's name and "[256][H] = {" behind it.
  std::array<std::string_view, 9> t{};
  size_t seen = 0;
  unsigned long count = 0, height = 0;
  for (std::string_view token; ;) {
    if (!NextCToken(reader, token)) return FontNotKind;
    std::move(t.begin() + 1, t.end(), t.begin());
    t[8] = token;
    if (++seen >= 8 && t[1] == "[" && CNumber(t[2], count) && count == 256 && t[3] == "]" && t[4] == "[" &&
        CNumber(t[5], height) && t[6] == "]" && t[7] == "=" && t[8] == "{")
      break;
  }
  name = seen > 8 ? std::string(t[0]) : std::string();
  if (height < MinFontHeight || height > MaxFontHeight) return FontBadHeight;
  StartCp437Font(font, static_cast<uint32_t>(height), true);
  const size_t total = font.Glyphs.size();
  size_t position = 0, glyphStart = 0;
  int depth = 1;
  for (std::string_view token; depth > 0 && NextCToken(reader, token);) {
    unsigned long value = 0;
    if (token == ",") continue;
    if (token == "{") {
      // A glyph's braces start at a glyph's first row, and nothing lies deeper.
      if (depth != 1 || position % height != 0 || position >= total) return FontNotKind;
      glyphStart = position;
      ++depth;
    } else if (token == "}") {
      if (--depth == 1) position = glyphStart + height;
    } else if (CNumber(token, value) && value <= 255) {
      if (position >= total || (depth == 2 && position >= glyphStart + height)) return FontNotKind;
      if (numbers != nullptr) {
        numbers->resize(total);
        (*numbers)[position] = token;
      }
      font.Glyphs[position++] = static_cast<uint8_t>(value);
    } else {
      return FontNotKind;
    }
  }
  return depth == 0 ? FontOk : FontNotKind;
}

// A value in the notation of the number it replaces: the same base and prefix, as
// many digits as it had (more where the value needs them), its letter case and suffix.
std::string InNotation(std::string_view number, uint8_t value) {
  size_t end = number.size();
  while (end > 0 && std::strchr("uUlL", number[end - 1]) != nullptr) --end;
  const std::string_view suffix = number.substr(end), body = number.substr(0, end);
  std::string prefix, digits;
  int base = 10;
  if (body.size() > 1 && body[0] == '0') {
    const char x = static_cast<char>(std::tolower(static_cast<unsigned char>(body[1])));
    base = x == 'x' ? 16 : x == 'b' ? 2 : 8;
    prefix = body.substr(0, base == 8 ? 1 : 2);
  }
  const size_t width = body.size() - prefix.size();
  const bool lower = std::any_of(body.begin() + static_cast<std::ptrdiff_t>(prefix.size()), body.end(),
                                 [](char c) { return c >= 'a' && c <= 'f'; });
  const std::string_view symbols = lower ? "0123456789abcdef" : "0123456789ABCDEF";
  for (unsigned v = value; v > 0 || digits.empty(); v /= static_cast<unsigned>(base))
    digits.insert(digits.begin(), symbols[v % static_cast<unsigned>(base)]);
  if (base == 8 && digits == "0") digits.clear();  // "0" itself is the prefix
  if (base != 10 && digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return prefix + digits + std::string(suffix);
}

}  // namespace

FontStatus ReadCArray(std::string_view text, Cp437Font& font, std::string& name) {
  return ReadCText(text, font, name, nullptr);
}

std::string WriteCArrayBack(std::string_view text, const Cp437Font& font, const Cp437Font& edited, bool header) {
  Cp437Font again;
  std::string name;
  std::vector<std::string_view> numbers;
  ReadCText(text, again, name, &numbers);
  const bool every = numbers.size() == font.Glyphs.size() &&
                     std::none_of(numbers.begin(), numbers.end(), [](std::string_view n) { return n.empty(); });
  if (!every) return WriteCArray(edited, name.empty() ? CArrayName("font") : name, header);
  std::string out(text);
  // From the end, so that the places of the numbers before hold.
  for (size_t i = numbers.size(); i-- > 0;) {
    if (font.Glyphs[i] == edited.Glyphs[i]) continue;
    const size_t at = static_cast<size_t>(numbers[i].data() - text.data());
    out.replace(at, numbers[i].size(), InNotation(numbers[i], edited.Glyphs[i]));
  }
  return out;
}
