#pragma once
// The settings a user gets on the very first start, written once when the program's key is new.
#include <string>

namespace PlvApp {

enum FirstRunResult { FirstRunNotFresh = 0, FirstRunMade = 1, FirstRunPartial = 2, FirstRunFailed = 3 };

// Writes the defaults only when this call creates the program's key.
FirstRunResult WriteFirstRunDefaults();
// The program's key cannot be opened for reading: this user has never run the program.
bool ProgramKeyAbsent();
// "notfresh", "made", "partial", "failed".
const char* FirstRunResultName(int result);

// The widget stores' two calls the defaults make (adding a widget: its id, empty when refused;
// setting one of its settings), given by a test in their place.
struct DefaultWidgetSteps {
    std::wstring (*add)(int kind, int side, int position);
    bool (*set)(const std::wstring& id, const std::wstring& name, const std::wstring& value);
};
// A calendar on the left and a weather widget on the right that uses the PC's location; true when
// all three were written.
bool AddDefaultWidgets(const DefaultWidgetSteps& steps);

} // namespace PlvApp
