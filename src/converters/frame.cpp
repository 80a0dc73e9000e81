#include "converters/frame.h"

#include <signal.h>
#include <unistd.h>

#include "toolkit/paths.h"

ConverterFrame Frame = {nullptr, {}, 0};

namespace {

void OnBreak(int) { _exit(255); }

void InstallSignals() {
  struct sigaction action = {};
  action.sa_handler = OnBreak;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  // A file size limit must show as a short write (a full disk), not kill the program.
  signal(SIGXFSZ, SIG_IGN);
  // Nor may a reader of standard output that went away: that is a failed text write.
  signal(SIGPIPE, SIG_IGN);
}

int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

void StartConverter(int argc, char** argv, const ConverterTexts& texts) {
  Frame.Texts = &texts;
  Frame.Words.clear();
  Frame.PendingError = 0;
  for (int i = 1; i < argc; ++i) {
    std::string word;
    for (const char* p = argv[i];; ++p) {
      if (*p != '\0' && static_cast<unsigned char>(*p) > 32) {
        word += *p;
        continue;
      }
      if (!word.empty()) Frame.Words.push_back(word);
      word.clear();
      if (*p == '\0') break;
    }
  }
  InstallSignals();
  WriteOutput(std::string("\r\n").append(texts.Title).append("\r\n\r\n"));
}

std::string Argument(int n) {
  if (n < 1 || n > ArgumentCount()) return {};
  return Frame.Words[n - 1];
}

int ArgumentCount() { return static_cast<int>(Frame.Words.size()); }

bool ParseNumber(std::string_view text, int32_t& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  if (i == text.size()) return false;
  // Hexadecimal may use all 32 bits (two's complement); decimal stays in the signed range.
  uint64_t limit = hex ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
  uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    int digit = DigitValue(text[i], hex);
    if (digit < 0) return false;
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    if (magnitude > limit) return false;
  }
  uint32_t bits = static_cast<uint32_t>(magnitude);
  if (negative) bits = 0u - bits;
  value = static_cast<int32_t>(bits);
  return true;
}

void SetIoError(uint16_t code) {
  if (code != 0) Frame.PendingError = code;
}

void CheckIo(IoSite site) {
  if (Frame.PendingError == 0) return;
  RunTimeError(Frame.PendingError, site.Segment, site.Offset);
}

void ExitWithMessage(uint8_t code) {
  std::string text;
  if (Frame.Texts->ErrorPrefix && code > 1) text = "Error: ";
  text.append(Frame.Texts->Messages[code]).append(code == 0 ? "\r\n" : "\r\n\r\n");
  WriteOutput(text);
  DosExit(code);
}

void WriteOutput(std::string_view text) {
  if (Frame.PendingError != 0) return;
  while (!text.empty()) {
    ssize_t n = write(STDOUT_FILENO, text.data(), text.size());
    if (n <= 0) {
      SetIoError(DosDiskFull);
      return;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
}

void WriteEcho(std::string_view sourceName, std::string_view destinationName) {
  std::string text(Frame.Texts->EchoLead);
  text.append("\r\n ").append(ExpandPath(sourceName));
  text.append("\r\nto:\r\n ").append(ExpandPath(destinationName)).append("\r\n");
  if (Frame.Texts->EchoEmptyLine) text.append("\r\n");
  WriteOutput(text);
}

bool OpenSource(std::string_view name, DosHandle& handle) {
  Frame.PendingError = 0;
  return DosOpen(name, DosReadOnlyAccess, handle) == DosOk;
}

bool CreateDestination(std::string_view name, DosHandle source, DosHandle& handle) {
  Frame.PendingError = 0;
  if (DosSameFile(source, name)) return false;
  return DosCreate(name, 0, handle) == DosOk;
}

SourceRead ReadSource(DosHandle handle, uint8_t* buffer, uint32_t count) {
  SourceRead r = {0, 0};
  while (r.Got < count) {
    uint32_t done = 0;
    uint16_t rc = DosRead(handle, buffer + r.Got, count - r.Got, done);
    r.Got += done;
    if (rc != DosOk || done == 0) {
      r.Error = rc != DosOk ? rc : 100;
      break;
    }
  }
  return r;
}

SourceSizeResult TakeSourceSize(DosHandle handle) {
  uint32_t position = 0, size = 0, back = 0;
  uint16_t rc = DosSeek(handle, 0, DosSeekCurrent, position);
  if (rc == DosOk) rc = DosSeek(handle, 0, DosSeekEnd, size);
  if (rc == DosOk) rc = DosSeek(handle, static_cast<int32_t>(position), DosSeekStart, back);
  return {size, rc};
}

void WriteBytes(DosHandle handle, const char* bytes, uint32_t count) {
  uint32_t done = 0;
  uint16_t rc = DosWrite(handle, bytes, count, done);
  if (rc != DosOk)
    SetIoError(rc);
  else if (done < count)
    SetIoError(DosDiskFull);
}

void CloseFile(DosHandle handle) { SetIoError(DosClose(handle)); }

void HoldBreak(bool hold) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigprocmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

bool BreakPending() {
  sigset_t set;
  sigpending(&set);
  return sigismember(&set, SIGINT) == 1;
}

void EndOnBreak() { DosExit(255); }
