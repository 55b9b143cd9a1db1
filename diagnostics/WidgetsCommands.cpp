#include "diagnostics/WidgetsCommands.h"

#include <climits>
#include <cstdio>
#include <iterator>

namespace PlvTest {

namespace {

// A word whose count does not fit is offered further down and ends in the usage when nothing takes it.
const WidgetsCommand Table[] = {
    {L"list", 1, 1, nullptr},
    {L"kinds", 1, SIZE_MAX, nullptr},
    {L"add", 3, 4, nullptr},
    {L"remove", 2, 2, nullptr},
    {L"move", 4, 4, nullptr},
    {L"set", 4, 4, nullptr},
    {L"countdown", 4, 4, nullptr},
    {L"reset", 1, 1, nullptr},
    {L"need", 3, 4, nullptr},
    {L"layout", 3, 4, nullptr},
    {L"calc", 2, 2, nullptr},
    {L"ics", 2, 4, WidgetsIcs},
    {L"feed", 2, 2, WidgetsFeed},
    {L"fetch", 2, 2, WidgetsFetch},
    {L"wincal", 1, 2, nullptr},
    {L"zones", 1, 1, nullptr},
    {L"render", 5, 6, nullptr},
    {L"weather", 2, SIZE_MAX, WidgetsWeather},
    {L"data", 2, 2, nullptr},
};

} // namespace

int Widgets(Args& args)
{
    static const wchar_t* const ListWord = L"list";
    Args own = args;
    if (own.empty())
        own.push_back(ListWord);
    for (const WidgetsCommand& command : Table) {
        if (!IsWord(own.front(), command.word) || own.size() < command.minCount || own.size() > command.maxCount)
            continue;
        if (!command.handler)
            break;
        return command.handler(own);
    }
    return Usage();
}

std::string FormatTime(const SYSTEMTIME& time)
{
    char text[32];
    snprintf(text, sizeof(text), "%04u-%02u-%02u_%02u:%02u", time.wYear, time.wMonth, time.wDay, time.wHour,
             time.wMinute);
    return text;
}

bool ParseDate(const wchar_t* text, SYSTEMTIME& date)
{
    int year = 0, month = 0, day = 0;
    wchar_t rest = 0;
    if (swscanf(text, L"%d-%d-%d%lc", &year, &month, &day, &rest) != 3)
        return false;
    if (year < 1601 || year > 30827 || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    date = {};
    date.wYear = (WORD)year;
    date.wMonth = (WORD)month;
    date.wDay = (WORD)day;
    return true;
}

bool ReadWholeFile(const wchar_t* path, std::string& bytes)
{
    constexpr DWORD Limit = 8 * 1024 * 1024;
    bytes.clear();
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(file, &size) != FALSE;
    if (ok) {
        const DWORD wanted = size.QuadPart > Limit ? Limit : (DWORD)size.QuadPart;
        bytes.resize(wanted);
        DWORD got = 0;
        ok = wanted == 0 || ReadFile(file, bytes.data(), wanted, &got, nullptr) != FALSE;
        bytes.resize(ok ? got : 0);
    }
    CloseHandle(file);
    return ok;
}

const char* Bit(bool value)
{
    return value ? "1" : "0";
}

} // namespace PlvTest
