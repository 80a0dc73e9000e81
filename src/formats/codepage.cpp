#include "formats/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <charconv>
#include <mutex>

#include "host/cp437.h"
#include "host/dos.h"  // AsciiUpper

namespace {

struct CodePageInfo {
  uint16_t Number;
  const char* Name;
  const char* Converter;  // the C library's name; 437 is the project's own table
  const char* Registry;
  const char* Encoding;
};

constexpr CodePageInfo Pages[] = {
    {437, "CP437", nullptr, "IBM", "CP437"},
    {737, "CP737", "CP737", "IBM", "CP737"},
    {775, "CP775", "CP775", "IBM", "CP775"},
    {850, "CP850", "CP850", "IBM", "CP850"},
    {852, "CP852", "CP852", "IBM", "CP852"},
    {855, "CP855", "CP855", "IBM", "CP855"},
    {857, "CP857", "CP857", "IBM", "CP857"},
    {858, "CP858", "CP858", "IBM", "CP858"},
    {860, "CP860", "CP860", "IBM", "CP860"},
    {861, "CP861", "CP861", "IBM", "CP861"},
    {862, "CP862", "CP862", "IBM", "CP862"},
    {863, "CP863", "CP863", "IBM", "CP863"},
    {864, "CP864", "CP864", "IBM", "CP864"},
    {865, "CP865", "CP865", "IBM", "CP865"},
    {866, "CP866", "CP866", "IBM", "CP866"},
    {869, "CP869", "CP869", "IBM", "CP869"},
    {1250, "CP1250", "CP1250", "MICROSOFT", "CP1250"},
    {1251, "CP1251", "CP1251", "MICROSOFT", "CP1251"},
    {1252, "CP1252", "CP1252", "MICROSOFT", "CP1252"},
    {20866, "KOI8-R", "KOI8-R", "KOI8", "R"},
    {21866, "KOI8-U", "KOI8-U", "KOI8", "U"},
};
constexpr size_t PageCount = std::size(Pages);

// Characters the console shows with another one's glyph when the code page has no
// place of their own: First to Last each fall onto Onto, wherever the code page has
// it. Signs that Unicode keeps apart from a letter of the same shape, the heavy,
// dashed and rounded lines onto the light ones (never onto the double ones, which
// are lines of their own), spaces, dashes and quotes onto ASCII, and the stand-ins
// the kernel's own code page 437 table gives.
struct Fold {
  char32_t First;
  char32_t Last;
  char32_t Onto;
};
constexpr Fold Folds[] = {
    {0x2126, 0x2126, 0x03A9},  // ohm sign, omega
    {0x03A9, 0x03A9, 0x2126},
    {0x03BC, 0x03BC, 0x00B5},  // mu, micro sign
    {0x00B5, 0x00B5, 0x03BC},
    {0x212B, 0x212B, 0x00C5},  // angstrom sign
    {0x212A, 0x212A, 0x004B},  // kelvin sign
    {0x2206, 0x2206, 0x0394},  // increment, delta
    {0x0110, 0x0110, 0x00D0},  // D with stroke, eth
    {0x00D0, 0x00D0, 0x0110},
    {0x02C9, 0x02C9, 0x00AF},  // modifier macron, macron
    {0x00AF, 0x00AF, 0x02C9},
    {0x2219, 0x2219, 0x00B7},  // bullet operator, middle dot
    {0x00B7, 0x00B7, 0x2219},
    {0x22C5, 0x22C5, 0x00B7},  // dot operator
    {0x03B2, 0x03B2, 0x00DF},  // the glyph of 437's E1h serves beta and sharp s
    {0x00D8, 0x00D8, 0x03A6},
    {0x00F8, 0x00F8, 0x03C6},
    {0x00F0, 0x00F0, 0x03B4},
    {0x2208, 0x2208, 0x03B5},
    {0x25C6, 0x25C6, 0x2666},  // black diamond
    {0x00A4, 0x00A4, 0x263C},  // currency sign
    {0x25B6, 0x25B6, 0x25BA},  // pointers
    {0x25C0, 0x25C0, 0x25C4},
    {0x25AA, 0x25AA, 0x25A0},  // small squares
    {0x25FC, 0x25FC, 0x25A0},
    {0x25FE, 0x25FE, 0x25A0},
    {0xFFFD, 0xFFFD, 0x25A0},  // the replacement character
    {0x2000, 0x200A, 0x0020},  // spaces
    {0x2010, 0x2013, 0x002D},  // hyphens, figure and en dash
    {0x2212, 0x2212, 0x002D},  // minus
    {0x00AD, 0x00AD, 0x002D},  // soft hyphen
    {0x2015, 0x2015, 0x2014},  // horizontal bar, em dash
    {0x2014, 0x2014, 0x2015},
    {0x2018, 0x2019, 0x0027},  // single quotes, prime, acute accent
    {0x201B, 0x201B, 0x0027},
    {0x2032, 0x2032, 0x0027},
    {0x00B4, 0x00B4, 0x0027},
    {0x201C, 0x201D, 0x0022},  // double quotes, double prime, diaeresis
    {0x201F, 0x201F, 0x0022},
    {0x2033, 0x2033, 0x0022},
    {0x00A8, 0x00A8, 0x0022},
    {0x201A, 0x201A, 0x002C},  // low quote, cedilla
    {0x00B8, 0x00B8, 0x002C},
    {0x00A6, 0x00A6, 0x007C},  // broken bar
    {0x23BD, 0x23BD, 0x005F},  // scan line 9
    // Heavy and dashed lines onto the light ones.
    {0x2501, 0x2501, 0x2500},
    {0x2503, 0x2503, 0x2502},
    {0x2504, 0x2505, 0x2500},
    {0x2506, 0x2507, 0x2502},
    {0x2508, 0x2509, 0x2500},
    {0x250A, 0x250B, 0x2502},
    {0x254C, 0x254D, 0x2500},
    {0x254E, 0x254F, 0x2502},
    {0x257C, 0x257C, 0x2500},
    {0x257E, 0x257E, 0x2500},
    {0x257D, 0x257D, 0x2502},
    {0x257F, 0x257F, 0x2502},
    // Corners, tees and crosses with a heavy arm onto the light ones.
    {0x250D, 0x250F, 0x250C},
    {0x2511, 0x2513, 0x2510},
    {0x2515, 0x2517, 0x2514},
    {0x2519, 0x251B, 0x2518},
    {0x251D, 0x2523, 0x251C},
    {0x2525, 0x252B, 0x2524},
    {0x252D, 0x2533, 0x252C},
    {0x2535, 0x253B, 0x2534},
    {0x253D, 0x254B, 0x253C},
    // Rounded corners.
    {0x256D, 0x256D, 0x250C},
    {0x256E, 0x256E, 0x2510},
    {0x256F, 0x256F, 0x2518},
    {0x2570, 0x2570, 0x2514},
};

CodePage Tables[PageCount];
bool Built[PageCount];
std::once_flag Once[PageCount];

int PageIndex(uint16_t number) {
  for (size_t i = 0; i < PageCount; ++i)
    if (Pages[i].Number == number) return static_cast<int>(i);
  return -1;
}

// The upper half and the printable ASCII range from the C library (code page 864
// has its own percent sign); false when it cannot convert this code page at all.
bool ConvertBytes(const char* converter, std::array<char32_t, 256>& unicode) {
  iconv_t cd = iconv_open("UTF-32LE", converter);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  for (int code = 0x20; code < 256; ++code) {
    if (code == 0x7F) continue;
    char in = static_cast<char>(code);
    unsigned char out[8] = {};
    char* inAt = &in;
    char* outAt = reinterpret_cast<char*>(out);
    size_t inLeft = 1, outLeft = sizeof out;
    const bool converted = iconv(cd, &inAt, &inLeft, &outAt, &outLeft) != static_cast<size_t>(-1) &&
                           inLeft == 0 && outLeft == sizeof out - 4;
    unicode[code] = converted ? static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24)
                              : NoCharacter;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return true;
}

bool BuildTable(const CodePageInfo& info, CodePage& page) {
  page.Number = info.Number;
  page.Name = info.Name;
  page.Registry = info.Registry;
  page.Encoding = info.Encoding;
  for (int code = 0; code < 256; ++code) page.Unicode[code] = Cp437Unicode[code];
  if (info.Converter && !ConvertBytes(info.Converter, page.Unicode)) return false;
  page.Unicode[0] = 0;

  // The character set's own places first, so that a character it also has as a
  // picture (§, ¶, •) is found at its letter's place.
  auto isPicture = [](int code) { return (code >= 1 && code < 0x20) || code == 0x7F; };
  for (int picture = 0; picture < 2; ++picture)
    for (int code = 0; code < 256; ++code) {
      const char32_t ch = page.Unicode[code];
      if (isPicture(code) != (picture == 1) || ch == NoCharacter) continue;
      auto at = std::lower_bound(page.ByUnicode.begin(), page.ByUnicode.end(), std::make_pair(ch, uint8_t{0}));
      if (at == page.ByUnicode.end() || at->first != ch) page.ByUnicode.insert(at, {ch, static_cast<uint8_t>(code)});
    }

  for (const Fold& fold : Folds) {
    const int onto = CodeOfUnicode(page, fold.Onto);
    if (onto < 0) continue;
    for (char32_t ch = fold.First; ch <= fold.Last; ++ch)
      if (CodeOfUnicode(page, ch) < 0) page.Equivalents.push_back({static_cast<uint8_t>(onto), ch});
  }
  std::stable_sort(page.Equivalents.begin(), page.Equivalents.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return true;
}

}  // namespace

bool FindCodePage(std::string_view text, uint16_t& number) {
  std::string name = AsciiUpper(text);
  if (name == "KOI8-R" || name == "KOI8R") name = "20866";
  if (name == "KOI8-U" || name == "KOI8U") name = "21866";
  std::string_view digits = name;
  for (std::string_view prefix : {"IBM-", "MICROSOFT-"})
    if (digits.starts_with(prefix)) digits.remove_prefix(prefix.size());
  for (std::string_view prefix : {"CP", "IBM"})
    if (digits.starts_with(prefix)) digits.remove_prefix(prefix.size());
  uint16_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || PageIndex(value) < 0)
    return false;
  number = value;
  return true;
}

const CodePage* CodePageTable(uint16_t number) {
  const int index = PageIndex(number);
  if (index < 0) return nullptr;
  std::call_once(Once[index], [index] { Built[index] = BuildTable(Pages[index], Tables[index]); });
  return Built[index] ? &Tables[index] : nullptr;
}

int CodeOfUnicode(const CodePage& page, char32_t ch) {
  auto at = std::lower_bound(page.ByUnicode.begin(), page.ByUnicode.end(), std::make_pair(ch, uint8_t{0}));
  return at != page.ByUnicode.end() && at->first == ch ? at->second : -1;
}

void EquivalentsOf(const CodePage& page, int code, std::vector<char32_t>& out) {
  out.clear();
  if (code < 0 || code > 255 || page.Unicode[code] == NoCharacter) return;
  out.push_back(page.Unicode[code]);
  auto at = std::lower_bound(page.Equivalents.begin(), page.Equivalents.end(), code,
                             [](const auto& entry, int c) { return entry.first < c; });
  for (; at != page.Equivalents.end() && at->first == code; ++at) out.push_back(at->second);
}

std::string UnknownCodePageMessage(std::string_view text) {
  std::string message = "Unknown code page " + std::string(text) + ". Known: ";
  for (size_t i = 0; i < PageCount; ++i) {
    if (i > 0) message += ", ";
    message += std::to_string(Pages[i].Number);
    if (Pages[i].Number > 9999) message += std::string(" (") + Pages[i].Name + ")";
  }
  return message + ".";
}
