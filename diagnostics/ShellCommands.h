#pragma once
// -test commands of the shell's shared services: languages, help files, first run, the process's level.
#include "diagnostics/Test.h"

namespace PlvTest {

// ASCII for texts that hold non-ASCII letters: every unit outside 32..126 as "\uXXXX".
std::string EscapeText(std::wstring_view text);
// "system" for -1, "-" for any other negative index, else the language's code.
std::string LanguageCode(int index);

int Lang(Args& args);
int HelpChm(Args& args);
int FirstRun(Args& args);
int Elevation(Args& args);

} // namespace PlvTest
