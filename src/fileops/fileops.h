#pragma once
// Copying and deleting files, the print dialog and the create dialog.
#include <string>
#include <string_view>

void CopyFile(std::string_view name);
void DeleteFile(std::string_view name);
void PrintDialog(std::string_view name);
void CreateDialog();
