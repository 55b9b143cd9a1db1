#pragma once
// The -test command line: one command word with its arguments, key=value lines in printable
// ASCII to a file, standard output or the parent's console, and the exit code 0, 1 or 2.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace PlvTest {

// The arguments after the command word; the strings belong to the process's argument array.
using Args = std::vector<const wchar_t*>;

// The whole run of "-test": count and arguments after "-test"; returns the exit code.
int Main(int count, wchar_t** arguments);

// One line into the output (at most 511 bytes; CR LF follows).
void Print(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
// One byte per UTF-16 unit: 32 to 126 pass, every other unit becomes '?'.
std::string Ascii(std::wstring_view text);
// A whole signed decimal; out-of-range values clamp to the 32-bit limits.
[[nodiscard]] bool ParseInt(const wchar_t* text, int& value);
// The same, above zero (a DPI, a count).
[[nodiscard]] bool ParsePositive(const wchar_t* text, int& value);
// A side of a window or a work area: 1 to the largest side a window can have. A larger size is
// wrong usage, not a window to lay out.
[[nodiscard]] bool ParseSide(const wchar_t* text, int& value);
// "float" or "menu", the main window's two modes; false for any other word.
[[nodiscard]] bool ParseWindowMode(const wchar_t* word, bool& floating);
// "label=l,t,r,b size=wxh".
void PrintRect(const char* label, const RECT& rect);
// The name of a frame or title-band hit code.
const char* FrameZoneName(int zone);

// The usage text; returns 2, the exit code of wrong usage.
int Usage();
void UsageMore();
void WidgetsUsage();

// Argument words are compared without regard to case, like command words.
bool IsWord(const wchar_t* argument, const wchar_t* word);

// The ladders after the first part of Main: true when the ladder knew the word (the exit code
// is then set), false when the next ladder must try.
bool DispatchSettingsWindow(const wchar_t* word, Args& args, int& exitCode);
bool DispatchCatalogue(const wchar_t* word, Args& args, int& exitCode);
bool DispatchLater(const wchar_t* word, Args& args, int& exitCode);
bool DispatchWidgets(const wchar_t* word, Args& args, int& exitCode);

} // namespace PlvTest
