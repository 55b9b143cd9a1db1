#pragma once
// The clock marks of programs that have a scheduled task: a snapshot of the task markers kept on
// the UI thread, so that painting and measuring never ask Task Scheduler.
#include "programs/ListItem.h"

#include <windows.h>

#include <string>
#include <vector>

namespace PlvSchedule {

// Whether the entry's path, lower-cased, is among the programs that have a task. False for an
// empty path or an empty snapshot.
bool HasTask(const ListItem& entry);

// Takes the posted markers (owned from now on and freed in every case), lower-cases, sorts and
// de-duplicates them; true when they replaced a different snapshot.
bool StoreTaskMarkers(std::vector<std::wstring>* posted);

// The schedule dialog of a program and the refresh of the task list are not built yet: the
// dialog is cancelled at once and the refresh does nothing.
void ScheduleDialog(HWND owner, const std::wstring& name, const std::wstring& target);
void RefreshTaskList();

} // namespace PlvSchedule
