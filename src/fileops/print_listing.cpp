// The printed font as plain text for a printer or a file.
#include <algorithm>
#include <cstdio>

#include "fileops/printout.h"
#include "fonts/fonts.h"

namespace {

constexpr int BandGlyphs = 8;   // glyphs side by side
constexpr int GlyphPitch = 10;  // 8 pixel columns and 2 blanks
constexpr int TitleLines = 2;   // the title and a blank line

void EndLine(std::string& out, std::string line) {
  line.erase(line.find_last_not_of(' ') + 1);
  out += line;
  out += "\r\n";
}

std::string GlyphHeading(int code) {
  char text[16];
  std::snprintf(text, sizeof text, "%3d %02Xh", code, code);
  return text;
}

std::string PageTitle(std::string_view title, uint8_t height, int page, int pages) {
  std::string left = std::string(title) + "  8x" + std::to_string(height);
  std::string right = pages > 1 ? "page " + std::to_string(page) + " of " + std::to_string(pages) : "";
  // The line stays within 79 columns, so that no printer wraps it.
  size_t room = PageColumns - 1 - right.size() - (right.empty() ? 0 : 2);
  if (left.size() > room) left = left.substr(left.size() - room);
  if (right.empty()) return left;
  return left + std::string(PageColumns - 1 - left.size() - right.size(), ' ') + right;
}

uint8_t Row(const std::vector<uint8_t>& font, uint8_t height, int code, int row) {
  return font[static_cast<size_t>(code) * height + row];
}

}  // namespace

std::string FontListing(std::string_view title, const std::vector<uint8_t>& font, uint8_t height) {
  // A band is its headings, the glyph rows and a blank line; the last band of a
  // page needs no blank line after it.
  const int bandsPerPage = std::max(1, (PageLines - TitleLines + 1) / (height + 2));
  const int bands = 256 / BandGlyphs;
  const int pages = (bands + bandsPerPage - 1) / bandsPerPage;
  std::string out;
  for (int page = 0; page < pages; ++page) {
    if (page > 0) out += '\f';
    EndLine(out, PageTitle(title, height, page + 1, pages));
    EndLine(out, "");
    for (int band = page * bandsPerPage; band < std::min(bands, (page + 1) * bandsPerPage); ++band) {
      if (band > page * bandsPerPage) EndLine(out, "");
      std::string line;
      for (int i = 0; i < BandGlyphs; ++i) {
        line.resize(i * GlyphPitch, ' ');
        line += GlyphHeading(band * BandGlyphs + i);
      }
      EndLine(out, line);
      for (int row = 0; row < height; ++row) {
        line.clear();
        for (int i = 0; i < BandGlyphs; ++i) {
          line.resize(i * GlyphPitch, ' ');
          line += BitPattern(Row(font, height, band * BandGlyphs + i, row), '.', '#');
        }
        EndLine(out, line);
      }
    }
  }
  return out;
}

std::string GlyphListing(std::string_view title, const std::vector<uint8_t>& font, uint8_t height, uint8_t code) {
  std::string out;
  EndLine(out, PageTitle(title, height, 1, 1));
  EndLine(out, "");
  EndLine(out, "Character " + GlyphHeading(code).substr(GlyphHeading(code).find_first_not_of(' ')));
  EndLine(out, "");
  EndLine(out, " Row  Pixels    Hex  Binary");
  for (int row = 0; row < height; ++row) {
    uint8_t b = Row(font, height, code, row);
    char number[8];
    std::snprintf(number, sizeof number, "%4d", row);
    EndLine(out, std::string(number) + "  " + BitPattern(b, '.', '#') + "  " + HexByte(b) + "h  " + BinByte(b));
  }
  return out;
}
