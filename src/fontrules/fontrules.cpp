/*
 * Applies the shared font-file rules: accepted heights, and rows from size.
 */
#include "fontrules/fontrules.h"

bool AcceptedHeight(uint32_t height) { return height >= 1 && height <= MaxFontHeight; }

uint32_t FontFileRows(uint32_t size, int header) {
  return size > static_cast<uint32_t>(header) ? (size - header) / 256 : 0;
}
