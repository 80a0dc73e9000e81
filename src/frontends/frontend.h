#pragma once
// The front ends show the emulated screen to a person (terminal, window) or to no
// one (headless) and feed the keyboard buffer. They never change what the
// programs see.

// Picks the front end from GLYFDESK_DISPLAY (terminal when standard input and output
// are a terminal, else window when a display is reachable, else headless) and installs
// it in FrontEnd. On failure writes a plain message to standard error and returns false.
bool StartFrontEnd();
