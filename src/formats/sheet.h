#pragma once
// A font as a PNG picture for image editors: the 256 glyphs on a 16 × 16 grid in
// code order, row by row, of 8 × H cells with no labels and no gaps (128 × 16H
// pixels). Written with 1 bit a pixel, black ink on white paper; read from any PNG
// of that size, a pixel being ink when it is darker than mid grey and not more than
// half transparent, as its 8-bit sRGB value says at any depth, interlaced or not.
// A sheet an image editor zoomed by a whole factor (256 x 32H, 384 x 48H, ...) reads
// as the sheet it shows: each font pixel is the centre of its block.
// Only the pixels are read: other chunks are passed over, and reading ends with the
// chunk that holds the last row.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/fontformat.h"

inline constexpr uint32_t SheetWidth = 16 * 8;
inline constexpr uint32_t MaxSheetScale = 8;

// libpng is opened on first use; false with the loader's message when it cannot be.
bool SheetsAvailable(std::string& error);
// False when libpng fails (out of memory).
bool WriteSheet(const Cp437Font& font, std::vector<uint8_t>& png);
// scale: the sheet's pixels per font pixel. FontNotEightWide: not 128 pixels wide
// times a scale of 1 to MaxSheetScale; FontBadHeight: not 16 to 512 pixels high in
// steps of 16, times the scale; FontNotKind: no complete PNG. Each with why, a
// sentence saying what is wrong.
FontStatus ReadSheet(const std::vector<uint8_t>& png, Cp437Font& font, uint32_t& scale, std::string& why);

// The sheet png (read as font at scale) with the cells of the glyphs that differ in
// edited drawn anew in the sheet's own ink and paper (black and white where it has
// none), in its own size, scale and colour type (8 bits a channel); the pixels of the
// other cells stay as they were. False with why when libpng fails.
bool WriteSheetBack(const std::vector<uint8_t>& png, uint32_t scale, const Cp437Font& font, const Cp437Font& edited,
                    std::vector<uint8_t>& out, std::string& why);
