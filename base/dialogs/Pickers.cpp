// The shell's file and folder pickers, each reopening in its last folder and at its last place.
#include "base/dialogs/Dialogs.h"
#include "base/Handles.h"
#include "base/Lang.h"
#include "base/Places.h"
#include "base/Registry.h"
#include "base/Settings.h"

#include <commctrl.h>

namespace PlvDialogs {

namespace {

// Runs the shell's open and save dialogs and keeps, in the registry, the folder and window
// rectangle of each picker name. ShowPicker reads the saved place, hands it to an Events object
// and advises the dialog of it. The first event that can reach the dialog's window subclasses it,
// and from then on PickerSubclassProc applies the saved rectangle and records each move. When Show
// returns, SavePlace writes the results, and only then may the Events object be released. The
// functions held in static variables stand in for the shell dialogs and the screen layout during
// tests.
constexpr UINT_PTR PickerSubclassId = 1;

// Built at first use, so a test may set it at any time; while it is empty, MakeOpenPicker creates
// the real dialog.
PickerMaker& TestMaker()
{
    static PickerMaker maker;
    return maker;
}

SavePickerMaker& TestSaveMaker()
{
    static SavePickerMaker maker;
    return maker;
}

std::function<std::wstring()>& TestLayout()
{
    static std::function<std::wstring()> layout;
    return layout;
}

std::wstring LayoutNow()
{
    return TestLayout() ? TestLayout()() : PlvPlaces::ScreenLayoutKey();
}

// The rectangle is stored per picker and per screen layout, while the folder sits directly under
// PickerKey and is shared by all layouts.
std::wstring PlaceKey(const wchar_t* name, const std::wstring& layout)
{
    return PlvPlaces::PlacesKeyFor(PickerKey(name), layout);
}

// A window may hang partly off the screen as long as its middle is on a monitor. With x = -700 and
// width = 800 the centre is at -300, which is refused when no monitor lies there.
bool CentreOnAMonitor(const PickerPlace& place)
{
    POINT centre = {place.x + place.width / 2, place.y + place.height / 2};
    return MonitorFromPoint(centre, MONITOR_DEFAULTTONULL) != nullptr;
}

bool IsDirectory(const std::wstring& path)
{
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so without the first test
    // a missing path would pass as a folder.
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

// Gives an empty text for a null item and for one with no file system path, such as a virtual
// folder; callers read empty as "no path".
std::wstring FileSystemPath(IShellItem* item)
{
    wchar_t* path = nullptr;
    if (!item || FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) || !path)
        return {};
    std::wstring text = path;
    // The shell allocates the name and leaves freeing it to the caller, hence the copy first.
    CoTaskMemFree(path);
    return text;
}

// The picker's event sink: follows the folder it shows and the rectangle of its window.
class Events : public IFileDialogEvents {
public:
    // Both keys are fixed at opening, so the rectangle goes back to the key it was read from even
    // if the screens change meanwhile.
    Events(const wchar_t* name, const std::wstring& layout, const PickerPlace& saved)
        : pickerKey(PickerKey(name)), placeKey(PlaceKey(name, layout)), layout(layout), saved(saved)
    {
    }

    IFACEMETHODIMP QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IFileDialogEvents) {
            *object = static_cast<IFileDialogEvents*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    IFACEMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&count)); }
    IFACEMETHODIMP_(ULONG) Release() override
    {
        // The new count is kept in a local because the member is gone after the delete.
        LONG left = InterlockedDecrement(&count);
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }
    IFACEMETHODIMP OnFileOk(IFileDialog*) override { return S_OK; }
    IFACEMETHODIMP OnFolderChanging(IFileDialog*, IShellItem*) override { return S_OK; }
    IFACEMETHODIMP OnFolderChange(IFileDialog* dialog) override
    {
        if (!window)
            AttachToWindow(dialog);
        std::wstring folder = DialogFolder(dialog);
        // A folder without a path leaves the last real one remembered.
        if (!folder.empty())
            currentFolder = folder;
        return S_OK;
    }
    IFACEMETHODIMP OnSelectionChange(IFileDialog* dialog) override
    {
        if (!window)
            AttachToWindow(dialog);
        return S_OK;
    }
    IFACEMETHODIMP OnShareViolation(IFileDialog*, IShellItem*, FDE_SHAREVIOLATION_RESPONSE*) override { return S_OK; }
    IFACEMETHODIMP OnTypeChange(IFileDialog*) override { return S_OK; }
    IFACEMETHODIMP OnOverwrite(IFileDialog*, IShellItem*, FDE_OVERWRITE_RESPONSE*) override { return S_OK; }

    // Any failure here leaves the window member null, so the next folder or selection change tries
    // again.
    void AttachToWindow(IFileDialog* dialog)
    {
        PlvApp::ComPtr<IOleWindow> ole;
        HWND found = nullptr;
        if (FAILED(dialog->QueryInterface(IID_PPV_ARGS(&ole.p))) || FAILED(ole->GetWindow(&found)) || !found)
            return;
        // The subclass holds a bare pointer without a reference, so it must be removed before this
        // object dies; SavePlace and WM_NCDESTROY both do that.
        if (!SetWindowSubclass(found, PickerSubclassProc, PickerSubclassId, reinterpret_cast<DWORD_PTR>(this)))
            return;
        window = found;
        // A window still hidden would be moved again by the shell as it is shown, so its placing
        // waits for that moment; a visible one is moved at once.
        if (!IsWindowVisible(window))
            placePending = true;
        else if (saved.valid && CentreOnAMonitor(saved))
            SetWindowPos(window, nullptr, saved.x, saved.y, saved.width, saved.height, SWP_NOZORDER | SWP_NOACTIVATE);
        TakeRect();
    }

    void TakeRect()
    {
        if (GetWindowRect(window, &rect))
            rectValid = true;
    }

    // Call once Show has returned. If the window is already destroyed, the rectangle last taken is
    // used. The folder is written even after a cancel, because it follows browsing and not the
    // choice made.
    void SavePlace()
    {
        if (window && IsWindow(window)) {
            // A maximised or minimised picker keeps the normal rectangle it had before.
            if (!IsIconic(window) && !IsZoomed(window))
                TakeRect();
            RemoveWindowSubclass(window, PickerSubclassProc, PickerSubclassId);
            window = nullptr;
        }
        // A rectangle of the old screens must not land among the new layout's places. Write
        // failures only mean the next picker opens where the shell puts it.
        if (rectValid && LayoutNow() == layout) {
            (void)PlvPlaces::WriteDword(placeKey, L"X", static_cast<DWORD>(rect.left));
            (void)PlvPlaces::WriteDword(placeKey, L"Y", static_cast<DWORD>(rect.top));
            (void)PlvPlaces::WriteDword(placeKey, L"W", static_cast<DWORD>(rect.right - rect.left));
            (void)PlvPlaces::WriteDword(placeKey, L"H", static_cast<DWORD>(rect.bottom - rect.top));
        }
        // The size is in bytes and includes the closing null: a folder of 6 characters gives (6 +
        // 1) * 2 = 14.
        if (!currentFolder.empty())
            (void)RegSetKeyValueW(HKEY_CURRENT_USER, pickerKey.c_str(), L"Folder", REG_SZ, currentFolder.c_str(),
                                  static_cast<DWORD>((currentFolder.size() + 1) * sizeof(wchar_t)));
    }

    // Starts at one for the reference ShowPicker holds and gives up at its end.
    LONG count = 1;
    std::wstring pickerKey;
    std::wstring placeKey;
    std::wstring layout;
    PickerPlace saved;
    HWND window = nullptr;
    RECT rect = {};
    bool rectValid = false;
    bool placePending = false;
    std::wstring currentFolder;

private:
    // Private, so that only Release can end the object.
    virtual ~Events() = default;
};

LRESULT CALLBACK PickerSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                    DWORD_PTR data)
{
    auto* events = reinterpret_cast<Events*>(data);
    switch (message) {
    // This message comes before the change takes effect, so what is written into the structure
    // decides where the window lands.
    case WM_WINDOWPOSCHANGING: {
        auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
        if ((pos->flags & SWP_SHOWWINDOW) && events->placePending) {
            // Cleared whether or not the place is usable: only the first showing is corrected, and
            // later moves are left alone.
            events->placePending = false;
            // The shell places its window while showing it; the saved place wins.
            if (events->saved.valid && CentreOnAMonitor(events->saved)) {
                pos->x = events->saved.x;
                pos->y = events->saved.y;
                pos->cx = events->saved.width;
                pos->cy = events->saved.height;
                // With these flags set, the position and size just written would be ignored.
                pos->flags &= ~static_cast<UINT>(SWP_NOSIZE | SWP_NOMOVE);
            }
        }
        break;
    }
    case WM_WINDOWPOSCHANGED:
        if (!IsIconic(window) && !IsZoomed(window))
            events->TakeRect();
        break;
    case WM_NCDESTROY:
        // The window's last message: clearing the member keeps SavePlace away from a dead handle,
        // and DefSubclassProc below still passes the message on.
        RemoveWindowSubclass(window, PickerSubclassProc, PickerSubclassId);
        events->window = nullptr;
        break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

std::wstring PickerKey(const wchar_t* name)
{
    return std::wstring(PlvSettings::ProgramKey) + L"\\Pickers\\" + (name ? name : L"");
}

PickerPlace ReadPickerPlace(const wchar_t* name)
{
    PickerPlace place;
    std::wstring key = PlaceKey(name, LayoutNow());
    // The place is valid only if both position and size were read; a partial read may leave some
    // numbers filled, so look at valid first.
    place.valid = PlvPlaces::ReadXY(key, place.x, place.y) && PlvPlaces::ReadWH(key, place.width, place.height);
    if (!PlvRegistry::ReadString(PickerKey(name), L"Folder", place.folder))
        place.folder.clear();
    return place;
}

std::wstring DialogFolder(IFileDialog* dialog)
{
    PlvApp::ComPtr<IShellItem> folder;
    if (!dialog || FAILED(dialog->GetFolder(&folder.p)))
        return {};
    return FileSystemPath(folder.p);
}

HRESULT ShowPicker(IFileDialog* dialog, HWND owner, const wchar_t* name)
{
    // Taken before the dialog opens, so that SavePlace can tell whether the screens changed while
    // it was up.
    std::wstring layout = LayoutNow();
    PickerPlace place = ReadPickerPlace(name);
    // SetFolder, not SetDefaultFolder: the picker opens there whatever it would choose itself.
    if (!place.folder.empty() && IsDirectory(place.folder)) {
        PlvApp::ComPtr<IShellItem> item;
        if (SUCCEEDED(SHCreateItemFromParsingName(place.folder.c_str(), nullptr, IID_PPV_ARGS(&item.p))))
            dialog->SetFolder(item.p);
    }
    auto* events = new Events(name, layout, place);
    DWORD cookie = 0;
    HRESULT advised = dialog->Advise(events, &cookie);
    HRESULT shown = dialog->Show(owner);
    // If Advise failed, the picker still works, but no event arrives and SavePlace finds nothing
    // to write.
    if (SUCCEEDED(advised))
        dialog->Unadvise(cookie);
    // Must come before Release, as it takes off the subclass that points at this object.
    events->SavePlace();
    events->Release();
    return shown;
}

// Returns false for a cancel as well as for a failure, and changes the path only on success.
bool PickPath(HWND owner, bool folder, const wchar_t* title, const wchar_t* name, std::wstring& path)
{
    PlvApp::ComPtr<IFileOpenDialog> dialog;
    if (FAILED(MakeOpenPicker(&dialog.p)) || !dialog)
        return false;
    // The dialog's own default options are kept and added to; if they can't be read, only the ones
    // below apply.
    FILEOPENDIALOGOPTIONS options = 0;
    if (FAILED(dialog->GetOptions(&options)))
        options = 0;
    // A file is taken as itself: a chosen shortcut is returned as the shortcut, not its target.
    options |= folder ? FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR
                      : FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST | FOS_NOCHANGEDIR |
                            FOS_NODEREFERENCELINKS;
    if (FAILED(dialog->SetOptions(options)))
        return false;
    dialog->SetTitle(PlvLang::Translate(title));
    if (FAILED(ShowPicker(dialog.p, owner, name)))
        return false;
    PlvApp::ComPtr<IShellItem> result;
    if (FAILED(dialog->GetResult(&result.p)))
        return false;
    std::wstring chosen = FileSystemPath(result.p);
    if (chosen.empty())
        return false;
    path = chosen;
    return true;
}

HRESULT MakeOpenPicker(IFileOpenDialog** dialog)
{
    *dialog = nullptr;
    return TestMaker() ? TestMaker()(dialog)
                       : CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(dialog));
}

HRESULT MakeSavePicker(IFileSaveDialog** dialog)
{
    *dialog = nullptr;
    return TestSaveMaker() ? TestSaveMaker()(dialog)
                           : CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(dialog));
}

void SetSavePickerMakerForTests(SavePickerMaker maker)
{
    TestSaveMaker() = std::move(maker);
}

void SetPickerMakerForTests(PickerMaker maker)
{
    TestMaker() = std::move(maker);
}

void SetPickerLayoutForTests(std::function<std::wstring()> layout)
{
    TestLayout() = std::move(layout);
}

} // namespace PlvDialogs
