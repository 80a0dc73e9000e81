#pragma once
// The preview of a font on the whole screen.
#include <cstdint>
#include <string_view>
#include <vector>

// T: the font in the character generator for as long as the preview screen is up,
// until a key or a click; then the generator holds what it held before. Sets RedrawFlag.
void PreviewFont(const std::vector<uint8_t>& font, uint8_t height, std::string_view name);
