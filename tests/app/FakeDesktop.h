/*
 * Answers the monitor queries of PlvScreen::Desktop from a fixed list, so placement code can be
 * run against any arrangement of screens. FromPoint and FromRect give out handles made from list
 * positions, and Info, Dpi and Geometry turn them back into entries through Find. What hits no
 * monitor goes to Fallback, which follows the MONITOR_DEFAULTTO flags. WithStart prepares an entry
 * before the list is handed to the constructor.
 */
#pragma once
// Synthetic screens for the placement rules: monitors with their work areas, DPIs and taskbars.
#include "base/Screen.h"

#include <climits>
#include <vector>

namespace PlvTestScreens {

struct FakeMonitor {
    RECT rect;
    RECT work;
    bool primary = false;
    UINT dpi = 96;
    bool hasTaskbar = true;
    PlvScreen::TaskbarGeometry geometry; // WorkArea is filled from work
};

class FakeDesktop : public PlvScreen::Desktop {
public:
    explicit FakeDesktop(std::vector<FakeMonitor> monitors, UINT systemDpi = 96)
        : monitors_(std::move(monitors)), systemDpi_(systemDpi)
    {
        // Replaces any WorkArea set by the caller, so that Info and Geometry report the same one.
        for (FakeMonitor& m : monitors_)
            m.geometry.WorkArea = m.work;
    }

    // The added one keeps the first monitor's handle from being null, which means no monitor.
    static HMONITOR Handle(size_t index) { return reinterpret_cast<HMONITOR>(index + 1); }

    HMONITOR FromPoint(POINT point, DWORD flags) const override
    {
        for (size_t i = 0; i < monitors_.size(); i++) {
            // PtInRect leaves out the right and bottom edges, so x = 1920 belongs to a monitor
            // starting there, not to one ending there.
            if (PtInRect(&monitors_[i].rect, point))
                return Handle(i);
        }
        RECT dot = {point.x, point.y, point.x + 1, point.y + 1};
        return Fallback(dot, flags);
    }
    HMONITOR FromRect(const RECT& rect, DWORD flags) const override
    {
        long best = 0;
        HMONITOR found = nullptr;
        for (size_t i = 0; i < monitors_.size(); i++) {
            RECT common = {};
            if (IntersectRect(&common, &monitors_[i].rect, &rect)) {
                long area = (common.right - common.left) * (common.bottom - common.top);
                // The comparison is strict, so of two equal overlaps the earlier monitor in the
                // list wins.
                if (area > best) {
                    best = area;
                    found = Handle(i);
                }
            }
        }
        return found ? found : Fallback(rect, flags);
    }
    bool Info(HMONITOR monitor, MONITORINFO& info) const override
    {
        const FakeMonitor* m = Find(monitor);
        if (!m)
            return false;
        info.rcMonitor = m->rect;
        info.rcWork = m->work;
        info.dwFlags = m->primary ? MONITORINFOF_PRIMARY : 0;
        return true;
    }
    UINT Dpi(HMONITOR monitor) const override
    {
        const FakeMonitor* m = Find(monitor);
        return m ? m->dpi : 96;
    }
    UINT SystemDpi() const override { return systemDpi_; }
    bool Geometry(HMONITOR monitor, PlvScreen::TaskbarGeometry& geometry) const override
    {
        const FakeMonitor* m = Find(monitor);
        if (!m || !m->hasTaskbar)
            return false;
        geometry = m->geometry;
        return true;
    }

private:
    const FakeMonitor* Find(HMONITOR monitor) const
    {
        // Undoes Handle: a null handle gives 0 and fails the range check, as does one past the end
        // of the list.
        size_t index = reinterpret_cast<size_t>(monitor);
        return index >= 1 && index <= monitors_.size() ? &monitors_[index - 1] : nullptr;
    }
    HMONITOR Fallback(const RECT& rect, DWORD flags) const
    {
        if (flags == MONITOR_DEFAULTTONULL || monitors_.empty())
            return nullptr;
        // When no monitor is marked primary, the search goes on to the nearest one.
        if (flags == MONITOR_DEFAULTTOPRIMARY) {
            for (size_t i = 0; i < monitors_.size(); i++) {
                if (monitors_[i].primary)
                    return Handle(i);
            }
        }
        long best = LONG_MAX;
        size_t nearest = 0;
        for (size_t i = 0; i < monitors_.size(); i++) {
            const RECT& m = monitors_[i].rect;
            // The gap on each axis is 0 where the spans overlap and 1 where they only touch. For a
            // monitor from 0 to 1920, a rectangle starting at 2000 gives 2000 - 1920 + 1 = 81.
            long dx = rect.right <= m.left ? m.left - rect.right + 1 : rect.left >= m.right ? rect.left - m.right + 1 : 0;
            long dy = rect.bottom <= m.top ? m.top - rect.bottom + 1 : rect.top >= m.bottom ? rect.top - m.bottom + 1 : 0;
            // Distance is the sum of both gaps, not the straight line; a tie keeps the earlier
            // monitor.
            if (dx + dy < best) {
                best = dx + dy;
                nearest = i;
            }
        }
        return Handle(nearest);
    }

    std::vector<FakeMonitor> monitors_;
    UINT systemDpi_;
};

// The Start button's rectangle set on a monitor's taskbar.
inline FakeMonitor WithStart(FakeMonitor monitor, int edge, RECT start)
{
    // Changes its own copy, so one base monitor can serve several cases.
    monitor.geometry.Edge = edge;
    monitor.geometry.HasStart = true;
    monitor.geometry.Start = start;
    return monitor;
}

} // namespace PlvTestScreens
