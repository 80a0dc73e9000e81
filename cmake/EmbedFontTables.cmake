# Writes the two built-in glyph tables as C++ arrays (run with cmake -P).
function(embed var file)
  file(READ ${file} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  set(${var} "${bytes}" PARENT_SCOPE)
endfunction()
embed(T16 ${IN16})
embed(T14 ${IN14})
file(WRITE ${OUT} "// Generated from src/fontdata/*.bin; do not edit.\n#include \"fontdata/font_tables.h\"\n\nconst std::array<uint8_t, 256 * 16> BuiltInTable16 = {${T16}};\nconst std::array<uint8_t, 256 * 14> BuiltInTable14 = {${T14}};\n")
