unit Dos;
{ Compile-check stand-in for the Turbo Pascal Dos unit on an x86-64 host: the
  Registers record and Intr/MsDos as TP 6/7 declare them; Intr does nothing.
  The x86-64 Free Pascal Dos unit has no Registers or Intr (they exist only for
  i386). After the stub in the project's shared recipes (recipes/fpc/stub/dos.pas). }
{$mode tp}
interface
type
  Registers = record
    case Integer of
      0: (AX, BX, CX, DX, BP, SI, DI, DS, ES, Flags: Word);
      1: (AL, AH, BL, BH, CL, CH, DL, DH: Byte);
  end;
const
  FCarry = $0001;
procedure Intr(IntNo: Byte; var Regs: Registers);
procedure MsDos(var Regs: Registers);
implementation
procedure Intr(IntNo: Byte; var Regs: Registers);
begin
end;
procedure MsDos(var Regs: Registers);
begin
  Intr($21, Regs);
end;
end.
