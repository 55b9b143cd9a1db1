/*
 * Makes a list window readable to screen readers through the IAccessible interface. OnGetObject
 * hands out a ListAccessible, which keeps only the window handle and a standard Windows object,
 * and looks the ListView up again through ViewOf when a question about the list comes in, so a
 * reader that outlives the view gets RPC_E_DISCONNECTED. Rows have no objects of their own: they
 * are child ids counted from 1, one above the row index, because 0 (CHILDID_SELF) means the list
 * itself. Parent, the list's own location and navigation out of the list are passed to the
 * standard object. NotifyFocus announces focus changes with the same ids.
 */
#include "listview/Accessible.h"

#include "base/Lang.h"
#include "base/Payloads.h"
#include "listview/ListWindow.h"
#include "listview/Scroll.h"

namespace PlvList {

namespace {

// Null means MakeWindowsStandard. It is read in the ListAccessible constructor, so a change
// affects only objects made afterwards.
MakeStandardObject makeStandard = nullptr;

HRESULT MakeWindowsStandard(HWND window, IAccessible** object)
{
    return CreateStdAccessibleObject(window, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(object));
}

} // namespace

// Passing null goes back to the standard object of Windows.
void SetMakeStandardObject(MakeStandardObject make)
{
    makeStandard = make;
}

// The caller owns the returned object and gives it back with Release, as OnGetObject does.
IAccessible* NewListAccessible(HWND window)
{
    return new ProgramsViewImpl::ListAccessible(window);
}

// The result has to go back unchanged as the answer to WM_GETOBJECT. Only wParam arrives here, so
// telling OBJID_CLIENT from other requested objects is up to the caller.
LRESULT OnGetObject(HWND window, WPARAM wParam)
{
    IAccessible* object = NewListAccessible(window);
    // The result holds its own reference (or none when it failed): ours goes either way.
    LRESULT result = LresultFromObject(IID_IAccessible, wParam, object);
    object->Release();
    return result;
}

// Takes a row index and sends a child id: row 0 is announced as child 1. A row outside the list or
// a hidden window sends no event.
void NotifyFocus(const ListView& list, int row)
{
    if (!list.hwnd || row < 0 || row >= RowCount(list) || !IsWindowVisible(list.hwnd))
        return;
    NotifyWinEvent(EVENT_OBJECT_FOCUS, list.hwnd, OBJID_CLIENT, row + 1);
}

// Turns a child id into its row: with 5 rows, ids 1 to 5 give rows 0 to 4, and anything else gives
// null. CHILDID_SELF gives null too, so callers that have an answer for the list itself must test
// IsSelf first.
const ListItem* ChildItem(const ListView& list, const VARIANT& child)
{
    if (child.vt != VT_I4 || child.lVal < 1 || child.lVal > RowCount(list))
        return nullptr;
    return &RowAt(list, child.lVal - 1);
}

// The fixed views are recognised by address, so this needs the ListView itself; a copy would be
// named like a pop-up.
std::wstring AccessibleListName(const ListView& list)
{
    if (&list == &MainView)
        return PlvLang::Translate(L"Programs");
    if (&list == &ResultsView)
        return PlvLang::Translate(L"Search Results");
    if (&list == &FoldersView)
        return PlvLang::Translate(L"Windows Folders");
    if (&list == &RecentView)
        return PlvLang::Translate(L"Recently Used Programs");
    if (&list == &ItemsView)
        return PlvLang::Translate(L"Your Items");
    // A pop-up is called by its folder, which the user named already.
    if (list.root)
        return list.root->name;
    return PlvLang::Translate(L"Submenu");
}

} // namespace PlvList

namespace ProgramsViewImpl {

namespace {

bool IsSelf(const VARIANT& child)
{
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

// Also used for roles and states, which IAccessible returns as VT_I4 just like child ids.
void SetChild(VARIANT* out, LONG id)
{
    out->vt = VT_I4;
    out->lVal = id;
}

// The row a reader follows: the keyboard's in the keyboard list, else the hovered row.
int FocusRow(const ListView& list)
{
    int row = -1;
    if (PlvList::KeyboardList == &list && list.keyboardRow >= 0)
        row = list.keyboardRow;
    else if (list.hoverRow >= 0)
        row = list.hoverRow;
    // A keyboard row that is refused here does not fall back to the hovered row; the answer is
    // then -1, no focus.
    return PlvList::IsValidRow(list, row) ? row : -1;
}

// An empty text still gives an allocated, empty BSTR, so null can only mean that memory ran out.
// The receiver frees the string.
HRESULT Text(const std::wstring& text, BSTR* out)
{
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// The methods a list answers with nothing at all.
HRESULT NoText(BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return DISP_E_MEMBERNOTFOUND;
}

} // namespace

ListAccessible::ListAccessible(HWND window) : window_(window)
{
    HRESULT made = (PlvList::makeStandard ? PlvList::makeStandard : PlvList::MakeWindowsStandard)(window, &standard_);
    // Null marks the standard object as absent; the methods that forward to it test for that and
    // the others work without it.
    if (FAILED(made))
        standard_ = nullptr;
}

ListAccessible::~ListAccessible()
{
    if (standard_)
        standard_->Release();
}

HRESULT ListAccessible::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    // IAccessible derives from IDispatch and IUnknown, so one pointer serves the three interfaces.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IAccessible) {
        *object = static_cast<IAccessible*>(this);
        // The pointer handed out carries a reference of its own, which the receiver releases.
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG ListAccessible::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&refs_));
}

ULONG ListAccessible::Release()
{
    // The count is kept in a local because refs_ is gone once the object has deleted itself.
    LONG left = InterlockedDecrement(&refs_);
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

HRESULT ListAccessible::GetTypeInfoCount(UINT* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    // Zero type infos matches GetTypeInfo, GetIDsOfNames and Invoke below: callers have to use the
    // IAccessible methods directly.
    return S_OK;
}

HRESULT ListAccessible::GetTypeInfo(UINT, LCID, ITypeInfo**)
{
    return E_NOTIMPL;
}

HRESULT ListAccessible::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*)
{
    return E_NOTIMPL;
}

HRESULT ListAccessible::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)
{
    return E_NOTIMPL;
}

HRESULT ListAccessible::get_accParent(IDispatch** parent)
{
    if (!parent)
        return E_POINTER;
    *parent = nullptr;
    if (!PlvList::ViewOf(window_))
        return RPC_E_DISCONNECTED;
    return standard_ ? standard_->get_accParent(parent) : E_FAIL;
}

HRESULT ListAccessible::get_accChildCount(LONG* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    const ListView* list = PlvList::ViewOf(window_);
    if (!list)
        return RPC_E_DISCONNECTED;
    *count = PlvList::RowCount(*list);
    return S_OK;
}

HRESULT ListAccessible::get_accChild(VARIANT, IDispatch** dispatch)
{
    if (!dispatch)
        return E_POINTER;
    *dispatch = nullptr;
    if (!PlvList::ViewOf(window_))
        return RPC_E_DISCONNECTED;
    return S_FALSE; // rows are simple elements of the list
}

// A row's note is read after its name: name "Paint" with note "New" gives "Paint, New". Special
// rows have no name and answer S_FALSE with a null string.
HRESULT ListAccessible::get_accName(VARIANT child, BSTR* name)
{
    if (!name)
        return E_POINTER;
    *name = nullptr;
    const ListView* list = PlvList::ViewOf(window_);
    if (!list)
        return RPC_E_DISCONNECTED;
    if (IsSelf(child))
        return Text(PlvList::AccessibleListName(*list), name);
    const ListItem* item = PlvList::ChildItem(*list, child);
    if (!item)
        return E_INVALIDARG;
    if (PlvList::IsSpecialRow(*item))
        return S_FALSE;
    return Text(item->note.empty() ? item->name : item->name + L", " + item->note, name);
}

// NoText runs first so that the out pointer is checked and cleared in every case. A missing view
// then replaces its "member not found", while a null pointer keeps E_POINTER.
HRESULT ListAccessible::get_accValue(VARIANT, BSTR* value)
{
    HRESULT result = NoText(value);
    return value && !PlvList::ViewOf(window_) ? RPC_E_DISCONNECTED : result;
}

HRESULT ListAccessible::get_accDescription(VARIANT, BSTR* description)
{
    HRESULT result = NoText(description);
    return description && !PlvList::ViewOf(window_) ? RPC_E_DISCONNECTED : result;
}

HRESULT ListAccessible::get_accRole(VARIANT child, VARIANT* role)
{
    if (!role)
        return E_POINTER;
    VariantInit(role);
    const ListView* list = PlvList::ViewOf(window_);
    if (!list)
        return RPC_E_DISCONNECTED;
    if (IsSelf(child)) {
        SetChild(role, ROLE_SYSTEM_LIST);
        return S_OK;
    }
    const ListItem* item = PlvList::ChildItem(*list, child);
    if (!item)
        return E_INVALIDARG;
    SetChild(role, PlvList::IsSpecialRow(*item) ? ROLE_SYSTEM_SEPARATOR : ROLE_SYSTEM_LISTITEM);
    return S_OK;
}

HRESULT ListAccessible::get_accState(VARIANT child, VARIANT* state)
{
    if (!state)
        return E_POINTER;
    VariantInit(state);
    const ListView* list = PlvList::ViewOf(window_);
    if (!list)
        return RPC_E_DISCONNECTED;
    if (IsSelf(child)) {
        SetChild(state, IsWindowVisible(window_) ? 0 : STATE_SYSTEM_INVISIBLE);
        return S_OK;
    }
    const ListItem* item = PlvList::ChildItem(*list, child);
    if (!item)
        return E_INVALIDARG;
    LONG flags = 0;
    // Special rows keep 0, so a reader does not take a separator for something that can be focused
    // or chosen.
    if (!PlvList::IsSpecialRow(*item)) {
        flags = STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTABLE;
        // Focused and selected are set together, in step with get_accSelection, which returns the
        // focused row.
        if (FocusRow(*list) == child.lVal - 1)
            flags |= STATE_SYSTEM_FOCUSED | STATE_SYSTEM_SELECTED;
        if (item->isFolder)
            flags |= STATE_SYSTEM_HASPOPUP;
        if (item->isMissing)
            flags |= STATE_SYSTEM_UNAVAILABLE;
    }
    SetChild(state, flags);
    return S_OK;
}

HRESULT ListAccessible::get_accHelp(VARIANT, BSTR* help)
{
    HRESULT result = NoText(help);
    return help && !PlvList::ViewOf(window_) ? RPC_E_DISCONNECTED : result;
}

HRESULT ListAccessible::get_accHelpTopic(BSTR* helpFile, VARIANT, LONG* topic)
{
    if (!helpFile || !topic)
        return E_POINTER;
    *helpFile = nullptr;
    *topic = 0;
    return PlvList::ViewOf(window_) ? DISP_E_MEMBERNOTFOUND : RPC_E_DISCONNECTED;
}

HRESULT ListAccessible::get_accKeyboardShortcut(VARIANT, BSTR* shortcut)
{
    HRESULT result = NoText(shortcut);
    return shortcut && !PlvList::ViewOf(window_) ? RPC_E_DISCONNECTED : result;
}

HRESULT ListAccessible::get_accFocus(VARIANT* child)
{
    if (!child)
        return E_POINTER;
    VariantInit(child);
    const ListView* list = PlvList::ViewOf(window_);
    if (!list)
        return RPC_E_DISCONNECTED;
    int row = FocusRow(*list);
    // The VARIANT stays VT_EMPTY here, which with S_FALSE means that nothing has the focus.
    if (row < 0)
        return S_FALSE;
    SetChild(child, row + 1);
    return S_OK;
}

HRESULT ListAccessible::get_accSelection(VARIANT* children)
{
    return get_accFocus(children);
}

HRESULT ListAccessible::get_accDefaultAction(VARIANT child, BSTR* action)
{
    if (!action)
        return E_POINTER;
    *action = nullptr;
    const ListView* list = PlvList::ViewOf(window_);
    if (!list)
        return RPC_E_DISCONNECTED;
    // The list itself has no default action: CHILDID_SELF gives no item and ends in the same
    // answer as a special row.
    const ListItem* item = PlvList::ChildItem(*list, child);
    if (!item || PlvList::IsSpecialRow(*item))
        return DISP_E_MEMBERNOTFOUND;
    return Text(PlvLang::Translate(item->isFolder ? L"Open" : L"Start"), action);
}

// Readers cannot move the selection; it follows the keyboard or hovered row.
HRESULT ListAccessible::accSelect(LONG, VARIANT)
{
    return PlvList::ViewOf(window_) ? DISP_E_MEMBERNOTFOUND : RPC_E_DISCONNECTED;
}

HRESULT ListAccessible::accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child)
{
    if (!left || !top || !width || !height)
        return E_POINTER;
    *left = *top = *width = *height = 0;
    const ListView* list = PlvList::ViewOf(window_);
    if (!list)
        return RPC_E_DISCONNECTED;
    if (IsSelf(child))
        return standard_ ? standard_->accLocation(left, top, width, height, child) : E_FAIL;
    if (!PlvList::ChildItem(*list, child))
        return E_INVALIDARG;
    // Only the corner needs converting to screen coordinates, since the size stays the same: a
    // rectangle from (10, 40) to (210, 64) is 200 wide and 24 high wherever the window is.
    RECT rect = PlvList::RowRect(*list, child.lVal - 1);
    POINT corner = {rect.left, rect.top};
    ClientToScreen(window_, &corner);
    *left = corner.x;
    *top = corner.y;
    *width = rect.right - rect.left;
    *height = rect.bottom - rect.top;
    return S_OK;
}

HRESULT ListAccessible::accNavigate(LONG direction, VARIANT start, VARIANT* end)
{
    if (!end)
        return E_POINTER;
    VariantInit(end);
    const ListView* list = PlvList::ViewOf(window_);
    if (!list)
        return RPC_E_DISCONNECTED;
    const LONG count = PlvList::RowCount(*list);
    if (IsSelf(start)) {
        if (direction == NAVDIR_FIRSTCHILD || direction == NAVDIR_LASTCHILD) {
            if (count == 0)
                return S_FALSE;
            SetChild(end, direction == NAVDIR_FIRSTCHILD ? 1 : count);
            return S_OK;
        }
        // Out of the list: the window's own object knows its neighbours.
        return standard_ ? standard_->accNavigate(direction, start, end) : S_FALSE;
    }
    if (!PlvList::ChildItem(*list, start))
        return E_INVALIDARG;
    // Directions without a meaning in a single column, such as left and right, leave 0 and fail
    // the range test below. So do steps past the ends: with 5 rows, down from child 5 gives 6 and
    // answers S_FALSE.
    LONG to = 0;
    if (direction == NAVDIR_UP || direction == NAVDIR_PREVIOUS)
        to = start.lVal - 1;
    else if (direction == NAVDIR_DOWN || direction == NAVDIR_NEXT)
        to = start.lVal + 1;
    if (to < 1 || to > count)
        return S_FALSE;
    SetChild(end, to);
    return S_OK;
}

HRESULT ListAccessible::accHitTest(LONG x, LONG y, VARIANT* child)
{
    if (!child)
        return E_POINTER;
    VariantInit(child);
    const ListView* list = PlvList::ViewOf(window_);
    if (!list)
        return RPC_E_DISCONNECTED;
    POINT point = {x, y};
    RECT client = {};
    // A point outside the client area belongs to neither a row nor the list, so the VARIANT stays
    // empty.
    if (!ScreenToClient(window_, &point) || !GetClientRect(window_, &client) || !PtInRect(&client, point))
        return S_FALSE;
    // HitTest is asked only when there are rows. A point on no row gives -1 and becomes the list
    // itself; row 3 becomes child 4.
    int row = PlvList::RowCount(*list) > 0 ? PlvList::HitTest(*list, point.x, point.y) : -1;
    SetChild(child, row >= 0 ? row + 1 : CHILDID_SELF);
    return S_OK;
}

HRESULT ListAccessible::accDoDefaultAction(VARIANT child)
{
    const ListView* list = PlvList::ViewOf(window_);
    if (!list)
        return RPC_E_DISCONNECTED;
    const ListItem* item = PlvList::ChildItem(*list, child);
    if (!item || PlvList::IsSpecialRow(*item))
        return DISP_E_MEMBERNOTFOUND;
    // The row starts later, from the window's own queue: never inside a reader's call.
    if (!PlvPayloads::PostCommand(window_, PlvList::MsgDefaultAction, static_cast<WPARAM>(child.lVal - 1)))
        return HRESULT_FROM_WIN32(GetLastError());
    // Success means that the command was queued, not that the program started. The message carries
    // the row index, not the item.
    return S_OK;
}

HRESULT ListAccessible::put_accName(VARIANT, BSTR)
{
    return E_NOTIMPL;
}

HRESULT ListAccessible::put_accValue(VARIANT, BSTR)
{
    return E_NOTIMPL;
}

} // namespace ProgramsViewImpl
