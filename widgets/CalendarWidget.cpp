#include "widgets/Kinds.h"

namespace PlvWidgets {

void PaintCalendar(Live& live, const RECT& body, PaintContext& context)
{
    // The month grid and the event lines come with the calendar's own painter.
    (void)live;
    (void)body;
    (void)context;
}

FetchResult FetchCalendarNow(const Settings& settings, const SYSTEMTIME& windowStart, const SYSTEMTIME& windowEnd,
                             bool allowWindows, bool force)
{
    // No calendar source is read yet: the window comes back empty.
    (void)settings;
    (void)allowWindows;
    (void)force;
    FetchResult result;
    result.isCalendar = true;
    result.windowStart = windowStart;
    result.windowEnd = windowEnd;
    return result;
}

} // namespace PlvWidgets
