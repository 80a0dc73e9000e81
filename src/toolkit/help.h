#pragma once
#include <cstdint>

// Shows the help box for a context number and waits for a key; sets RedrawFlag.
void ShowHelp(uint8_t context);
