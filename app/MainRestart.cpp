// A new copy of the program in place of this one, and the settings file's export and restore
// around it.
#include "app/MainWindow.h"

#include "app/MainSeams.h"
#include "appearance/file/RestoreNote.h"
#include "appearance/file/SettingsFile.h"
#include "base/App.h"
#include "base/Lang.h"
#include "base/Text.h"
#include "listview/Popups.h"

namespace {

constexpr size_t SkippedShown = 10;

// Two line breaks, the heading and the first ten of the names; empty without names.
std::wstring NamesNote(const wchar_t* heading, const std::vector<std::wstring>& names)
{
    if (names.empty())
        return {};
    std::wstring note = L"\n\n";
    note += PlvLang::Translate(heading);
    for (size_t i = 0; i < names.size() && i < SkippedShown; i++)
        note += L"\n  " + PlvText::BidiInert(names[i]); // the file's own text
    if (names.size() > SkippedShown)
        note += L"\n  ...";
    return note;
}

// What the file holds beyond the settings it changes, and the values it gives more than once.
std::wstring SkippedNote(const std::vector<std::wstring>& skipped, const std::vector<std::wstring>& twice)
{
    return NamesNote(L"Not TAVIK Start Menu settings, skipped:", skipped) +
           NamesNote(L"Given more than once in the file; the last one is taken:", twice);
}

} // namespace

bool MainWindow::Restart(const std::wstring& reason)
{
    SavePlace();
    wchar_t path[MAX_PATH] = {};
    const DWORD length = PlvMainSeams::ModulePath(path, MAX_PATH);
    DWORD error = GetLastError();
    std::wstring command = L"\"" + std::wstring(path, length < MAX_PATH ? length : 0) + L"\"" +
                           (floating ? L" -float" : L" -restarted");
    if (!floating)
        exiting = true; // WM_CLOSE now ends the menu instead of hiding it
    // A path cut off at the buffer's end is no path: GetModuleFileNameW has said why.
    if (length > 0 && length < MAX_PATH) {
        PROCESS_INFORMATION process = {};
        if (PlvMainSeams::StartProcess(path, command.data(), &process)) {
            PlvMainSeams::CloseProcessHandle(process.hThread);
            PlvMainSeams::CloseProcessHandle(process.hProcess);
            PostMessageW(hwnd, WM_CLOSE, 0, 0);
            return true;
        }
        error = GetLastError();
    }
    const std::wstring text = PlvLang::Format(
        L"TAVIK Start Menu could not restart (Windows error %1).\n\n%2 Close TAVIK Start Menu and start it again.",
        std::to_wstring(error), reason);
    PlvMainSeams::Box(hwnd, text, PlvApp::ProductName, MB_OK | MB_ICONWARNING);
    return false;
}

void MainWindow::ExportSettings()
{
    PlvList::CancelAll();
    std::wstring path;
    if (!PlvMainSeams::PickExportFile(hwnd, path))
        return;
    // The file carries the window where it is now.
    SavePlace();
    std::wstring error;
    if (PlvSettingsFile::Export(path, error))
        PlvMainSeams::Box(hwnd, PlvLang::Format(L"The settings were saved in \"%1\".", path), PlvApp::ProductName,
                          MB_OK | MB_ICONINFORMATION);
    else
        PlvMainSeams::Box(hwnd, error, PlvApp::ProductName, MB_OK | MB_ICONWARNING);
}

void MainWindow::RestoreSettings(bool merge)
{
    PlvList::CancelAll();
    std::wstring path;
    if (!PlvMainSeams::PickRestoreFile(hwnd,
                                       merge ? L"Restore TAVIK Start Menu Settings (Merge)"
                                             : L"Restore TAVIK Start Menu Settings (Overwrite)",
                                       path))
        return;
    std::wstring text;
    std::wstring error;
    std::vector<PlvSettingsFile::SettingValue> values;
    std::vector<std::wstring> skipped;
    // A file the menu could not show is refused before any question about it.
    if (!PlvSettingsFile::ReadFile(path, text, error) || !PlvSettingsFile::Parse(text, values, skipped, error) ||
        !PlvSettingsFile::WidgetsFit(values, error)) {
        PlvMainSeams::Box(hwnd, error + L"\n\n" + PlvLang::Translate(L"Nothing was changed."), PlvApp::ProductName,
                          MB_OK | MB_ICONWARNING);
        return;
    }
    const std::wstring note = SkippedNote(skipped, PlvSettingsFile::GivenTwice(values));
    // Held from the look at the settings that the plan and the question are made from until the
    // last write: another copy's restore or merge meanwhile would be undone by this one's.
    PlvSettingsFile::ChangeLock lock;
    if (!lock.Take(0, error)) {
        PlvMainSeams::Box(hwnd, error, PlvApp::ProductName, MB_OK | MB_ICONWARNING);
        return;
    }
    std::wstring backupPath;
    bool done = false;
    if (merge) {
        const PlvSettingsFile::SettingsMergePlan plan = PlvSettingsFile::Differences(values);
        std::vector<bool> ticks(plan.conflicts.size(), false);
        if (!plan.conflicts.empty()) {
            // The dialog lists only the conflicts: what the file holds beyond the settings is told first.
            if (!note.empty())
                PlvMainSeams::Box(hwnd, note.substr(2), PlvApp::ProductName, MB_OK | MB_ICONINFORMATION);
            if (!PlvMainSeams::MergeDialog(hwnd, plan.conflicts, ticks))
                return;
        } else {
            const std::wstring question =
                PlvLang::Translate(L"Merge the file's settings with the current ones?\n\nNothing is removed; a copy "
                                   L"of the current settings is saved first.") +
                note;
            if (PlvMainSeams::Box(hwnd, question, PlvApp::ProductName, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) !=
                IDYES)
                return;
        }
        done = PlvSettingsFile::Merge(plan, ticks, backupPath, error);
    } else {
        std::wstring question =
            PlvLang::Translate(L"Replace EVERY TAVIK Start Menu setting by the file's?\n\nA copy of the current "
                               L"settings is saved first (Backups, in your local application data).") +
            note;
        // A file that would leave few or no settings is more often a mistake than a wish.
        const size_t now = PlvSettingsFile::Collect().size();
        if (PlvSettingsFile::FarFewer(values.size(), now))
            question = PlvLang::Format(L"The file holds %1 settings; there are %2 now.", std::to_wstring(values.size()),
                                       std::to_wstring(now)) +
                       L"\n\n" + question;
        if (PlvMainSeams::Box(hwnd, question, PlvApp::ProductName, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
            return;
        done = PlvSettingsFile::Restore(values, backupPath, error);
    }
    if (!done) {
        PlvMainSeams::Box(hwnd, error, PlvApp::ProductName, MB_OK | MB_ICONWARNING);
        // Without a backup nothing was written; after one, what was written stands (or was put
        // back) and the program starts again on it.
        if (backupPath.empty())
            return;
    }
    PlvSettingsFile::FitWindowPlaces();
    // The places just restored are the ones the new process opens at, not this window's.
    placeFrozen = true;
    // The new copy says what was done once its window is up; when no record can be left for it,
    // this one says it now.
    const PlvSettingsFile::RestoreNote restored{merge, path, backupPath};
    const bool noted = done && PlvSettingsFile::LeaveRestoreNote(restored);
    if (done && !noted)
        PlvMainSeams::Box(hwnd, PlvSettingsFile::RestoreNoteText(restored), PlvApp::ProductName,
                          MB_OK | MB_ICONINFORMATION);
    // A restart that fails has said so with the reason: no copy will take the record.
    if (!Restart(PlvLang::Translate(L"The settings are restored.")) && noted)
        PlvSettingsFile::DropRestoreNote();
}

bool MainWindow::TellRestored(DWORD parent)
{
    PlvSettingsFile::RestoreNote note;
    if (!PlvSettingsFile::TakeRestoreNote(parent, note))
        return false;
    PlvMainSeams::Box(hwnd, PlvSettingsFile::RestoreNoteText(note), PlvApp::ProductName, MB_OK | MB_ICONINFORMATION);
    return true;
}
