#include "appearance/file/RestoreNote.h"

#include "base/Lang.h"
#include "base/Registry.h"
#include "base/Settings.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cwchar>
#include <vector>

namespace PlvSettingsFile {

namespace {

// Beside the settings, not among them: neither a restore's deletion nor an export touches it.
const wchar_t NoteValue[] = L"RestoreNote";
const wchar_t Merged[] = L"merge";
const wchar_t Replaced[] = L"overwrite";

// The writer's process id as the record holds it; 0 is no process.
bool ReadWriter(const std::wstring& text, DWORD& writer)
{
    wchar_t* end = nullptr;
    const unsigned long id = wcstoul(text.c_str(), &end, 10);
    if (text.empty() || !end || *end != L'\0' || id == 0)
        return false;
    writer = static_cast<DWORD>(id);
    return true;
}

// The system's processes at this moment; none when they cannot be listed.
std::vector<PROCESSENTRY32W> Processes()
{
    std::vector<PROCESSENTRY32W> processes;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return processes;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        processes.push_back(entry);
    CloseHandle(snapshot);
    return processes;
}

// Whether the copy a record is for may still take it: its writer runs (the copy may not be started
// yet) or a process that the writer started does (the copy may not have looked yet). When the
// processes cannot be listed the record is kept: a record kept too long is replaced by the next
// restore, one dropped too early is never told.
bool CopyMayCome(DWORD writer)
{
    const std::vector<PROCESSENTRY32W> processes = Processes();
    return processes.empty() || std::any_of(processes.begin(), processes.end(), [&](const PROCESSENTRY32W& entry) {
               return entry.th32ProcessID == writer || entry.th32ParentProcessID == writer;
           });
}

} // namespace

bool LeaveRestoreNote(const RestoreNote& note)
{
    if (note.file.empty() || note.backup.empty())
        return false;
    // One value holds it all: a record is there whole or not at all.
    return PlvRegistry::WriteMultiString(PlvSettings::ProgramKey, NoteValue,
                                         {std::to_wstring(GetCurrentProcessId()), note.merged ? Merged : Replaced,
                                          note.file, note.backup});
}

void DropRestoreNote()
{
    RegDeleteKeyValueW(HKEY_CURRENT_USER, PlvSettings::ProgramKey, NoteValue); // already gone is fine
}

bool TakeRestoreNote(DWORD parent, RestoreNote& note)
{
    note = RestoreNote();
    std::vector<std::wstring> items;
    const long read = PlvRegistry::ReadMultiStringStatus(PlvSettings::ProgramKey, NoteValue, items);
    if (read == ERROR_FILE_NOT_FOUND)
        return false;
    DWORD writer = 0;
    const bool whole = read == ERROR_SUCCESS && items.size() == 4 && ReadWriter(items[0], writer) &&
                       (items[1] == Merged || items[1] == Replaced);
    // A floating copy started while a menu restarts finds the record before the restarted copy
    // does: it is left to that copy as long as it may still come.
    if (whole && writer != parent && CopyMayCome(writer))
        return false;
    const LSTATUS gone = RegDeleteKeyValueW(HKEY_CURRENT_USER, PlvSettings::ProgramKey, NoteValue);
    // Told only once it is gone: a record that stays would be told again at the next start.
    if (gone != ERROR_SUCCESS || !whole || writer != parent)
        return false;
    note.merged = items[1] == Merged;
    note.file = items[2];
    note.backup = items[3];
    return true;
}

std::wstring RestoreNoteText(const RestoreNote& note)
{
    return PlvLang::Format(note.merged ? L"The settings were merged from \"%1\".\n\nThe settings of before are kept "
                                         L"in \"%2\"."
                                       : L"The settings were restored from \"%1\".\n\nThe settings of before are kept "
                                         L"in \"%2\".",
                           note.file, note.backup);
}

DWORD ParentProcessId()
{
    const DWORD self = GetCurrentProcessId();
    for (const PROCESSENTRY32W& entry : Processes()) {
        if (entry.th32ProcessID == self)
            return entry.th32ParentProcessID;
    }
    return 0;
}

} // namespace PlvSettingsFile
