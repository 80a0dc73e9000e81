/*
 * Drives the font editor with scripted key strings against fonts in a temporary directory, then
 * checks the font buffer, cursor, screen cells and saved files. EditorTest wraps EditFont in Run.
 * The code Run returns shows where the script ended: 124 while the editor is still up, -1 once it
 * has been left. Before each further Edit within a test, Use is called with the adapter kind. The
 * save tests watch inodes, symlinks, hard links, owners, permissions and RLIMIT_FSIZE to show when
 * a save writes a new file and when it rewrites the old one.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "fonts/fonts.h"
#include "fonts/glyphscreen.h"
#include "fonts/fontscreen.h"
#include "support/testpc.h"

namespace {

namespace fs = std::filesystem;

struct EditorTest : FontScreenTest {
  int Edit(std::string_view name, std::string_view keys) {
    // The lambda captures name by reference, which holds because Run calls it before Edit returns.
    return Run(keys, [&] { EditFont(name); });
  }
  // The editor's key line sits on screen row 24, so its presence there tells the editor apart from
  // a box or a blank screen.
  bool EditorShown() { return ScreenHas(24, "F2  - Save"); }
  ino_t Inode(const std::string& name) {
    // If stat fails, st stays zero-filled and the result is inode 0, which no real file in the
    // test directory compares equal to.
    struct stat st {};
    stat((Dir.Path / name).c_str(), &st);
    return st.st_ino;
  }
};

TEST_F(EditorTest, GoldenNewFont) {
  struct Case {
    AdapterKind Kind;
    size_t Size;
    const char* Golden;
  } cases[] = {{AdapterVga, 4096, "editor_new_vga.txt"}, {AdapterEga, 3584, "editor_new_ega.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Golden);
    Use(c.Kind);
    ASSERT_EQ(Edit("NONAME.FNT", ""), 124);
    EXPECT_EQ(FontBuffer.size(), c.Size);
    EXPECT_EQ(RedrawFlag, 1);
    EXPECT_TRUE(VideoCursorShown());
    // The cursor is 0-based, and grid cell (row r, column c) sits at screen column c+28 and row
    // r+3. Cell (1,1) is therefore column 29, row 4.
    EXPECT_EQ(Video.CursorColumn, 29);  // the cell of row 1, column 1
    EXPECT_EQ(Video.CursorRow, 4);
    ExpectGoldenScreen(c.Golden);
  }
}

TEST_F(EditorTest, NewFontHeight) {
  struct Case {
    AdapterKind Kind;
    uint8_t Before;
    uint8_t Height;
  } cases[] = {{AdapterVga, 16, 16}, {AdapterVga, 8, 8},    {AdapterVga, 13, 13}, {AdapterVga, 0, 16},
               {AdapterVga, 33, 16}, {AdapterMcga, 255, 16}, {AdapterEga, 10, 10}, {AdapterEga, 16, 16},
               {AdapterEga, 0, 14},  {AdapterEga, 32, 32}};
  for (const Case& c : cases) {
    Use(c.Kind);
    MatrixHeight = c.Before;
    ASSERT_EQ(Edit("NONAME.FNT", "End Down Down"), 124);
    EXPECT_EQ(MatrixHeight, c.Height) << int(c.Before);
    // The new buffer's size follows the chosen height, e.g. 256*13 = 3328 bytes.
    EXPECT_EQ(FontBuffer.size(), 256u * c.Height);
  }
}

TEST_F(EditorTest, CursorAndGlyphKeys) {
  struct Case {
    const char* Keys;
    // Row and Column are 1-based grid cells, and Glyph is the glyph number the info panel shows.
    int Row, Column, Glyph;
  } cases[] = {
      {"", 1, 1, 0},
      {"Up Left", 1, 1, 0},
      {"Right Right Right Right Right Right Right Right Right", 1, 8, 0},
      {"Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down", 16, 1, 0},
      {"Right Down PgDn", 2, 2, 255},
      {"PgUp PgUp", 1, 1, 2},
      {"End PgUp", 1, 1, 0},
      {"End Home", 1, 1, 0},
      {"Down Up Right Left Right", 1, 2, 0},
      {"a F9", 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Keys);
    Use(AdapterVga);
    ASSERT_EQ(Edit("NONAME.FNT", c.Keys), 124);
    // The panel prints row and column 2 wide at column 14 on rows 5 and 6, and the glyph 3 wide at
    // column 69.
    EXPECT_EQ(std::stoi(ScreenChars(14, 5, 2)), c.Row);
    EXPECT_EQ(std::stoi(ScreenChars(14, 6, 2)), c.Column);
    EXPECT_EQ(std::stoi(ScreenChars(69, 6, 3)), c.Glyph);
    EXPECT_EQ(Video.CursorColumn + 1, c.Column + 29);
    EXPECT_EQ(Video.CursorRow + 1, c.Row + 4);
  }
}

TEST_F(EditorTest, SpaceInvertsThePixelUnderTheCursor) {
  Dir.Write("A.FNT", GlyphTable(16));
  ASSERT_EQ(Edit("A.FNT", "PgUp PgUp Right Right Down Space"), 124);
  // Two PgUps select glyph 2, two Rights reach column 3 (bit 0x80>>2 = 0x20), and one Down reaches
  // row 2, which is byte 1 of that glyph.
  uint8_t edited = PatternByte(2, 1) ^ 0x20;
  EXPECT_EQ(FontBuffer[2 * 16 + 1], edited);
  // Grid row 2 is screen row 6, and 219 is the CP437 full block used for set pixels.
  EXPECT_EQ(ScreenChars(30, 6, 8), BitPattern(edited, ' ', 219));

  Use(AdapterVga);
  // A second Space restores the byte, so the toggle is its own inverse.
  ASSERT_EQ(Edit("A.FNT", "PgUp PgUp Right Right Down Space Space"), 124);
  EXPECT_EQ(FontBuffer[2 * 16 + 1], PatternByte(2, 1));
}

TEST_F(EditorTest, HelpThenBackToTheSameGlyphAndCursor) {
  ASSERT_EQ(Edit("NONAME.FNT", "Right Down PgUp F1"), 124);
  EXPECT_TRUE(ScreenHas(5, "In this menu, you can do:"));
  Use(AdapterVga);
  ASSERT_EQ(Edit("NONAME.FNT", "Right Down PgUp F1 x"), 124);
  EXPECT_TRUE(EditorShown());
  // "Right Down PgUp" left the cursor at row 2, column 2 on glyph 1, and leaving help with x
  // restores all three.
  EXPECT_EQ(ScreenChars(14, 5, 2), " 2");
  EXPECT_EQ(ScreenChars(14, 6, 2), " 2");
  EXPECT_EQ(ScreenChars(69, 6, 3), "  1");
}

TEST_F(EditorTest, ReadFailuresDoNotStartTheEditor) {
  Dir.Write("noname.fnt", std::string(4096, '\0'));
  // A 4096-byte file is the size of a 16-row table, yet the editor still does not open: nothing is
  // redrawn and row 1 stays blank.
  ASSERT_EQ(Edit("noname.fnt", ""), -1);
  EXPECT_EQ(RedrawFlag, 0);
  EXPECT_EQ(ScreenRowText(1), std::string(80, ' '));

  // x dismisses the error box, after which the run ends outside the editor.
  ASSERT_EQ(Edit("NONE.FNT", "x"), -1);
  EXPECT_TRUE(ScreenHas(11, "Error opening file NONE.FNT."));
  EXPECT_FALSE(EditorShown());
}

TEST_F(EditorTest, EscAsksOnlyWhenSomethingChanged) {
  struct Case {
    const char* Keys;
    int Code;  // -1 left the editor, 124 still in it
  } cases[] = {
      {"Esc", -1},       {"Space Space Esc", -1}, {"Space Esc Y", -1},     {"Space Esc y", -1},
      {"Space Esc n", 124}, {"Space Esc Esc", 124},   {"Space Esc F10", 124},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Keys);
    Use(AdapterVga);
    ASSERT_EQ(Edit("NONAME.FNT", c.Keys), c.Code);
    if (c.Code == 124) {
      EXPECT_TRUE(EditorShown());
      // In a new, empty font, Space on cell (1,1) of glyph 0 sets bit 0x80 of byte 0.
      EXPECT_EQ(FontBuffer[0], 0x80);  // the edit is still there
    } else {
      EXPECT_TRUE(FontBuffer.empty());
      EXPECT_EQ(ScreenRowText(1), std::string(80, ' '));
    }
  }
  Use(AdapterVga);
  // Without a confirming key the prompt stays on row 9 when the keys run out.
  ASSERT_EQ(Edit("NONAME.FNT", "Space Esc"), 124);
  EXPECT_TRUE(ScreenHas(9, "Press Y to leave the editor"));
}

TEST_F(EditorTest, SaveUnchangedGivesTheSameBytes) {
  struct Case {
    AdapterKind Kind;
    const char* Name;
    std::string Bytes;
  } cases[] = {
      {AdapterVga, "A.FNT", GlyphTable(16) + "tail"},
      {AdapterVga, "B.FON", FonHeader + GlyphTable(8) + "xyz"},
      {AdapterEga, "C.FON", FonHeader + GlyphTable(14)},
      {AdapterMcga, "D.FNT", GlyphTable(11)},
      {AdapterVga, "E.FNT", GlyphTable(18) + "t"},
      {AdapterVga, "F.FON", FonHeader + GlyphTable(32)},
      {AdapterEga, "G.FNT", GlyphTable(1)},
      {AdapterEga, "H.FON", FonHeader + GlyphTable(12) + "tail"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Use(c.Kind);
    Dir.Write(c.Name, c.Bytes);
    ino_t before = Inode(c.Name);
    // F2 saves under the name it was opened with, and Esc then leaves, since nothing is left
    // unsaved.
    ASSERT_EQ(Edit(c.Name, "F2 Esc"), -1);
    EXPECT_NE(Inode(c.Name), before);  // written anew, not left alone
    EXPECT_EQ(Dir.Read(c.Name), c.Bytes);
  }
}

TEST_F(EditorTest, EditedPixelLandsInItsByte) {
  struct Case {
    const char* Name;
    std::string Bytes;
    const char* Keys;
    size_t Offset;
    uint8_t Mask;
  } cases[] = {
      {"A.FNT", GlyphTable(16), "PgUp PgUp Right Right Down Space F2 Esc", 2 * 16 + 1, 0x20},
      {"B.FON", FonHeader + GlyphTable(14) + "t", "End Right Right Right Right Right Right Right Space F2 Esc",
       20 + 255 * 14, 0x01},
      // where a load marks glyph 0, the file's own pixel is edited
      {"C.FNT", GlyphTable(16),
       "Down Down Down Down Down Down Down Right Right Right Right Right Right Right Space F2 Esc", 7, 0x01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Use(AdapterVga);
    Dir.Write(c.Name, c.Bytes);
    ASSERT_EQ(Edit(c.Name, c.Keys), -1);
    std::string expected = c.Bytes;
    expected[c.Offset] = static_cast<char>(expected[c.Offset] ^ c.Mask);
    EXPECT_EQ(Dir.Read(c.Name), expected);
  }
}

// Glyph 0 is shown as the file holds it, also where a load marks it: the pixel a
// user sees is the pixel saved.
TEST_F(EditorTest, GlyphZeroShowsAsItIsSaved) {
  struct Case {
    uint8_t Height;
    int Row;     // 0-based, where a load puts its mark
    int Column;  // 1-based
  } cases[] = {{16, 7, 8}, {14, 6, 1}, {8, 6, 1}};
  for (const Case& c : cases) {
    for (uint8_t stored : {0x00, 0xFF}) {
      SCOPED_TRACE(std::to_string(c.Height) + " rows, glyph 0 row " + std::to_string(stored));
      Use(AdapterVga);
      std::string font(256u * c.Height, '\0');
      font[c.Row] = static_cast<char>(stored);
      Dir.Write("Z.FNT", font);
      std::string keys;
      for (int i = 0; i < c.Row; ++i) keys += "Down ";
      for (int i = 1; i < c.Column; ++i) keys += "Right ";
      ASSERT_EQ(Edit("Z.FNT", keys), 124);
      EXPECT_EQ(ScreenChars(30, 5 + c.Row, 8), BitPattern(stored, ' ', FullBlock)) << "as the file holds it";
      Use(AdapterVga);
      ASSERT_EQ(Edit("Z.FNT", keys + "Space F2 Esc"), -1);
      // Column 8 flips 0x80>>7 = 0x01, so a stored 0xFF is saved as 0xFE and 0x00 as 0x01.
      const uint8_t shown = stored ^ static_cast<uint8_t>(0x80 >> (c.Column - 1));
      EXPECT_EQ(static_cast<uint8_t>(Dir.Read("Z.FNT")[c.Row]), shown) << "as the editor showed it";
    }
  }
}

TEST_F(EditorTest, NewFontSavesUnderTheNameAskedFor) {
  struct Case {
    AdapterKind Kind;
    const char* Keys;
    const char* File;
    size_t Header, Table;
  } cases[] = {
      {AdapterVga, "F2 NEW.FNT Enter Esc", "NEW.FNT", 0, 4096},
      {AdapterVga, "F3 new.fon Enter Esc", "NEW.FON", 20, 4096},
      {AdapterEga, "F2 NEW.FON Enter Esc", "NEW.FON", 20, 3584},
      // é (82h) typed, É (90h) in upper case: created as the Unicode character.
      {AdapterVga, "F3 café.fnt Enter Esc", "CAFÉ.FNT", 0, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Keys);
    Use(c.Kind);
    fs::remove(Dir.Path / c.File);
    ASSERT_EQ(Edit("NONAME.FNT", c.Keys), -1);
    // A new font is saved as zeros: 256*16 table bytes, preceded by a 20-byte zero header for
    // .FON. A lowercase name is stored in upper case.
    EXPECT_EQ(Dir.Read(c.File), std::string(c.Header + c.Table, '\0'));
    EXPECT_EQ(RescanFlag, 1);  // the main list must show the new file
  }

  // The name taken is where the next F2 goes, without asking.
  Use(AdapterVga);
  fs::remove(Dir.Path / "NEW.FNT");
  // The run stays at 124 because no Esc follows, and byte 0 shows the Space was saved to NEW.FNT.
  ASSERT_EQ(Edit("NONAME.FNT", "F2 NEW.FNT Enter Space F2"), 124);
  EXPECT_TRUE(ScreenHas(1, "\\NEW.FNT"));
  EXPECT_EQ(Dir.Read("NEW.FNT")[0], '\x80');
}

TEST_F(EditorTest, SaveThroughALinkReplacesTheFileItNames) {
  const std::string font = GlyphTable(16);
  Dir.Write("REAL.FNT", font);
  fs::create_symlink("REAL.FNT", Dir.Path / "LINK.FNT");
  ASSERT_EQ(Edit("LINK.FNT", "Space F2 Esc"), -1);
  // The link itself survives the save, and the file it names receives the edited bytes.
  EXPECT_TRUE(fs::is_symlink(Dir.Path / "LINK.FNT"));
  std::string expected = font;
  expected[0] = static_cast<char>(expected[0] ^ 0x80);
  EXPECT_EQ(Dir.Read("REAL.FNT"), expected);
}

TEST_F(EditorTest, SaveAsKeepsTheHeaderButNotTheTail) {
  std::string table = GlyphTable(16);
  Dir.Write("B.FON", FonHeader + table + "tail");
  ASSERT_EQ(Edit("B.FON", "F3 OTHER.FON Enter F3 OTHER.FNT Enter Esc"), -1);
  // Save as keeps the 20-byte header only when the new name is .FON, and drops the trailing "tail"
  // either way. The file opened is left unchanged.
  EXPECT_EQ(Dir.Read("OTHER.FON"), FonHeader + table);
  EXPECT_EQ(Dir.Read("OTHER.FNT"), table);
  EXPECT_EQ(Dir.Read("B.FON"), FonHeader + table + "tail");
}

TEST_F(EditorTest, SaveAsRefusalsAndConfirmation) {
  const std::string font = GlyphTable(8);
  const std::string old = "an older file";
  struct Case {
    const char* Keys;
    int Code;
    // Row 11 holds error boxes and row 9 the overwrite question. A row of 0 means no box is
    // checked.
    int Row;            // where a box shows its text when the keys ran out
    const char* Shown;
    std::string OldAfter;
  } cases[] = {
      {"F3 X.TXT Enter", 124, 11, "Save as a font file only!", old},
      {"F3 NODIR\\X.FNT Enter", 124, 11, "Error writing file NODIR\\X.FNT.", old},
      // Names MS-DOS refuses to make.
      {"F3 MY Space FONT.FNT Enter", 124, 11, "Error writing file MY FONT.FNT.", old},
      {"F3 A\"<>|B.FNT Enter", 124, 11, "Error writing file A\"<>|B.FNT.", old},
      {"F3 A+B.FNT Enter", 124, 11, "Error writing file A+B.FNT.", old},
      {"F3 nul.fnt Enter", 124, 11, "Error writing file NUL.FNT.", old},
      {"F3 COM1.FNT Enter", 124, 11, "Error writing file COM1.FNT.", old},
      {"F3 Enter Esc", -1, 0, "", old},
      {"F3 OLD.FNT Enter", 124, 9, "Press Y if file OLD.FNT", old},
      {"F3 OLD.FNT Enter Esc Esc", -1, 0, "", old},
      {"F3 OLD.FNT Enter n Esc", -1, 0, "", old},
      {"F3 OLD.FNT Enter Y Esc", -1, 0, "", font},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Keys);
    Use(AdapterEga);
    Dir.Write("A.FNT", font);
    Dir.Write("OLD.FNT", old);
    ASSERT_EQ(Edit("A.FNT", c.Keys), c.Code);
    if (c.Row != 0) {
      EXPECT_TRUE(ScreenHas(c.Row, c.Shown));
    }
    EXPECT_EQ(Dir.Read("OLD.FNT"), c.OldAfter);
    EXPECT_EQ(Dir.Read("A.FNT"), font);
    // The directory listing proves that no refused or cancelled save left a stray or temporary
    // file behind.
    EXPECT_EQ(SortedNames(Dir.Path), (std::vector<std::string>{"A.FNT", "OLD.FNT"}));
  }
}

TEST_F(EditorTest, FailedSaveLeavesTheOldFile) {
  struct Case {
    const char* What;
    void (*Break)(const fs::path& file);
  } cases[] = {
      {"read-only file",
       [](const fs::path& file) { fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                          fs::perm_options::remove); }},
      {"file size limit",
       [](const fs::path&) {
         // The 1000-byte limit is below the 4096-byte table, so writing the font must fail.
         rlimit limit{1000, RLIM_INFINITY};
         setrlimit(RLIMIT_FSIZE, &limit);
       }},
  };
  // With SIGXFSZ ignored, an oversized write fails with an error instead of ending the test
  // process.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  const std::string font = GlyphTable(16);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Use(AdapterVga);
    // Removing the file first lets the next case start from a new file rather than one the
    // previous case made read-only.
    fs::remove(Dir.Path / "A.FNT");
    Dir.Write("A.FNT", font);
    c.Break(Dir.Path / "A.FNT");
    int code = Edit("A.FNT", "Space F2");
    // The old limit is restored before the ASSERT so that a failing assertion cannot return with
    // the limit still lowered.
    setrlimit(RLIMIT_FSIZE, &saved);
    ASSERT_EQ(code, 124);
    EXPECT_TRUE(ScreenHas(11, "Error writing file A.FNT."));
    EXPECT_EQ(Dir.Read("A.FNT"), font);
    EXPECT_EQ(SortedNames(Dir.Path), std::vector<std::string>{"A.FNT"});
    // A failed save does not ask the main list to rescan.
    EXPECT_EQ(RescanFlag, 0);
  }
  std::signal(SIGXFSZ, SIG_DFL);
}

TEST_F(EditorTest, SaveKeepsOwnerGroupAndHardLinks) {
  const std::string font = GlyphTable(16);
  std::string expected = font;
  expected[0] = static_cast<char>(expected[0] ^ 0x80);
  Dir.Write("A.FNT", font);
  fs::create_hard_link(Dir.Path / "A.FNT", Dir.Path / "LINK.FNT");
  // With a second hard link present, the save must rewrite the same inode, so both names see the
  // edit.
  const ino_t inode = Inode("A.FNT");
  // Root saving a user's font leaves it the user's.
  const bool root = geteuid() == 0;
  if (root) {
    // Run as root, the file is given the uid and gid 65534 so the test can check that a save keeps
    // them.
    ASSERT_EQ(chown((Dir.Path / "A.FNT").c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(Edit("A.FNT", "Space F2 Esc"), -1);
  EXPECT_EQ(Dir.Read("A.FNT"), expected);
  EXPECT_EQ(Dir.Read("LINK.FNT"), expected);
  EXPECT_EQ(Inode("A.FNT"), inode);
  EXPECT_EQ(SortedNames(Dir.Path), (std::vector<std::string>{"A.FNT", "LINK.FNT"}));

  fs::remove(Dir.Path / "LINK.FNT");
  // With the link gone, the save runs again. The second Space flips byte 0 back, so the file
  // returns to the original font.
  ASSERT_EQ(Edit("A.FNT", "Space F2 Esc"), -1);
  EXPECT_EQ(Dir.Read("A.FNT"), font);
  struct stat st {};
  ASSERT_EQ(stat((Dir.Path / "A.FNT").c_str(), &st), 0);
  if (root) {
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
  } else {
    EXPECT_EQ(st.st_uid, geteuid());
  }
}

TEST_F(EditorTest, FontInADirectoryThatTakesNoNewFileIsWrittenInPlace) {
  // The user (nobody) may write the font but not the directory beside it.
  const std::string font = GlyphTable(16);
  std::string expected = font;
  expected[0] = static_cast<char>(expected[0] ^ 0x80);
  struct Case {
    const char* What;
    rlim_t SizeLimit;  // 0: none
    const char* Shown;
    bool Saved;
  } cases[] = {
      {"the file is written in place", 0, "", true},
      {"that fails too, and the message says why", 1000, "File too large.", false},
  };
  std::signal(SIGXFSZ, SIG_IGN);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Dir.Write("A.FNT", font);
    if (geteuid() == 0) {
      ASSERT_EQ(chown((Dir.Path / "A.FNT").c_str(), 65534, 65534), 0);
    }
    // The directory is set to owner-all plus read and exec for others. A non-root owner also loses
    // write on it, so no new file can be created beside the font.
    fs::permissions(Dir.Path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    if (geteuid() != 0) fs::permissions(Dir.Path, fs::perms::owner_write, fs::perm_options::remove);
    int result = RunAsNobody([&] {
      if (c.SizeLimit != 0) {
        rlimit limit{c.SizeLimit, c.SizeLimit};
        // Setting the soft and hard limits both to SizeLimit means the run cannot raise the limit
        // again.
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      int code = Edit("A.FNT", c.Saved ? "Space F2 Esc" : "Space F2");
      // The lambda reports through its result: 0 means the expected outcome, 1 a save that failed
      // to leave, and 2 a missing error message.
      if (c.Saved) return code == -1 ? 0 : 1;
      return code == 124 && ScreenHas(11, "Error writing file A.FNT.") && ScreenHas(12, c.Shown) ? 0 : 2;
    });
    // The directory's write permission is given back before any EXPECT, so later cases and cleanup
    // can write there.
    fs::permissions(Dir.Path, fs::perms::owner_all);
    EXPECT_EQ(result, 0);
    if (c.Saved) {
      EXPECT_EQ(Dir.Read("A.FNT"), expected);
    }
    EXPECT_EQ(SortedNames(Dir.Path), std::vector<std::string>{"A.FNT"});
  }
  std::signal(SIGXFSZ, SIG_DFL);
}

TEST_F(EditorTest, FailedSaveOfAnAliasKeepsTheScreenHighlights) {
  // The host name gets the alias MYLONG~1.FNT, whose "~" reaches the message box.
  Dir.Write("mylongname.fnt", GlyphTable(16));
  fs::permissions(Dir.Path / "mylongname.fnt", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  // The alias name is opened on a host file made read-only, so F2 fails. x then closes the error
  // box.
  ASSERT_EQ(Edit("MYLONG~1.FNT", "Space F2 x"), 124);
  // The title line names the host file, which two aliases alike could not tell apart.
  EXPECT_TRUE(ScreenHas(1, "\\mylongname.fnt"));
  // ScreenAttr takes a column and a row. 0x17 is the plain attribute and 0x1F the highlight that
  // the closed box must not disturb.
  EXPECT_EQ(ScreenAttr(2, 1), 0x17);   // "File: " plain
  EXPECT_EQ(ScreenAttr(8, 1), 0x1F);   // the path highlighted
  EXPECT_EQ(ScreenAttr(3, 23), 0x1F);  // "F1" highlighted
  EXPECT_EQ(ScreenAttr(61, 5), 0x17);  // "Matrix: " plain
}

}  // namespace
