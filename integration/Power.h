#pragma once
// Power and session actions: ids 1 to 9 and the keywords written after -power and in the footer list.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace PlvPower {

// The action's lower-case name without blanks ("shutdown"); empty outside 1 to 9.
std::wstring ActionKeyword(int action);
// The first id 1 to 9 whose keyword equals the text without regard to case; 0 when none does.
int ActionFromKeyword(const std::wstring& text);

// The program's own timers of a kind (0 the power timers, 1 the lock timer) as pairs of English label and
// next-run text. The timers live in Task Scheduler, which the program does not ask yet: none are set.
std::vector<std::pair<std::wstring, std::wstring>> ReadTimers(int kind, std::wstring& error);

// The check-mark glyph beside a menu entry is not drawn yet: the entry keeps Windows' own look.
void SetMenuCheckGlyph(HMENU menu, UINT id, int dpi);

} // namespace PlvPower
