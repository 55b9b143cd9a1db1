#pragma once
// The "widgets" word of -test: its ordered table of sub-commands and the text forms they share.
#include "diagnostics/Test.h"

#include <string>

namespace PlvWidgets {
struct ListEntry;
}

namespace PlvTest {

// The argument list after "widgets"; with none the sub-command is "list".
int Widgets(Args& args);

// "%04u-%02u-%02u_%02u:%02u".
std::string FormatTime(const SYSTEMTIME& time);
// "YYYY-MM-DD" as three numbers, year at least 1601; the time of day is 00:00.
[[nodiscard]] bool ParseDate(const wchar_t* text, SYSTEMTIME& date);
// At most the first 8 MiB of an existing file; an empty file is empty text with success.
[[nodiscard]] bool ReadWholeFile(const wchar_t* path, std::string& bytes);
const char* Bit(bool value);
// The widget's lines of "list", numbered from 1.
void DumpWidget(int index, const PlvWidgets::ListEntry& entry);
// The bitmap as a 24-bit PNG file through WIC; COM must be initialised on the thread.
[[nodiscard]] bool WritePng(HBITMAP bitmap, int width, int height, const wchar_t* path);

// The handlers of the table's rows that are built, each given the arguments after "widgets".
int WidgetsFeed(Args& args);
int WidgetsFetch(Args& args);
// weather cities TEXT | latlon TEXT | parse FILE [NOW] | get LAT LON [net] | here.
int WidgetsWeather(Args& args);

// The sub-commands, each given the arguments after "widgets" (its own word first).
using WidgetsHandler = int (*)(Args& args);
struct WidgetsCommand {
    const wchar_t* word;
    size_t minCount; // arguments with the sub-command word
    size_t maxCount;
    WidgetsHandler handler;
};

// ics FILE [FROM TO]: the events of a calendar file in a window, at most 500.
int WidgetsIcs(Args& args);

} // namespace PlvTest
