#pragma once
// The diagnostic log: always on, one line per noteworthy event, shared by the menu and the hook host.
#include <string>
#include <string_view>

namespace PlvLog {

// Appends one line "dd.mm hh:mm:ss.mmm category   pid text" to menu_mode.log; a log of 1 MiB or more
// is first moved to menu_mode.old.log and a new one begun. Never fails visibly: without a known
// folder, or with the file locked, the line is simply lost. A line that comes again and again in a
// row is written three times, then counted.
// The format is 8-bit; pass wide text through Utf8() with "%s", never as the format itself.
void Print(const char* category, const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));
// The same for a line that may come in a flood with a detail that changes each time (a refused
// process's id): its lines are counted by key, the first three of a key in a minute written and the
// others counted, the count written with the key's next line after the minute or at the end.
void PrintCounted(const char* category, const char* key, const char* format, ...)
    __attribute__((format(gnu_printf, 3, 4)));
// Writes every count not yet written. Runs by itself when the process ends normally.
void WriteCounts();
// Test seam: runs before each write to the file, on the writing thread (null: nothing).
void SetWriteHookForTests(void (*hook)());

// Full path of menu_mode.log (or of menu_mode.old.log); empty when LOCALAPPDATA is unusable.
// Creates the folders on the way.
std::wstring LogPath(bool old);

// UTF-8 form of a wide argument, so that non-ASCII names are logged readably instead of cutting
// or dropping the line as "%ls" would in the C runtime's code page.
std::string Utf8(std::wstring_view text);

} // namespace PlvLog
