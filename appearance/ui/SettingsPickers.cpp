// The file dialogs of the settings commands: a settings file to restore from, one to export to.
#include "appearance/file/SettingsFile.h"

#include "base/dialogs/Dialogs.h"
#include "base/Handles.h"
#include "base/Lang.h"

#include <cwchar>

namespace PlvSettingsFile {

namespace {

// Options are added to what the dialog has already.
bool AddOptions(IFileDialog* dialog, FILEOPENDIALOGOPTIONS added)
{
    FILEOPENDIALOGOPTIONS options = 0;
    // When the present options cannot be read, the added ones are set alone.
    if (FAILED(dialog->GetOptions(&options)))
        options = 0;
    return SUCCEEDED(dialog->SetOptions(options | added));
}

} // namespace

void OfferFileTypes(IFileDialog* dialog)
{
    const COMDLG_FILTERSPEC types[] = {
        {PlvLang::Translate(L"TAVIK Start Menu settings (*.plvset)"), L"*.plvset"},
        {PlvLang::Translate(L"All files (*.*)"), L"*.*"},
    };
    // The 2 must match the number of entries above. The first entry is the one selected at the
    // start.
    dialog->SetFileTypes(2, types);
}

// Only meaningful after the dialog was shown and accepted. The path is written on success alone,
// so a failed pick leaves the caller's value.
bool PickedPath(IFileDialog* dialog, std::wstring& path)
{
    PlvApp::ComPtr<IShellItem> result;
    if (FAILED(dialog->GetResult(&result.p)) || !result)
        return false;
    std::wstring picked = PlvDialogs::FileSystemPath(result.p);
    if (picked.empty())
        return false;
    path = picked;
    return true;
}

// Month and day are padded to two digits, so the names sort by day.
std::wstring ExportFileName(const SYSTEMTIME& day)
{
    wchar_t name[64] = {};
    swprintf(name, 64, L"PLV settings %04u-%02u-%02u.plvset", day.wYear, day.wMonth, day.wDay);
    return name;
}

// False covers Cancel as well as a failure. The options restrict the choice to existing files with
// a real path and keep the process's current directory unchanged.
bool PickRestoreFile(HWND owner, const wchar_t* title, std::wstring& path)
{
    PlvApp::ComPtr<IFileOpenDialog> dialog;
    if (FAILED(PlvDialogs::MakeOpenPicker(&dialog.p)) || !dialog ||
        !AddOptions(dialog.p, FOS_FILEMUSTEXIST | FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR))
        return false;
    dialog->SetTitle(PlvLang::Translate(title));
    OfferFileTypes(dialog.p);
    return SUCCEEDED(PlvDialogs::ShowPicker(dialog.p, owner, L"SettingsRestore")) && PickedPath(dialog.p, path);
}

bool PickExportFile(HWND owner, std::wstring& path)
{
    PlvApp::ComPtr<IFileSaveDialog> dialog;
    if (FAILED(PlvDialogs::MakeSavePicker(&dialog.p)) || !dialog ||
        !AddOptions(dialog.p, FOS_OVERWRITEPROMPT | FOS_NOCHANGEDIR | FOS_FORCEFILESYSTEM))
        return false;
    dialog->SetTitle(PlvLang::Translate(L"Export TAVIK Start Menu Settings"));
    OfferFileTypes(dialog.p);
    // Given without a dot; the dialog adds it to a name typed without an extension.
    dialog->SetDefaultExtension(L"plvset");
    SYSTEMTIME today = {};
    GetLocalTime(&today);
    // Local time, so the suggested name carries the user's own date.
    dialog->SetFileName(ExportFileName(today).c_str());
    return SUCCEEDED(PlvDialogs::ShowPicker(dialog.p, owner, L"SettingsExport")) && PickedPath(dialog.p, path);
}

} // namespace PlvSettingsFile
