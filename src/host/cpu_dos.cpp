// MS-DOS (interrupt 21h) for programs on the emulated CPU: the console on the emulated
// screen and keyboard, files through the layer's own DOS services (the same drive
// and names as everywhere), memory control blocks, vectors and program end.
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "host/cpu_internal.h"
#include "host/pc.h"

namespace {

// The arena ends at the 640 KB top; McbInit sizes the last block to reach exactly here, and the
// root PSP reports it as the top of memory.
constexpr uint16_t ArenaEnd = MemoryTopSegment;
constexpr uint8_t McbMiddle = 'M';
constexpr uint8_t McbLast = 'Z';
constexpr uint16_t DosInvalidBlock = 9;

// A memory control block as it lies in emulated memory: a one-paragraph header just before its
// block, with the kind byte at offset 0, the owner PSP at 1 (0 when free) and the size at 3.
struct Mcb {
  uint8_t Kind;
  uint16_t Owner;
  uint16_t Size;  // paragraphs after the header
};

Mcb ReadMcb(uint16_t segment) {
  const uint32_t at = Linear(segment, 0);
  return Mcb{CpuLoad(at), CpuLoadWord(at + 1), CpuLoadWord(at + 3)};
}

void WriteMcb(uint16_t segment, const Mcb& mcb) {
  const uint32_t at = Linear(segment, 0);
  CpuStore(at, mcb.Kind);
  CpuStoreWord(at + 1, mcb.Owner);
  CpuStoreWord(at + 3, mcb.Size);
}

// The next header follows this header's own paragraph and the block. Example: a block of 0x20
// paragraphs whose header is at 0x0200 is followed by a header at 0x0221.
uint16_t NextMcb(uint16_t segment, const Mcb& mcb) { return static_cast<uint16_t>(segment + 1 + mcb.Size); }

// Free neighbours become one block, as MS-DOS joins them when it walks the chain.
void MergeFree() {
  // After a join the walk stays on the same header, so a run of three or more free blocks becomes
  // one. The joined block takes its neighbour's kind, so swallowing the last block makes it last.
  // Example: free blocks of 10 and 20 paragraphs give one of 31, since the absorbed header counts
  // too.
  for (uint16_t s = FirstMcbSegment;;) {
    Mcb mcb = ReadMcb(s);
    if (mcb.Kind == McbLast) return;
    const uint16_t next = NextMcb(s, mcb);
    const Mcb after = ReadMcb(next);
    if (mcb.Owner == 0 && after.Owner == 0) {
      mcb.Kind = after.Kind;
      mcb.Size = static_cast<uint16_t>(mcb.Size + 1 + after.Size);
      WriteMcb(s, mcb);
      continue;
    }
    s = next;
  }
}

// Cuts a block to paragraphs, the rest a free block of its own.
void Split(uint16_t segment, Mcb mcb, uint16_t paragraphs) {
  // Example: 100 paragraphs cut to 30 leave a free block of 69 at segment + 31. That block
  // inherits the old kind, so the chain still ends in a last block.
  if (mcb.Size <= paragraphs) return;
  WriteMcb(static_cast<uint16_t>(segment + 1 + paragraphs), Mcb{mcb.Kind, 0, static_cast<uint16_t>(mcb.Size - paragraphs - 1)});
  mcb.Kind = McbMiddle;
  mcb.Size = paragraphs;
  WriteMcb(segment, mcb);
}

// block is the segment a program holds, one past its header. A byte that is neither kind ends the
// walk with false.
bool FindBlock(uint16_t block, uint16_t& mcbSegment) {
  for (uint16_t s = FirstMcbSegment;;) {
    const Mcb mcb = ReadMcb(s);
    if (mcb.Kind != McbMiddle && mcb.Kind != McbLast) return false;
    if (s + 1 == block) {
      mcbSegment = s;
      return true;
    }
    if (mcb.Kind == McbLast) return false;
    s = NextMcb(s, mcb);
  }
}

x86emu_regs_t& R() { return Regs(); }

// The result of a call that may fail: carry and AX as MS-DOS sets them.
void Result(uint16_t error) {
  // On success carry is cleared and AX is left to the caller. On failure AX holds the error, which
  // 59h reports later.
  SetCarry(error != DosOk);
  if (error != DosOk) {
    R().R_AX = error;
    Machine.LastError = error;
  }
}

std::string NameAt(uint16_t segment, uint16_t offset) { return CpuLoadString(segment, offset, 128); }
std::string NameAtDsDx() { return NameAt(R().R_DS, R().R_DX); }

// A key for the console functions: an extended key gives 0 first and its scan code at
// the next call. Ctrl+Break while waiting ends the program.
bool ConsoleKey(uint8_t& ch) {
  // Serving the owed scan code before reading the keyboard keeps the two halves of an extended key
  // together.
  if (Machine.PendingScan != 0) {
    ch = Machine.PendingScan;
    Machine.PendingScan = 0;
    return true;
  }
  const uint16_t key = KbdReadKey();
  Machine.LastKeyboard = std::chrono::steady_clock::now();
  // False tells the caller that Ctrl+Break ended the program, so it leaves the registers alone.
  if (CpuCheckBreak()) return false;
  ch = static_cast<uint8_t>(key);
  // Both 0 and E0h in the low byte mark an extended key. The program sees 0 either way, and the
  // high byte is kept for the next call.
  if (ch == 0 || ch == 0xE0) {
    ch = 0;
    Machine.PendingScan = static_cast<uint8_t>(key >> 8);
  }
  return true;
}

// The buffered line input of 0Ah (and of handle 0): echo, Backspace, Enter ends it.
bool ReadLine(uint8_t capacity, std::string& line) {
  line.clear();
  for (;;) {
    uint8_t ch;
    if (!ConsoleKey(ch)) return false;
    // The scan code is dropped, so an editing key adds nothing and cannot arrive later as a
    // character.
    if (ch == 0) {
      Machine.PendingScan = 0;  // editing keys are not kept
      continue;
    }
    if (ch == '\r') {
      DosConsoleOut('\r');
      return true;
    }
    if (ch == '\b') {
      if (!line.empty()) {
        line.pop_back();
        for (uint8_t c : {'\b', ' ', '\b'}) DosConsoleOut(c);
      }
      continue;
    }
    // One byte of the capacity is kept for the CR. A capacity of 5 therefore takes 4 characters,
    // and further keys only beep.
    if (line.size() + 1 >= capacity) {
      BiosTeletype('\a');
      continue;
    }
    line.push_back(static_cast<char>(ch));
    DosConsoleOut(ch);
  }
}

// Handle 0 reads a line at a time, ending in CR LF, as MS-DOS reads the console.
std::string ConsoleLine;
// What a read does not take stays in ConsoleLine for the next read. Example: typing hello with
// count 4 gives "hell", and the next read gives "o" CR LF without waiting for a key.
bool ConsoleRead(uint32_t address, uint16_t count, uint16_t& done) {
  if (ConsoleLine.empty()) {
    std::string line;
    // Enter echoes only CR, so the LF is echoed here; capacity 128 allows 127 typed characters.
    if (!ReadLine(128, line)) return false;
    DosConsoleOut('\n');
    ConsoleLine = line + "\r\n";
  }
  done = static_cast<uint16_t>(std::min<size_t>(count, ConsoleLine.size()));
  for (uint16_t i = 0; i < done; ++i) CpuStore(address + i, static_cast<uint8_t>(ConsoleLine[i]));
  ConsoleLine.erase(0, done);
  return true;
}

// Offsets within the DTA: attribute at 21, time at 22, date at 24, the 32-bit size as two words at
// 26 and 28, and the name at 30, zero-padded to 13 bytes.
void StoreSearch(const DosSearch& found) {
  const uint32_t dta = Machine.Dta;
  CpuStore(dta + 21, found.Attr);
  CpuStoreWord(dta + 22, found.Time);
  CpuStoreWord(dta + 24, found.Date);
  CpuStoreWord(dta + 26, static_cast<uint16_t>(found.Size));
  CpuStoreWord(dta + 28, static_cast<uint16_t>(found.Size >> 16));
  for (size_t i = 0; i < 13; ++i) CpuStore(dta + 30 + static_cast<uint32_t>(i), i < found.Name.size() ? static_cast<uint8_t>(found.Name[i]) : 0);
}

void Search(bool first) {
  // Searches are kept by DTA address, so two DTAs can hold two searches at once. operator[]
  // creates an empty entry for a new address.
  DosSearch& search = Machine.Searches[Machine.Dta];
  const uint16_t rc = first ? DosFindFirst(NameAtDsDx(), R().R_CL, search) : DosFindNext(search);
  if (rc == DosOk) StoreSearch(search);
  // An exhausted find next reports no more files instead of file not found.
  Result(rc == DosFileNotFound && !first ? uint16_t{DosNoMoreFiles} : rc);
}

void Transfer(bool write) {
  x86emu_regs_t& r = R();
  const uint16_t handle = r.R_BX, count = r.R_CX;
  const uint32_t address = Linear(r.R_DS, r.R_DX);
  // Handles 0 to 4 are the standard devices and never reach the file layer. Writes to 3 and 4
  // report the whole count but print nothing.
  if (handle <= 4) {
    uint16_t done = count;
    if (!write && handle == 0) {
      if (!ConsoleRead(address, count, done)) return;
    } else if (!write) {
      done = 0;  // AUX and PRN have nothing to read
    } else if (handle == 1 || handle == 2) {
      for (uint16_t i = 0; i < count; ++i) DosConsoleOut(CpuLoad(address + i));
    }
    r.R_AX = done;
    SetCarry(false);
    return;
  }
  // File data passes through a host buffer. It is filled from emulated memory before a write, and
  // only the bytes actually read are copied back after a read.
  std::vector<uint8_t> buffer(count);
  if (write)
    for (uint16_t i = 0; i < count; ++i) buffer[i] = CpuLoad(address + i);
  uint32_t done = 0;
  const uint16_t rc = write ? DosWrite(handle, buffer.data(), count, done) : DosRead(handle, buffer.data(), count, done);
  if (!write)
    for (uint32_t i = 0; i < done; ++i) CpuStore(address + i, buffer[i]);
  Result(rc);
  // AX gets the count only on success, because on failure Result has put the error there.
  if (rc == DosOk) r.R_AX = static_cast<uint16_t>(done);
}

void Opened(uint16_t rc, DosHandle handle) {
  Result(rc);
  if (rc != DosOk) return;
  R().R_AX = handle;
  // The handle is recorded so the program's end can close what it left open.
  Machine.Opened.push_back(handle);
}

void Close(DosHandle handle) {
  if (handle <= 4) return Result(DosOk);
  std::erase(Machine.Opened, handle);
  Result(DosClose(handle));
}

void DiskFree() {
  x86emu_regs_t& r = R();
  struct statvfs fs;
  // Only the default drive (0) and C: (3) are answered, both from the host's current directory.
  // Any other drive gives AX FFFFh.
  if (r.R_DL > 3 || (r.R_DL != 0 && r.R_DL != 3) || statvfs(".", &fs) != 0) {
    r.R_AX = 0xFFFF;
    return;
  }
  // 32 KB clusters, at most 65535 of them, as the largest FAT16 drive counts.
  const uint64_t cluster = 32768;
  // Example: 1,000,000 blocks of 4096 bytes make 125,000 clusters, reported as 65535.
  auto clusters = [&](uint64_t blocks) {
    return static_cast<uint16_t>(std::min<uint64_t>(blocks * fs.f_frsize / cluster, 0xFFFF));
  };
  // 64 sectors of 512 bytes (CX) make the 32 KB cluster, so AX × CX × BX gives the free bytes.
  r.R_AX = 64;
  r.R_BX = clusters(fs.f_bavail);
  r.R_CX = 512;
  r.R_DX = clusters(fs.f_blocks);
}

void Memory(uint8_t function) {
  x86emu_regs_t& r = R();
  uint16_t segment = 0, largest = 0, rc;
  if (function == 0x48) {
    // The new block belongs to the running program's PSP, so McbFreeOwnedBy can take it back when
    // the program ends.
    rc = McbAllocate(r.R_BX, Machine.Psp, segment, largest);
    if (rc == DosOk) r.R_AX = segment;
  } else if (function == 0x49) {
    rc = McbFree(r.R_ES);
  } else {
    rc = McbResize(r.R_ES, r.R_BX, largest);
  }
  Result(rc);
  // BX carries a size only on a shortage: the largest free block for 48h, or the most the block
  // could grow to for 4Ah.
  if (rc == DosNotEnoughMemory) r.R_BX = largest;
}

void Missing(uint8_t function) {
  char name[32];
  std::snprintf(name, sizeof name, "INT 21h function %02Xh", function);
  CpuMissing(name);
}

void DateTime(uint8_t function) {
  x86emu_regs_t& r = R();
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  if (function == 0x2A) {
    r.R_CX = static_cast<uint16_t>(local.tm_year + 1900);
    r.R_DH = static_cast<uint8_t>(local.tm_mon + 1);
    r.R_DL = static_cast<uint8_t>(local.tm_mday);
    // tm_wday already counts Sunday as 0, as MS-DOS does.
    r.R_AL = static_cast<uint8_t>(local.tm_wday);
  } else {
    r.R_CH = static_cast<uint8_t>(local.tm_hour);
    r.R_CL = static_cast<uint8_t>(local.tm_min);
    r.R_DH = static_cast<uint8_t>(local.tm_sec);
    // Nanoseconds become hundredths of a second: 537,000,000 gives 53.
    r.R_DL = static_cast<uint8_t>(now.tv_nsec / 10000000);
  }
}

}  // namespace

void McbInit() {
  // The command interpreter's PSP comes first: the parent of every program.
  constexpr uint16_t RootSize = 0x10;
  // The root block is owned by its own PSP at 0x0101, just past the header, and holds 16
  // paragraphs.
  WriteMcb(FirstMcbSegment, Mcb{McbMiddle, FirstMcbSegment + 1, RootSize});
  const uint16_t rest = FirstMcbSegment + 1 + RootSize;
  // The rest is one free last block: header at 0x0111, and 0xA000 − 0x0111 − 1 = 0x9EEE
  // paragraphs.
  WriteMcb(rest, Mcb{McbLast, 0, static_cast<uint16_t>(ArenaEnd - rest - 1)});
  Machine.RootPsp = FirstMcbSegment + 1;
  const uint32_t psp = Linear(Machine.RootPsp, 0);
  // Offset 2 holds the top of memory and 16h the parent PSP, here the root itself, so a chain of
  // parents ends at it.
  CpuStore(psp, 0xCD);
  CpuStore(psp + 1, 0x20);
  CpuStoreWord(psp + 2, ArenaEnd);
  CpuStoreWord(psp + 0x16, Machine.RootPsp);
}

// First fit after joining free neighbours. Example: 0x20 paragraphs taken from the free 0x9EEE at
// 0x0111 give segment 0x0112 and leave a free 0x9ECD whose header is at 0x0132.
uint16_t McbAllocate(uint16_t paragraphs, uint16_t owner, uint16_t& segment, uint16_t& largest) {
  MergeFree();
  largest = 0;
  for (uint16_t s = FirstMcbSegment;;) {
    const Mcb mcb = ReadMcb(s);
    if (mcb.Owner == 0) {
      if (mcb.Size >= paragraphs) {
        Split(s, mcb, paragraphs);
        Mcb taken = ReadMcb(s);
        taken.Owner = owner;
        WriteMcb(s, taken);
        segment = static_cast<uint16_t>(s + 1);
        return DosOk;
      }
      // largest means something only when the walk fails. It is the biggest free block seen that
      // was too small.
      largest = std::max(largest, mcb.Size);
    }
    // Any block that is not a middle one, the last block included, ends the walk.
    if (mcb.Kind != McbMiddle) return DosNotEnoughMemory;
    s = NextMcb(s, mcb);
  }
}

// Freeing only clears the owner; joining waits for the next allocate, resize or McbFreeOwnedBy. A
// segment that starts no block gives 9.
uint16_t McbFree(uint16_t segment) {
  uint16_t at;
  if (!FindBlock(segment, at)) return DosInvalidBlock;
  Mcb mcb = ReadMcb(at);
  mcb.Owner = 0;
  WriteMcb(at, mcb);
  return DosOk;
}

uint16_t McbResize(uint16_t segment, uint16_t paragraphs, uint16_t& largest) {
  MergeFree();
  uint16_t at;
  if (!FindBlock(segment, at)) return DosInvalidBlock;
  Mcb mcb = ReadMcb(at);
  const uint16_t original = mcb.Size;
  // Growing first borrows the following free block, but only when the sum still fits in 16 bits.
  if (paragraphs > mcb.Size && mcb.Kind == McbMiddle) {
    const Mcb after = ReadMcb(NextMcb(at, mcb));
    if (after.Owner == 0 && mcb.Size + 1u + after.Size <= 0xFFFF) {
      mcb.Kind = after.Kind;
      mcb.Size = static_cast<uint16_t>(mcb.Size + 1 + after.Size);
      WriteMcb(at, mcb);
    }
  }
  // When the block is still too small, largest is the most it could reach. Cutting back to the
  // original size rebuilds the borrowed neighbour as a free block.
  if (paragraphs > mcb.Size) {
    largest = mcb.Size;
    Split(at, mcb, original);  // the free neighbour joined for the try goes back
    return DosNotEnoughMemory;
  }
  // Shrinking leaves a free remainder, which MergeFree joins with any free block after it.
  Split(at, mcb, paragraphs);
  MergeFree();
  return DosOk;
}

void McbFreeOwnedBy(uint16_t owner) {
  for (uint16_t s = FirstMcbSegment;;) {
    Mcb mcb = ReadMcb(s);
    if (mcb.Owner == owner) {
      mcb.Owner = 0;
      WriteMcb(s, mcb);
    }
    if (mcb.Kind != McbMiddle) break;
    s = NextMcb(s, mcb);
  }
  MergeFree();
}

void DosConsoleOut(uint8_t ch) {
  // A tab writes at least one space, up to the next multiple of 8: from column 5 it writes 3, from
  // column 8 it writes 8.
  if (ch != '\t') {
    BiosTeletype(ch);
    return;
  }
  do BiosTeletype(' ');
  while (Video.CursorColumn % 8 != 0);
}

void DosService() {
  x86emu_regs_t& r = R();
  const uint8_t function = r.R_AH;
  switch (function) {
    case 0x00: CpuTerminate(0, false, 0); break;
    case 0x01:
    case 0x07:
    case 0x08: {
      uint8_t ch;
      // After Ctrl+Break, AL keeps its old value. Only 01h echoes, and never the 0 of an extended
      // key.
      if (!ConsoleKey(ch)) break;
      r.R_AL = ch;
      if (function == 0x01 && ch != 0) DosConsoleOut(ch);
      break;
    }
    case 0x02: DosConsoleOut(r.R_DL); break;
    case 0x06:
      // Every 06h call restarts the time limit, output calls included.
      Machine.LastKeyboard = std::chrono::steady_clock::now();
      if (r.R_DL != 0xFF) {
        DosConsoleOut(r.R_DL);
      } else if (Machine.PendingScan != 0 || KbdKeyWaiting(nullptr)) {
        uint8_t ch;
        if (!ConsoleKey(ch)) break;
        r.R_AL = ch;
        SetZero(false);
      } else {
        r.R_AL = 0;
        SetZero(true);
      }
      break;
    case 0x09:
      // The '$' itself is not printed. The offset wraps within DS, and at most 65535 characters
      // are printed.
      for (uint16_t i = 0; i < 0xFFFF; ++i) {
        const uint8_t ch = CpuLoad(Linear(r.R_DS, static_cast<uint16_t>(r.R_DX + i)));
        if (ch == '$') break;
        DosConsoleOut(ch);
      }
      r.R_AL = '$';
      break;
    case 0x0A: {
      const uint32_t buffer = Linear(r.R_DS, r.R_DX);
      const uint8_t capacity = CpuLoad(buffer);
      // The buffer holds the capacity byte, then the typed count, then the characters and a CR
      // that is not counted.
      if (capacity == 0) break;
      std::string line;
      if (!ReadLine(capacity, line)) break;
      CpuStore(buffer + 1, static_cast<uint8_t>(line.size()));
      for (size_t i = 0; i < line.size(); ++i) CpuStore(buffer + 2 + static_cast<uint32_t>(i), static_cast<uint8_t>(line[i]));
      CpuStore(buffer + 2 + static_cast<uint32_t>(line.size()), '\r');
      break;
    }
    case 0x0B:
      Machine.LastKeyboard = std::chrono::steady_clock::now();
      r.R_AL = Machine.PendingScan != 0 || KbdKeyWaiting(nullptr) ? 0xFF : 0x00;
      break;
    case 0x0C:
      DosFlushKeyboard();
      Machine.PendingScan = 0;
      // After the flush, AH is set to AL and DosService runs that input function, so AH still
      // holds it on return. Any other AL only flushes.
      if (r.R_AL == 0x01 || r.R_AL == 0x06 || r.R_AL == 0x07 || r.R_AL == 0x08 || r.R_AL == 0x0A) {
        r.R_AH = r.R_AL;
        DosService();
      }
      break;
    case 0x0D: break;  // disk reset: the host writes through
    case 0x0E: r.R_AL = 3; break;  // drives A: to C:, C: stays current
    case 0x19: r.R_AL = DosCurrentDrive(); break;
    case 0x1A: Machine.Dta = Linear(r.R_DS, r.R_DX); break;
    // The vector table starts at address 0 with four bytes per vector, offset then segment, so
    // vector 21h sits at 84h.
    case 0x25: CpuStoreWord(r.R_AL * 4u, r.R_DX), CpuStoreWord(r.R_AL * 4u + 2, r.R_DS); break;
    case 0x2A:
    case 0x2C: DateTime(function); break;
    case 0x2B:
    case 0x2D: r.R_AL = 0xFF; break;  // the host's clock is not the program's to set
    case 0x2E: DosSetVerify(r.R_AL != 0); break;
    case 0x2F: {
      // The DTA as a segment and offset: the paragraph that holds it, and the rest.
      X86.SetSegRegister(Machine.Emu, r.R_ES_SEL, static_cast<uint16_t>(Machine.Dta >> 4));
      r.R_BX = static_cast<uint16_t>(Machine.Dta & 15);
      break;
    }
    case 0x30:
      r.R_AX = 0x0005;  // MS-DOS 5.0
      r.R_BX = 0;
      r.R_CX = 0;
      break;
    case 0x31: CpuTerminate(r.R_AL, true, r.R_DX); break;
    case 0x33:
      // Subfunction 05h reports C: (3) as the boot drive and 06h reports version 5.0 in BX; an
      // unknown one returns AL FFh.
      if (r.R_AL == 0x00) r.R_DL = Machine.BreakChecking;
      else if (r.R_AL == 0x01) Machine.BreakChecking = r.R_DL != 0;
      else if (r.R_AL == 0x05) r.R_DL = 3;
      else if (r.R_AL == 0x06) r.R_BX = 0x0005, r.R_DX = 0;
      else r.R_AL = 0xFF;
      break;
    case 0x35:
      X86.SetSegRegister(Machine.Emu, r.R_ES_SEL, CpuLoadWord(r.R_AL * 4u + 2));
      r.R_BX = CpuLoadWord(r.R_AL * 4u);
      break;
    case 0x36: DiskFree(); break;
    case 0x3B: Result(DosChangeDirectory(NameAtDsDx())); break;
    case 0x3C: {
      DosHandle handle = 0;
      const uint16_t rc = DosCreate(NameAtDsDx(), static_cast<uint8_t>(r.R_CX), handle);
      Opened(rc, handle);
      break;
    }
    case 0x3D: {
      DosHandle handle = 0;
      // Only the access mode in the low three bits of AL reaches the file layer.
      const uint16_t rc = DosOpen(NameAtDsDx(), r.R_AL & 7, handle);
      Opened(rc, handle);
      break;
    }
    case 0x3E: Close(r.R_BX); break;
    case 0x3F: Transfer(false); break;
    case 0x40: Transfer(true); break;
    case 0x41: Result(DosDelete(NameAtDsDx())); break;
    case 0x42: {
      // The devices have no position, so a seek on them always succeeds with DX:AX 0.
      if (r.R_BX <= 4) {
        r.R_AX = 0, r.R_DX = 0;
        SetCarry(false);
        break;
      }
      uint32_t position = 0;
      // CX:DX forms a signed 32-bit offset and AL gives the origin.
      const uint16_t rc = DosSeek(r.R_BX, static_cast<int32_t>(uint32_t{r.R_CX} << 16 | r.R_DX), r.R_AL, position);
      Result(rc);
      if (rc == DosOk) r.R_AX = static_cast<uint16_t>(position), r.R_DX = static_cast<uint16_t>(position >> 16);
      break;
    }
    case 0x43: {
      DosSearch found;
      // The attributes come from a search that also matches hidden, system and directory entries.
      // AL 1 succeeds once the name is found but changes nothing, and any AL above 1 fails.
      const uint16_t rc = DosFindFirst(NameAtDsDx(), DosAttrHidden | DosAttrSystem | DosAttrDirectory, found);
      if (rc == DosOk && r.R_AL == 0) r.R_CX = found.Attr;
      Result(rc == DosOk && r.R_AL > 1 ? uint16_t{DosInvalidFunction} : rc);
      break;
    }
    case 0x44:
      if (r.R_AL != 0x00) {
        Result(DosInvalidFunction);
      } else if (r.R_BX <= 4) {
        // Handles 0 to 2 share one fixed word and 3 to 4 another; a file answers with the current
        // drive number.
        r.R_DX = r.R_BX <= 2 ? 0x80D3 : 0x80C0;
        SetCarry(false);
      } else {
        DosFileIdentity identity;
        const uint16_t rc = DosHandleIdentity(r.R_BX, identity);
        Result(rc);
        if (rc == DosOk) r.R_DX = DosCurrentDrive();
      }
      break;
    case 0x47: {
      std::string directory;
      const uint16_t rc = DosCurrentDirectory(r.R_DL, directory);
      Result(rc);
      if (rc != DosOk) break;
      // The path is cut to 63 characters and always zero-terminated at DS:SI.
      directory.resize(std::min<size_t>(directory.size(), 63));
      for (size_t i = 0; i <= directory.size(); ++i)
        CpuStore(Linear(r.R_DS, static_cast<uint16_t>(r.R_SI + i)), i < directory.size() ? static_cast<uint8_t>(directory[i]) : 0);
      r.R_AX = 0x0100;
      break;
    }
    case 0x48:
    case 0x49:
    case 0x4A: Memory(function); break;
    case 0x4C: CpuTerminate(r.R_AL, false, 0); break;
    case 0x4D: r.R_AX = Machine.ReturnCode; break;
    case 0x4E:
    case 0x4F: Search(function == 0x4E); break;
    case 0x50: Machine.Psp = r.R_BX; break;
    case 0x51:
    case 0x62: r.R_BX = Machine.Psp; break;
    case 0x54: r.R_AL = DosGetVerify() ? 1 : 0; break;
    case 0x57: {
      // For a set, DX and CX carry the date and time in; for a get, they receive them. Any AL but
      // 0 or 1 fails.
      uint16_t date = r.R_DX, time = r.R_CX;
      const uint16_t rc = r.R_AL == 0 ? DosGetFileTime(r.R_BX, date, time)
                          : r.R_AL == 1 ? DosSetFileTime(r.R_BX, date, time)
                                        : uint16_t{DosInvalidFunction};
      Result(rc);
      if (rc == DosOk && r.R_AL == 0) r.R_DX = date, r.R_CX = time;
      break;
    }
    case 0x58:
      // A strategy get reports 0, and every other subfunction succeeds without effect.
      if (r.R_AL == 0) r.R_AX = 0;
      SetCarry(false);
      break;
    case 0x59:
      r.R_AX = Machine.LastError;
      // BX and CH are fixed values; only AX reflects the last error Result recorded.
      r.R_BX = 0x0101;
      r.R_CH = 1;
      break;
    default: Missing(function); break;  // 4Bh among them: a program that starts others goes to DOSBox
  }
}
