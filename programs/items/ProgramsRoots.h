#pragma once
// Where the Start menu's programs live: the two known folders that the programs tree merges, the
// shell's and the file search's idea of "a program of the menu" as well.
#include <string>

namespace ProgramsView {

// The known folders Programs and CommonPrograms, not checked for existence; empty when unknown.
void ProgramsRoots(std::wstring& userRoot, std::wstring& commonRoot);

} // namespace ProgramsView
