#pragma once
// Copying and deleting files, the print dialog and the create dialog.
#include <string>
#include <string_view>

void CopyFile(std::string_view name);
// The copy's target for a typed answer: the name of an existing folder becomes that
// folder, "\" and the source's name; any other name without a file part or without
// an extension becomes the answer's folder part, "\" and the source's name.
std::string CompleteCopyTarget(std::string_view answer, std::string_view source);
void DeleteFile(std::string_view name);
void PrintDialog(std::string_view name);
void CreateDialog();
