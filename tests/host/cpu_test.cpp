#include "host/cpu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include <string>

#include "fontdata/font_tables.h"
#include "host/dos.h"
#include "host/exec.h"
#include "host/pc.h"
#include "support/testpc.h"

namespace {

// OUT.COM: "AB", CR LF, "C" through function 09h, then exit code 7.
//   mov ah,9 / mov dx,msg / int 21h / mov ax,4C07h / int 21h / msg db "AB",13,10,"C$"
const std::string OutCom("\xB4\x09\xBA\x0C\x01\xCD\x21\xB8\x07\x4C\xCD\x21" "AB\r\nC$", 18);
// FONT.COM: one glyph of two rows (AAh, 55h) for code 41h from ES:BP.
//   mov ax,1110h / mov bx,0200h / mov cx,1 / mov dx,41h / mov bp,glyph / int 10h
//   mov ax,4C00h / int 21h / glyph db 0AAh,55h
const std::string FontCom(
    "\xB8\x10\x11\xBB\x00\x02\xB9\x01\x00\xBA\x41\x00\xBD\x16\x01\xCD\x10\xB8\x00\x4C\xCD\x21\xAA\x55", 24);
// PLANE.COM: maps plane 2 at A000h through the sequencer and graphics controller,
// writes 5Ah to row 0 of glyph 41h, copies row 1 to row 2 (a read of plane 2), sets
// the text mapping back and writes 77h to A000h:0840h, which no longer reaches the font.
//   mov dx,3C4h / mov ax,0402h / out dx,ax / mov ax,0704h / out dx,ax
//   mov dx,3CEh / mov ax,0204h / out dx,ax / mov ax,0005h / out dx,ax / mov ax,0406h / out dx,ax
//   mov ax,0A000h / mov es,ax / mov byte [es:820h],5Ah / mov al,[es:821h] / mov [es:822h],al
//   mov dx,3C4h / mov ax,0302h / out dx,ax / mov ax,0304h / out dx,ax
//   mov dx,3CEh / mov ax,0004h / out dx,ax / mov ax,1005h / out dx,ax / mov ax,0E06h / out dx,ax
//   mov byte [es:840h],77h / mov ax,4C00h / int 21h
const std::string PlaneCom(
    "\xBA\xC4\x03\xB8\x02\x04\xEF\xB8\x04\x07\xEF\xBA\xCE\x03\xB8\x04\x02\xEF\xB8\x05\x00\xEF\xB8\x06\x04\xEF"
    "\xB8\x00\xA0\x8E\xC0\x26\xC6\x06\x20\x08\x5A\x26\xA0\x21\x08\x26\xA2\x22\x08\xBA\xC4\x03\xB8\x02\x03\xEF"
    "\xB8\x04\x03\xEF\xBA\xCE\x03\xB8\x04\x00\xEF\xB8\x05\x10\xEF\xB8\x06\x0E\xEF\x26\xC6\x06\x40\x08\x77\xB8"
    "\x00\x4C\xCD\x21",
    82);
// MEM.COM: shrinks its block to 64 KB (4Ah), asks for FFFFh paragraphs (must fail with
// 8), allocates the largest block it was told of and frees it; exit code 1 on any
// unexpected answer.
const std::string MemCom(
    "\xBB\x00\x10\xB4\x4A\xCD\x21\x72\x21\xBB\xFF\xFF\xB4\x48\xCD\x21\x73\x18\x83\xF8\x08\x75\x13\xB4\x48\xCD"
    "\x21\x72\x0D\x8E\xC0\xB4\x49\xCD\x21\x72\x05\xB8\x00\x4C\xCD\x21\xB8\x01\x4C\xCD\x21",
    47);
// KEY.COM: a key through int 16h and one through function 08h, each echoed with 02h;
// ends with RET (to the INT 20h of its PSP).
//   mov ah,0 / int 16h / mov dl,al / mov ah,2 / int 21h / mov ah,8 / int 21h
//   mov dl,al / mov ah,2 / int 21h / ret
const std::string KeyCom("\xB4\x00\xCD\x16\x88\xC2\xB4\x02\xCD\x21\xB4\x08\xCD\x21\x88\xC2\xB4\x02\xCD\x21\xC3", 21);
// MAKEFILE.COM: creates RAN.TXT holding "ok" through the file handles and ends.
const std::string MakeFileCom = std::string(
    "\xB4\x3C\x31\xC9\xBA\x20\x01\xCD\x21\x89\xC3\xB4\x40\xB9\x02\x00\xBA\x1E\x01\xCD\x21\xB4\x3E\xCD\x21"
    "\xB8\x00\x4C\xCD\x21okRAN.TXT\0",
    40);

// An .EXE whose code loads its data segment through a relocation and prints from it:
//   mov ax,seg data / mov ds,ax / mov dx,0 / mov ah,9 / int 21h / mov ax,4C05h / int 21h
// with the data ("EXE$") in the paragraph after the code.
std::string ExeImage() {
  // mov ax,0002h (relocated) / mov ds,ax / mov dx,0 / mov ah,9 / int 21h / mov ax,4C05h / int 21h
  std::string body("\xB8\x02\x00\x8E\xD8\xBA\x00\x00\xB4\x09\xCD\x21\xB8\x05\x4C\xCD\x21", 17);
  body.resize(32, '\x90');
  body += "EXE$";
  std::string header(32, '\0');
  const uint32_t total = static_cast<uint32_t>(header.size() + body.size());
  auto put = [&](size_t at, uint16_t value) {
    header[at] = static_cast<char>(value & 0xFF);
    header[at + 1] = static_cast<char>(value >> 8);
  };
  header[0] = 'M';
  header[1] = 'Z';
  put(2, total % 512);
  put(4, static_cast<uint16_t>((total + 511) / 512));
  put(6, 1);       // one relocation
  put(8, 2);       // header paragraphs
  put(0x0A, 0x10);  // minimum extra
  put(0x0C, 0xFFFF);
  put(0x0E, 0);     // SS relative
  put(0x10, 0x400);  // SP: within the extra memory
  put(0x14, 0);     // IP
  put(0x16, 0);     // CS relative
  put(0x18, 0x1C);  // relocation table
  put(0x1C, 1);     // the word at 0000:0001, the immediate of mov ax
  put(0x1E, 0);
  return header + body;
}

struct CpuTest : ::testing::Test {
  TempDir Dir;
  CpuOutcome Outcome;
  // No resident program of an earlier test stays.
  void SetUp() override {
    CpuReset();
    TestPcStart();
  }
  uint16_t Run(const std::string& name, const std::string& image, std::string_view tail = "") {
    Dir.Write(name, image);
    return CpuRunProgram((Dir.Path / name).string(), "C:\\" + name, tail, Outcome);
  }
  const uint8_t* Glyph(int code) { return &Video.CharGen[code * MaxGlyphRows]; }
};

TEST_F(CpuTest, TextLandsOnTheScreenAndTheCursorStaysWhereTheProgramLeftIt) {
  ASSERT_EQ(Run("OUT.COM", OutCom), 0);
  EXPECT_EQ(Outcome.ExitCode, 7);
  EXPECT_TRUE(Outcome.Missing.empty());
  EXPECT_EQ(ScreenRowText(1).substr(0, 3), "AB ");
  EXPECT_EQ(ScreenRowText(2).substr(0, 2), "C ");
  EXPECT_EQ(Video.CursorColumn, 1);
  EXPECT_EQ(Video.CursorRow, 1);
}

TEST_F(CpuTest, AnExeIsRelocatedToWhereItIsLoaded) {
  ASSERT_EQ(Run("PRINT.EXE", ExeImage()), 0);
  EXPECT_EQ(Outcome.ExitCode, 5);
  EXPECT_TRUE(Outcome.Missing.empty()) << Outcome.Missing;
  EXPECT_EQ(ScreenRowText(1).substr(0, 4), "EXE ");
}

TEST_F(CpuTest, FontLoadsReachTheAdapterAndOnlyFunction10hSetsTheHeight) {
  struct Case {
    uint8_t Function;  // AL of AX=11xxh
    uint8_t Height;    // scan lines per row afterwards
  } cases[] = {{0x10, 2}, {0x00, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Function);
    TestPcStart();
    std::string program = FontCom;
    program[1] = static_cast<char>(c.Function);
    ASSERT_EQ(Run("FONT.COM", program), 0);
    EXPECT_EQ(Glyph(0x41)[0], 0xAA);
    EXPECT_EQ(Glyph(0x41)[1], 0x55);
    // The rest of the glyph and the other glyphs stay as they were.
    EXPECT_EQ(Glyph(0x41)[2], BuiltInTable16[0x41 * 16 + 2]);
    EXPECT_TRUE(std::equal(Glyph(0x42), Glyph(0x42) + 16, &BuiltInTable16[0x42 * 16]));
    EXPECT_EQ(Video.CharHeight, c.Height);
  }
}

TEST_F(CpuTest, PlaneTwoAtA000IsTheCharacterGeneratorWhileTheVgaMapsIt) {
  const uint8_t before = Glyph(0x42)[0];
  ASSERT_EQ(Run("PLANE.COM", PlaneCom), 0);
  EXPECT_EQ(Glyph(0x41)[0], 0x5A);
  EXPECT_EQ(Glyph(0x41)[2], BuiltInTable16[0x41 * 16 + 1]);
  EXPECT_EQ(Glyph(0x42)[0], before);
}

TEST_F(CpuTest, MemoryBlocksAreGivenShrunkAndFreed) {
  ASSERT_EQ(Run("MEM.COM", MemCom), 0);
  EXPECT_EQ(Outcome.ExitCode, 0);
  // The memory went back: the same program finds the same again.
  ASSERT_EQ(Run("MEM.COM", MemCom), 0);
  EXPECT_EQ(Outcome.ExitCode, 0);
}

TEST_F(CpuTest, KeysComeFromTheKeyboardAndCtrlBreakEndsTheProgram) {
  TestKeys("a b");
  ASSERT_EQ(TestRun([&] { Run("KEY.COM", KeyCom); }), -1);
  EXPECT_EQ(ScreenRowText(1).substr(0, 3), "ab ");
  EXPECT_FALSE(Outcome.Broken);

  TestPcStart();
  TestKeys("Break");
  ASSERT_EQ(TestRun([&] { Run("KEY.COM", KeyCom); }), -1);
  EXPECT_TRUE(Outcome.Broken);
  EXPECT_EQ(ScreenRowText(1).substr(0, 3), "^C ");
}

TEST_F(CpuTest, FilesGoThroughTheLayersDrive) {
  ASSERT_EQ(Run("MAKEFILE.COM", MakeFileCom), 0);
  EXPECT_EQ(Outcome.ExitCode, 0);
  EXPECT_EQ(Dir.Read("RAN.TXT"), "ok");
}

TEST_F(CpuTest, WhatThePcLacksStopsTheProgramAndIsNamed) {
  struct Case {
    std::string Program, Missing;
  } cases[] = {
      {std::string("\xB8\x13\x00\xCD\x10\xB8\x00\x4C\xCD\x21", 10), "mode 13h"},
      {std::string("\x31\xC0\xCD\x33\xB8\x00\x4C\xCD\x21", 9), "INT 33h"},
      {std::string("\xB4\x0F\xCD\x21\xB8\x00\x4C\xCD\x21", 9), "INT 21h function 0Fh"},
      // mov ax,1 / lmsw ax
      {std::string("\xB8\x01\x00\x0F\x01\xF0\xB8\x00\x4C\xCD\x21", 11), "protected mode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Missing);
    TestPcStart();
    ASSERT_EQ(Run("NEEDS.COM", c.Program), 0);
    EXPECT_EQ(Outcome.Missing, c.Missing);
    EXPECT_EQ(Video.Mode, 3);
  }
}

// HOOK.COM: stays resident (31h) with INT 10h hooked: after a mode set (AH=00h) it
// writes "H" to the top left cell.
//   jmp install / old dd 0 / hook: pushf / call far [cs:old] / or ah,ah / jnz done
//   push ds / push ax / mov ax,0B800h / mov ds,ax / mov byte [0],'H' / pop ax / pop ds
//   done: iret / install: mov ax,3510h / int 21h / mov [old],bx / mov [old+2],es
//   mov ax,2510h / mov dx,hook / int 21h / mov dx,20h / mov ax,3100h / int 21h
const std::string HookCom(
    "\xEB\x1D\x00\x00\x00\x00\x9C\x2E\xFF\x1E\x02\x01\x08\xE4\x75\x0E\x1E\x50\xB8\x00\xB8\x8E\xD8\xC6"
    "\x06\x00\x00\x48\x58\x1F\xCF\xB8\x10\x35\xCD\x21\x89\x1E\x02\x01\x8C\x06\x04\x01\xB8\x10\x25\xBA"
    "\x06\x01\xCD\x21\xBA\x20\x00\xB8\x00\x31\xCD\x21",
    60);

TEST_F(CpuTest, AResidentHookMeetsTheHostsOwnModeSet) {
  ASSERT_EQ(Run("HOOK.COM", HookCom), 0);
  EXPECT_TRUE(Outcome.Resident);
  VideoPutCell(0, 0, 'x', 0x07);
  CpuVideoSetMode(3);
  EXPECT_EQ(VideoGetCell(0, 0).Char, 'H');
  EXPECT_EQ(Video.Mode, 3);
  // A program run later still has the memory it had before the hook stayed.
  ASSERT_EQ(Run("MEM.COM", MemCom), 0);
  EXPECT_EQ(Outcome.ExitCode, 0);
}

// ROWS.COM: a font load of function 11h (AL patched, BH the height for 10h, no glyphs
// for 10h), then the BIOS rows - 1 (0040h:0084h) as the exit code.
//   mov ax,1110h / mov bx,0800h / xor cx,cx / xor dx,dx / int 10h
//   mov ax,40h / mov es,ax / mov al,[es:84h] / mov ah,4Ch / int 21h
const std::string RowsCom("\xB8\x10\x11\xBB\x00\x08\x31\xC9\x31\xD2\xCD\x10\xB8\x40\x00\x8E\xC0\x26\xA0\x84\x00\xB4\x4C\xCD\x21",
                          25);

// A program's load that recalculates keeps the adapter's scan lines and fits rows to
// them, as a VGA or EGA BIOS does; GLYFDESK's own load gives its 25 rows again.
TEST_F(CpuTest, AProgramsRecalculatingFontLoadFitsTheRowsToTheScanLines) {
  struct Case {
    AdapterKind Kind;
    uint8_t Function, Height;  // AL, and BH for 10h
    int CharHeight, Rows, Shown, Lines;
  } cases[] = {
      {AdapterVga, 0x10, 8, 8, 50, 50, 400},    {AdapterVga, 0x11, 0, 14, 28, 29, 400},
      {AdapterVga, 0x12, 0, 8, 50, 50, 400},    {AdapterVga, 0x14, 0, 16, 25, 25, 400},
      {AdapterVga, 0x10, 32, 32, 12, 13, 400},  {AdapterEga, 0x11, 0, 14, 25, 25, 350},
      {AdapterEga, 0x12, 0, 8, 43, 44, 350},    {AdapterEga, 0x10, 8, 8, 43, 44, 350},
      {AdapterVga, 0x00, 8, 16, 25, 25, 400},  // no recalculation
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(PcAdapterName(c.Kind)) + " 11" + std::to_string(c.Function) + "h height " +
                 std::to_string(c.Height));
    CpuReset();
    TestPcStart(c.Kind);
    std::string program = RowsCom;
    program[1] = static_cast<char>(c.Function);
    program[5] = static_cast<char>(c.Height);
    ASSERT_EQ(Run("ROWS.COM", program), 0);
    EXPECT_EQ(Outcome.ExitCode, c.Rows - 1);
    EXPECT_EQ(Video.CharHeight, c.CharHeight);
    EXPECT_EQ(Video.Rows, c.Rows);
    EXPECT_EQ(VideoShownRows(), c.Shown);
    EXPECT_EQ(VideoScanLines(), c.Lines);
    // GLYFDESK's own load with recalculation: 25 rows of the cells, the screen grows.
    VideoLoadFont(BuiltInTable16.data(), 16, true);
    EXPECT_EQ(Video.Rows, 25);
    EXPECT_EQ(VideoScanLines(), 25 * Video.CharHeight);
  }
}

// FONTHOOK.COM: stays resident with INT 10h hooked: a call of function 11h goes on to
// the BIOS, then "F" goes to the top left cell.
//   jmp install / old dd 0 / hook: cmp ah,11h / jne chain / pushf / call far [cs:old]
//   push ds / push ax / mov ax,0B800h / mov ds,ax / mov byte [0],'F' / pop ax / pop ds / iret
//   chain: jmp far [cs:old] / install: as HOOK.COM
const std::string FontHookCom(
    "\xEB\x23\x00\x00\x00\x00\x80\xFC\x11\x75\x15\x9C\x2E\xFF\x1E\x02\x01\x1E\x50\xB8\x00\xB8\x8E\xD8\xC6\x06"
    "\x00\x00\x46\x58\x1F\xCF\x2E\xFF\x2E\x02\x01\xB8\x10\x35\xCD\x21\x89\x1E\x02\x01\x8C\x06\x04\x01\xB8\x10"
    "\x25\xBA\x06\x01\xCD\x21\xBA\x20\x00\xB8\x00\x31\xCD\x21",
    66);

TEST_F(CpuTest, GlyfdesksOwnFontLoadsMeetAResidentHook) {
  struct Case {
    bool Recalculate;
    int Height, CharHeight;
  } cases[] = {{true, 8, 8}, {false, 8, 16}, {true, 20, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Height) + (c.Recalculate ? " recalculated" : ""));
    CpuReset();
    TestPcStart();
    ASSERT_EQ(Run("FONTHOOK.COM", FontHookCom), 0);
    ASSERT_TRUE(Outcome.Resident);
    VideoPutCell(0, 0, 'x', 0x07);
    std::vector<uint8_t> table(256u * c.Height, 0x3C);
    VideoLoadFont(table.data(), static_cast<uint8_t>(c.Height), c.Recalculate);
    EXPECT_EQ(VideoGetCell(0, 0).Char, 'F');
    // The BIOS behind the hook loaded the font as GLYFDESK's own load does.
    EXPECT_EQ(Glyph('A')[c.Height - 1], 0x3C);
    EXPECT_EQ(Video.CharHeight, c.CharHeight);
    EXPECT_EQ(Video.Rows, 25);
  }
}

// TICKS.COM: hooks INT 1Ch to count its calls, waits until the BIOS tick count
// (0040h:006Ch) moved on by 3, puts the vector back and ends with the count; the
// byte at offset 31 is the wait: NOP (busy) or HLT (for the next interrupt).
//   mov ax,351Ch / int 21h / mov [old],bx / mov [old+2],es / mov ax,251Ch / mov dx,hook
//   int 21h / xor ax,ax / mov es,ax / mov bx,[es:46Ch]
//   again: sti / nop or hlt / mov ax,[es:46Ch] / sub ax,bx / cmp ax,3 / jb again
//   push ds / lds dx,[old] / mov ax,251Ch / int 21h / pop ds / mov al,[count]
//   mov ah,4Ch / int 21h / hook: inc byte [cs:count] / iret / count db 0 / old dd 0
const std::string TicksCom(
    "\xB8\x1C\x35\xCD\x21\x89\x1E\x44\x01\x8C\x06\x46\x01\xB8\x1C\x25\xBA\x3D\x01\xCD\x21\x31\xC0\x8E\xC0\x26"
    "\x8B\x1E\x6C\x04\xFB\x90\x26\xA1\x6C\x04\x29\xD8\x83\xF8\x03\x72\xF3\x1E\xC5\x16\x44\x01\xB8\x1C\x25\xCD"
    "\x21\x1F\xA0\x43\x01\xB4\x4C\xCD\x21\x2E\xFE\x06\x43\x01\xCF\x00\x00\x00\x00\x00",
    72);

TEST_F(CpuTest, TheTimerTicksWhileAProgramWaitsForIt) {
  for (const char wait : {'\x90', '\xF4'}) {
    SCOPED_TRACE(wait == '\x90' ? "busy" : "halted");
    CpuReset();
    TestPcStart();
    std::string program = TicksCom;
    program[31] = wait;
    ASSERT_EQ(Run("TICKS.COM", program), 0);
    EXPECT_FALSE(Outcome.TimedOut);
    EXPECT_TRUE(Outcome.Missing.empty()) << Outcome.Missing;
    EXPECT_GE(Outcome.ExitCode, 3);
  }
}

TEST_F(CpuTest, AMissingProgramIsAnError) {
  EXPECT_EQ(CpuRunProgram((Dir.Path / "NONE.COM").string(), "C:\\NONE.COM", "", Outcome), DosFileNotFound);
}

}  // namespace

// The mode bits a program sets through the ports and the video BIOS, which the picture
// is drawn by: the sequencer's clocking mode (8 or 9 dots), the attribute controller's
// mode control (its flip-flop reset by reading 3DAh), blinking (10h/1003h) and the
// hidden cursor (10h/01h, CX=2000h). Each program ends with AL as its exit code.
TEST(CpuModeBits, ProgramsSetHowTheTextIsDrawn) {
  struct Case {
    const char* What;
    std::string Code;
    uint8_t AttrMode, ClockingMode;
    int ExitCode;
    bool CursorShown;
  } cases[] = {
      // mov dx,3C4h / mov ax,0101h / out dx,ax / inc dx / in al,dx
      {"8-dot clocking, read back", std::string("\xBA\xC4\x03\xB8\x01\x01\xEF\x42\xEC", 9), 0x0C, 0x01, 1, true},
      // mov dx,3DAh / in al,dx / mov dl,0C0h / mov al,30h / out dx,al / mov al,08h / out dx,al,
      // then the same reset and index, inc dx / in al,dx
      {"line graphics off, read back",
       std::string("\xBA\xDA\x03\xEC\xB2\xC0\xB0\x30\xEE\xB0\x08\xEE\xBA\xDA\x03\xEC\xB2\xC0\xB0\x30\xEE\x42\xEC", 23),
       0x08, 0x00, 8, true},
      // mov dx,3C0h / mov al,30h / out dx,al (the flip-flop now expects data) / mov dx,3DAh /
      // in al,dx (back to the index) / mov dl,0C0h / mov al,30h / out dx,al / mov al,04h / out dx,al
      {"the flip-flop reset by 3DAh",
       std::string("\xBA\xC0\x03\xB0\x30\xEE\xBA\xDA\x03\xEC\xB2\xC0\xB0\x30\xEE\xB0\x04\xEE", 18), 0x04, 0x00, 4, true},
      // mov ax,1003h / mov bl,0 / int 10h / xor al,al
      {"blinking off", std::string("\xB8\x03\x10\xB3\x00\xCD\x10\x30\xC0", 9), 0x04, 0x00, 0, true},
      // ... then mov ax,1003h / mov bl,1 / int 10h / xor al,al
      {"blinking off and on again", std::string("\xB8\x03\x10\xB3\x00\xCD\x10\xB8\x03\x10\xB3\x01\xCD\x10\x30\xC0", 16),
       0x0C, 0x00, 0, true},
      // mov ax,1003h / mov bl,0 / int 10h / mov ax,0003h / int 10h / xor al,al
      {"a mode set gives the mode's own", std::string("\xB8\x03\x10\xB3\x00\xCD\x10\xB8\x03\x00\xCD\x10\x30\xC0", 14),
       0x0C, 0x00, 0, true},
      // mov ah,1 / mov cx,2000h / int 10h / xor al,al
      {"cursor hidden", std::string("\xB4\x01\xB9\x00\x20\xCD\x10\x30\xC0", 9), 0x0C, 0x00, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    CpuReset();
    TestPcStart();
    TempDir dir;
    dir.Write("MODE.COM", c.Code + std::string("\xB4\x4C\xCD\x21", 4));  // mov ah,4Ch / int 21h
    CpuOutcome outcome;
    ASSERT_EQ(CpuRunProgram((dir.Path / "MODE.COM").string(), "C:\\MODE.COM", "", outcome), 0);
    EXPECT_TRUE(outcome.Missing.empty());
    EXPECT_EQ(outcome.ExitCode, c.ExitCode);
    EXPECT_EQ(Video.AttrMode, c.AttrMode);
    EXPECT_EQ(Video.ClockingMode, c.ClockingMode);
    EXPECT_EQ(VideoCursorShown(), c.CursorShown);
  }
}
