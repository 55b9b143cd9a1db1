#pragma once
// The settings a user gets on the very first start, written once when the program's key is new.

namespace PlvApp {

enum FirstRunResult { FirstRunNotFresh = 0, FirstRunMade = 1, FirstRunPartial = 2, FirstRunFailed = 3 };

// Writes the defaults only when this call creates the program's key.
FirstRunResult WriteFirstRunDefaults();
// The program's key cannot be opened for reading: this user has never run the program.
bool ProgramKeyAbsent();
// "notfresh", "made", "partial", "failed".
const char* FirstRunResultName(int result);

} // namespace PlvApp
