/*
 * Plays both shell dialogs with one object that a test sets up beforehand. The code under test
 * passes its options, title, filters, folder and names through the COM methods, which copy them
 * into public fields. Show then hands control to the script, which can change the folder or raise
 * events on the sink, and GetFolder and GetResult turn the path fields into real shell items.
 * Events need a sink, so they belong between Advise and Unadvise.
 */
#pragma once
// A stand-in for the shell's open-file and save-file dialogs: its Show runs the test's script
// (which may raise the events the real one raises), its window is a window of the test, and it
// records what the program set on it.
#include <windows.h>

#include <shobjidl.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace PlvTestSupport {

// Both dialog interfaces derive from IFileDialog, so the object contains that base twice and one
// override of each method serves both. A direct conversion to IFileDialog* or IUnknown* is
// ambiguous and has to go through one side, as Picker does.
class FakeDialog : public IFileOpenDialog, public IFileSaveDialog, public IOleWindow {
public:
    // What Show does; its result is Show's.
    std::function<HRESULT(FakeDialog&)> script;
    HWND window = nullptr;
    std::wstring currentFolder; // what GetFolder reports; empty: no folder
    std::wstring resultPath;    // what GetResult reports
    FILEOPENDIALOGOPTIONS options = 0;
    std::wstring title;
    std::wstring setFolder; // what ShowPicker set with SetFolder
    std::vector<std::pair<std::wstring, std::wstring>> fileTypes; // label and pattern
    std::wstring fileName, defaultExtension;
    // Holds a reference from Advise until Unadvise, and is null outside that span.
    IFileDialogEvents* sink = nullptr;
    bool advised = false, unadvised = false;
    // What the sink answered to QueryInterface when it was advised.
    bool sinkIsUnknown = false, sinkIsEvents = false, sinkRefusesOthers = false;

    // The dialog as the pickers take it (the open dialog's side of the two).
    IFileDialog* Picker() { return static_cast<IFileOpenDialog*>(this); }
    // The sink is used unchecked: call this, and RaiseFolder, while one is advised.
    void RaiseSelection() { sink->OnSelectionChange(Picker()); }
    void RaiseFolder(const std::wstring& folder)
    {
        // Set before the event, so a handler that calls GetFolder from OnFolderChange already gets
        // the new folder.
        currentFolder = folder;
        sink->OnFolderChange(Picker());
    }

    // IUnknown: the fake lives on the test's stack; counting is not its concern.
    IFACEMETHODIMP QueryInterface(REFIID riid, void** object) override
    {
        // IUnknown, IModalWindow and IFileDialog occur more than once among the bases. Answering
        // them all from the open side keeps one IUnknown identity and matches the pointer Picker
        // gives.
        if (riid == IID_IUnknown || riid == IID_IFileDialog || riid == IID_IFileOpenDialog ||
            riid == IID_IModalWindow)
            *object = static_cast<IFileOpenDialog*>(this);
        else if (riid == IID_IFileSaveDialog)
            *object = static_cast<IFileSaveDialog*>(this);
        else if (riid == IID_IOleWindow)
            *object = static_cast<IOleWindow*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        return S_OK;
    }
    IFACEMETHODIMP_(ULONG) AddRef() override { return 2; }
    IFACEMETHODIMP_(ULONG) Release() override { return 1; }

    // With no script the result is the one the real dialog gives when the user cancels.
    IFACEMETHODIMP Show(HWND) override { return script ? script(*this) : HRESULT_FROM_WIN32(ERROR_CANCELLED); }
    IFACEMETHODIMP SetFileTypes(UINT count, const COMDLG_FILTERSPEC* types) override
    {
        fileTypes.clear();
        for (UINT i = 0; i < count; i++)
            fileTypes.emplace_back(types[i].pszName, types[i].pszSpec);
        return S_OK;
    }
    // Here and below, setters that keep nothing answer S_OK so that the caller goes on, while
    // getters with nothing to give answer E_NOTIMPL and leave the out pointer untouched.
    IFACEMETHODIMP SetFileTypeIndex(UINT) override { return S_OK; }
    IFACEMETHODIMP GetFileTypeIndex(UINT*) override { return E_NOTIMPL; }
    IFACEMETHODIMP Advise(IFileDialogEvents* events, DWORD* cookie) override
    {
        void* object = nullptr;
        // The answer has to be the very pointer that was passed, not just a success. A success
        // carries a reference, which the Release below gives back.
        sinkIsUnknown = SUCCEEDED(events->QueryInterface(IID_IUnknown, &object)) && object == events;
        if (object)
            events->Release();
        object = nullptr;
        sinkIsEvents = SUCCEEDED(events->QueryInterface(IID_IFileDialogEvents, &object)) && object == events;
        if (object)
            events->Release();
        // Starts non-null, so the check also proves that a refusing sink writes null, as COM
        // requires.
        object = reinterpret_cast<void*>(1);
        sinkRefusesOthers = events->QueryInterface(IID_IOleWindow, &object) == E_NOINTERFACE && !object;
        sink = events;
        sink->AddRef();
        advised = true;
        *cookie = 7;
        return S_OK;
    }
    IFACEMETHODIMP Unadvise(DWORD cookie) override
    {
        // Takes just the cookie Advise gave, once: a second call finds no sink and gets
        // E_INVALIDARG.
        if (cookie != 7 || !sink)
            return E_INVALIDARG;
        sink->Release();
        sink = nullptr;
        unadvised = true;
        return S_OK;
    }
    IFACEMETHODIMP SetOptions(FILEOPENDIALOGOPTIONS value) override
    {
        options = value;
        return S_OK;
    }
    IFACEMETHODIMP GetOptions(FILEOPENDIALOGOPTIONS* value) override
    {
        *value = options;
        return S_OK;
    }
    IFACEMETHODIMP SetDefaultFolder(IShellItem*) override { return S_OK; }
    IFACEMETHODIMP SetFolder(IShellItem* item) override
    {
        wchar_t* path = nullptr;
        // The path comes from the COM task allocator, so it is copied and then freed. An item
        // without a file system path leaves setFolder as it was.
        if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
            setFolder = path;
            CoTaskMemFree(path);
        }
        return S_OK;
    }
    IFACEMETHODIMP GetFolder(IShellItem** item) override { return ItemOf(currentFolder, item); }
    IFACEMETHODIMP GetCurrentSelection(IShellItem**) override { return E_NOTIMPL; }
    IFACEMETHODIMP SetFileName(LPCWSTR name) override
    {
        fileName = name;
        return S_OK;
    }
    IFACEMETHODIMP GetFileName(LPWSTR*) override { return E_NOTIMPL; }
    IFACEMETHODIMP SetTitle(LPCWSTR text) override
    {
        title = text;
        return S_OK;
    }
    IFACEMETHODIMP SetOkButtonLabel(LPCWSTR) override { return S_OK; }
    IFACEMETHODIMP SetFileNameLabel(LPCWSTR) override { return S_OK; }
    IFACEMETHODIMP GetResult(IShellItem** item) override { return ItemOf(resultPath, item); }
    IFACEMETHODIMP AddPlace(IShellItem*, FDAP) override { return S_OK; }
    IFACEMETHODIMP SetDefaultExtension(LPCWSTR extension) override
    {
        defaultExtension = extension;
        return S_OK;
    }
    IFACEMETHODIMP Close(HRESULT) override { return S_OK; }
    IFACEMETHODIMP SetClientGuid(REFGUID) override { return S_OK; }
    IFACEMETHODIMP ClearClientData() override { return S_OK; }
    IFACEMETHODIMP SetFilter(IShellItemFilter*) override { return S_OK; }
    IFACEMETHODIMP GetResults(IShellItemArray**) override { return E_NOTIMPL; }
    IFACEMETHODIMP GetSelectedItems(IShellItemArray**) override { return E_NOTIMPL; }

    // The save dialog's own part.
    IFACEMETHODIMP SetSaveAsItem(IShellItem*) override { return S_OK; }
    IFACEMETHODIMP SetProperties(IPropertyStore*) override { return S_OK; }
    IFACEMETHODIMP SetCollectedProperties(IPropertyDescriptionList*, BOOL) override { return S_OK; }
    IFACEMETHODIMP GetProperties(IPropertyStore**) override { return E_NOTIMPL; }
    IFACEMETHODIMP ApplyProperties(IShellItem*, IPropertyStore*, HWND, IFileOperationProgressSink*) override
    {
        return E_NOTIMPL;
    }

    IFACEMETHODIMP GetWindow(HWND* found) override
    {
        *found = window;
        return window ? S_OK : E_FAIL;
    }
    IFACEMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

private:
    static HRESULT ItemOf(const std::wstring& path, IShellItem** item)
    {
        *item = nullptr;
        // An empty path gives E_FAIL and a null item. Any other path is resolved by the shell, so
        // one that names nothing on disk gives a failure code instead of an item.
        if (path.empty())
            return E_FAIL;
        return SHCreateItemFromParsingName(path.c_str(), nullptr, IID_PPV_ARGS(item));
    }
};

} // namespace PlvTestSupport
