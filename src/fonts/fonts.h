#pragma once
// Font files, the font buffer and the character generator; the built-in fonts;
// the viewer and the editor.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int FonHeaderSize = 20;
// Bytes before the glyph table, by the upper-case extension of the name's last
// component: 0 for ".FNT", 20 for ".FON", -1 for anything else.
int FontHeaderSize(std::string_view name);
// The glyph heights a font file may have: 8, 10, 11, 14 and 16.
bool AcceptedHeight(uint8_t height);

// The font buffer: 256 glyphs of MatrixHeight bytes, alive during one font action.
extern std::vector<uint8_t> FontBuffer;

// 0 read, 1 cannot open, 2 too tall for EGA, 3 bad size, 4 short read, 5 not a font
// extension, 6 the highlighted entry is a directory, 7 the name no longer leads to
// the file the list shows under it (said in a message).
uint8_t ReadFontFile(std::string_view name, bool report);
void LoadFontFile(std::string_view name);
void LoadCharGenerator(const uint8_t* table);
void MarkGlyphZero();

extern bool BuiltInFontFailed;
void LoadBuiltInFont(bool report);
void InstallBuiltInFont();
uint8_t BuiltInFontKind();
void LoadFontTable(const uint8_t* table);

void ViewFont(std::string_view name);
void DrawViewerFrame(std::string_view name);
void DrawFontHeader(std::string_view name);
void DrawGridFrame(int x, int y);
std::string HexByte(uint8_t b);
std::string BinByte(uint8_t b);
std::string DecByte(uint8_t b);
std::string BitPattern(uint8_t b, uint8_t off, uint8_t on);

void EditFont(std::string_view name);
// The editor on an empty font of the height (1 to 32) named NONAME.FNT, also when a
// file of that name exists: F2 then asks for a name.
void EditNewFont(uint8_t height);
void DrawEditorFrame(std::string_view name);
void DrawGlyphCells();
