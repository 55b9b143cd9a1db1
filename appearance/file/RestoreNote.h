#pragma once
// What a restore or merge of the settings leaves for the copy of the program that its restart starts:
// the file the settings came from and the backup of those of before, told once when the new copy's
// window is up. The record is one registry value beside the settings, outside what a settings file
// carries, written whole and taken away before it is told.
#include <windows.h>

#include <string>

namespace PlvSettingsFile {

struct RestoreNote {
    bool merged = false; // a merge; otherwise a restore that replaced the settings
    std::wstring file;   // the settings file restored or merged from
    std::wstring backup; // the automatic backup of the settings of before
};

// Writes the record with this process's id: only a copy that this process starts tells it.
[[nodiscard]] bool LeaveRestoreNote(const RestoreNote& note);
// Deletes the record: a restart that started no copy leaves none behind.
void DropRestoreNote();
// Takes the record away. True with its note when it was left by the process parent (the one that
// started this copy) and is gone now, so that it is never told twice. Another process's record is
// left alone while its writer or a process the writer started runs (its copy may still come for
// it), and deleted untold once neither does; a record not whole is deleted untold, and one that
// cannot be deleted is not told either.
[[nodiscard]] bool TakeRestoreNote(DWORD parent, RestoreNote& note);
// What the new copy tells: the file, and where the settings of before are kept.
std::wstring RestoreNoteText(const RestoreNote& note);
// The id of the process that started this one; 0 when it cannot be found.
DWORD ParentProcessId();

} // namespace PlvSettingsFile
