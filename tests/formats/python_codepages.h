#pragma once
// Code pages as Python's codecs have them, apart from the C library the project's
// tables come from.
#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Python's codecs, apart from the C library the tables come from: each code page's
// 256 fields, "-" for an undefined byte, "?" for a code page Python lacks.
template <size_t N>
inline std::map<uint16_t, std::vector<std::string>> PythonTables(const uint16_t (&numbers)[N]) {
  std::string command = "python3 " TEST_SOURCE_DIR "/formats/codepages.py";
  for (uint16_t number : numbers) command += " " + std::to_string(number);
  std::map<uint16_t, std::vector<std::string>> tables;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return tables;
  std::string text;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  pclose(pipe);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    unsigned number = 0;
    fields >> number;
    std::vector<std::string>& row = tables[static_cast<uint16_t>(number)];
    for (std::string field; fields >> field;) row.push_back(field);
  }
  return tables;
}

// One code page from Python for its bytes 20h-FFh (0 for an undefined byte, empty for
// a code page Python lacks), with the pictures a PC shows below space (ReferenceCp437).
inline std::vector<char32_t> PythonPage(uint16_t number, const std::vector<char32_t>& cp437) {
  const uint16_t numbers[] = {number};
  const std::vector<std::string> row = PythonTables(numbers)[number];
  if (row.size() != 256 || row[0] == "?") return {};
  std::vector<char32_t> page(cp437.begin(), cp437.begin() + 32);
  for (int code = 32; code < 256; ++code)
    page.push_back(code == 127 ? cp437[127] : row[code] == "-" ? 0 : static_cast<char32_t>(std::stoul(row[code], nullptr, 16)));
  return page;
}
