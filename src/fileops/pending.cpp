// Copy, delete, print and create arrive with the file operations; until then their
// keys and option letters do nothing.
#include "fileops/fileops.h"

void PrintDialog(std::string_view) {}
void CreateDialog() {}
