/*
 * Tests the font file reader and loader against files built on disk. ReadFontFile sizes a .FNT or
 * .FON file into MatrixHeight and FontBuffer and returns a code: 0 read, 1 open failure, 3 bad
 * size, 4 short read, 5 not a font name, 6 a highlighted directory. ReadFontTable does the same
 * into caller storage, MarkGlyphZero toggles a mark in glyph 0, and LoadFontFile carries a read
 * font into Video.CharGen. Reporting calls run under TestRun, whose -1 the tests expect when the
 * action returns without waiting on a key it lacks.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "fonts/fonts.h"
#include "host/dos.h"
#include "host/pc.h"
#include "list/entries.h"
#include "state/state.h"
#include "support/testpc.h"
#include "toolkit/toolkit.h"

namespace {

namespace fs = std::filesystem;

// Bytes that differ from glyph to glyph and row to row, none of them zero.
std::string Pattern(size_t size) {
  // Each byte is 1 + (i*37 + i/251) mod 255, so it lies in 1..255: byte 0 is 1, byte 1 is 38, and
  // the i/251 term shifts byte 251 to 1 + 9288 mod 255 = 109.
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(1 + (i * 37 + i / 251) % 255);
  return bytes;
}

// Glyphs sit MaxGlyphRows slots apart in the generator whatever the font's height, so glyph 2 row
// 3 is at 2*MaxGlyphRows + 3.
uint8_t GenRow(int glyph, int row) { return Video.CharGen[glyph * MaxGlyphRows + row]; }

struct FontFileTest : ::testing::Test {
  // Make writes into this directory, and the readers are then given the same bare or relative
  // names.
  TempDir Temp;
  void SetUp() override {
    // A fresh VGA PC and an empty FontBuffer are needed because the tests check the buffer's size
    // after each read.
    TestPcStart(AdapterVga);
    ResetShellState();
    FontBuffer.clear();
  }
  void TearDown() override {
    // Entries added by Highlight and the adapter class chosen by Use would otherwise carry into
    // the next test.
    FreeEntries();
    FontBuffer.clear();
    Use(ClassVga);
  }
  void Use(uint8_t adapterClass) {
    // The height set beside the class is the one the tests expect to survive a refusal: 14 on an
    // EGA, 16 otherwise.
    AdapterClass = adapterClass;
    MatrixHeight = adapterClass == ClassEga ? 14 : 16;
  }
  // A file of the given size; big ones are sparse past their first bytes.
  void Make(const std::string& name, uint64_t size) {
    // Only the first 70000 bytes are written; resize_file then extends the file to its size, so a
    // 1<<31 byte file stays cheap and size 0 leaves it empty.
    Temp.Write(name, Pattern(std::min<uint64_t>(size, 70000)));
    fs::resize_file(Temp.Path / name, size);
  }
  void Highlight(uint8_t attr, const std::string& name) {
    // The entry appended here is what the reader checks when told to report, as
    // HighlightedDirectoryGivesSix shows.
    DosFileIdentity file;  // the file's identity, which the list keeps
    DosNameIdentity(name, file);
    AddEntry({attr, 0, 0, name, file});
  }
};

// Worked sizes: 256*9 + 100 = 2404 bytes give height 9, the 100 bytes past the table ignored;
// 256*272 bytes give 272 rows, kept as 16. A .FON loses 20 bytes first: 3604 gives 3584 = 256*14,
// while 3584 gives 3564, only 13 whole rows of 256.
TEST_F(FontFileTest, ReadResultAndTheHeightItLeaves) {
  struct Case {
    const char* Name;
    uint64_t Size;
    uint8_t Class;
    uint8_t Code;
    uint8_t Height;
  } cases[] = {
      // Every height from 1 to 32 rows reads, on every adapter: the EGA's limit is a load's.
      {"A.FNT", 4096, ClassVga, 0, 16},
      {"A.FNT", 4096, ClassMcga, 0, 16},
      {"A.FNT", 4096, ClassEga, 0, 16},
      {"A.FNT", 4100, ClassVga, 0, 16},
      {"A.FNT", 2048, ClassEga, 0, 8},
      {"A.FNT", 3584, ClassEga, 0, 14},
      {"A.FNT", 3840, ClassVga, 0, 15},
      {"A.FNT", 2000, ClassVga, 0, 7},
      {"A.FNT", 256, ClassVga, 0, 1},
      {"A.FNT", 256 * 9 + 100, ClassVga, 0, 9},
      {"A.FNT", 256 * 12, ClassVga, 0, 12},
      {"A.FNT", 256 * 18 + 255, ClassEga, 0, 18},
      {"A.FNT", 256 * 32, ClassVga, 0, 32},
      // Other sizes are refused; the matrix keeps the low byte of their rows.
      {"A.FNT", 0, ClassVga, 3, 0},
      {"A.FNT", 255, ClassVga, 3, 0},
      {"A.FNT", 256 * 33, ClassVga, 3, 33},
      {"A.FNT", 256 * 255, ClassVga, 3, 255},
      {"A.FNT", 256 * 256, ClassVga, 3, 0},
      {"A.FNT", 256 * (256 + 16), ClassVga, 3, 16},
      {"A.FNT", uint64_t{1} << 31, ClassVga, 3, 0},
      {"A.FON", 3604, ClassVga, 0, 14},
      {"A.FON", 3584, ClassVga, 0, 13},
      {"A.FON", 20 + 256, ClassVga, 0, 1},
      {"A.FON", 20 + 4096 + 255, ClassVga, 0, 16},
      {"A.FON", 20 + 256 * 32 + 255, ClassVga, 0, 32},
      {"A.FON", 20 + 255, ClassVga, 3, 0},
      {"A.FON", 20 + 256 * 33, ClassVga, 3, 33},
      {"A.FON", 19, ClassVga, 3, 0},
      {"A.FON", 0, ClassVga, 3, 0},
      {"A.FONT.FNT", 3604, ClassVga, 0, 14},  // the first dot decides: ".FON"
  };
  // Every case reuses a name, so each ends by clearing FontBuffer and removing the file, and the
  // next starts from neither.
  for (const Case& c : cases) {
    Make(c.Name, c.Size);
    Use(c.Class);
    SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(c.Size) + " class " + std::to_string(c.Class));
    EXPECT_EQ(ReadFontFile(c.Name, false), c.Code);
    EXPECT_EQ(MatrixHeight, c.Height);
    // A read leaves exactly 256 bytes per row of height; a refusal leaves the buffer empty.
    EXPECT_EQ(FontBuffer.size(), c.Code == 0 ? 256u * c.Height : 0u);
    FontBuffer.clear();
    fs::remove(Temp.Path / c.Name);
  }
}

// The table starts at the header size and holds 256*height bytes: C.FON has 2268 bytes, 2248 after
// the header, height 8, so its last 200 bytes are dropped.
TEST_F(FontFileTest, GlyphTableIsReadFromBehindTheHeader) {
  struct Case {
    const char* Name;
    size_t Size;
    size_t Offset;
    size_t Table;
  } cases[] = {
      {"A.FNT", 4100, 0, 4096},
      {"B.FON", 3604, 20, 3584},
      {"C.FON", 2048 + 20 + 200, 20, 2048},
  };
  for (const Case& c : cases) {
    Make(c.Name, c.Size);
    ASSERT_EQ(ReadFontFile(c.Name, false), 0) << c.Name;
    // Make wrote Pattern(Size), so the expected table is its slice from Offset of length Table.
    std::string bytes = Pattern(c.Size).substr(c.Offset, c.Table);
    EXPECT_EQ(std::string(FontBuffer.begin(), FontBuffer.end()), bytes) << c.Name;
  }
}

TEST_F(FontFileTest, NamesThatAreNotFontsAreRefusedSilently) {
  for (const char* name : {"a.fnt", "A.Fon", "A.fnt", "A.TXT", "AFNT", "A.FN", "FNT"}) {
    Make(name, 4096);
    // Height 8 and code 255 are sentinels: the first shows the height wasn't rewritten, the second
    // that the lambda ran to its end.
    MatrixHeight = 8;
    uint8_t code = 255;
    // With no keys to give, a message box would end the run.
    EXPECT_EQ(TestRun([&] { code = ReadFontFile(name, true); }), -1) << name;
    EXPECT_EQ(code, 5) << name;
    EXPECT_EQ(MatrixHeight, 8) << name;
    fs::remove(Temp.Path / name);
  }
}

TEST_F(FontFileTest, OnlyTheLastPathComponentGivesTheExtension) {
  fs::create_directory(Temp.Path / "SUB.DIR");
  Make("SUB.DIR/A.FNT", 2048);
  // Backslash separates components, so the dot in SUB.DIR doesn't count and the file is read from
  // the subdirectory.
  EXPECT_EQ(ReadFontFile("SUB.DIR\\A.FNT", false), 0);
  // The last component is B, with no extension, so the name is refused with 5.
  EXPECT_EQ(ReadFontFile("C:A.FNTX\\B", false), 5);
}

TEST_F(FontFileTest, FilesThatCannotBeOpenedGiveOne) {
  fs::create_directory(Temp.Path / "DIR.FNT");
  fs::create_symlink(Temp.Path / "GONE", Temp.Path / "DANGLE.FNT");
  // A missing file, a directory with a font extension, a link to a missing target and a path
  // through a missing directory all give 1.
  for (const char* name : {"MISSING.FNT", "DIR.FNT", "DANGLE.FNT", "NODIR\\A.FNT"})
    EXPECT_EQ(ReadFontFile(name, false), 1) << name;
}

TEST_F(FontFileTest, UnreadableFileGivesOne) {
  Make("SECRET.FNT", 4096);
  fs::permissions(Temp.Path / "SECRET.FNT", fs::perms::none);
  if (geteuid() != 0) {
    // Without root, removing every permission is enough for the open to fail.
    EXPECT_EQ(ReadFontFile("SECRET.FNT", false), 1);
    return;
  }
  // Root reads every file: the read is tried by a child that has become nobody.
  fs::permissions(Temp.Path, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Exit status 100 tells a failed identity switch apart from every reader code.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
    // The reader's code becomes the exit status the parent checks.
    _exit(ReadFontFile("SECRET.FNT", false));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST_F(FontFileTest, ReadOnlyFontLoads) {
  Make("RO.FNT", 4096);
  // With every write bit removed the font still reads, so the reader asks for read access only.
  fs::permissions(Temp.Path / "RO.FNT", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_EQ(ReadFontFile("RO.FNT", false), 0);
}

TEST_F(FontFileTest, HighlightedDirectoryGivesSix) {
  Make("A.FNT", 4096);
  // The named file is a valid font, yet a highlighted directory makes the reporting read give 6
  // with no message.
  Highlight(DosAttrDirectory, "SUB");
  MatrixHeight = 8;
  uint8_t code = 255;
  EXPECT_EQ(TestRun([&] { code = ReadFontFile("A.FNT", true); }), -1) << "no message";
  EXPECT_EQ(code, 6);
  EXPECT_EQ(MatrixHeight, 8);
  FreeEntries();
  // Highlighting an ordinary file instead lets the same font read with 0.
  Highlight(DosAttrArchive, "A.FNT");
  EXPECT_EQ(ReadFontFile("A.FNT", false), 0);
}

// The table reader fills what it is given and leaves the matrix, the font buffer and
// the list alone: a dialog reads a font while a directory is highlighted.
TEST_F(FontFileTest, TableReaderTouchesNoSharedState) {
  // A.FON reads at height 18, taller than the matrix's 16; ODD.FNT, at 100 bytes, is refused.
  Make("A.FON", 20 + 256 * 18);
  Make("ODD.FNT", 100);
  Highlight(DosAttrDirectory, "SUB");
  MatrixHeight = 16;
  // The buffer of five 7s, the matrix height and the list's current index must all come through
  // every case unchanged.
  FontBuffer.assign(5, 7);
  struct Case {
    const char* Name;
    uint8_t Code;
    uint8_t Height;  // what the reader gives back
  } cases[] = {{"A.FON", 0, 18}, {"ODD.FNT", 3, 0}, {"NONE.FNT", 1, 99}, {"A.TXT", 5, 99}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint8_t> font{1, 2, 3};
    // A size refusal writes height 0, the low byte of 100/256 rows, while open and name failures
    // leave the 99.
    uint8_t height = 99;
    EXPECT_EQ(ReadFontTable(c.Name, font, height, false), c.Code);
    EXPECT_EQ(height, c.Height);
    if (c.Code == 0) {
      EXPECT_EQ(std::string(font.begin(), font.end()), Pattern(20 + 256 * 18).substr(20));
    } else {
      EXPECT_EQ(font, (std::vector<uint8_t>{1, 2, 3}));
    }
    EXPECT_EQ(MatrixHeight, 16);
    EXPECT_EQ(FontBuffer, std::vector<uint8_t>(5, 7));
    EXPECT_EQ(CurrentIndex, 0);
  }
}

TEST_F(FontFileTest, ReportedFailuresShowTheirMessage) {
  Make("ODD.FON", 100);
  Make("HUGE.FNT", 256 * 33);
  // Size failures add this second line; an open failure has none, so its expected second line is
  // empty.
  const std::string sizes = " A font has 256 x (1 to 32) bytes, a .FON 20 bytes more.";
  struct Case {
    const char* Name;
    uint8_t Code;
    std::string Message;
    std::string Second;
  } cases[] = {
      {"NONE.FNT", 1, " Error opening file NONE.FNT.", ""},
      {"ODD.FON", 3, " Incorrect size of file ODD.FON!", sizes},
      {"HUGE.FNT", 3, " Incorrect size of file HUGE.FNT!", sizes},
  };
  for (const Case& c : cases) {
    // The PC is restarted for each case so a previous message leaves nothing on rows 11 and 12.
    TestPcStart(AdapterVga);
    Use(ClassVga);
    TestKeys("Esc");
    uint8_t code = 255;
    EXPECT_EQ(TestRun([&] { code = ReadFontFile(c.Name, true); }), -1) << c.Name;
    EXPECT_EQ(code, c.Code);
    // The queued Esc is gone, so the message box consumed it before returning.
    EXPECT_EQ(TestKeysLeft(), 0) << "the message waits for a key";
    EXPECT_EQ(ScreenChars(15, 11, static_cast<int>(c.Message.size())), c.Message);
    EXPECT_EQ(ScreenChars(15, 12, static_cast<int>(c.Second.size())), c.Second);
  }
}

// Reading past the size the file claims delivers fewer bytes: sysfs attributes claim a
// page and hold a few bytes.
TEST_F(FontFileTest, ShortReadGivesFourAndReleasesTheBuffer) {
  fs::path source = FileLargerThanItHolds();
  // The helper gives an empty path when it finds no such file, and the test is skipped.
  if (source.empty()) GTEST_SKIP() << "no file here claims more bytes than it holds";
  // The link gives that file a font name, so the reader trusts its claimed size and then reads
  // fewer bytes.
  fs::create_symlink(source, Temp.Path / "SHORT.FNT");
  TestKeys("Esc");
  uint8_t code = 255;
  EXPECT_EQ(TestRun([&] { code = ReadFontFile("SHORT.FNT", true); }), -1);
  EXPECT_EQ(code, 4);
  EXPECT_EQ(ScreenChars(15, 11, 20), " Error reading file!");
  // The failed read leaves the height at 16 and FontBuffer empty.
  EXPECT_EQ(MatrixHeight, 16);
  EXPECT_TRUE(FontBuffer.empty());
}

TEST_F(FontFileTest, MarkGlyphZeroInvertsThePixelsOfEachHeight) {
  struct Case {
    uint8_t Height;
    int Row;
    uint8_t Mask;
  } cases[] = {{8, 6, 0x80}, {10, 6, 0xA0}, {11, 6, 0xB0}, {14, 6, 0xE0}, {16, 7, 0x01}, {9, 0, 0}, {13, 0, 0}};
  for (const Case& c : cases) {
    MatrixHeight = c.Height;
    std::string original = Pattern(256u * c.Height);
    FontBuffer.assign(original.begin(), original.end());
    MarkGlyphZero();
    std::string expected = original;
    expected[c.Row] = static_cast<char>(expected[c.Row] ^ c.Mask);
    EXPECT_EQ(std::string(FontBuffer.begin(), FontBuffer.end()), expected) << int(c.Height);
    // The mark is an XOR, so a second call restores the original bytes.
    MarkGlyphZero();
    EXPECT_EQ(std::string(FontBuffer.begin(), FontBuffer.end()), original) << int(c.Height);
  }
  FontBuffer.clear();
  MatrixHeight = 16;
  // With an empty buffer the call changes nothing.
  MarkGlyphZero();
  EXPECT_TRUE(FontBuffer.empty());
}

// A font no taller than the cells stands at their top on blank rows; a taller one
// makes the cells as tall as its glyphs.
TEST_F(FontFileTest, LoadedFontReachesTheCharacterGenerator) {
  struct Case {
    AdapterKind Kind;
    uint8_t Class;
    const char* Name;
    size_t Size;
    int Header;
    uint8_t Height;
    int MarkRow;  // -1: not marked
    uint8_t Mask;
    uint8_t Cells;  // the cell height after the load
  } cases[] = {
      {AdapterVga, ClassVga, "A.FNT", 4096, 0, 16, 7, 0x01, 16},
      {AdapterVga, ClassVga, "B.FNT", 2816, 0, 11, 6, 0xB0, 16},
      {AdapterMcga, ClassMcga, "C.FNT", 2048, 0, 8, 6, 0x80, 16},
      {AdapterVga, ClassVga, "D.FON", 3604, 20, 14, 6, 0xE0, 16},
      {AdapterVga, ClassVga, "E.FON", 20 + 2560, 20, 10, 6, 0xA0, 16},
      {AdapterVga, ClassVga, "N15.FNT", 256 * 15, 0, 15, -1, 0, 16},
      {AdapterVga, ClassVga, "N12.FNT", 256 * 12, 0, 12, -1, 0, 16},
      {AdapterVga, ClassVga, "N1.FNT", 256, 0, 1, -1, 0, 16},
      {AdapterVga, ClassVga, "N18.FON", 20 + 256 * 18, 20, 18, -1, 0, 18},
      {AdapterMcga, ClassMcga, "N17.FNT", 256 * 17, 0, 17, -1, 0, 17},
      {AdapterVga, ClassVga, "N32.FNT", 256 * 32 + 7, 0, 32, -1, 0, 32},
      {AdapterEga, ClassEga, "F.FNT", 2048, 0, 8, -1, 0, 14},
      {AdapterEga, ClassEga, "G.FNT", 3584, 0, 14, -1, 0, 14},
      {AdapterEga, ClassEga, "N13.FNT", 256 * 13, 0, 13, -1, 0, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TestPcStart(c.Kind);
    Use(c.Class);
    // The old generator is copied because rows past the new cell height must keep what they had.
    std::vector<uint8_t> before(Video.CharGen.begin(), Video.CharGen.end());
    Make(c.Name, c.Size);
    RedrawFlag = 0;
    // RedrawFlag is cleared and the cursor hidden first, so the checks show the load asks for no
    // redraw and shows no cursor.
    HideCursor();
    LoadFontFile(c.Name);

    std::string file = Pattern(c.Size);
    std::vector<uint8_t> want = before;
    // Rows below the font height come from the file at Header + g*Height + r and rows up to the
    // cell height are zeroed: B.FNT, 11 rows on 16 cells, blanks rows 11 to 15, while F.FNT on an
    // EGA blanks rows 8 to 13.
    for (int g = 0; g < 256; ++g)
      for (int r = 0; r < c.Cells; ++r)
        want[g * MaxGlyphRows + r] = r < c.Height ? static_cast<uint8_t>(file[c.Header + g * c.Height + r]) : 0;
    // Only glyph 0 is marked, and its rows start at index 0, so MarkRow is the index itself.
    if (c.MarkRow >= 0) want[c.MarkRow] ^= c.Mask;
    auto diff = std::mismatch(want.begin(), want.end(), Video.CharGen.begin());
    EXPECT_TRUE(diff.first == want.end()) << "first difference at glyph " << (diff.first - want.begin()) / MaxGlyphRows
                                      << " row " << (diff.first - want.begin()) % MaxGlyphRows;
    EXPECT_EQ(Video.CharHeight, c.Cells);
    EXPECT_FALSE(VideoCursorShown()) << "the program's cursor stays hidden";
    EXPECT_EQ(Video.BlockSpecifier, 0);
    EXPECT_EQ(MatrixHeight, c.Height);
    EXPECT_EQ(RedrawFlag, 0);
    EXPECT_TRUE(FontBuffer.empty());
    // A capacity of 0 shows the load releases the buffer's memory, not only its contents.
    EXPECT_EQ(FontBuffer.capacity(), 0u);
  }
}

// After a tall font the cells keep their height: a lower font stands at their top
// and every row beneath it is blank, until the program's own font comes back.
TEST_F(FontFileTest, LowerFontAfterATallOneStandsOnBlankRows) {
  Make("TALL.FNT", 256 * 20);
  Make("LOW.FNT", 256 * 16);
  // A 20-row font raises the cells to 20 rows.
  LoadFontFile("TALL.FNT");
  ASSERT_EQ(Video.CharHeight, 20);
  LoadFontFile("LOW.FNT");
  EXPECT_EQ(Video.CharHeight, 20);
  const std::string low = Pattern(256 * 16);
  for (int g : {1, 65, 255}) {
    for (int r = 0; r < 16; ++r) EXPECT_EQ(GenRow(g, r), static_cast<uint8_t>(low[g * 16 + r])) << g << " " << r;
    // Rows 16 to 19 under the 16-row font are zero.
    for (int r = 16; r < 20; ++r) EXPECT_EQ(GenRow(g, r), 0) << g << " " << r;
  }
  LoadBuiltInFont(false);
  // Only the built-in font brings the cells back to 16 rows.
  EXPECT_EQ(Video.CharHeight, 16);
}

TEST_F(FontFileTest, RefusedFontLeavesTheCharacterGeneratorAlone) {
  Make("SHORT.FNT", 200);
  Make("HUGE.FNT", 256 * 33);
  Make("SHORT.TXT", 2048);
  Make("TALL.FNT", 4096);
  struct Case {
    uint8_t Class;
    const char* Name;
    const char* Message;  // empty: refused without one
    const char* Second;
  } cases[] = {
      {ClassVga, "SHORT.FNT", " Incorrect size of file SHORT.FNT!", " A font has 256 x (1 to 32) bytes"},
      {ClassVga, "HUGE.FNT", " Incorrect size of file HUGE.FNT!", " A font has 256 x (1 to 32) bytes"},
      {ClassVga, "MISSING.FNT", " Error opening file MISSING.FNT.", ""},
      {ClassVga, "SHORT.TXT", "", ""},
      {ClassEga, "TALL.FNT", " Incorrect height!", " The font has 16 rows; an EGA shows at most 14."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TestPcStart(c.Class == ClassEga ? AdapterEga : AdapterVga);
    Use(c.Class);
    std::vector<uint8_t> before(Video.CharGen.begin(), Video.CharGen.end());
    const uint8_t cells = Video.CharHeight;
    // The generator, its serial and the cell height are recorded so each refusal can be shown to
    // change none of them.
    uint32_t serial = Video.FontSerial;
    const std::string message = c.Message;
    // A key is queued only where a message is expected, so no keys left shows a message took its
    // key and a silent refusal waited for none.
    TestKeys(message.empty() ? "" : "x");
    RedrawFlag = 0;
    EXPECT_EQ(TestRun([&] { LoadFontFile(c.Name); }), -1);
    EXPECT_EQ(TestKeysLeft(), 0) << "a message waits for its key";
    if (!message.empty()) {
      EXPECT_TRUE(ScreenHas(11, message));
      EXPECT_TRUE(ScreenHas(12, c.Second));
      // RedrawFlag is checked only with a message; a silent refusal isn't checked for it.
      EXPECT_EQ(RedrawFlag, 1) << "the main screen is drawn again";
    }
    EXPECT_TRUE(std::equal(before.begin(), before.end(), Video.CharGen.begin()));
    EXPECT_EQ(Video.FontSerial, serial);
    EXPECT_EQ(Video.CharHeight, cells);
    EXPECT_TRUE(FontBuffer.empty());
  }
}

TEST_F(FontFileTest, AlreadyMarkedGlyphZeroLoadsWithTheMarkCleared) {
  std::string font(4096, '\0');
  font[7] = 0x01;
  Temp.Write("MARKED.FNT", font);
  // Byte 7 is the mark for height 16, so the load's XOR clears it and row 7 of glyph 0 ends up 0.
  LoadFontFile("MARKED.FNT");
  EXPECT_EQ(GenRow(0, 7), 0);
}

}  // namespace
