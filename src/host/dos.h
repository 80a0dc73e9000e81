#pragma once
// MS-DOS services (interrupt 21h) on a POSIX host. Drive C: is the host's root and
// its current directory is the process's working directory; names are shown in
// upper-case 8.3 form, with aliases (MYLONG~1.FNT) for host names that do not fit.
// Every call returns 0 or an MS-DOS error code.
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>
#include <sys/types.h>

enum DosErrorCode : uint16_t {
  DosOk = 0,
  DosInvalidFunction = 1,
  DosFileNotFound = 2,
  DosPathNotFound = 3,
  DosTooManyOpenFiles = 4,
  DosAccessDenied = 5,
  DosInvalidHandle = 6,
  DosNotEnoughMemory = 8,
  DosInvalidDrive = 15,
  DosNotSameDevice = 17,
  DosNoMoreFiles = 18,
  DosWriteProtected = 19,
  DosGeneralFailure = 31,
  DosSharingViolation = 32,
  DosFileExists = 80,
  DosInvalidParameter = 87,
  DosReadPastEnd = 100,  // the run-time library's own numbers: a read past the end of a file,
  DosDiskFull = 101,     // and a full disk
};

// The words a message gives for a host error (an errno value), on the row under
// what failed; empty where they would tell a user nothing.
std::string_view HostErrorWords(int error);
// The words for an MS-DOS error a service just returned: the host's reason when one
// lies behind it ("Folder not writable."), else the error's own; empty for the rest.
std::string_view DosErrorWords(uint16_t code);
// The MS-DOS error for written data that failed to reach the disk (a close, a sync,
// a rename into place): 101 for a full disk.
uint16_t DosLostDataError(int error);

// Attribute bits.
enum : uint8_t {
  DosAttrReadOnly = 0x01,
  DosAttrHidden = 0x02,
  DosAttrSystem = 0x04,
  DosAttrVolume = 0x08,
  DosAttrDirectory = 0x10,
  DosAttrArchive = 0x20,
};

// Open access modes (function 3Dh, AL).
enum : uint8_t { DosReadOnlyAccess = 0, DosWriteOnlyAccess = 1, DosReadWriteAccess = 2 };
// Seek origins (function 42h, AL).
enum : uint8_t { DosSeekStart = 0, DosSeekCurrent = 1, DosSeekEnd = 2 };

using DosHandle = uint16_t;

uint16_t DosOpen(std::string_view name, uint8_t access, DosHandle& handle);       // 3Dh
uint16_t DosCreate(std::string_view name, uint8_t attribute, DosHandle& handle);  // 3Ch
// 3Fh / 40h: done is the count actually moved. A write of 0 bytes truncates the file
// at the current position. A write that cannot place every byte (disk full, file size
// limit) returns 0 with done below count.
uint16_t DosRead(DosHandle handle, void* buffer, uint32_t count, uint32_t& done);
uint16_t DosWrite(DosHandle handle, const void* buffer, uint32_t count, uint32_t& done);
uint16_t DosSeek(DosHandle handle, int32_t offset, uint8_t origin, uint32_t& position);  // 42h
uint16_t DosClose(DosHandle handle);                                                      // 3Eh
uint16_t DosDelete(std::string_view name);                                                // 41h
uint16_t DosGetFileTime(DosHandle handle, uint16_t& date, uint16_t& time);                // 57h/00h
uint16_t DosSetFileTime(DosHandle handle, uint16_t date, uint16_t time);                  // 57h/01h
void DosSetVerify(bool on);                                                               // 2Eh
bool DosGetVerify();                                                                      // 54h
// Which host file a handle or a name reaches, through a symbolic link the file it
// leads to, for callers that must know when two handles or names reach the same file
// (a conversion onto its own source, a listed entry): its identity, its kind (the
// directory and archive attributes) and, for a name, the name the file has in its
// directory ("." or ".." where the name ends so; empty for a handle). The birth time,
// where the file system keeps one (zero where not), tells a file from a new one that
// took a removed file's inode number. Device and Inode 0: no file.
struct DosFileIdentity {
  dev_t Device = 0;
  ino_t Inode = 0;
  uint8_t Kind = 0;
  std::string HostName = {};
  timespec Born = {};
};
uint16_t DosHandleIdentity(DosHandle handle, DosFileIdentity& identity);
uint16_t DosNameIdentity(std::string_view name, DosFileIdentity& identity);
// Whether a write to the name would reach the file open on the handle, however the
// name is spelt.
bool DosSameFile(DosHandle handle, std::string_view name);
// The same file: device, inode and birth time alike (kind and name aside).
bool DosSameIdentity(const DosFileIdentity& a, const DosFileIdentity& b);

uint8_t DosCurrentDrive();  // 19h: 0 = A:, 2 = C:
// 47h: drive 0 = default, 1 = A:, ...; the directory without drive and leading backslash.
uint16_t DosCurrentDirectory(uint8_t drive, std::string& directory);
uint16_t DosChangeDirectory(std::string_view name);  // 3Bh

// Directory search (4Eh / 4Fh) over the name's directory, matching the name's last
// component as a wildcard pattern. Normal files always match; hidden, system and
// directory entries only when their bits are in the mask; volume labels never.
struct DosSearch {
  uint8_t Attr;
  uint16_t Time;
  uint16_t Date;
  uint32_t Size;
  std::string Name;  // 8.3, upper case
  DosFileIdentity File;
  // search state
  std::string Pattern;
  std::string HostDirectory;
  uint8_t Mask;
  uint32_t Next;
};
uint16_t DosFindFirst(std::string_view name, uint8_t mask, DosSearch& search);
uint16_t DosFindNext(DosSearch& search);

// The current directory's entries as a search of "*.*" with the mask finds them ("."
// left out, ".." first outside the root), without the stat of each entry a search
// makes, so that a folder of 200,000 names costs its reading: Attr holds what the
// reading tells (directory, hidden), from a stat only for a symbolic link, which is
// left out when it leads nowhere. DosExamine gives the rest of one entry.
struct DosListedName {
  std::string Name;  // 8.3, upper case
  std::string HostName;
  uint8_t Attr;
};
uint16_t DosListCurrentDirectory(uint8_t mask, std::vector<DosListedName>& names);
// What a search reports of an entry of the current directory, by its host name:
// attributes, date and time, size and the file's identity (Name is left as it is).
uint16_t DosExamine(std::string_view hostName, DosSearch& found);
// What changed in the current directory since DosListCurrentDirectory last listed
// it. The layer watches the directory it listed (inotify) where the file system
// reports every change, not on network and FUSE file systems, whose other machines'
// changes no watch here sees. DosDirChanged: came holds the names that came, as that
// listing would give them, and went the names that went, as it gave them. A name
// that came and went since the last call is in neither. DosDirRelist: only a new
// listing tells, since the directory is another, was moved or removed, events were
// lost, or a name came or went that changes other names (one that needs an alias,
// or one spelt like another). DosDirUnwatched: nothing is watched; only the
// directory's stamp tells.
enum DosDirChange : uint8_t { DosDirSame, DosDirChanged, DosDirRelist, DosDirUnwatched };
DosDirChange DosCurrentDirectoryChanges(std::vector<DosListedName>& came, std::vector<DosListedName>& went);

// Adds the words of a command tail, split at every character of code 20h or less as
// MS-DOS splits it; a word holds at most 255 characters, like every string.
void DosTailWords(std::string_view tail, std::vector<std::string>& words);
// A number as the programs take it, on their command lines and in their dialogs:
// optional blanks, an optional sign, "$" for hexadecimal, then digits and nothing
// else; false for anything else or a value that does not fit 32 bits.
bool ParseNumber(std::string_view text, int32_t& value);
// A hexadecimal digit in either case as its value; -1 for another character.
int HexDigit(char c);
// a to z in upper case, the rest as it stands (DosUpperCase also raises the accented
// letters of code page 437).
char AsciiUpper(char c);
std::string AsciiUpper(std::string_view text);

// The environment. COMSPEC falls back to the user's shell, as MS-DOS always has one.
std::string DosGetEnvironment(std::string_view variable);

// A name as it enters a program from the host (command line): UTF-8 becomes code
// page 437 and "/" is read as "\".
std::string DosNameFromHost(std::string_view text);
// A DOS name (code page 437) as a host name: the characters above 127 in UTF-8.
std::string HostFormOf(std::string_view dosName);
// The last component of a DOS name: what follows its last "\" or ":".
std::string_view BaseName(std::string_view name);
// The extension of a bare name: from its first "." on, at most 4 characters, empty
// when there is none.
std::string_view NameExtension(std::string_view name);
// A name in upper case as MS-DOS makes it: a to z, and the small accented letters of
// code page 437 that have a capital there.
std::string DosUpperCase(std::string_view text);
// The host path a DOS name reaches; for a name that does not exist yet, its directory
// is resolved and the last component kept as given.
uint16_t DosHostPath(std::string_view name, std::string& hostPath);
// The host file a create (3Ch) of the name would write, refused as the create refuses
// it: 3 for a missing directory or characters MS-DOS does not take in a new name
// (blanks, " * + , / : ; < = > ? [ \ ] | and control codes), 5 for a device name
// (NUL, COM1, ...), an existing directory, a read-only file or anything but a
// regular file (named pipe, socket, device). exists: a host file answers to the name.
uint16_t DosCreateTarget(std::string_view name, std::string& hostPath, bool& exists);
// The layer keeps directory listings (with their aliases) and the current directory's
// DOS name until a change of directory or a write through it, and while the
// directory's stamp shows no change; the current directory's name is made again when
// a directory above it has changed. A name found on the host as typed, or in upper
// or lower case, needs no listing. A program that changes a directory by other means
// (a rename on the host) calls this. The watch of the directory listed last goes with
// what was kept, until the next listing.
void DosNamesChanged();
// What a stat of a directory tells of its entries: which directory it is and when
// they last changed. Settled: that change lay far enough back when stamped that any
// later change shows as another time (file systems stamp changes with a clock that
// lags by up to a tick, some with whole seconds).
struct DosDirStamp {
  dev_t Device;
  ino_t Inode;
  timespec Modified;
  bool Settled;
};
// The same directory, with no change between the two stamps as far as they show.
bool DosSameStamp(const DosDirStamp& a, const DosDirStamp& b);
// One stat of the current directory; false when it cannot be reached or was removed.
bool DosStampCurrentDirectory(DosDirStamp& stamp);
// A host name as the screen shows it: in code page 437, "?" for what it lacks and
// for control codes.
std::string DosShownName(std::string_view hostName);
// When the current directory no longer exists (removed from outside, or gone before
// the program started), changes to the nearest existing parent of where it was.
// True when it moved.
bool DosLeaveVanishedDirectory();

// Program end (4Ch): the front end is stopped (screen dump, terminal restored) first.
[[noreturn]] void DosExit(uint8_t code);
// The run-time error report on standard output ("Runtime error 002 at 0000:0000.")
// and program end with the error number as exit code.
[[noreturn]] void RunTimeError(uint16_t code, uint16_t segment = 0, uint16_t offset = 0);

// Packing of MS-DOS dates and times, kept within 1980 to 2107.
uint16_t DosPackDate(int year, int month, int day);
uint16_t DosPackTime(int hour, int minute, int second);
