#pragma once
// The diagnostic log: always on, one line per noteworthy event, shared by the menu and the hook host.
#include <string>
#include <string_view>

namespace PlvLog {

// Appends one line "dd.mm hh:mm:ss.mmm category   pid text" to menu_mode.log; a log of 1 MiB or more
// is first moved to menu_mode.old.log and a new one begun. Never fails visibly: without a known
// folder, or with the file locked, the line is simply lost.
// The format is 8-bit; pass wide text through Utf8() with "%s", never as the format itself.
void Print(const char* category, const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));

// Full path of menu_mode.log (or of menu_mode.old.log); empty when LOCALAPPDATA is unusable.
// Creates the folders on the way.
std::wstring LogPath(bool old);

// UTF-8 form of a wide argument, so that non-ASCII names are logged readably instead of cutting
// or dropping the line as "%ls" would in the C runtime's code page.
std::string Utf8(std::wstring_view text);

} // namespace PlvLog
