// The command line: file names and runs of option letters, processed left to right.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fileops/fileops.h"
#include "fonts/fonts.h"
#include "formats/foundsource.h"
#include "host/dos.h"
#include "shell/shell.h"
#include "toolkit/help.h"
#include "toolkit/toolkit.h"

namespace {

constexpr const char* Usage =
    "Usage: glyfdesk [FONT] [-LETTERS]...\n"
    "A full-screen shell for the text-mode fonts of EGA, MCGA and VGA adapters: list,\n"
    "load, view, edit, copy, print and create fonts: .FNT and .FON, and console\n"
    "fonts (.PSF, .PSFU, packed or not), BDF, PNG sheets, HEX lines and C arrays.\n"
    "\n"
    "Without option letters the main screen opens. A run of option letters (after\n"
    "- or /) acts on the font named before it, letter by letter, and then the\n"
    "program ends. A font name without an extension gets .FNT. A font inside another\n"
    "file (a ROM, a program, a .CPI file) is named FILE#N, the N-th font glyffind\n"
    "lists, or FILE@OFFSET:H, 256 glyphs of H rows from OFFSET (0x... or decimal).\n"
    "  L, Z   load the font into the character generator\n"
    "  V      view the font\n"
    "  E      edit the font\n"
    "  D, P   print dialog\n"
    "  C, T   create dialog\n"
    "  H, ?   syntax help\n"
    "\n"
    "  --help     show this help and end\n"
    "  --version  show the version and end\n"
    "\n"
    "Settings in the environment: GLYFDESK_DISPLAY (terminal, window, headless),\n"
    "GLYFDESK_ADAPTER, GLYFDESK_KEYS, GLYFDESK_DUMP, GLYFDESK_GRAPHICS,\n"
    "GLYFDESK_CONSOLE, GLYFDESK_LPT1 to GLYFDESK_LPT3, GLYFDESK_COM1, GLYFDESK_COM2\n"
    "and COMSPEC.\n";

// The words of the command tail: the host's argument words, split again as MS-DOS
// splits its command tail.
std::vector<std::string> CommandWords(int argc, const char* const* argv) {
  std::vector<std::string> words;
  for (int i = 0; i < argc; ++i) DosTailWords(argv[i], words);
  return words;
}

// Whether a name reaches an existing host file or directory, as the MS-DOS layer
// resolves it (any letter case, aliases), also with the ".FNT" a name without a dot gets.
bool NameExists(const std::string& word) {
  auto exists = [](const std::string& name) {
    std::string host;
    struct stat st;
    return DosHostPath(DosNameFromHost(name), host) == DosOk && stat(host.c_str(), &st) == 0;
  };
  if (FoundSource found; ParseFoundSource(word, found)) return exists(found.File);
  return exists(word) || (word.find('.') == std::string::npos && exists(word + ".FNT"));
}

bool IsOptionRun(const std::string& word) {
  if (word[0] != '-' && word[0] != '/' && word[0] != '\\') return false;
  // An absolute host path is a file name, not a run of option letters.
  return !(word[0] == '/' && word.size() > 1 && NameExists(word));
}

void RunOptionLetter(char typed, const std::string& workingName) {
  const char letter = AsciiUpper(typed);
  if (letter != 'L' && letter != 'Z') {
    ResetScreen();
    LoadBuiltInFont(true);
  }
  ExitFlag = 1;
  NoShadowFlag = 0;
  switch (letter) {
    case '?':
    case 'H': ShowHelp(HelpCommandLine); break;
    case 'L':
    case 'Z': LoadFontFile(workingName); break;
    case 'V': ViewFont(workingName); break;
    case 'E': EditFont(workingName); break;
    case 'D':
    case 'P': PrintDialog(workingName); break;  // the syntax help offers P to print the font
    case 'T':
    case 'C': CreateDialog(); break;
    default: ShowMessage({}, std::string(1, typed), {}); break;
  }
}

}  // namespace

bool AnswerHostOptions(int argc, const char* const* argv, int& exitCode) {
  for (int i = 0; i < argc; ++i) {
    const std::string_view word = argv[i];
    // No run of option letters begins with "--": such a word is always this question.
    if (!word.starts_with("--")) continue;
    if (word == "--help") {
      std::fputs(Usage, stdout);
      exitCode = 0;
    } else if (word == "--version") {
      std::fputs("glyfdesk " GLYF_VERSION "\n", stdout);
      exitCode = 0;
    } else {
      std::fprintf(stderr, "glyfdesk: unknown option %s (glyfdesk --help shows the syntax)\n", argv[i]);
      exitCode = 2;
    }
    return true;
  }
  return false;
}

void ParseCommandLine(int argc, const char* const* argv) {
  std::string workingName;
  for (const std::string& word : CommandWords(argc, argv)) {
    if (IsOptionRun(word)) {
      for (size_t i = 1; i < word.size(); ++i) RunOptionLetter(word[i], workingName);
    } else if (FoundSource found; ParseFoundSource(word, found)) {
      // A font inside another file (FILE#N, FILE@OFFSET:H): the file's name as below.
      workingName = FoundSourceName(found, DosUpperCase(DosNameFromHost(found.File)));
    } else {
      // MS-DOS finds a name in any letter case; upper case also lets the ".FNT" and
      // ".FON" tests see the extension of a name a host shell completed in lower case.
      workingName = DosUpperCase(DosNameFromHost(word));
      // A full stop anywhere, in a folder's name too, keeps the name bare.
      if (workingName.find('.') == std::string::npos) workingName += ".FNT";
    }
  }
}
