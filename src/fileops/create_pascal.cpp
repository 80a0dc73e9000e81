// The text of FONTLOAD.PAS, the loader in Turbo Pascal that the create dialog writes.
#include <string>

#include "fileops/loader.h"

namespace {

// A raw string with the PAS delimiter, so the source's braces, quotes and parentheses need no
// escapes; its lines end in LF alone here. Its size test follows FontFileRows and AcceptedHeight:
// a 4116-byte .FON gives (4116 - 20) div 256 = 16 rows, so Height 16 and a 4096-byte table.
constexpr std::string_view PascalSource = R"PAS({ FONTLOAD.PAS - loads a character font file into an EGA, MCGA or VGA
  adapter.

  Written by GLYFDESK. This program is free to use: copy it, change it
  and pass it on as you like, for any purpose.

  Usage:  FONTLOAD fontfile

  A .FNT file is a bare table of 256 glyphs, 8 pixels wide, one byte per
  row; a .FON file has a 20-byte header in front of the table. The glyph
  height is the table's size in 256-byte steps. The font is loaded into
  font block 0 through the video BIOS (interrupt 10h, function 11h,
  subfunction 10h), which also sets the character height.
  Compiles with Turbo Pascal 6.0 and 7.0. }

program FontLoad;

uses Dos;

const
  FonHeader = 20;

var
  FontFile: file;
  Name: string;
  Header: LongInt;
  Rows: LongInt;
  Height: Byte;
  TableSize: Word;
  Table: Pointer;
  Got: Word;
  Regs: Registers;

{ The extension of a file name, upper case, from its last '.' on. }
function Extension(FileName: string): string;
var
  J: Integer;
  Ext: string;
begin
  Ext := '';
  J := Length(FileName);
  while (J > 0) and (FileName[J] <> '.') and (FileName[J] <> '\') and
    (FileName[J] <> ':') do
    Dec(J);
  if (J > 0) and (FileName[J] = '.') then
    Ext := Copy(FileName, J, Length(FileName) - J + 1);
  for J := 1 to Length(Ext) do
    Ext[J] := UpCase(Ext[J]);
  Extension := Ext;
end;

begin
  if ParamCount < 1 then
  begin
    WriteLn('Usage: FONTLOAD fontfile');
    Halt(1);
  end;
  Name := ParamStr(1);
  Header := 0;
  if Extension(Name) = '.FON' then
    Header := FonHeader;

  Assign(FontFile, Name);
  FileMode := 0;
  {$I-}
  Reset(FontFile, 1);
  {$I+}
  if IOResult <> 0 then
  begin
    WriteLn('Error opening file ', Name, '.');
    Halt(2);
  end;
  Rows := (FileSize(FontFile) - Header) div 256;
  if (Rows < 1) or (Rows > 32) then
  begin
    Close(FontFile);
    WriteLn('Incorrect size of file ', Name, '.');
    Halt(3);
  end;
  Height := Rows;
  TableSize := Word(Height) * 256;
  GetMem(Table, TableSize);
  Seek(FontFile, Header);
  BlockRead(FontFile, Table^, TableSize, Got);
  Close(FontFile);
  if Got <> TableSize then
  begin
    WriteLn('Error reading file!');
    Halt(4);
  end;

  Regs.AX := $1110;
  Regs.BH := Height;
  Regs.BL := 0;
  Regs.CX := 256;
  Regs.DX := 0;
  Regs.ES := Seg(Table^);
  Regs.BP := Ofs(Table^);
  Intr($10, Regs);
  FreeMem(Table, TableSize);
end.
)PAS";

// Puts a CR before every LF and copies each other byte unchanged, giving the CR LF line ends the
// header promises; for example "end.\n" becomes "end.\r\n", one byte longer per line.
std::string WithCrLf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Converted once during static initialisation and kept for the program's whole life, so the view
// below never dangles.
const std::string FontLoadText = WithCrLf(PascalSource);

}  // namespace

// Initialised after FontLoadText because both are defined in this file in that order; it views
// that string's bytes rather than copying them.
const std::string_view FontLoadPascal = FontLoadText;
