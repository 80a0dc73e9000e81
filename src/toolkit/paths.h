#pragma once
#include <string>
#include <string_view>

// The full path of a file name: drive, colon, directories from the root and the
// name, upper case, "." and ".." resolved. Touches no file and never fails.
std::string ExpandPath(std::string_view name);
