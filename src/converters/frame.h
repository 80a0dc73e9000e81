#pragma once
// The frame the converters share: banner, --help and --version, arguments and their
// numbers, opening the source and creating the destination, the echo, the closing
// messages with their exit codes and the pending I/O error that CheckIo reports.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/dos.h"

// The texts one program carries; Messages[code] is the closing message of ExitWithMessage.
struct ConverterTexts {
  std::string_view Title;
  std::string_view EchoLead;     // "Converting the file " or "Converting file from "
  bool EchoEmptyLine;            // an empty line after the destination path
  bool ErrorPrefix;              // "Error: " in front of the messages of codes above 1
  std::array<std::string_view, 14> Messages;  // by exit code; the font converters have codes up to 13
  // What --help prints after the title line; the syntax line (Messages[1]) when empty.
  std::string_view Usage = {};
};

// Where a check stands in the program, as the run-time error report shows it.
struct IoSite {
  uint16_t Segment;
  uint16_t Offset;
};

struct ConverterFrame {
  const ConverterTexts* Texts;
  std::vector<std::string> Words;
  uint16_t PendingError;  // 0 when none; text writes are skipped while one is pending
};
extern ConverterFrame Frame;

// Answers --help (the title line and the usage) and --version (the title line) as the
// first argument on standard output and ends with 0. Otherwise takes the host's
// argument words as the arguments, one each and whole, installs the break request and
// writes the banner.
void StartConverter(int argc, char** argv, const ConverterTexts& texts);

std::string Argument(int n);  // word n from 1; empty when absent
int ArgumentCount();

// A newer failure replaces the pending one.
void SetIoError(uint16_t code);
// Returns when no error is pending; otherwise the run-time error report ends the program.
// Buffers still being written behind (WriteBehind) count as written in place.
void CheckIo(IoSite site);
[[noreturn]] void ExitWithMessage(uint8_t code);
// The same with a text of its own in place of the code's message.
[[noreturn]] void ExitWithText(uint8_t code, std::string_view text);

// Standard output; skipped while an error is pending, a failed write leaves one pending.
void WriteOutput(std::string_view text);
// The echo of both full paths.
void WriteEcho(std::string_view sourceName, std::string_view destinationName);

// Both tests clear the pending error. The source is opened for reading only; error,
// where given, gets the MS-DOS error of a failed open.
bool OpenSource(std::string_view name, DosHandle& handle, uint16_t* error = nullptr);
// Refuses a name that reaches the open source (however it is spelt) before anything
// is truncated, so a conversion can never eat its own source.
bool CreateDestination(std::string_view name, DosHandle source, DosHandle& handle);

// What a read of the source brought: fewer bytes than asked come with the error the
// next byte read meets (100 past the end of the file). The caller sets the error only
// once it has dealt with the bytes that arrived.
struct SourceRead {
  uint32_t Got;
  uint16_t Error;
};
SourceRead ReadSource(DosHandle handle, uint8_t* buffer, uint32_t count);

// The file's size in bytes; the position stays where it was.
struct SourceSizeResult {
  uint32_t Size;
  uint16_t Error;
};
SourceSizeResult TakeSourceSize(DosHandle handle);

// Writes every byte or leaves 101 (or the MS-DOS error) pending; never asked for 0 bytes,
// which would truncate the file.
void WriteBytes(DosHandle handle, const char* bytes, uint32_t count);

// Closes and leaves a failure pending.
void CloseFile(DosHandle handle);

// The font file kind of a name as the converters take it, by what follows its last
// "." in any case: the bytes in front of the glyph table (FontHeaderOfExtension), -1
// for no font file. FontHeaderBytes gives 0 for no font file.
int FontFileHeader(std::string_view name);
uint32_t FontHeaderBytes(std::string_view name);

// A break request held back while a program keeps bytes that must reach the disk
// first; BreakPending tells whether one arrived meanwhile.
void HoldBreak(bool hold);
bool BreakPending();
[[noreturn]] void EndOnBreak();
