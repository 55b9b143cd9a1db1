#pragma once
// One line of the calendar widget, whether it came from Windows' calendars or an iCalendar source.
#include <windows.h>

#include <string>

namespace PlvCalendar {

struct Entry {
    SYSTEMTIME start{}; // the PC's local time
    SYSTEMTIME end{};
    bool allDay = false;
    std::wstring text;
};

} // namespace PlvCalendar
