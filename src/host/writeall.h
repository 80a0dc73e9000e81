#pragma once
// Writing a whole buffer to a descriptor, through interrupted and partial writes.
#include <string_view>

// 0 when every byte went out, else the errno of the write that failed (ENOSPC for
// one that placed nothing; EAGAIN where a non-blocking descriptor is full).
int WriteAll(int fd, std::string_view bytes);
