#pragma once
// Saving the edited font (F2 and F3), and what the editor keeps of the file it read
// for that.
#include <cstdint>
#include <string_view>
#include <vector>

// Reads the header and the bytes after the glyph table of a font file that
// ReadFontFile has just accepted.
void KeepFontOrigin(std::string_view name);
// F2: writes the font to the host file the editor read or last saved, whatever its
// name's alias leads to now; a new font asks for a name. Failures show a message and
// leave the file as it was.
void SaveFontKey();
// F3: asks for a name, confirms replacing an existing file, saves and takes the name.
void SaveFontAsKey();
// The viewer's F3 on a font that is only read (one inside another file): asks a name
// and writes the glyphs as a new font of the kind the name gives.
void SaveGlyphTableAs(const std::vector<uint8_t>& table, uint8_t height, std::string_view shownName);
