// Code page 437 as Unicode shapes (codes 1 to 31 and 127 as their glyphs, as the
// adapter draws them), and ASCII stand-ins for terminals that cannot show them.
#include "host/cp437.h"


// Indexed by the code page 437 code. Each entry is one UTF-16 unit, so Cp437FromUnicode can
// compare it with a char32_t directly.
const std::array<char16_t, 256> Cp437Unicode = {
    u'\u0020', u'\u263a', u'\u263b', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022', 
    u'\u25d8', u'\u25cb', u'\u25d9', u'\u2642', u'\u2640', u'\u266a', u'\u266b', u'\u263c', 
    u'\u25ba', u'\u25c4', u'\u2195', u'\u203c', u'\u00b6', u'\u00a7', u'\u25ac', u'\u21a8', 
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221f', u'\u2194', u'\u25b2', u'\u25bc', 
    u'\u0020', u'\u0021', u'\u0022', u'\u0023', u'\u0024', u'\u0025', u'\u0026', u'\u0027', 
    u'\u0028', u'\u0029', u'\u002a', u'\u002b', u'\u002c', u'\u002d', u'\u002e', u'\u002f', 
    u'\u0030', u'\u0031', u'\u0032', u'\u0033', u'\u0034', u'\u0035', u'\u0036', u'\u0037', 
    u'\u0038', u'\u0039', u'\u003a', u'\u003b', u'\u003c', u'\u003d', u'\u003e', u'\u003f', 
    u'\u0040', u'\u0041', u'\u0042', u'\u0043', u'\u0044', u'\u0045', u'\u0046', u'\u0047', 
    u'\u0048', u'\u0049', u'\u004a', u'\u004b', u'\u004c', u'\u004d', u'\u004e', u'\u004f', 
    u'\u0050', u'\u0051', u'\u0052', u'\u0053', u'\u0054', u'\u0055', u'\u0056', u'\u0057', 
    u'\u0058', u'\u0059', u'\u005a', u'\u005b', u'\u005c', u'\u005d', u'\u005e', u'\u005f', 
    u'\u0060', u'\u0061', u'\u0062', u'\u0063', u'\u0064', u'\u0065', u'\u0066', u'\u0067', 
    u'\u0068', u'\u0069', u'\u006a', u'\u006b', u'\u006c', u'\u006d', u'\u006e', u'\u006f', 
    u'\u0070', u'\u0071', u'\u0072', u'\u0073', u'\u0074', u'\u0075', u'\u0076', u'\u0077', 
    u'\u0078', u'\u0079', u'\u007a', u'\u007b', u'\u007c', u'\u007d', u'\u007e', u'\u2302', 
    u'\u00c7', u'\u00fc', u'\u00e9', u'\u00e2', u'\u00e4', u'\u00e0', u'\u00e5', u'\u00e7', 
    u'\u00ea', u'\u00eb', u'\u00e8', u'\u00ef', u'\u00ee', u'\u00ec', u'\u00c4', u'\u00c5', 
    u'\u00c9', u'\u00e6', u'\u00c6', u'\u00f4', u'\u00f6', u'\u00f2', u'\u00fb', u'\u00f9', 
    u'\u00ff', u'\u00d6', u'\u00dc', u'\u00a2', u'\u00a3', u'\u00a5', u'\u20a7', u'\u0192', 
    u'\u00e1', u'\u00ed', u'\u00f3', u'\u00fa', u'\u00f1', u'\u00d1', u'\u00aa', u'\u00ba', 
    u'\u00bf', u'\u2310', u'\u00ac', u'\u00bd', u'\u00bc', u'\u00a1', u'\u00ab', u'\u00bb', 
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556', 
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255d', u'\u255c', u'\u255b', u'\u2510', 
    u'\u2514', u'\u2534', u'\u252c', u'\u251c', u'\u2500', u'\u253c', u'\u255e', u'\u255f', 
    u'\u255a', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256c', u'\u2567', 
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256b', 
    u'\u256a', u'\u2518', u'\u250c', u'\u2588', u'\u2584', u'\u258c', u'\u2590', u'\u2580', 
    u'\u03b1', u'\u00df', u'\u0393', u'\u03c0', u'\u03a3', u'\u03c3', u'\u00b5', u'\u03c4', 
    u'\u03a6', u'\u0398', u'\u03a9', u'\u03b4', u'\u221e', u'\u03c6', u'\u03b5', u'\u2229', 
    u'\u2261', u'\u00b1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00f7', u'\u2248', 
    u'\u00b0', u'\u2219', u'\u00b7', u'\u221a', u'\u207f', u'\u00b2', u'\u25a0', u'\u00a0',};

const std::array<char, 256> Cp437Ascii = {
    ' ', '@', '@', 'v', '*', '*', '*', '*', '#', 'o', 'o', '?', '?', '?', '?', '?', 
    '>', '<', '|', '!', 'P', 'S', '-', '|', '^', 'v', '>', '<', 'L', '-', '^', 'v', 
    ' ', '!', '"', '#', '$', '%', '&', '\'', '(', ')', '*', '+', ',', '-', '.', '/', 
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', ':', ';', '<', '=', '>', '?', 
    '@', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 
    'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', '[', '\\', ']', '^', '_', 
    '`', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 
    'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z', '{', '|', '}', '~', '^', 
    'C', 'u', 'e', 'a', 'a', 'a', 'a', 'c', 'e', 'e', 'e', 'i', 'i', 'i', 'A', 'A', 
    'E', '?', '?', 'o', 'o', 'o', 'u', 'u', 'y', 'O', 'U', '?', '?', '?', '?', '?', 
    'a', 'i', 'o', 'u', 'n', 'N', 'a', 'o', '?', '?', '?', '1', '1', '?', '?', '?', 
    '#', '#', '#', '|', '+', '+', '+', '+', '+', '+', '|', '+', '+', '+', '+', '+', 
    '+', '+', '+', '+', '-', '+', '+', '+', '+', '+', '+', '+', '+', '=', '+', '+', 
    '+', '+', '+', '+', '+', '+', '+', '+', '+', '+', '+', '#', '#', '#', '#', '#', 
    '?', '?', '?', '?', '?', '?', '?', '?', '?', '?', '?', '?', '8', '?', '?', '?', 
    '=', '+', '>', '<', '?', '?', '/', '~', 'o', '.', '.', 'v', 'n', '2', '#', ' ',};

// Looks up a Unicode character as a code page 437 code. Printable ASCII maps to itself with no
// search, so 'A' gives 65. Anything else takes a linear scan, and the first matching entry wins. A
// character in no entry, such as a tab or a newline (every table entry is 20h or above), gives -1.
int Cp437FromUnicode(char32_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return static_cast<int>(ch);
  // The scan starts at 1, so code 0 is never the result, even though it shares its blank with code
  // 32.
  for (int i = 1; i < 256; ++i)
    if (Cp437Unicode[i] == ch) return i;
  return -1;
}

// Writes one code point as 1 to 4 bytes, chosen by its range. For U+00E9 that is C3h (C0h | 3) and
// A9h (80h | 29h). Nothing here checks that the value is a character; NextWellFormedUtf8 relies on
// that to compare the bytes it read.
void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | ch >> 6);
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | ch >> 12);
    out += static_cast<char>(0x80 | (ch >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | ch >> 18);
    out += static_cast<char>(0x80 | (ch >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (ch >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

// i must be below text.size() on entry, because the first byte is read unchecked. The lead byte
// sets how many continuation bytes to expect. They are taken only while they match 10xxxxxx and
// the text lasts, so a cut-off sequence yields the bits read so far. A stray continuation byte
// comes back as its own value. Example: E2h 94h 80h gives 2, then 2 << 6 | 14h = 94h, then 94h <<
// 6 | 0 = 2500h, and i moves on by 3.
char32_t NextUtf8(std::string_view text, size_t& i) {
  auto b = static_cast<uint8_t>(text[i++]);
  int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  char32_t ch = more == 3 ? b & 0x07 : more == 2 ? b & 0x0F : more == 1 ? b & 0x1F : b;
  for (; more > 0 && i < text.size() && (static_cast<uint8_t>(text[i]) & 0xC0) == 0x80; --more)
    ch = ch << 6 | (static_cast<uint8_t>(text[i++]) & 0x3F);
  return ch;
}

// Checks the bytes by encoding the decoded value again and comparing the result with the bytes
// consumed. The overlong C0h 80h decodes to 0, which encodes as the single byte 00h, so it fails.
// A lone 80h encodes as C2h 80h, so it fails as well. i still moves past the bytes read, so the
// caller can go on after a false.
bool NextWellFormedUtf8(std::string_view text, size_t& i, char32_t& ch) {
  const size_t start = i;
  ch = NextUtf8(text, i);
  std::string again;
  AppendUtf8(again, ch);
  return text.substr(start, i - start) == again && !(ch >= 0xD800 && ch <= 0xDFFF) && ch <= 0x10FFFF;
}

// Takes one code-page byte per decoded character, with '?' for each -1. Since the lookup never
// returns 0, the test code > 0 covers only that case. A tab or newline in the text becomes '?'.
std::string Cp437Text(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const int code = Cp437FromUnicode(NextUtf8(text, i));
    out += code > 0 ? static_cast<char>(code) : '?';
  }
  return out;
}
