#pragma once
// The PC's printer and serial ports. Where each one leads on the host is a setting
// of the layer, read from GLYFDESK_LPT1 ... GLYFDESK_COM2: a device path, or "|"
// followed by a command that receives the data on its standard input. The
// programs themselves only name the port.
#include <cstdint>
#include <string>
#include <string_view>

enum PcPort : uint8_t { PortLpt1, PortLpt2, PortLpt3, PortCom1, PortCom2, PortCount };

// PortWrite's answer when Ctrl+Break stopped the printing; no MS-DOS error means that.
inline constexpr uint16_t PortStopped = 0xFFFF;

// "LPT1" ... "COM2".
std::string_view PortName(PcPort port);
// The port's setting, or its default: LPT1 the print spooler's "|lp" when lp is
// installed, else /dev/lp0; LPT2, LPT3 /dev/lp1, /dev/lp2; COM1, COM2 /dev/ttyS0, /dev/ttyS1.
std::string PortDestination(PcPort port);
// What a write to a port came to: Error 0, PortStopped, or an MS-DOS error code;
// Reason what went wrong beyond the error (a command's status, a reader gone), for
// the message, empty where the error says it all.
struct PortResult {
  uint16_t Error;
  std::string Reason;
};
// Sends the bytes to the port: an error when the destination does not exist or
// cannot be opened, takes fewer bytes, stops reading, or its command does not end
// with status 0. A command's exit status alone says whether it took the data.
// Waiting on a port never holds the program: the screen is kept, signals end the
// program (and the command), and Ctrl+Break stops the printing and ends the command
// with its process group.
PortResult PortWrite(PcPort port, std::string_view bytes);
// What a message says of a failed write, in code page 437 and at most the 63
// characters of a message box: "Printing stopped.", or the port, where it leads
// (cut when long), what went wrong and the variable that sets it:
// "LPT1 -> /dev/lp0: not found; set GLYFDESK_LPT1" (with the arrow of code 26).
std::string PortFailureText(PcPort port, const PortResult& result);
