// -test widgets ics FILE [FROM TO]: reads a calendar file as the calendar widget would and prints its events.
#include "diagnostics/WidgetsCommands.h"

#include "webdata/Ics.h"

namespace PlvTest {

namespace {

constexpr uint64_t MaxEvents = 500;
constexpr int64_t DefaultDays = 31;

} // namespace

int WidgetsIcs(Args& args)
{
    if (args.size() == 3)
        return Usage();
    std::string bytes;
    if (!ReadWholeFile(args[1], bytes)) {
        Print("read=0");
        return 1;
    }
    SYSTEMTIME from{}, to{};
    if (args.size() == 4) {
        if (!ParseDate(args[2], from) || !ParseDate(args[3], to))
            return Usage();
    } else {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        const int64_t today = PlvIcs::DaysFromCivil(now.wYear, now.wMonth, now.wDay);
        if (!PlvIcs::SecondsToSystemTime(today * 86400, from) ||
            !PlvIcs::SecondsToSystemTime((today + DefaultDays) * 86400, to))
            return 1; // a clock outside SYSTEMTIME's years cannot happen on a running system
    }
    std::vector<PlvIcs::Event> events;
    std::wstring error;
    const bool ok = PlvIcs::ReadCalendar(bytes, from, to, MaxEvents, events, &error);
    Print("ok=%s events=%d error=%s", Bit(ok), static_cast<int>(events.size()), Ascii(error).c_str());
    for (const PlvIcs::Event& event : events)
        Print("event start=%s end=%s allday=%s summary=%s", FormatTime(event.start).c_str(),
              FormatTime(event.end).c_str(), Bit(event.allDay), Ascii(event.summary).c_str());
    return ok ? 0 : 1;
}

} // namespace PlvTest
