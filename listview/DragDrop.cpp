/*
 * Lets windows accept dropped files and lets a path be dragged out to other programs. Incoming
 * data is reduced to file paths, which become collection sources and are stored or offered to a
 * callback. Outgoing, a modal OLE drag runs with a source object that watches the mouse buttons; a
 * right release over a shell folder's background cancels that drag, and a menu then decides which
 * drop is replayed on the folder. A flag raised during the outgoing drag makes the targets here
 * refuse it. Shell lookups for the right drag go through a replaceable table of functions. OLE
 * must be initialized on the thread before registering or dragging.
 */
#include "listview/DragDrop.h"

#include "base/Handles.h"
#include "base/Lang.h"
#include "base/Text.h"

#include <exdisp.h>
#include <oleacc.h>
#include <shlobj.h>
#include <shlguid.h>

#include <set>
#include <utility>

namespace PlvDragDrop {

namespace {

// True while DragOut is inside its modal drag loop; Target and StripTarget read it so that they do
// not take back what was dragged from here.
bool draggingOut = false;

// Gives the innermost window at a screen point in under and its top-level window in root. Either
// can be null, so the caller tests both as well as the class name, which is empty on failure.
std::wstring RealRootClassAt(POINT point, HWND& under, HWND& root)
{
    under = WindowFromPoint(point);
    root = under ? GetAncestor(under, GA_ROOT) : nullptr;
    if (!root)
        return {};
    wchar_t name[65] = {};
    int length = GetClassNameW(root, name, 65);
    return length > 0 ? std::wstring(name, static_cast<size_t>(length)) : std::wstring();
}

// The shell window (desktop or Explorer) behind a top-level window, as ShellWindows lists it.
bool FindShellWindow(IShellWindows* windows, bool desktop, HWND root, IDispatch** found)
{
    *found = nullptr;
    // The desktop is looked up by its folder id instead of its window handle. The call can report
    // success without finding a window, so the returned pointer is tested too.
    if (desktop) {
        VARIANT location;
        VariantInit(&location);
        location.vt = VT_I4;
        location.lVal = CSIDL_DESKTOP;
        VARIANT empty;
        VariantInit(&empty);
        long window = 0;
        return SUCCEEDED(windows->FindWindowSW(&location, &empty, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH, found)) &&
               *found;
    }
    long count = 0;
    if (FAILED(windows->get_Count(&count)))
        return false;
    for (long i = 0; i < count; i++) {
        VARIANT index;
        VariantInit(&index);
        index.vt = VT_I4;
        index.lVal = i;
        PlvApp::ComPtr<IDispatch> dispatch;
        // The list can change while it is walked: an entry that is gone is skipped and the search
        // goes on.
        if (FAILED(windows->Item(index, &dispatch.p)) || !dispatch)
            continue;
        PlvApp::ComPtr<IWebBrowserApp> browser;
        if (FAILED(dispatch->QueryInterface(IID_PPV_ARGS(&browser.p))))
            continue;
        SHANDLE_PTR window = 0;
        if (SUCCEEDED(browser->get_HWND(&window)) && reinterpret_cast<HWND>(window) == root) {
            *found = dispatch.p;
            // The reference passes to the caller; clearing the pointer keeps the ComPtr from
            // releasing it on the way out.
            dispatch.p = nullptr;
            return true;
        }
    }
    return false;
}

// Over an item the drop belongs to the item: only the background of the view takes the menu.
bool OverViewItem(POINT point)
{
    PlvApp::ComPtr<IAccessible> object;
    VARIANT child;
    VariantInit(&child);
    // Without an answer from accessibility the point counts as background, so the right drop can
    // still show its menu.
    if (FAILED(AccessibleObjectFromPoint(point, &object.p, &child)) || !object)
        return false;
    bool item = false;
    // The hit is often the text or icon inside an item, so the search climbs towards the item,
    // looking at four elements at most. Example: for a text that is child 3 of a list item, step 0
    // sees the text role and step 1 the list item, which gives true.
    for (int step = 0; step < 4; step++) {
        VARIANT role;
        VariantInit(&role);
        if (FAILED(object->get_accRole(child, &role)) || role.vt != VT_I4) {
            VariantClear(&role);
            break;
        }
        long value = role.lVal;
        VariantClear(&role);
        if (value == ROLE_SYSTEM_LISTITEM) {
            item = true;
            break;
        }
        // Reaching a container before any list item means that the point lies on the background.
        if (value == ROLE_SYSTEM_WINDOW || value == ROLE_SYSTEM_CLIENT || value == ROLE_SYSTEM_PANE ||
            value == ROLE_SYSTEM_LIST)
            break;
        // A simple child has no object of its own. Its parent is the object already held, so that
        // one is asked next, as itself.
        if (child.vt == VT_I4 && child.lVal != CHILDID_SELF) {
            VariantClear(&child);
            child.vt = VT_I4;
            child.lVal = CHILDID_SELF;
            continue;
        }
        PlvApp::ComPtr<IDispatch> parent;
        IAccessible* next = nullptr;
        if (FAILED(object->get_accParent(&parent.p)) || !parent ||
            FAILED(parent->QueryInterface(IID_PPV_ARGS(&next))) || !next)
            break;
        // QueryInterface has already added the reference for next, so it is taken over as it is
        // after the old object is released.
        object->Release();
        object.p = next;
        VariantClear(&child);
        child.vt = VT_I4;
        child.lVal = CHILDID_SELF;
    }
    VariantClear(&child);
    return item;
}

// Goes from the shell's window list through the browser to its active view, and from there to the
// folder shown. On true the caller owns both results: folder is freed with CoTaskMemFree and view
// with Release. On false both are null.
bool RealShellFolderAt(bool desktop, HWND root, HWND under, POINT point, PIDLIST_ABSOLUTE& folder,
                       IFolderView*& view)
{
    folder = nullptr;
    view = nullptr;
    PlvApp::ComPtr<IShellWindows> windows;
    if (FAILED(CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_ALL, IID_PPV_ARGS(&windows.p))) || !windows)
        return false;
    PlvApp::ComPtr<IDispatch> dispatch;
    if (!FindShellWindow(windows.p, desktop, root, &dispatch.p))
        return false;
    PlvApp::ComPtr<IServiceProvider> provider;
    PlvApp::ComPtr<IShellBrowser> browser;
    PlvApp::ComPtr<IShellView> shellView;
    if (FAILED(dispatch->QueryInterface(IID_PPV_ARGS(&provider.p))) ||
        FAILED(provider->QueryService(SID_STopLevelBrowser, IID_PPV_ARGS(&browser.p))) || !browser ||
        FAILED(browser->QueryActiveShellView(&shellView.p)) || !shellView)
        return false;
    // An Explorer window has more than its file view, such as the folder tree and the address bar.
    // Only the view's window or a descendant of it counts.
    HWND viewWindow = nullptr;
    if (FAILED(shellView->GetWindow(&viewWindow)) || !viewWindow ||
        (viewWindow != under && !IsChild(viewWindow, under)))
        return false;
    // On an item the answer is false, so QueryContinueDrag lets the normal OLE drop go to that
    // item.
    if (OverViewItem(point))
        return false;
    PlvApp::ComPtr<IFolderView> folderView;
    PlvApp::ComPtr<IPersistFolder2> persist;
    if (FAILED(shellView->QueryInterface(IID_PPV_ARGS(&folderView.p))) ||
        FAILED(folderView->GetFolder(IID_PPV_ARGS(&persist.p))) || !persist ||
        FAILED(persist->GetCurFolder(&folder)) || !folder) {
        folder = nullptr;
        return false;
    }
    view = folderView.p;
    folderView.p = nullptr;
    return true;
}

// Asks the shell for the drop target of the folder itself, so the shell carries out the copy or
// link. The caller releases the target.
HRESULT RealFolderDropTarget(PCIDLIST_ABSOLUTE folder, IDropTarget** target)
{
    *target = nullptr;
    PlvApp::ComPtr<IShellItem> item;
    HRESULT result = SHCreateItemFromIDList(folder, IID_PPV_ARGS(&item.p));
    if (FAILED(result))
        return result;
    return item->BindToHandler(nullptr, BHID_SFUIObject, IID_PPV_ARGS(target));
}

void RealPause(DWORD milliseconds)
{
    Sleep(milliseconds);
}

// Filled by position: the order must match the fields of ShellCalls.
const ShellCalls realCalls = {RealRootClassAt, RealShellFolderAt, RealFolderDropTarget, FolderEntryNames,
                              RealPause};
// Never null, since SetShellCalls falls back to the real table; the calls through it need no test.
const ShellCalls* shellCalls = &realCalls;

// Places the entry the right drop made on the desktop where the button was released.
void PlaceNewEntry(const DropFolder& record, const std::wstring& folder, const std::wstring& name)
{
    // A drive root already ends in a backslash: "D:\" with "a.lnk" gives "D:\a.lnk", and "D:\x"
    // gives "D:\x\a.lnk".
    std::wstring path = folder;
    if (!path.empty() && path.back() != L'\\')
        path += L'\\';
    path += name;
    PIDLIST_ABSOLUTE item = nullptr;
    SFGAOF attributes = 0;
    // If the entry cannot be resolved, it stays where the shell has put it.
    if (FAILED(SHParseDisplayName(path.c_str(), nullptr, &item, 0, &attributes)) || !item)
        return;
    POINT at = record.point;
    ScreenToClient(record.window, &at);
    POINT spacing = {};
    // The view places an icon by its top left corner: the release point becomes its middle.
    if (SUCCEEDED(record.view->GetSpacing(&spacing))) {
        // With a spacing of 100 by 80, a release at client point 400, 300 places the icon at 350,
        // 260.
        at.x -= spacing.x / 2;
        at.y -= spacing.y / 2;
    }
    // The view wants the id relative to its folder. ILFindLastID points into item, so item may be
    // freed only after the positioning call.
    PCUITEMID_CHILD last = ILFindLastID(item);
    (void)record.view->SelectAndPositionItems(1, &last, &at, SVSI_POSITIONITEM);
    CoTaskMemFree(item);
}

} // namespace

// ---- Drop targets ----------------------------------------------------------------------------

DWORD EffectFor(DWORD offered)
{
    // Link goes before copy, and a move is never answered. Copy, move and link together give link,
    // copy and move give copy, and move alone gives none, so no source is told that its file was
    // moved away.
    if (offered & DROPEFFECT_LINK)
        return DROPEFFECT_LINK;
    if (offered & DROPEFFECT_COPY)
        return DROPEFFECT_COPY;
    return DROPEFFECT_NONE;
}

bool DraggingOut()
{
    return draggingOut;
}

void SetDraggingOut(bool on)
{
    draggingOut = on;
}

TargetBase::TargetBase(HWND window) : window_(window)
{
    // Without the helper the drag works, only without the shell's image.
    if (FAILED(CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&helper_))))
        helper_ = nullptr;
}

TargetBase::~TargetBase()
{
    if (helper_)
        helper_->Release();
}

HRESULT STDMETHODCALLTYPE TargetBase::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    // Only the two interfaces this object implements are answered, and the caller gets a reference
    // of its own.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget)) {
        *out = static_cast<IDropTarget*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE TargetBase::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&references_));
}

ULONG STDMETHODCALLTYPE TargetBase::Release()
{
    // The count is kept in a local, because after the delete the member can no longer be read.
    LONG left = InterlockedDecrement(&references_);
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

// The drag image is a nicety: its helper's failures (Wine has no drag images) change nothing.
void TargetBase::ImageEnter(IDataObject* data, POINTL point, DWORD effect)
{
    if (helper_) {
        POINT at = {point.x, point.y};
        (void)helper_->DragEnter(window_, data, &at, effect);
    }
}

void TargetBase::ImageOver(POINTL point, DWORD effect)
{
    if (helper_) {
        POINT at = {point.x, point.y};
        (void)helper_->DragOver(&at, effect);
    }
}

void TargetBase::ImageLeave()
{
    if (helper_)
        (void)helper_->DragLeave();
}

void TargetBase::ImageDrop(IDataObject* data, POINTL point, DWORD effect)
{
    if (helper_) {
        POINT at = {point.x, point.y};
        (void)helper_->Drop(data, &at, effect);
    }
}

// place names the collection that takes the drop, or returns an empty string for none; report
// receives the result of storing; drop takes the paths when no collection is named.
Target::Target(HWND window, PlaceFunction place, ReportFunction report, DropFunction drop)
    : TargetBase(window), place_(std::move(place)), report_(std::move(report)), drop_(std::move(drop))
{
}

HRESULT STDMETHODCALLTYPE Target::DragEnter(IDataObject* data, DWORD, POINTL point, DWORD* effect)
{
    if (!effect)
        return E_INVALIDARG;
    // The paths are checked once here and remembered, because DragOver gets no data object.
    accepting_ = !DraggingOut() && TargetAccepts(*this) && !PathsFromData(data).empty();
    *effect = accepting_ ? EffectFor(*effect) : DROPEFFECT_NONE;
    ImageEnter(data, point, *effect);
    return S_OK;
}

// The place function is asked again on each move, so the answer follows a change of collection
// during the drag. A drag refused at DragEnter stays refused.
HRESULT STDMETHODCALLTYPE Target::DragOver(DWORD, POINTL point, DWORD* effect)
{
    if (!effect)
        return E_INVALIDARG;
    *effect = accepting_ && TargetAccepts(*this) ? EffectFor(*effect) : DROPEFFECT_NONE;
    ImageOver(point, *effect);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Target::DragLeave()
{
    accepting_ = false;
    ImageLeave();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Target::Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect)
{
    if (!effect)
        return E_INVALIDARG;
    // Asked once, so that the collection tested below is also the one written to.
    const std::wstring key = place_ ? place_() : std::wstring();
    const std::vector<std::wstring> paths = PathsFromData(data);
    DWORD wanted = DROPEFFECT_NONE;
    if (!DraggingOut() && (!key.empty() || drop_) && !paths.empty())
        wanted = EffectFor(*effect);
    // The drag image ends before the paths are stored or handed on, so it does not stay on screen
    // while the callbacks run.
    ImageDrop(data, point, wanted);
    accepting_ = false;
    *effect = DROPEFFECT_NONE;
    if (wanted != DROPEFFECT_NONE && !key.empty()) {
        int result = AddPathsToCollection(key, paths);
        // Only a written drop tells the source that something was taken.
        if (result == 0)
            *effect = wanted;
        if (report_)
            report_(result);
    } else if (wanted != DROPEFFECT_NONE) {
        *effect = wanted;
        // Calling drop_ without a test is sound: with an empty key, wanted is set only when drop_
        // exists. The effect is set before the call, as this callback returns no result.
        drop_(paths, point);
    }
    return S_OK;
}

// userData is handed back to the callback unchanged, so whatever it points to must last as long as
// the registration.
StripTarget::StripTarget(HWND window, StripCallback callback, void* userData)
    : TargetBase(window), callback_(callback), userData_(userData)
{
}

// The callback gets code 0 while hovering and 1 for the drop, and its answer decides whether an
// effect is given. Without sources it is not called at all. Even a yes ends in no effect when the
// source offers neither link nor copy.
DWORD StripTarget::Ask(int code, POINTL point, DWORD offered)
{
    if (sources_.empty() || !callback_)
        return DROPEFFECT_NONE;
    return callback_(userData_, code, point, sources_) ? EffectFor(offered) : DROPEFFECT_NONE;
}

HRESULT STDMETHODCALLTYPE StripTarget::DragEnter(IDataObject* data, DWORD, POINTL point, DWORD* effect)
{
    if (!effect)
        return E_INVALIDARG;
    // The sources are worked out once per drag and reused by DragOver and Drop, so the file system
    // is not asked on each mouse move. For a drag that began here the list stays empty, which
    // makes Ask refuse it.
    sources_.clear();
    if (!DraggingOut())
        sources_ = SourcesFromPaths(PathsFromData(data));
    *effect = Ask(0, point, *effect);
    ImageEnter(data, point, *effect);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE StripTarget::DragOver(DWORD, POINTL point, DWORD* effect)
{
    if (!effect)
        return E_INVALIDARG;
    *effect = Ask(0, point, *effect);
    ImageOver(point, *effect);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE StripTarget::DragLeave()
{
    // Code 2 tells the callback that the drag has left, so it can undo what it showed. The point
    // carries no position, and the answer is not used.
    if (!sources_.empty() && callback_)
        (void)callback_(userData_, 2, POINTL{0, 0}, sources_);
    sources_.clear();
    ImageLeave();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE StripTarget::Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect)
{
    if (!effect)
        return E_INVALIDARG;
    *effect = Ask(1, point, *effect);
    ImageDrop(data, point, *effect);
    // OLE sends no DragLeave after a drop, so the list is emptied here; the callback has been
    // given code 1 and gets no code 2.
    sources_.clear();
    return S_OK;
}

bool RegisterListTarget(HWND window, PlaceFunction place, ReportFunction report, DropFunction drop)
{
    Target* target = new Target(window, std::move(place), std::move(report), std::move(drop));
    HRESULT result = RegisterDragDrop(window, target);
    // The registration holds its own reference, so the local one is given up in either case. On
    // success the target lives until it is revoked; on failure this release ends it.
    target->Release();
    return SUCCEEDED(result);
}

bool RegisterStripTarget(HWND window, StripCallback callback, void* userData)
{
    StripTarget* target = new StripTarget(window, callback, userData);
    HRESULT result = RegisterDragDrop(window, target);
    target->Release();
    return SUCCEEDED(result);
}

// Gives up the reference held by the registration; call it while the window still exists.
HRESULT Revoke(HWND window)
{
    return RevokeDragDrop(window);
}

// Returns the paths of a file drop in their order. Null data or data without CF_HDROP gives an
// empty list, which the targets treat as nothing to take.
std::vector<std::wstring> PathsFromData(IDataObject* data)
{
    std::vector<std::wstring> paths;
    if (!data)
        return paths;
    FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium = {};
    if (FAILED(data->GetData(&format, &medium)))
        return paths;
    // The lock only proves that the handle is usable and holds it during the reading;
    // DragQueryFileW works on the handle itself.
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal && GlobalLock(medium.hGlobal)) {
        HDROP drop = static_cast<HDROP>(medium.hGlobal);
        UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; i++) {
            UINT length = DragQueryFileW(drop, i, nullptr, 0);
            if (length == 0)
                continue;
            // The length does not count the terminating null: "C:\a.txt" gives 8, so 9 characters
            // are reserved and the string is cut back to 8 afterwards.
            std::wstring path(length + 1, L'\0');
            // A path that changed length between the two calls is not taken half.
            if (DragQueryFileW(drop, i, path.data(), length + 1) != length)
                continue;
            path.resize(length);
            paths.push_back(std::move(path));
        }
        GlobalUnlock(medium.hGlobal);
    }
    // Needed for whatever medium was delivered, also one that was not read above.
    ReleaseStgMedium(&medium);
    return paths;
}

bool TargetAccepts(const Target& target)
{
    // A target with a drop function accepts paths even while no collection is named.
    return (target.place_ && !target.place_().empty()) || static_cast<bool>(target.drop_);
}

std::vector<CollectionSource> SourcesFromPaths(const std::vector<std::wstring>& paths)
{
    std::vector<CollectionSource> sources;
    for (const std::wstring& path : paths) {
        // One query serves two ends: a path that does not exist is left out, and the others are
        // told apart as folder or file.
        DWORD attributes = GetFileAttributesW(path.c_str());
        if (path.empty() || attributes == INVALID_FILE_ATTRIBUTES)
            continue;
        for (CollectionSource& source :
             PlvCollections::SourcesForPaths(path, (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0, {}))
            sources.push_back(std::move(source));
    }
    return sources;
}

int AddPathsToCollection(const std::wstring& id, const std::vector<std::wstring>& paths)
{
    // The result is 0 when the sources were stored, which is the only value Target::Drop reports
    // to the drag source as taken. 1 also stands for a drop in which no path exists any more.
    std::vector<CollectionSource> sources = SourcesFromPaths(paths);
    if (sources.empty())
        return 1;
    return PlvCollections::AddSources(id, sources);
}

// ---- Dragging out ----------------------------------------------------------------------------

void ClearDropFolder(DropFolder& record)
{
    // The record owns both its folder id and its view. Resetting it afterwards makes a second call
    // harmless.
    if (record.folder)
        CoTaskMemFree(record.folder);
    if (record.view)
        record.view->Release();
    record = DropFolder{};
}

// Any value but 2 becomes 1, so the later tests need only ask whether the button is 2.
Source::Source(int button) : button_(button == 2 ? 2 : 1) {}

// The folder record goes with the source, so DragOut has to finish its menu and command before
// releasing it.
Source::~Source()
{
    ClearDropFolder(folder_);
}

HRESULT STDMETHODCALLTYPE Source::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropSource)) {
        *out = static_cast<IDropSource*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE Source::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&references_));
}

ULONG STDMETHODCALLTYPE Source::Release()
{
    LONG left = InterlockedDecrement(&references_);
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

// Escape or the other button cancels, and the drag goes on while its own button is held. In a
// right drag MK_RBUTTON continues, MK_LBUTTON cancels, and neither of them means the release.
HRESULT STDMETHODCALLTYPE Source::QueryContinueDrag(BOOL escapePressed, DWORD keys)
{
    if (escapePressed)
        return DRAGDROP_S_CANCEL;
    const DWORD own = button_ == 2 ? MK_RBUTTON : MK_LBUTTON;
    const DWORD other = button_ == 2 ? MK_LBUTTON : MK_RBUTTON;
    if (keys & other)
        return DRAGDROP_S_CANCEL;
    if (keys & own)
        return S_OK;
    // A right release over a folder's background asks first, as the shell's own right drag does:
    // the OLE drop is cancelled and DragOut shows the menu.
    POINT cursor;
    // A hit fills folder_. That is how DragOut tells this cancel from one by Escape or the other
    // button, which leave the record empty.
    if (button_ == 2 && GetCursorPos(&cursor) && FolderUnderCursor(cursor, folder_))
        return DRAGDROP_S_CANCEL;
    return DRAGDROP_S_DROP;
}

HRESULT STDMETHODCALLTYPE Source::GiveFeedback(DWORD)
{
    return DRAGDROP_S_USEDEFAULTCURSORS;
}

HMENU RightDropMenu()
{
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return nullptr;
    // DragOut passes the chosen id on as the drop effect, so the copy and link ids must have the
    // values of DROPEFFECT_COPY and DROPEFFECT_LINK.
    AppendMenuW(menu, MF_STRING, CommandCopyHere, PlvLang::Translate(L"&Copy Here"));
    AppendMenuW(menu, MF_STRING, CommandLinkHere, PlvLang::Translate(L"Create &Shortcut Here"));
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, CommandCancel, PlvLang::Translate(L"Cancel"));
    SetMenuDefaultItem(menu, CommandLinkHere, FALSE);
    return menu;
}

// Blocks until the drag ends. False means that there was no data object or the drag failed; a
// cancelled drag is still true, with effect 0. The optional effect receives what the drop carried
// out.
bool DragOut(HWND window, const std::wstring& path, DWORD* effect, bool rightButton)
{
    if (effect)
        *effect = 0;
    IDataObject* data = DataObjectFor(path);
    if (!data)
        return false;
    Source* source = new Source(rightButton ? 2 : 1);
    // Raised only around the modal call: left on, it would make the targets here refuse all later
    // drags.
    SetDraggingOut(true);
    DWORD done = DROPEFFECT_NONE;
    HRESULT result = SHDoDragDrop(window, data, source, EffectsForPath(path, rightButton), &done);
    SetDraggingOut(false);
    bool succeeded = SUCCEEDED(result);
    DWORD carried = result == DRAGDROP_S_DROP ? done : DROPEFFECT_NONE;
    // Only a right release over a folder's background leaves a folder here. OLE saw that as a
    // cancel, so the effect has to come from the menu command instead.
    if (rightButton && source->Folder().folder) {
        carried = DROPEFFECT_NONE;
        if (HMENU menu = RightDropMenu()) {
            // A popup menu whose owner is not in front does not close when the user clicks
            // elsewhere.
            SetForegroundWindow(window);
            UINT command = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON,
                                                            source->Folder().point.x, source->Folder().point.y,
                                                            0, window, nullptr));
            // The menu of a window that was not in front closes properly only after a message.
            PostMessageW(window, WM_NULL, 0, 0);
            DestroyMenu(menu);
            if (command == CommandCopyHere || command == CommandLinkHere)
                carried = RightDropCommand(source->Folder(), data, command);
        }
        // Once the menu stage is reached the drag counts as handled, even if the user picks
        // Cancel; the effect is then 0.
        succeeded = true;
    }
    source->Release();
    data->Release();
    if (effect)
        *effect = carried;
    return succeeded;
}

DWORD EffectsForPath(const std::wstring& path, bool rightButton)
{
    bool shortcut = false;
    // Searching for the dot and both separators together keeps a dot in a folder name from
    // counting: "C:\a.b\tool" stops at the backslash and has no extension, while "C:\x\Tool.LNK"
    // stops at the dot and is a shortcut.
    size_t cut = path.find_last_of(L"./\\");
    if (cut != std::wstring::npos && path[cut] == L'.') {
        std::wstring_view extension(path.c_str() + cut, path.size() - cut);
        shortcut = PlvText::EqualsNoCase(extension, L".lnk") || PlvText::EqualsNoCase(extension, L".url");
    }
    if (shortcut)
        return rightButton ? DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK : DROPEFFECT_COPY | DROPEFFECT_LINK;
    // Anything but a shortcut is never offered for moving, and a left drag offers only a link, so
    // dropping a program into a folder cannot take it from its place.
    return rightButton ? DROPEFFECT_COPY | DROPEFFECT_LINK : DROPEFFECT_LINK;
}

// Makes the same data object DragOut needs and releases it at once, so the answer matches
// DragOut's first step at that moment.
bool CanDragOut(const std::wstring& path)
{
    IDataObject* data = DataObjectFor(path);
    if (!data)
        return false;
    data->Release();
    return true;
}

// The caller releases the result. Null means an empty path or one that the shell cannot resolve or
// give data for.
IDataObject* DataObjectFor(const std::wstring& path)
{
    if (path.empty())
        return nullptr;
    PlvApp::ComPtr<IShellItem> item;
    if (FAILED(SHCreateItemFromParsingName(path.c_str(), nullptr, IID_PPV_ARGS(&item.p))) || !item)
        return nullptr;
    IDataObject* data = nullptr;
    if (FAILED(item->BindToHandler(nullptr, BHID_DataObject, IID_PPV_ARGS(&data))))
        return nullptr;
    return data;
}

bool FolderUnderCursor(POINT point, DropFolder& record)
{
    // Frees what an earlier call left, so a failure below cannot leave an old folder in the
    // record.
    ClearDropFolder(record);
    HWND under = nullptr, root = nullptr;
    const std::wstring rootClass = shellCalls->rootClassAt(point, under, root);
    if (!under || !root)
        return false;
    // The class is tested before the costlier COM lookup. The desktop can appear under either of
    // two classes; other windows that are not Explorer's get the normal OLE drop.
    const bool desktop = rootClass == L"Progman" || rootClass == L"WorkerW";
    if (!desktop && rootClass != L"CabinetWClass")
        return false;
    PIDLIST_ABSOLUTE folder = nullptr;
    IFolderView* view = nullptr;
    // The function comes from a replaceable table, so results set in spite of a failure are
    // released here too.
    if (!shellCalls->shellFolderAt(desktop, root, under, point, folder, view) || !folder) {
        if (folder)
            CoTaskMemFree(folder);
        if (view)
            view->Release();
        return false;
    }
    // Only the desktop places the new icon; an Explorer window arranges its own.
    if (!desktop && view) {
        view->Release();
        view = nullptr;
    }
    // Ownership of the folder and the view passes to the record; ClearDropFolder releases them.
    record.folder = folder;
    record.view = view;
    record.window = under;
    record.point = point;
    return true;
}

// Replays the drop on the folder's own target with the chosen effect as the only one offered.
// Returns the effect carried out, or 0 when the target is missing or refuses.
DWORD RightDropCommand(const DropFolder& record, IDataObject* data, DWORD effect)
{
    IDropTarget* target = nullptr;
    if (!record.folder || FAILED(shellCalls->folderDropTarget(record.folder, &target)) || !target)
        return 0;
    std::wstring folderPath;
    std::vector<std::wstring> before;
    bool listed = false;
    wchar_t buffer[MAX_PATH] = {};
    // The listing must be taken before the drop, or the new entry could not be told from the old
    // ones. It is made only when there is a view to place the icon in and the folder has a file
    // system path.
    if (record.view && SHGetPathFromIDListW(record.folder, buffer)) {
        folderPath = buffer;
        before = shellCalls->listFolder(folderPath);
        listed = true;
    }
    const POINTL point = {record.point.x, record.point.y};
    DWORD allowed = effect;
    DWORD result = 0;
    // The target may strike effects it does not support. With link offered, an answer of none
    // leads to DragLeave and a result of 0.
    if (SUCCEEDED(target->DragEnter(data, 0, point, &allowed)) && (allowed & effect) == effect) {
        DWORD over = effect;
        (void)target->DragOver(0, point, &over);
        // The target writes its answer into the variable, so each call gets a fresh copy of the
        // effect.
        DWORD dropped = effect;
        if (SUCCEEDED(target->Drop(data, 0, point, &dropped)))
            result = dropped;
    } else {
        (void)target->DragLeave();
    }
    target->Release();

    if (listed && result != 0) {
        // The shell writes the new entry in its own time: look for it a while, then give up
        // placing it; the command itself has been carried out either way.
        const std::set<std::wstring> old(before.begin(), before.end());
        std::wstring found;
        // The first listing comes at once and each later one after 100 ms: with a limit of 3, the
        // search would wait 200 ms at most. It ends at the first listing that shows a new name.
        for (int listing = 0; listing < NewEntryListings && found.empty(); listing++) {
            if (listing > 0)
                shellCalls->pause(100);
            for (const std::wstring& name : shellCalls->listFolder(folderPath)) {
                if (!old.count(name))
                    found = name;
            }
        }
        if (!found.empty())
            PlaceNewEntry(record, folderPath, found);
    }
    return result;
}

// Returns bare names of files and folders, without their path. An empty folder name is refused,
// because the pattern would then list the root of the current drive.
std::vector<std::wstring> FolderEntryNames(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    if (folder.empty())
        return names;
    WIN32_FIND_DATAW found = {};
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = found.cFileName;
        // Windows lists the folder itself and its parent as entries; they are left out.
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

void SetShellCalls(const ShellCalls* calls)
{
    // Only the pointer is kept, so the table must outlive its use; null puts back the real calls.
    shellCalls = calls ? calls : &realCalls;
}

// Gives the real functions even while another table is set.
const ShellCalls& RealShellCalls()
{
    return realCalls;
}

} // namespace PlvDragDrop
