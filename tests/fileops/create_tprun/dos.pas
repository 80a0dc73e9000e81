unit Dos;
{ A stand-in for the Turbo Pascal Dos unit that lets FONTLOAD.PAS run on an
  x86-64 host: Intr writes the interrupt number, the registers the font load
  passes (AX, BH, BL, CX, DX) and the BH * 256 bytes of the table at BP to
  INTR.BIN. BP holds a whole host address here (Ofs gives one in Free Pascal);
  the register names are those of the Turbo Pascal record. }
{$mode tp}
interface
type
  Registers = record
    AX, CX, DX, SI, DI, DS, ES, Flags: Word;
    BH, BL: Byte;
    BP: PtrUInt;
  end;
procedure Intr(IntNo: Byte; var Regs: Registers);
implementation
procedure Intr(IntNo: Byte; var Regs: Registers);
var
  F: file;
begin
  Assign(F, 'INTR.BIN');
  Rewrite(F, 1);
  BlockWrite(F, IntNo, 1);
  BlockWrite(F, Regs.AX, 2);
  BlockWrite(F, Regs.BH, 1);
  BlockWrite(F, Regs.BL, 1);
  BlockWrite(F, Regs.CX, 2);
  BlockWrite(F, Regs.DX, 2);
  BlockWrite(F, Pointer(Regs.BP)^, Regs.BH * 256);
  Close(F);
end;
end.
