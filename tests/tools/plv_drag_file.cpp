// Another program's file drag, for the drop tests: shows a small window and, when the left button
// is pressed on it, drags the file out with OLE as the shell would (CF_HDROP, copy or link).
//   plv_drag_file.exe PATH X Y
// The window is 120 x 120 at screen point X,Y. Exit code: the effect the drop target took (0 for
// none) after a drop, 90 when the drag was cancelled, 91 when it failed, 92 when no press came
// within 30 s, 2 for bad arguments.
#include <windows.h>
#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstring>
#include <cwchar>
#include <string>

namespace {

// Set by main before the window exists and read by FileData::GetData when the drop target asks for
// the path.
std::wstring dragged;
// Starts as the answer for no press, so the timer only has to end the message loop. A press
// replaces it with the outcome of the drag.
int exitCode = 92;

// Lives on the stack of WindowProc for the length of DoDragDrop, so Release counts down but never
// deletes. The count starts at 1 for that owner.
class FileData final : public IDataObject {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(InterlockedDecrement(&references_)); }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (QueryGetData(format) != S_OK)
            return DV_E_FORMATETC;
        // Two extra characters: one ends the path, the other ends the list of files. For C:\a.txt,
        // 8 characters, that is 20 + (8 + 2) * 2 = 40 bytes.
        const size_t bytes = sizeof(DROPFILES) + (dragged.size() + 2) * sizeof(wchar_t);
        // GHND gives zeroed memory, which supplies the list's second terminator: the copy below
        // writes only the path and its own.
        HGLOBAL memory = GlobalAlloc(GHND, bytes);
        if (!memory)
            return E_OUTOFMEMORY;
        auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
        // Offset from the start of the block to the names, which follow the header directly.
        drop->pFiles = sizeof(DROPFILES);
        drop->fWide = TRUE;
        memcpy(drop + 1, dragged.c_str(), (dragged.size() + 1) * sizeof(wchar_t));
        GlobalUnlock(memory);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = memory;
        // With no release object, the receiver owns the memory and frees it through
        // ReleaseStgMedium.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override
    {
        // tymed is a set of flags, so a caller that accepts several media still matches if global
        // memory is among them.
        return format && format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override
    {
        out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override
    {
        if (direction != DATADIR_GET)
            return E_NOTIMPL;
        FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        return SHCreateStdEnumFmtEtc(1, &format, out);
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    LONG references_ = 1;
};

// Also a stack object of WindowProc: its reference count never frees it.
class DragSource final : public IDropSource {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropSource)) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(InterlockedDecrement(&references_)); }
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override
    {
        // Escape is looked at first, so it cancels even if the button was let go at the same
        // moment.
        if (escape)
            return DRAGDROP_S_CANCEL;
        return (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

private:
    LONG references_ = 1;
};

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN: {
        // DoDragDrop runs a message loop of its own, where a timer left running could still fire
        // and post the quit message in mid-drag.
        KillTimer(window, 1);
        FileData data;
        DragSource source;
        DWORD effect = DROPEFFECT_NONE;
        HRESULT result = DoDragDrop(&data, &source, DROPEFFECT_COPY | DROPEFFECT_LINK, &effect);
        // The effect counts only after a drop: a copy ends as 1, a link as 4.
        exitCode = result == DRAGDROP_S_DROP ? static_cast<int>(effect) : result == DRAGDROP_S_CANCEL ? 90 : 91;
        PostQuitMessage(0);
        return 0;
    }
    case WM_TIMER:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    // The program's own path counts as an argument, so three given ones make 4.
    if (!argv || argc != 4)
        return 2;
    dragged = argv[1];
    // Text that is no number becomes 0 and isn't refused as a bad argument.
    const int x = _wtoi(argv[2]), y = _wtoi(argv[3]);
    // DoDragDrop needs OLE itself started on this thread; CoInitializeEx alone isn't enough.
    if (FAILED(OleInitialize(nullptr)))
        return 91;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_HIGHLIGHT + 1);
    wc.lpszClassName = L"PlvDragFile";
    RegisterClassW(&wc);
    // A popup without a border or caption, so the whole square takes the press as client area: at
    // 100,200 it covers 100 to 219 across and 200 to 319 down. Topmost keeps ordinary windows from
    // covering it.
    HWND window = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"plv_drag_file", WS_POPUP | WS_VISIBLE, x, y, 120,
                                  120, nullptr, nullptr, wc.hInstance, nullptr);
    if (!window)
        return 91;
    SetTimer(window, 1, 30000, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    DestroyWindow(window);
    OleUninitialize();
    return exitCode;
}
