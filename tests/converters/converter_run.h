#pragma once
// Runs a converter binary in the current directory and collects what it leaves:
// standard output, exit status, files. Also the expected texts that every converter
// shares, and an independent model of the DB data file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "glyfconv_cp437.h"
#include "host/cp437.h"  // AppendUtf8
#include "host/dos.h"
#include "toolkit/paths.h"

struct ProgramResult {
  std::string Output;
  int Status;  // the exit status, or 1000 + the signal that ended the program
};

// fileSizeLimit: RLIMIT_FSIZE for the program, so that its writes meet a "full disk".
// onStart: called with the child's pid and the output read so far until it returns true.
inline ProgramResult RunProgram(const char* binary, const std::vector<std::string>& args, rlim_t fileSizeLimit = 0,
                                const std::function<bool(pid_t, const std::string&)>& onStart = nullptr) {
  int out[2];
  if (pipe(out) != 0) return {"pipe failed", -1};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    if (fileSizeLimit != 0) {
      rlimit limit = {fileSizeLimit, fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(binary, argv.data());
    _exit(127);
  }
  close(out[1]);
  ProgramResult result{"", -1};
  bool started = onStart == nullptr;
  char buffer[4096];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
    result.Output.append(buffer, static_cast<size_t>(n));
    if (!started) started = onStart(pid, result.Output);
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  return result;
}

inline std::string ReadHostFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteHostFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

inline std::string Banner(const std::string& title) { return "\r\n" + title + "\r\n\r\n"; }

// The echo of both full paths; the names are expanded as the program expands them.
inline std::string Echo(const std::string& lead, const std::string& source, const std::string& destination,
                        bool emptyLine) {
  return lead + "\r\n " + ExpandPath(DosNameFromHost(source)) + "\r\nto:\r\n " +
         ExpandPath(DosNameFromHost(destination)) + "\r\n" +
         (emptyLine ? "\r\n" : "");
}

// The DB data file for the given bytes, worked out line by line: perLine values to a
// line, and with glyphComments the number of glyph g after byte 16g + 8, as "{g}" or,
// with nasm, as "; g".
inline std::string ReferenceListing(const std::string& bytes, size_t perLine, bool glyphComments, bool nasm = false) {
  std::string text = "\tDB\t";
  for (size_t i = 0; i < bytes.size(); ++i) {
    size_t column = i % perLine;
    if (column != 0) text += ',';
    unsigned v = static_cast<uint8_t>(bytes[i]);
    text += static_cast<char>('0' + v / 100);
    text += static_cast<char>('0' + v / 10 % 10);
    text += static_cast<char>('0' + v % 10);
    if (glyphComments && i % 16 == 7) {
      std::string number = std::to_string(i / 16 % 256);
      text += nasm ? "  ; " + number : "  {" + number + "}";
    }
    if (column == perLine - 1) text += "\r\n\tDB\t";
  }
  return text;
}

inline std::string PatternBytes(size_t count, unsigned seed) {
  std::string bytes(count, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : bytes) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 23);
  }
  return bytes;
}

// One run of a converter that writes OUT.DB, and what it must leave behind.
struct ListingCase {
  std::string Name;
  std::vector<std::string> Args;
  int Status;
  std::string Tail;  // standard output after the banner
  std::string Data;  // what OUT.DB holds afterwards; "-" when it must not exist
};

inline void RunListingCases(const char* binary, const std::string& title, const std::vector<ListingCase>& cases) {
  for (const ListingCase& c : cases) {
    std::filesystem::remove("OUT.DB");
    ProgramResult r = RunProgram(binary, c.Args);
    EXPECT_EQ(r.Status, c.Status) << c.Name;
    EXPECT_EQ(r.Output, Banner(title) + c.Tail) << c.Name;
    if (c.Data == "-")
      EXPECT_FALSE(std::filesystem::exists("OUT.DB")) << c.Name;
    else
      EXPECT_EQ(ReadHostFile("OUT.DB"), c.Data) << c.Name;
  }
}

// The closing line of a conversion whose source placed its glyphs by number: how many
// places found no glyph, and which, runs of three and more as ranges, each with its
// character in the code page (chars, 0 for none to show): "1-31 (☺-▼), 158 (₧)".
inline std::string Blank(const std::vector<int>& missing, const std::vector<char32_t>& chars = ReferenceCp437()) {
  auto shown = [&chars](int code) {
    std::string text;
    if (chars[code] != 0) AppendUtf8(text, chars[code]);
    return text;
  };
  auto single = [&](int code) {
    return std::to_string(code) + (shown(code).empty() ? "" : " (" + shown(code) + ")");
  };
  std::string text = "\r\n" + std::to_string(missing.size()) + " of the 256 places found no glyph and stay blank";
  for (size_t i = 0; i < missing.size();) {
    size_t j = i;
    while (j + 1 < missing.size() && missing[j + 1] == missing[j] + 1) ++j;
    text += i == 0 ? ": " : ", ";
    if (j > i + 1) {
      text += std::to_string(missing[i]) + "-" + std::to_string(missing[j]);
      if (!shown(missing[i]).empty() && !shown(missing[j]).empty())
        text += " (" + shown(missing[i]) + "-" + shown(missing[j]) + ")";
    } else {
      text += single(missing[i]);
      if (j == i + 1) text += ", " + single(missing[j]);
    }
    i = j + 1;
  }
  return text + ".";
}

// Every code but those.
inline std::vector<int> AllCodesBut(const std::vector<int>& placed) {
  std::vector<int> codes;
  for (int code = 0; code < 256; ++code)
    if (std::find(placed.begin(), placed.end(), code) == placed.end()) codes.push_back(code);
  return codes;
}
