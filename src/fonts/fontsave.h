#pragma once
// Saving the edited font (F2 and F3), and what the editor keeps of the file it read
// for that.
#include <string_view>

// Reads the header and the bytes after the glyph table of a font file that
// ReadFontFile has just accepted.
void KeepFontOrigin(std::string_view name);
// F2: writes the font to the host file the editor read or last saved, whatever its
// name's alias leads to now; a new font asks for a name. Failures show a message and
// leave the file as it was.
void SaveFontKey();
// F3: asks for a name, confirms replacing an existing file, saves and takes the name.
void SaveFontAsKey();
