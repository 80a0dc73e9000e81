/*
 * Names a font stored inside another file, spells that name back onto a different file spelling,
 * and reads the named glyphs. ParseFoundSource takes the last '#' for a font number or a code page
 * and height, and otherwise the last '@' for an offset and height. Which field is non-zero decides
 * the form: Number first, then CodePage, else the offset. FoundSourceName and ReadFoundSource both
 * test them in that order, so a parsed name round-trips. ReadFoundSource turns the chosen form
 * into one of three readers and fills a read-only FontSource.
 */
#include "formats/foundsource.h"

#include <charconv>
#include <vector>

#include "formats/fontfind.h"

namespace {

// The whole text as a number in the base; no sign, no spaces.
bool WholeNumber(std::string_view text, int base, uint32_t& value) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // Both a failed or out-of-range parse and trailing characters fail, so "850" gives 850 but
  // "85a", "+1" and "-1" are refused.
  return error == std::errc() && end == text.data() + text.size();
}

bool OffsetNumber(std::string_view text, uint32_t& value) {
  // "0x1A00" is read as hexadecimal 0x1A00. A bare "0x" is only two characters long, so it falls
  // through to decimal and fails.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    return WholeNumber(text.substr(2), 16, value);
  return WholeNumber(text, 10, value);
}

// Only the height varies, so Cell(16) gives "8x16".
std::string Cell(uint32_t height) { return "8x" + std::to_string(height); }

}  // namespace

bool ParseFoundSource(std::string_view name, FoundSource& found) {
  found = FoundSource{};
  // rfind keeps any earlier '#' inside the file name. hash > 0 demands a file before it. Once such
  // a '#' is found, the '@' form is never tried, even if the '#' part fails.
  if (const size_t hash = name.rfind('#'); hash != std::string_view::npos && hash > 0) {
    const std::string_view after = name.substr(hash + 1);
    if (const size_t colon = after.find(':'); colon != std::string_view::npos) {
      uint32_t codePage = 0;
      // Traced on "EGA.CPI#850:16": the code page is 850, which lies within 1..0xFFFF, and the
      // height is 16, which must lie within MinFontHeight..MaxFontHeight.
      if (!WholeNumber(after.substr(0, colon), 10, codePage) || codePage < 1 || codePage > 0xFFFF ||
          !WholeNumber(after.substr(colon + 1), 10, found.Height) || found.Height < MinFontHeight ||
          found.Height > MaxFontHeight)
        return false;
      found.CodePage = static_cast<uint16_t>(codePage);
    } else if (!WholeNumber(after, 10, found.Number) || found.Number == 0) {
      return false;
    }
    found.File = name.substr(0, hash);
    return true;
  }
  const size_t at = name.rfind('@');
  if (at == std::string_view::npos || at == 0) return false;
  const std::string_view place = name.substr(at + 1);
  const size_t colon = place.find(':');
  // Traced on "ROM.BIN@0x1A00:8": Offset is 0x1A00 and Height is 8. A missing ':' or an empty
  // field fails.
  if (colon == std::string_view::npos || !OffsetNumber(place.substr(0, colon), found.Offset) ||
      !WholeNumber(place.substr(colon + 1), 10, found.Height) || found.Height < MinFontHeight ||
      found.Height > MaxFontHeight)
    return false;
  found.File = name.substr(0, at);
  return true;
}

std::string FoundSourceName(const FoundSource& found, std::string_view file) {
  std::string name(file);
  if (found.Number != 0) return name + "#" + std::to_string(found.Number);
  if (found.CodePage != 0) return name + "#" + std::to_string(found.CodePage) + ":" + std::to_string(found.Height);
  return name + "@" + OffsetText(found.Offset) + ":" + std::to_string(found.Height);
}

FontStatus ReadFoundSource(const FoundSource& found, std::span<const uint8_t> bytes, FontSource& source) {
  source = FontSource{};
  source.Kind = KindFound;
  std::vector<uint8_t> glyphs;
  uint32_t height = found.Height;
  std::string where;
  if (found.Number != 0) {
    // A program's numbers count the fonts it loads when run, as the finder lists them.
    std::vector<FoundFont> all;
    FindFonts(bytes, all, IsProgramName(found.File));
    // Number counts from 1. With 3 fonts, "#3" is the last one and "#4" fails with "It holds 3
    // fonts, no font 4."
    if (found.Number > all.size()) {
      source.Why = "It holds " + std::to_string(all.size()) + (all.size() == 1 ? " font" : " fonts") +
                   ", no font " + std::to_string(found.Number) + ".";
      return FontNotKind;
    }
    const FoundFont& font = all[found.Number - 1];
    ReadFoundFont(bytes, font, glyphs);
    // In this form found.Height is 0, so the height comes from the font the finder listed.
    height = font.Height;
    where = "font " + std::to_string(found.Number) + " found, " + FoundShapeText(font) +
            (font.Offset != NoOffset ? " at " + OffsetText(font.Offset) : "") + " (" + font.Reason + ")";
  } else if (found.CodePage != 0) {
    const std::string page = std::to_string(found.CodePage);
    // Each failure returns with its own reason. Only CpiFound goes on to build the source.
    switch (FindCpiFont(bytes, found.CodePage, found.Height, glyphs)) {
      case CpiFound: break;
      case CpiNotCpi: source.Why = "It is not a code page file."; return FontNotKind;
      case CpiNoCodePage: source.Why = "It has no code page " + page + "."; return FontNotKind;
      case CpiNoHeight: source.Why = "It has no " + Cell(found.Height) + " font for " + page + "."; return FontNotKind;
    }
    source.CodePageNumber = found.CodePage;
    where = "code page " + page + ", " + Cell(height) + " screen font";
  } else {
    // Any read that fails is reported as the file ending before the glyphs, naming the height and
    // offset.
    if (!ReadFontAt(bytes, found.Offset, found.Height, glyphs)) {
      source.Why = "It ends before 256 glyphs of " + std::to_string(found.Height) + " rows from " +
                   OffsetText(found.Offset) + ".";
      return FontNotKind;
    }
    where = "256 glyphs of " + Cell(height) + " stored at " + OffsetText(found.Offset);
  }
  // The glyphs are moved in after StartCp437Font, so they replace whatever glyphs it started with.
  StartCp437Font(source.Font, height, true);
  source.Font.Glyphs = std::move(glyphs);
  source.Summary = "Found font, " + Cell(height) + ", read only";
  source.Report = {{"Source", where}};
  return FontOk;
}
