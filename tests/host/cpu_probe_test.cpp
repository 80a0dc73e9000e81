#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fontdata/font_tables.h"
#include "host/cpu.h"
#include "host/pc.h"
#include "support/testpc.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A table of 256 glyphs of 16 rows that no other table here holds.
std::vector<uint8_t> Pattern() {
  std::vector<uint8_t> table(256 * 16);
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i * 7 + i / 16);
  return table;
}

// XORED.COM: its 8x16 table stored XOR 55h, unpacked in place, then loaded.
//   push cs / pop es / mov si,table / mov cx,4096 / l: xor byte [si],55h / inc si / loop l
//   mov bp,table / mov ax,1110h / mov bx,1000h / mov cx,256 / xor dx,dx / int 10h
//   mov ax,4C00h / int 21h / table (at 123h)
std::vector<uint8_t> XoredLoader() {
  std::vector<uint8_t> program = Bytes(std::string(
      "\x0E\x07\xBE\x23\x01\xB9\x00\x10\x80\x34\x55\x46\xE2\xFA\xBD\x23\x01\xB8\x10\x11\xBB\x00\x10\xB9\x00\x01"
      "\x31\xD2\xCD\x10\xB8\x00\x4C\xCD\x21",
      35));
  for (uint8_t b : Pattern()) program.push_back(b ^ 0x55);
  return program;
}

// PLANE.COM: maps plane 2 at A000h, writes 5Ah to row 0 of glyph 41h, sets the text
// mapping back and ends: the adapter's font with that one row changed.
//   mov dx,3C4h / mov ax,0402h / out dx,ax / mov ax,0704h / out dx,ax
//   mov dx,3CEh / mov ax,0204h / out dx,ax / mov ax,0005h / out dx,ax / mov ax,0406h / out dx,ax
//   mov ax,0A000h / mov es,ax / mov byte [es:820h],5Ah
//   mov dx,3C4h / mov ax,0302h / out dx,ax / mov ax,0304h / out dx,ax
//   mov dx,3CEh / mov ax,0004h / out dx,ax / mov ax,1005h / out dx,ax / mov ax,0E06h / out dx,ax
//   mov ax,4C00h / int 21h
const std::string PlaneWriter(
    "\xBA\xC4\x03\xB8\x02\x04\xEF\xB8\x04\x07\xEF\xBA\xCE\x03\xB8\x04\x02\xEF\xB8\x05\x00\xEF\xB8\x06\x04\xEF"
    "\xB8\x00\xA0\x8E\xC0\x26\xC6\x06\x20\x08\x5A\xBA\xC4\x03\xB8\x02\x03\xEF"
    "\xB8\x04\x03\xEF\xBA\xCE\x03\xB8\x04\x00\xEF\xB8\x05\x10\xEF\xB8\x06\x0E\xEF\xB8\x00\x4C\xCD\x21",
    68);

std::vector<uint8_t> PlaneFont() {
  std::vector<uint8_t> table(BuiltInTable16.begin(), BuiltInTable16.end());
  table[0x41 * 16] = 0x5A;
  return table;
}

struct CpuProbeTest : ::testing::Test {
  void SetUp() override {
    CpuReset();
    TestPcStart();
  }
};

TEST_F(CpuProbeTest, TheFontsAProgramLoadsAreWhatItHandsTheAdapter) {
  struct Case {
    const char* What;
    std::vector<uint8_t> Program;
    std::vector<uint8_t> Table;  // the one font found; empty: none
  } cases[] = {
      {"unpacked before the load", XoredLoader(), Pattern()},
      {"written to plane 2", Bytes(PlaneWriter), PlaneFont()},
      // mov ax,1104h / mov bl,0 / int 10h / mov ax,4C00h / int 21h: the adapter's own
      {"a ROM font", Bytes(std::string("\xB8\x04\x11\xB3\x00\xCD\x10\xB8\x00\x4C\xCD\x21", 12)), {}},
      // mov ax,4C00h / int 21h
      {"nothing loaded", Bytes(std::string("\xB8\x00\x4C\xCD\x21", 5)), {}},
      // mov ah,0 / int 16h / then the loader: the run ends at the key
      {"a key first", [] {
         std::vector<uint8_t> p = Bytes(std::string("\xB4\x00\xCD\x16", 4));
         std::vector<uint8_t> loader = XoredLoader();
         p.insert(p.end(), loader.begin(), loader.end());
         return p;
       }(), {}},
      // jmp $: stopped after its bound of work
      {"endless", Bytes(std::string("\xEB\xFE", 2)), {}},
      // cli / hlt
      {"halted", Bytes(std::string("\xFA\xF4", 2)), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<CpuLoadedFont> fonts;
    ASSERT_TRUE(CpuProbeFonts(c.Program, fonts));
    if (c.Table.empty()) {
      EXPECT_TRUE(fonts.empty());
      continue;
    }
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(fonts[0].Height, 16);
    EXPECT_EQ(fonts[0].Count, 256);
    EXPECT_EQ(fonts[0].First, 0);
    EXPECT_TRUE(fonts[0].Table == c.Table);
  }
}

TEST_F(CpuProbeTest, TheScreenAndTheMachineComeBackAsTheyWere) {
  VideoPutCell(0, 0, 'Z', 0x1E);
  // A program of the user's stays resident with a hook on interrupt 10h:
  //   mov ax,2510h / mov dx,110h / int 21h / mov dx,111h / int 27h / ... / at 110h: iret
  std::string resident("\xB8\x10\x25\xBA\x10\x01\xCD\x21\xBA\x11\x01\xCD\x27", 13);
  resident.resize(0x10, '\x90');
  resident += '\xCF';
  TempDir dir;
  dir.Write("HOOK.COM", resident);
  CpuOutcome outcome;
  ASSERT_EQ(CpuRunProgram((dir.Path / "HOOK.COM").string(), "C:\\HOOK.COM", "", outcome), 0);
  ASSERT_TRUE(outcome.Resident);
  ASSERT_TRUE(CpuVideoHooked());
  const PcVideo before = Video;

  std::vector<CpuLoadedFont> fonts;
  ASSERT_TRUE(CpuProbeFonts(XoredLoader(), fonts));
  ASSERT_EQ(fonts.size(), 1u);
  EXPECT_EQ(std::memcmp(&Video, &before, sizeof before), 0);
  EXPECT_TRUE(CpuVideoHooked());
}

}  // namespace
