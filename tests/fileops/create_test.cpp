/*
 * Tests of the create dialog, each driving CreateDialog with a string of key names through the
 * DialogTest fixture and then checking the return code, screen cells, shared globals and the files
 * left in Dir. A run returns -1 once the dialog has closed and 124 where the assertions expect it
 * still open. The three choices are a loader program (.COM holding code and a font table), a new
 * font of a chosen height, and a Pascal loader source. Loops call Use(AdapterVga) before every
 * run, so each case starts from the same setup. The fpc tests go further: they compile the written
 * source and, in one test, run it.
 */
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "fileops/fileops.h"
#include "fileops/loader.h"
#include "print_create_fixture.h"

namespace {

namespace fs = std::filesystem;

// Fixture with helpers that find the X marker and the dialog's title on screen.
struct CreateTest : DialogTest {
  // Returns Run's code for the keys: -1 once CreateDialog returned, 124 where the dialog is still
  // open after the last key.
  int Create(std::string_view keys) {
    return Run(keys, [] { CreateDialog(); });
  }
  // Choice c lies on screen row c + 7; the X stands in column 19.
  std::vector<int> MarkerRows() { return RowsWith(19, 8, 10, 'X'); }
  // Tells the dialog apart from a box or help page drawn over row 6.
  bool DialogShown() { return ScreenHas(6, "What do you want to create ?"); }
};

// The marker starts on choice 2 and stops at choices 1 and 3; PgUp and PgDn jump to those ends,
// and other keys leave it alone. For example, "Up Up Up" ends on choice 1, screen row 8.
TEST_F(CreateTest, MarkerMoves) {
  struct Case {
    const char* Keys;
    int Choice;
  } cases[] = {
      {"", 2},          {"Up", 1},   {"Up Up", 1},     {"Up Up Up", 1},          {"Down", 3},
      {"Down Down", 3}, {"PgDn", 3}, {"PgUp", 1},      {"PgUp Down", 2},         {"a F9 Tab Left Right Home", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Keys);
    Use(AdapterVga);
    // No key in these cases closes the dialog, so the run always ends with it open.
    ASSERT_EQ(Create(c.Keys), 124);
    EXPECT_EQ(MarkerRows(), std::vector<int>{c.Choice + 7});
    EXPECT_EQ(ScreenAttr(19, c.Choice + 7), 0x74);
    // Moving the marker never creates a file.
    EXPECT_TRUE(SortedNames(Dir.Path).empty());
  }
}

// Help contexts 18, 19 and 20 belong to choices 1, 2 and 3.
TEST_F(CreateTest, HelpForTheMarkedChoice) {
  struct Case {
    const char* Keys;
    uint8_t Context;
  } cases[] = {{"Up F1", 18}, {"F1", 19}, {"PgDn F1", 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Keys);
    // A non-empty expectation keeps the comparison from passing against a blank help area.
    const std::string expected = HelpText(c.Context);
    ASSERT_FALSE(expected.empty());
    Use(AdapterVga);
    ASSERT_EQ(Create(c.Keys), 124);
    EXPECT_EQ(HelpArea(), expected);
    Use(AdapterVga);
    ASSERT_EQ(Create(std::string(c.Keys) + " x"), 124);
    EXPECT_TRUE(DialogShown());
    // After x closes the help, the marker is where F1 was pressed: context 18 gives 18 - 17 + 7 =
    // row 8.
    EXPECT_EQ(MarkerRows(), std::vector<int>{c.Context - 17 + 7});
  }
}

// One golden screen is taken with NoShadowFlag cleared and the default marker, the other after
// Use(AdapterVga) with the marker moved Up.
TEST_F(CreateTest, GoldenDialog) {
  NoShadowFlag = 0;
  ASSERT_EQ(Create(""), 124);
  ExpectGoldenDialog("create_shadow.txt");
  Use(AdapterVga);
  ASSERT_EQ(Create("Up"), 124);
  ExpectGoldenDialog("create_noshadow.txt");
}

TEST_F(CreateTest, EscClosesWithoutCreating) {
  // Esc closes from any choice and also after a help page closed with x.
  for (const char* keys : {"Esc", "Up Esc", "PgDn Esc", "F1 x Esc"}) {
    SCOPED_TRACE(keys);
    Use(AdapterVga);
    ASSERT_EQ(Create(keys), -1);
    // LastKey holds Esc's code 27, and row 6 must be blank, so the dialog was erased.
    EXPECT_EQ(LastKey, 27);
    EXPECT_EQ(RedrawFlag, 1);
    EXPECT_EQ(ScreenRowText(6), std::string(80, ' '));
    EXPECT_TRUE(SortedNames(Dir.Path).empty());
  }
}

// The font file carries four extra bytes "tail", and .FON files a 20-byte header, yet the program
// must hold exactly the glyph table. For example, EGA.FON is 20 + 3584 + 4 = 3608 bytes, and the
// program is 23 + 3584 = 3607.
TEST_F(CreateTest, LoaderProgramHoldsCodeAndFont) {
  struct Case {
    const char* Font;
    std::string Bytes;
    uint8_t Height;
    const char* Typed;  // names are typed in any case
  } cases[] = {
      {"VGA.FNT", Table16(), 16, "vga.fnt"},
      // A bare name is a .FNT file, as on the command line.
      {"BARE.FNT", Table16(), 16, "bare"},
      {"EGA.FON", std::string(20, 'h') + Table14(), 14, "EGA.FON"},
      // Every height: the loader's function 11h/10h takes BH rows.
      {"SMALL.FNT", SmallFont(), 8, "SMALL.FNT"},
      {"N1.FNT", GlyphTable(1), 1, "N1.FNT"},
      {"N18.FON", std::string(20, 'h') + GlyphTable(18), 18, "N18.FON"},
      {"N32.FNT", GlyphTable(32), 32, "N32.FNT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Font);
    Use(AdapterVga);
    Dir.Write(c.Font, c.Bytes + "tail");
    fs::remove(Dir.Path / "LOAD.COM");
    // Enter creates and closes the dialog.
    ASSERT_EQ(Create(std::string("Up Enter ") + c.Typed + " Enter load.com Enter"), -1);
    EXPECT_EQ(LastKey, 13);
    const std::string program = Dir.Read("LOAD.COM");
    // The table is the last 256 × height bytes of the font without "tail": 4096 for a 16-row font,
    // 256 for one row.
    const std::string table = c.Bytes.substr(c.Bytes.size() - 256u * c.Height);
    // The table follows the 23 code bytes, which a .COM loaded at 0100h places at 0100h + 17h, the
    // 0117h that BP is given.
    ASSERT_EQ(program.size(), 23 + table.size());
    // push cs, pop es, mov bp,0117h, mov ax,1110h, mov bx,hh00h, mov cx,256, xor dx,dx,
    // int 10h, mov ax,4C00h, int 21h
    const std::string code = std::string("\x0E\x07\xBD\x17\x01\xB8\x10\x11\xBB\x00", 10) + static_cast<char>(c.Height) +
                             std::string("\xB9\x00\x01\x31\xD2\xCD\x10\xB8\x00\x4C\xCD\x21", 12);
    EXPECT_EQ(program.substr(0, 23), code);
    EXPECT_EQ(program.substr(23), table);
    // Writing a loader leaves the editor's own font height untouched.
    EXPECT_EQ(MatrixHeight, 16) << "the current matrix stays";
  }
}

// Every refusal leaves the dialog open. Row 0 cases check that the key after a message, or an
// empty answer, brings the dialog back with the marker still on choice 1 (row 8). Font names allow
// 35 characters and program names 33.
TEST_F(CreateTest, LoaderRefusalsGoBackToTheDialog) {
  Dir.Write("SMALL.FNT", SmallFont());
  Dir.Write("VGA.FNT", Table16());
  Dir.Write("ODD.FNT", std::string(256 * 33, 'x'));
  Dir.Write("OLD.COM", "old");
  struct Case {
    std::string Keys;
    int Row;  // where a box shows its text when the keys ran out; 0: the dialog is back
    const char* Shown;
  } cases[] = {
      {"Up Enter SMALL.FNT Enter", 10, "Program name (.COM):"},
      {"Up Enter NONE.FNT Enter", 11, "Error opening file NONE.FNT."},
      {"Up Enter ODD.FNT Enter", 11, "Incorrect size of file ODD.FNT!"},
      {"Up Enter VGA.TXT Enter", 11, "The font must be a font file!"},
      {"Up Enter VGA.FNT Enter LOAD.EXE Enter", 11, "The program name must end in .COM!"},
      {"Up Enter VGA.FNT Enter LOAD.COM-1 Enter", 11, "The program name must end in .COM!"},
      {"Up Enter VGA.FNT Enter LOAD.COMX Enter", 11, "The program name must end in .COM!"},
      {"Up Enter VGA.FNT Enter .COM Enter", 12, "Not a valid MS-DOS name."},
      {"Up Enter VGA.FNT Enter A.B.COM Enter", 12, "Not a valid MS-DOS name."},
      {"Up Enter VGA.FNT Enter NUL Enter", 12, "A device, not a file."},
      {"Up Enter VGA.FNT Enter NODIR\\A.COM Enter", 12, "No such file or folder."},
      {"Up Enter VGA.FNT Enter " + std::string(34, 'n') + " Enter", 11, "The name is too long: at most 33 characters."},
      {"Up Enter " + std::string(36, 'f') + " Enter", 11, "The name is too long: at most 35 characters."},
      {"Up Enter VGA.FNT Enter OLD.COM Enter", 9, "Press Y if file OLD.COM"},
      {"Up Enter Enter", 0, ""},
      {"Up Enter VGA.FNT Enter Enter", 0, ""},
      {"Up Enter SMALL.FNT Enter x", 0, ""},
      {"Up Enter VGA.FNT Enter OLD.COM Enter Esc", 0, ""},
      {"Up Enter VGA.FNT Enter NODIR\\A.COM Enter x", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Keys);
    Use(AdapterVga);
    ASSERT_EQ(Create(c.Keys), 124) << "the dialog stays open";
    if (c.Row != 0) {
      EXPECT_TRUE(ScreenHas(c.Row, c.Shown)) << ScreenRowText(c.Row);
    } else {
      EXPECT_TRUE(DialogShown());
      EXPECT_EQ(MarkerRows(), std::vector<int>{8});
    }
    // The folder still holds just the four files written above, so no refused answer created or
    // removed a file.
    EXPECT_EQ(SortedNames(Dir.Path), (std::vector<std::string>{"ODD.FNT", "OLD.COM", "SMALL.FNT", "VGA.FNT"}));
    EXPECT_EQ(Dir.Read("OLD.COM"), "old");
  }
}

TEST_F(CreateTest, LoaderFromTheListWithADirectoryHighlighted) {
  Dir.Write("VGA.FNT", Table16());
  // With the directory ".." as the highlighted list entry, the loader still reads VGA.FNT from the
  // current folder.
  AddEntry({DosAttrDirectory, 0, 0, ".."});
  ASSERT_EQ(Create("Up Enter VGA.FNT Enter LOAD.COM Enter"), -1);
  EXPECT_EQ(Dir.Read("LOAD.COM").size(), 23u + 4096);
  EXPECT_EQ(CurrentIndex, 0);
  // Clears the entry so it does not reach later tests.
  FreeEntries();
}

TEST_F(CreateTest, SpaceCreatesAndStays) {
  Dir.Write("VGA.FNT", Table16());
  // Space runs the choice but keeps the dialog open, where Enter would close it.
  ASSERT_EQ(Create("Up Space VGA.FNT Enter A.COM Enter"), 124);
  EXPECT_EQ(Dir.Read("A.COM").size(), 23u + 4096);
  // The dialog is not drawn again: the marker stands over what the action left.
  EXPECT_EQ(ScreenChars(14, 9, 1), "\xDA") << "the entry box stays";
  EXPECT_EQ(ScreenChars(19, 8, 1), "X");
  // The low four bits of the attribute, the foreground colour, must be 4.
  EXPECT_EQ(ScreenAttr(19, 8) & 0x0F, 4);
  // And the next choice goes on from there.
  Use(AdapterVga);
  fs::remove(Dir.Path / "A.COM");
  // After Space, PgDn Enter still reaches choice 3 and writes the Pascal source, closing with -1.
  ASSERT_EQ(Create("Up Space VGA.FNT Enter A.COM Enter PgDn Enter"), -1);
  EXPECT_TRUE(fs::exists(Dir.Path / "FONTLOAD.PAS"));
}

TEST_F(CreateTest, PascalLoaderWrittenAndReplacedOnlyOnY) {
  ASSERT_EQ(Create("PgDn Enter"), -1);
  const std::string text = Dir.Read("FONTLOAD.PAS");
  EXPECT_EQ(text, std::string(FontLoadPascal));
  EXPECT_NE(text.find("free to use"), std::string::npos);
  // The first line end found must be CR LF; only that first one is checked.
  EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1) << "CR LF line ends";
  EXPECT_EQ(RescanFlag, 1);

  struct Case {
    const char* Keys;
    int Code;
    bool Replaced;
  } cases[] = {{"PgDn Enter Esc", 124, false}, {"PgDn Enter n", 124, false}, {"PgDn Enter Y", -1, true},
               {"PgDn Space y", 124, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Keys);
    Use(AdapterVga);
    Dir.Write("FONTLOAD.PAS", "mine");
    ASSERT_EQ(Create(c.Keys), c.Code);
    EXPECT_EQ(Dir.Read("FONTLOAD.PAS"), c.Replaced ? text : "mine");
  }
}

// The written source compiles as Turbo Pascal: Free Pascal in TP mode, with a
// stand-in for the Dos unit's Registers and Intr, which the x86-64 compiler lacks.
TEST_F(CreateTest, PascalLoaderCompiles) {
  if (std::system("command -v fpc >/dev/null 2>&1") != 0) GTEST_SKIP() << "fpc (Debian package fp-compiler) is not installed";
  ASSERT_EQ(Create("PgDn Enter"), -1);
  fs::create_directory(Dir.Path / "units");
  // Units and output go to Dir's units folder, so the compile writes nothing into the source tree.
  const std::string command = "fpc -Mtp -s -vew -Fu'" TEST_SOURCE_DIR "/fileops/create_tpstub' -FU'" +
                              (Dir.Path / "units").string() + "' -FE'" + (Dir.Path / "units").string() +
                              "' FONTLOAD.PAS > fpc.log 2>&1";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Dir.Read("fpc.log");
  // The check catches a broken source.
  Dir.Write("BROKEN.PAS", std::string(FontLoadPascal).replace(FontLoadPascal.find("Regs.AX := $1110;"), 17, "Regs.AX := ;"));
  // The replacement cuts the 17 characters of "Regs.AX := $1110;" down to an assignment with no
  // value, and this compile must fail, which shows the first compile really checked the source.
  const std::string broken = "fpc -Mtp -s -Fu'" TEST_SOURCE_DIR "/fileops/create_tpstub' -FU'" + (Dir.Path / "units").string() +
                             "' -FE'" + (Dir.Path / "units").string() + "' BROKEN.PAS > broken.log 2>&1";
  EXPECT_NE(std::system(broken.c_str()), 0);
}

// The written source run: compiled for the host with a Dos unit whose Intr records
// the registers and the table, FONTLOAD loads a font of every height from 1 to 32
// through function 11h/10h with BH = the height, and refuses other sizes.
TEST_F(CreateTest, PascalLoaderLoadsEveryHeight) {
  if (std::system("command -v fpc >/dev/null 2>&1") != 0) GTEST_SKIP() << "fpc (Debian package fp-compiler) is not installed";
  ASSERT_EQ(Create("PgDn Enter"), -1);
  fs::create_directory(Dir.Path / "units");
  const std::string units = (Dir.Path / "units").string();
  // The executable lands in Dir itself, so ./FONTLOAD runs there beside the fonts.
  const std::string compile = "fpc -Mtp -vew -Fu'" TEST_SOURCE_DIR "/fileops/create_tprun' -FU'" + units + "' -FE'" +
                              Dir.Path.string() + "' FONTLOAD.PAS > fpc.log 2>&1";
  ASSERT_EQ(std::system(compile.c_str()), 0) << Dir.Read("fpc.log");
  struct Case {
    const char* Name;
    int Header;
    int Height;
    // Heights 33 and 0 are outside 1 to 32 and must be refused with exit code 3.
    int Exit;  // 3: refused for its size
  } cases[] = {
      {"N1.FNT", 0, 1, 0},     {"N8.FNT", 0, 8, 0},       {"N12.FNT", 0, 12, 0}, {"N14.FON", 20, 14, 0},
      {"N16.FNT", 0, 16, 0},   {"N18.FON", 20, 18, 0},    {"N32.FNT", 0, 32, 0}, {"N33.FNT", 0, 33, 3},
      {"N0.FON", 20, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string table = GlyphTable(c.Height);
    Dir.Write(c.Name, std::string(c.Header, 'h') + table + "tail");
    // Removed first, so a refused case cannot see the record a previous case left.
    fs::remove(Dir.Path / "INTR.BIN");
    const int status = std::system((std::string("./FONTLOAD ") + c.Name + " > run.log 2>&1").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.Exit) << Dir.Read("run.log");
    if (c.Exit != 0) {
      EXPECT_FALSE(fs::exists(Dir.Path / "INTR.BIN"));
      EXPECT_EQ(Dir.Read("run.log"), std::string("Incorrect size of file ") + c.Name + ".\n");
      continue;
    }
    // int 10h; AX 1110h; BH the height, BL block 0; CX 256 glyphs; DX from code 0.
    const std::string call = std::string("\x10\x10\x11", 3) + static_cast<char>(c.Height) + std::string("\0\0\x01\0\0", 5);
    EXPECT_EQ(Dir.Read("INTR.BIN"), call + table);
  }
}

// Enter takes the default choice 2 and asks for the height. Space inverts the first pixel, giving
// 0x80 at offset 0, and F2 saves the font as NEW.FNT. The file size is 256 × height, for example 1
// → 256.
TEST_F(CreateTest, NewFontOfTheChosenHeightSaved) {
  struct Case {
    const char* Height;
    size_t Size;
    size_t Offset;  // the byte the edit lands in
  } cases[] = {
      {"16", 4096, 0},
      {"14", 3584, 0},
      {"1", 256, 0},
      {"12", 3072, 0},
      {"32", 8192, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Height);
    Use(AdapterVga);
    fs::remove(Dir.Path / "NEW.FNT");
    ASSERT_EQ(Create(std::string("Enter ") + c.Height + " Enter Space F2 NEW.FNT Enter Esc"), -1);
    std::string expected(c.Size, '\0');
    expected[c.Offset] = '\x80';
    EXPECT_EQ(Dir.Read("NEW.FNT"), expected);
    EXPECT_EQ(LastKey, 13);
    EXPECT_EQ(ScreenRowText(6), std::string(80, ' '));
  }
}

// An existing NONAME.FNT is neither loaded nor overwritten: the new 14-row buffer is 3584 zero
// bytes.
TEST_F(CreateTest, NewFontIsEmptyAlsoBesideANonameFile) {
  const std::string existing = Table16();
  Dir.Write("NONAME.FNT", existing);
  ASSERT_EQ(Create("Enter 14 Enter"), 124);
  EXPECT_TRUE(ScreenHas(1, "NONAME.FNT"));
  EXPECT_TRUE(ScreenHas(5, "8x14"));
  ASSERT_EQ(FontBuffer.size(), 3584u);
  EXPECT_TRUE(std::all_of(FontBuffer.begin(), FontBuffer.end(), [](uint8_t b) { return b == 0; }));
  // F2 asks for a name, as F3 does.
  Use(AdapterVga);
  ASSERT_EQ(Create("Enter 14 Enter Space F2"), 124);
  EXPECT_TRUE(ScreenHas(10, "Where to save the font"));
  Use(AdapterVga);
  // An empty name, then Esc and Y, close everything, and NONAME.FNT keeps its table.
  ASSERT_EQ(Create("Enter 14 Enter Space F2 Enter Esc Y"), -1);
  EXPECT_EQ(Dir.Read("NONAME.FNT"), existing);
}

// 8x8, 8x14 or 8x16 at the height question starts from the program's own font; a
// bare number still gives an empty font.
TEST_F(CreateTest, NewFontFromABuiltInOne) {
  // The 8x8 font takes rows 0, 2, …, 14 of each 16-row glyph, for example bytes g*16, g*16+2, …,
  // g*16+14 for glyph g.
  std::string table8;
  for (int g = 0; g < 256; ++g)
    for (int r = 0; r < 8; ++r) table8 += static_cast<char>(BuiltInTable16[g * 16 + r * 2]);
  struct Case {
    const char* Answer;
    std::string Font;
  } cases[] = {
      {"8x14", Table14()},          {"8x16", Table16()},          {"8x8", table8},
      {"8X14", Table14()},          {"Space 8x16 Space x", Table16()},
      {"14", std::string(3584, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Answer);
    Use(AdapterVga);
    ASSERT_EQ(Create(std::string("Enter ") + c.Answer + " Enter"), 124);
    EXPECT_TRUE(ScreenHas(1, "NONAME.FNT"));
    // The height follows from the table size, for example 3584 / 256 = 14.
    EXPECT_EQ(MatrixHeight, c.Font.size() / 256);
    EXPECT_EQ(std::string(FontBuffer.begin(), FontBuffer.end()), c.Font);
  }
  // Saved as it started, less the pixel Space inverts.
  Use(AdapterVga);
  fs::remove(Dir.Path / "NEW.FNT");
  ASSERT_EQ(Create("Enter 8x14 Enter Space F2 NEW.FNT Enter Esc"), -1);
  std::string saved = Table14();
  // Space flips the top bit of byte 0, the first pixel of glyph 0's first row.
  saved[0] = static_cast<char>(saved[0] ^ 0x80);
  EXPECT_EQ(Dir.Read("NEW.FNT"), saved);
}

// An empty line goes back to the dialog, as at every other question.
TEST_F(CreateTest, EmptyHeightGoesBackToTheDialog) {
  for (const char* line : {"Enter", "Space Space Enter"}) {
    SCOPED_TRACE(line);
    Use(AdapterVga);
    ASSERT_EQ(Create(std::string("Enter ") + line), 124);
    EXPECT_TRUE(DialogShown());
    // The marker stays on choice 2 (row 9), and no font buffer was made.
    EXPECT_EQ(MarkerRows(), std::vector<int>{9});
    EXPECT_FALSE(ScreenShows("Incorrect height!"));
    EXPECT_TRUE(FontBuffer.empty());
  }
}

TEST_F(CreateTest, HeightOutsideTheRangeGoesBack) {
  // Zero, 33, a sign, letters, and 8x with a height other than 8, 14 or 16 all give the message;
  // the x key then brings the dialog back.
  for (const char* height : {"0", "33", "-1", "x", "8x15", "8x"}) {
    SCOPED_TRACE(height);
    Use(AdapterVga);
    ASSERT_EQ(Create(std::string("Enter ") + height + " Enter"), 124);
    EXPECT_TRUE(ScreenHas(11, "Incorrect height!"));
    Use(AdapterVga);
    ASSERT_EQ(Create(std::string("Enter ") + height + " Enter x"), 124);
    EXPECT_TRUE(DialogShown());
    EXPECT_EQ(MarkerRows(), std::vector<int>{9});
    EXPECT_EQ(MatrixHeight, 16);
  }
}

// A name without an extension gets .COM. Letters are upper-cased, / works like \, and
// "loadmyvgafont" is written whole rather than cut to eight characters.
TEST_F(CreateTest, ProgramNamesAreTakenWholeAndGetTheirExtension) {
  Dir.Write("VGA.FNT", Table16());
  fs::create_directory(Dir.Path / "SUBDIRX");
  struct Case {
    const char* Typed;
    fs::path Written;
  } cases[] = {
      {"LOAD", Dir.Path / "LOAD.COM"},
      {"subdirx\\y.com", Dir.Path / "SUBDIRX" / "Y.COM"},
      {"SUBDIRX/Y2", Dir.Path / "SUBDIRX" / "Y2.COM"},
      {"loadmyvgafont", Dir.Path / "LOADMYVGAFONT.COM"},
      // Typed in code page 437: upper case as MS-DOS makes it, and never read as
      // UTF-8 (these two characters would spell an E with an acute accent there).
      {"\u251C\u00EB", Dir.Path / "\u251C\u00EB.COM"},
      {"Space \u00E9 Space", Dir.Path / "\u00C9.COM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Typed);
    Use(AdapterVga);
    ASSERT_EQ(Create(std::string("Up Enter VGA.FNT Enter ") + c.Typed + " Enter"), -1);
    EXPECT_EQ(Dir.Read(fs::relative(c.Written, Dir.Path).string()).size(), 23u + 4096);
  }
}

TEST_F(CreateTest, AFullDiskKeepsTheOldFile) {
  Dir.Write("VGA.FNT", Table16());
  Dir.Write("LOAD.COM", "the old program");
  Dir.Write("FONTLOAD.PAS", "the old source");
  // Ignoring SIGXFSZ turns a write past the limit into a failed write instead of the process being
  // killed.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct Case {
    const char* Keys;
    const char* Name;
    const char* Old;
  } cases[] = {
      {"Up Enter VGA.FNT Enter LOAD.COM Enter Y", "LOAD.COM", "the old program"},
      {"PgDn Enter Y", "FONTLOAD.PAS", "the old source"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Keys);
    Use(AdapterVga);
    // 1000 bytes is below both outputs, for example the 23 + 4096 byte program, so each write
    // fails partway.
    rlimit limited{1000, saved.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const int code = Create(c.Keys);
    setrlimit(RLIMIT_FSIZE, &saved);
    ASSERT_EQ(code, 124);
    EXPECT_TRUE(ScreenHas(11, std::string("Error writing file ") + c.Name + "."));
    EXPECT_TRUE(ScreenHas(12, " File too large."));
    EXPECT_EQ(Dir.Read(c.Name), c.Old);
    EXPECT_EQ(SortedNames(Dir.Path), (std::vector<std::string>{"FONTLOAD.PAS", "LOAD.COM", "VGA.FNT"}));
  }
  std::signal(SIGXFSZ, SIG_DFL);
}

TEST_F(CreateTest, OutputsThroughLinksThatLeadNowhereAreRefused) {
  Dir.Write("VGA.FNT", Table16());
  fs::create_symlink(Dir.Path / "gone" / "X.COM", Dir.Path / "DANGLE.COM");
  fs::create_symlink(Dir.Path / "gone" / "FONTLOAD.PAS", Dir.Path / "FONTLOAD.PAS");
  // A link whose target folder does not exist is refused both as the program name and as
  // FONTLOAD.PAS.
  for (const char* keys : {"Up Enter VGA.FNT Enter DANGLE.COM Enter", "PgDn Enter"}) {
    SCOPED_TRACE(keys);
    Use(AdapterVga);
    ASSERT_EQ(Create(keys), 124);
    EXPECT_TRUE(ScreenHas(12, " Broken symbolic link.")) << ScreenRowText(12);
  }
  // The folder the links point into is never created.
  EXPECT_FALSE(fs::exists(Dir.Path / "gone"));
  EXPECT_TRUE(fs::is_symlink(Dir.Path / "DANGLE.COM"));
}

}  // namespace
