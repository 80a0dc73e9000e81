// PC key codes for what the person types, shared by the terminal and the window.
#include "frontends/frontends_internal.h"
#include "host/cp437.h"
#include "host/pc.h"

bool PcKeyOfChar(char32_t ch, ScriptKey& key) {
  int code = Cp437FromUnicode(ch);
  if (code <= 0) return false;
  key = ScriptKey{static_cast<uint8_t>(code), ScanCodeOfChar(static_cast<uint8_t>(code)), false};
  return true;
}

bool LookUpPcKey(std::span<const PcKeyCode> table, int32_t key, ScriptKey& out) {
  for (const PcKeyCode& k : table)
    if (k.Key == key) {
      out = ScriptKey{k.Char, k.Scan, false};
      return true;
    }
  return false;
}

ScriptKey PcKeyOfCtrlLetter(char letter) {
  char lower = letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
  return ScriptKey{static_cast<uint8_t>(lower - 'a' + 1), ScanCodeOfChar(static_cast<uint8_t>(lower)), false};
}

bool PcKeyOfAltChar(char32_t ch, ScriptKey& key) {
  // Esc O starts a terminal's key sequence, so Alt+Shift+O stays what it was.
  if (ch >= 'A' && ch <= 'Z' && ch != 'O') ch += 'a' - 'A';
  if (ch >= 'a' && ch <= 'z') {
    key = ScriptKey{0, ScanCodeOfChar(static_cast<uint8_t>(ch)), false};
    return true;
  }
  // Alt+1 to Alt+9 and Alt+0 have scan codes of their own, 78h to 81h.
  if (ch >= '0' && ch <= '9') {
    key = ScriptKey{0, static_cast<uint8_t>(ch == '0' ? 0x81 : 0x78 + (ch - '1')), false};
    return true;
  }
  return false;
}

void DeliverPcKey(const ScriptKey& key) {
  if (key.Mouse) return MousePushEvent(key.Event);
  if (key.Break) KbdRequestBreak();
  KbdPushKey(key.Char, key.Scan);
}
