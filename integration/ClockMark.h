#pragma once
// The small clock drawn on items that have a scheduled task: a face showing three o'clock.
#include <windows.h>

namespace PlvSchedule {

struct ClockMarkShape {
    RECT box = {};      // the circle's box, right and bottom exclusive
    POINT centre = {};
    POINT minuteEnd = {}; // straight up from the centre
    POINT hourEnd = {};   // straight right from the centre
    int penWidth = 1;
};

// The mark with its left edge at left and its centre at centreY; a DPI of 0 or less counts as 96.
ClockMarkShape ClockMarkAt(int left, int centreY, int dpi);
// The room a list row leaves for the mark: 16 px scaled.
int ClockMarkWidth(int dpi);
// Draws it in the accent colour of the main window's palette.
void DrawClockMark(HDC dc, int left, int centreY, int dpi);

} // namespace PlvSchedule
