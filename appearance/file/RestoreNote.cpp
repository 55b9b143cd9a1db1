#include "appearance/file/RestoreNote.h"

#include "base/Lang.h"
#include "base/Registry.h"
#include "base/Settings.h"

#include <tlhelp32.h>

#include <cwchar>
#include <vector>

namespace PlvSettingsFile {

namespace {

// Beside the settings, not among them: neither a restore's deletion nor an export touches it.
const wchar_t NoteValue[] = L"RestoreNote";
const wchar_t Merged[] = L"merge";
const wchar_t Replaced[] = L"overwrite";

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
    const LSTATUS gone = RegDeleteKeyValueW(HKEY_CURRENT_USER, PlvSettings::ProgramKey, NoteValue);
    // Told only once it is gone: a record that stays would be told again at the next start.
    if (gone != ERROR_SUCCESS || read != ERROR_SUCCESS || items.size() != 4 || parent == 0)
        return false;
    wchar_t* end = nullptr;
    const unsigned long writer = wcstoul(items[0].c_str(), &end, 10);
    if (!end || *end != L'\0' || writer != parent || (items[1] != Merged && items[1] != Replaced))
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
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    const DWORD self = GetCurrentProcessId();
    DWORD parent = 0;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == self) {
            parent = entry.th32ParentProcessID;
            break;
        }
    }
    CloseHandle(snapshot);
    return parent;
}

} // namespace PlvSettingsFile
