// What a screen reader learns of the list windows: the object a list window hands out, made by the
// same factory WM_GETOBJECT uses, read in the test process with and without the window's standard
// object, and the focus events the keyboard raises.
#include "tests/programs/StartMenuFixture.h"

#include "app/MainWindow.h"
#include "launch/Launch.h"
#include "listview/Accessible.h"
#include "listview/Keys.h"
#include "listview/ListWindow.h"
#include "listview/Popups.h"
#include "listview/Scroll.h"

#include "AccessibleChild.h"
#include "MenuFixture.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <oleacc.h>

#include <memory>
#include <string>
#include <vector>

using namespace PlvTestSupport;

namespace {

// Builds the main window in the test process, gives its programs list a small known tree and
// questions the IAccessible that NewListAccessible returns, checking result codes as well as
// values. Row index n is child n + 1, and child 0 is the list itself. The function given to
// SetMakeStandardObject decides whether Windows' standard object stands behind the list's own, so
// it must be set before the object is made. That setting, keptStandard and focusEvents are globals
// that outlive a test, so the fixture resets them.
ListItem Row(const std::wstring& name)
{
    ListItem entry;
    entry.name = name;
    entry.path = L"C:\\nowhere\\" + name + L".lnk";
    return entry;
}

// "Alpha", a separator line, the folder "Beta" with a note and a missing "Gamma".
ProgramsTree* FourRows()
{
    // The tests hand the tree to ApplyProgramsTree and do not delete it themselves.
    auto* tree = new ProgramsTree;
    tree->root.isFolder = true;
    tree->root.children.push_back(Row(L"Alpha"));
    ListItem line;
    line.kind = KindLine;
    tree->root.children.push_back(line);
    ListItem beta = Row(L"Beta");
    beta.path = L"C:\\nowhere\\Beta";
    beta.isFolder = true;
    beta.note = L"2 min ago";
    beta.children = {Row(L"Inner")};
    tree->root.children.push_back(beta);
    ListItem gamma = Row(L"Gamma");
    // A missing row keeps its name and its "Start" action; what a reader notices is the
    // unavailable state.
    gamma.isMissing = true;
    tree->root.children.push_back(gamma);
    return tree;
}

// The number in a name is the row index, so "Entry 3" is child 4. A count of 0 gives an empty
// list.
ProgramsTree* PlainRows(int count)
{
    auto* tree = new ProgramsTree;
    tree->root.isFolder = true;
    for (int i = 0; i < count; i++)
        tree->root.children.push_back(Row(L"Entry " + std::to_wstring(i)));
    return tree;
}

using PlvAccessibleTest::Child;

const VARIANT Self = Child(CHILDID_SELF);

// A null string comes back as "<null>", which keeps "no name" apart from an empty one. The BSTR is
// freed here, and the HRESULT is passed on when the caller asks for it.
std::wstring Name(IAccessible* object, const VARIANT& child, HRESULT* result = nullptr)
{
    BSTR text = nullptr;
    HRESULT got = object->get_accName(child, &text);
    if (result)
        *result = got;
    std::wstring name = text ? std::wstring(text, SysStringLen(text)) : L"<null>";
    SysFreeString(text);
    return name;
}

// A VT_I4 answer as its number; -1 for VT_EMPTY, -2 for anything else.
LONG Number(const VARIANT& value)
{
    return value.vt == VT_I4 ? value.lVal : value.vt == VT_EMPTY ? -1 : -2;
}

// The standard object as the seam makes it: Windows' own, with one more reference kept here so a
// test can tell when the list's object let go of its own.
IAccessible* keptStandard = nullptr;

HRESULT KeepingStandard(HWND window, IAccessible** object)
{
    HRESULT made = CreateStdAccessibleObject(window, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(object));
    if (SUCCEEDED(made) && *object) {
        // There are now two references, the caller's and this one. Whoever sets keptStandard back
        // to null has to release it first.
        keptStandard = *object;
        keptStandard->AddRef();
    }
    return made;
}

// Stands in for a window without a standard object, so whatever the list's object still answers
// comes from its own code.
HRESULT NoStandard(HWND, IAccessible** object)
{
    *object = nullptr;
    return E_FAIL;
}

// One focus event as the hook reports it. The child is counted like the accessible children, so
// row 0 arrives as 1.
struct FocusEvent {
    HWND window;
    LONG object;
    LONG child;
};
std::vector<FocusEvent> focusEvents;

// The hook covers the whole process, so events of other windows are dropped here. It is set out of
// context, which means the calls arrive on the test's own thread while it pumps messages, and
// focusEvents needs no lock.
void CALLBACK OnFocusEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD)
{
    if (event == EVENT_OBJECT_FOCUS && window == PlvList::MainView.hwnd)
        focusEvents.push_back({window, object, child});
}

class AccessibleTest : public testing::Test {
protected:
    void SetUp() override
    {
        com_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        ASSERT_TRUE(PlvFixture::PrepareWindowKey());
        keptStandard = nullptr;
        focusEvents.clear();
        window_ = std::make_unique<MainWindow>();
        ASSERT_TRUE(window_->Create(GetModuleHandleW(nullptr), true));
        // The watcher delivers its first tree on its own. A test has to wait for it before
        // applying rows, or that tree could come later and replace them.
        ASSERT_TRUE(PumpUntil([] { return PlvList::CurrentTree != nullptr; }, 20000)) << "no tree from the watcher";
        PumpFor(100);
    }
    void TearDown() override
    {
        // The replaced functions are put back first, so that nothing a test installed is still in
        // use while the window is destroyed.
        PlvList::SetMakeStandardObject(nullptr);
        PlvLaunch::SetPlatform({});
        // Still set only if a test stopped at a failed ASSERT, since the tests that use it release
        // it and set it to null at their end.
        if (keptStandard)
            keptStandard->Release();
        DestroyMainWindow(window_);
        UnregisterClassW(MainWindow::ClassName, GetModuleHandleW(nullptr));
        PlvFixture::Clear();
        if (SUCCEEDED(com_))
            CoUninitialize();
    }

    // The object of the programs list, as WM_GETOBJECT would hand it out.
    IAccessible* MainObject(ProgramsTree* tree)
    {
        PlvList::ApplyProgramsTree(tree);
        PumpFor(50);
        // The caller owns the one reference the new object starts with and has to release it.
        return PlvList::NewListAccessible(PlvList::MainView.hwnd);
    }

    HRESULT com_ = E_FAIL;
    std::unique_ptr<MainWindow> window_;
};

// Asks for name, role, state and default action of the four rows, the list itself and one id
// beyond either end, then tries VARIANT types that cannot name a row.
TEST_F(AccessibleTest, RowsAreReadAsTheUserSeesThem)
{
    PlvList::SetMakeStandardObject(NoStandard);
    IAccessible* object = MainObject(FourRows());
    LONG count = -1;
    EXPECT_EQ(object->get_accChildCount(&count), S_OK);
    EXPECT_EQ(count, 4);

    // What one child id should answer. Id 3 is row index 2, the folder, so its name carries the
    // note, its state the popup flag and its action is "Open". Ids 5 and -1 lie just outside the
    // four rows.
    struct Case {
        LONG child;
        HRESULT nameResult;
        const wchar_t* name;
        LONG role; // 0: E_INVALIDARG
        LONG state;
        const wchar_t* action; // null: DISP_E_MEMBERNOTFOUND
    } cases[] = {
        {0, S_OK, L"Programs", ROLE_SYSTEM_LIST, 0, nullptr},
        {1, S_OK, L"Alpha", ROLE_SYSTEM_LISTITEM, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTABLE, L"Start"},
        {2, S_FALSE, L"<null>", ROLE_SYSTEM_SEPARATOR, 0, nullptr},
        {3, S_OK, L"Beta, 2 min ago", ROLE_SYSTEM_LISTITEM,
         STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_HASPOPUP, L"Open"},
        {4, S_OK, L"Gamma", ROLE_SYSTEM_LISTITEM,
         STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_UNAVAILABLE, L"Start"},
        {5, E_INVALIDARG, L"<null>", 0, 0, nullptr},
        {-1, E_INVALIDARG, L"<null>", 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.child);
        const VARIANT child = Child(c.child);
        HRESULT result = E_FAIL;
        EXPECT_EQ(Name(object, child, &result), c.name);
        EXPECT_EQ(result, c.nameResult);
        VARIANT role, state;
        // The VARIANT is not initialized by the test, so the -1 expected for a bad id also shows
        // that the call sets it to VT_EMPTY when it fails.
        EXPECT_EQ(object->get_accRole(child, &role), c.role ? S_OK : E_INVALIDARG);
        EXPECT_EQ(Number(role), c.role ? c.role : -1);
        EXPECT_EQ(object->get_accState(child, &state), c.role ? S_OK : E_INVALIDARG);
        // A state of 0 is a real answer for the list and the separator, so the role tells whether
        // there is a state to compare.
        if (c.role) {
            EXPECT_EQ(Number(state), c.state);
        }
        BSTR action = nullptr;
        EXPECT_EQ(object->get_accDefaultAction(child, &action), c.action ? S_OK : DISP_E_MEMBERNOTFOUND);
        EXPECT_EQ(action ? std::wstring(action) : L"<null>", c.action ? c.action : L"<null>");
        SysFreeString(action);
    }

    // Only a VT_I4 names a row.
    for (VARTYPE type : {VT_I2, VT_BSTR}) {
        VARIANT other;
        VariantInit(&other);
        other.vt = type;
        // The value 1 would be a valid row if the type were ignored, so a refusal can come only
        // from the type check.
        other.iVal = 1;
        if (type == VT_BSTR)
            other.bstrVal = SysAllocString(L"1");
        HRESULT result = S_OK;
        Name(object, other, &result);
        EXPECT_EQ(result, E_INVALIDARG) << type;
        VARIANT role;
        EXPECT_EQ(object->get_accRole(other, &role), E_INVALIDARG) << type;
        EXPECT_EQ(object->accDoDefaultAction(other), DISP_E_MEMBERNOTFOUND) << type;
        VariantClear(&other);
    }

    // What a list does not have is said so, never made up.
    BSTR text = reinterpret_cast<BSTR>(1);
    // The pointers passed here start as 1, not null, to prove that a call with nothing to give
    // clears them.
    EXPECT_EQ(object->get_accValue(Child(1), &text), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(object->get_accName(Self, nullptr), E_POINTER);
    EXPECT_EQ(object->put_accName(Self, nullptr), E_NOTIMPL);
    IDispatch* dispatch = reinterpret_cast<IDispatch*>(1);
    // S_FALSE with a null pointer tells the client that the row has no object of its own and is to
    // be asked about through the list with its child id.
    EXPECT_EQ(object->get_accChild(Child(1), &dispatch), S_FALSE);
    EXPECT_EQ(dispatch, nullptr);
    IUnknown* unknown = nullptr;
    EXPECT_EQ(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    ASSERT_NE(unknown, nullptr);
    unknown->Release();
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(object->QueryInterface(IID_IEnumVARIANT, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    object->Release();
}

TEST_F(AccessibleTest, HitTestAndNavigationStayInsideTheRows)
{
    PlvList::SetMakeStandardObject(NoStandard);
    IAccessible* object = MainObject(FourRows());
    ListView& list = PlvList::MainView;
    RECT client = {};
    GetClientRect(list.hwnd, &client);
    const RECT last = PlvList::RowRect(list, 3);
    // The second hit below needs empty client space 5 pixels under the last row; without it that
    // point would miss the window.
    ASSERT_LT(last.bottom + 5, client.bottom) << "room below the last row";

    // Points in client coordinates: the middle of row index 3 gives child 4, the space under the
    // rows gives the list itself, and 20 pixels past the right edge gives S_FALSE with an empty
    // VARIANT.
    struct Hit {
        POINT client;
        HRESULT result;
        LONG child;
    } hits[] = {
        {{(last.left + last.right) / 2, (last.top + last.bottom) / 2}, S_OK, 4},
        {{last.left + 5, last.bottom + 5}, S_OK, CHILDID_SELF},
        {{client.right + 20, client.bottom / 2}, S_FALSE, -1},
    };
    for (const Hit& hit : hits) {
        POINT screen = hit.client;
        // accHitTest and accLocation work in screen coordinates, while RowRect gives client ones.
        ClientToScreen(list.hwnd, &screen);
        VARIANT found;
        EXPECT_EQ(object->accHitTest(screen.x, screen.y, &found), hit.result) << hit.child;
        EXPECT_EQ(Number(found), hit.child);
    }

    LONG left = 0, top = 0, width = 0, height = 0;
    EXPECT_EQ(object->accLocation(&left, &top, &width, &height, Child(4)), S_OK);
    POINT corner = {last.left, last.top};
    ClientToScreen(list.hwnd, &corner);
    EXPECT_EQ(left, corner.x);
    EXPECT_EQ(top, corner.y);
    EXPECT_EQ(width, last.right - last.left);
    EXPECT_EQ(height, last.bottom - last.top);
    EXPECT_EQ(object->accLocation(&left, &top, &width, &height, Child(5)), E_INVALIDARG);

    // A step from one child to another. Moves stop at the ends instead of wrapping, a separator
    // counts as a stop like other rows, and sideways moves lead nowhere. The list's own neighbours
    // are unknown here because it has no standard object.
    struct Move {
        LONG from;
        LONG direction;
        HRESULT result;
        LONG to;
    } moves[] = {
        {0, NAVDIR_FIRSTCHILD, S_OK, 1},   {0, NAVDIR_LASTCHILD, S_OK, 4},  {4, NAVDIR_NEXT, S_FALSE, -1},
        {4, NAVDIR_DOWN, S_FALSE, -1},     {1, NAVDIR_PREVIOUS, S_FALSE, -1}, {2, NAVDIR_UP, S_OK, 1},
        {2, NAVDIR_NEXT, S_OK, 3},         {2, NAVDIR_LEFT, S_FALSE, -1},   {0, NAVDIR_NEXT, S_FALSE, -1},
    };
    for (const Move& move : moves) {
        VARIANT end;
        EXPECT_EQ(object->accNavigate(move.direction, Child(move.from), &end), move.result)
            << move.from << " " << move.direction;
        EXPECT_EQ(Number(end), move.to) << move.from << " " << move.direction;
    }
    object->Release();

    // An empty list has no children to go to.
    object = MainObject(PlainRows(0));
    LONG count = -1;
    EXPECT_EQ(object->get_accChildCount(&count), S_OK);
    EXPECT_EQ(count, 0);
    for (LONG direction : {NAVDIR_FIRSTCHILD, NAVDIR_LASTCHILD}) {
        VARIANT end;
        EXPECT_EQ(object->accNavigate(direction, Self, &end), S_FALSE);
        EXPECT_EQ(Number(end), -1);
    }
    POINT inside = {client.right / 2, client.bottom / 2};
    ClientToScreen(list.hwnd, &inside);
    VARIANT found;
    // With no rows, a point inside the window still hits the list itself; that is not the S_FALSE
    // of a point outside.
    EXPECT_EQ(object->accHitTest(inside.x, inside.y, &found), S_OK);
    EXPECT_EQ(Number(found), CHILDID_SELF);
    object->Release();
}

TEST_F(AccessibleTest, TheFocusFollowsTheKeyboardListElseTheHover)
{
    PlvList::SetMakeStandardObject(NoStandard);
    IAccessible* object = MainObject(PlainRows(6));
    ListView& list = PlvList::MainView;
    VARIANT focus;
    EXPECT_EQ(object->get_accFocus(&focus), S_FALSE);
    EXPECT_EQ(Number(focus), -1);

    // Keyboard row and hover are set to different rows to show which one wins: keyboard row 3 is
    // reported as child 4, and hover row 5 is passed over.
    PlvList::SetFocusRow(&list, 3);
    list.hoverRow = 5;
    EXPECT_EQ(object->get_accFocus(&focus), S_OK);
    EXPECT_EQ(Number(focus), 4);
    VARIANT selection;
    EXPECT_EQ(object->get_accSelection(&selection), S_OK);
    EXPECT_EQ(Number(selection), 4);
    VARIANT state;
    ASSERT_EQ(object->get_accState(Child(4), &state), S_OK);
    EXPECT_EQ(Number(state), STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_FOCUSED |
                                 STATE_SYSTEM_SELECTED);
    // Child 6 is the hovered row, yet it is neither focused nor selected while the keyboard row
    // holds the focus.
    ASSERT_EQ(object->get_accState(Child(6), &state), S_OK);
    EXPECT_EQ(Number(state), STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTABLE);

    // The keyboard is in another list: this one's reader follows its hover.
    PlvList::KeyboardList = &PlvList::ItemsView;
    EXPECT_EQ(object->get_accFocus(&focus), S_OK);
    EXPECT_EQ(Number(focus), 6);
    // These are globals that the next test would otherwise inherit.
    list.hoverRow = -1;
    PlvList::KeyboardList = nullptr;
    object->Release();
}

TEST_F(AccessibleTest, TheDefaultActionStartsTheRowFromTheWindowsQueue)
{
    // Collects the started paths. It has to be in place before the action is asked for.
    RecordedStarts starts;
    const std::vector<std::wstring>& started = starts.files;
    PlvList::SetMakeStandardObject(NoStandard);
    IAccessible* object = MainObject(FourRows());

    EXPECT_EQ(object->accDoDefaultAction(Self), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(object->accDoDefaultAction(Child(2)), DISP_E_MEMBERNOTFOUND) << "a separator does nothing";
    // An id past the last row gets the same answer as a separator here, not the E_INVALIDARG that
    // role and state give.
    EXPECT_EQ(object->accDoDefaultAction(Child(9)), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(object->accDoDefaultAction(Child(1)), S_OK);
    EXPECT_TRUE(started.empty()) << "nothing starts inside the reader's call";
    MSG posted = {};
    // PM_NOREMOVE leaves the message in the queue; the pump below has to find it there for the
    // start to happen.
    ASSERT_TRUE(PeekMessageW(&posted, PlvList::MainView.hwnd, PlvList::MsgDefaultAction, PlvList::MsgDefaultAction,
                             PM_NOREMOVE));
    // Pins the message number, which lies in the range from WM_APP (0x8000) up. Child 1 is posted
    // with 0 in wParam.
    EXPECT_EQ(posted.message, 0x8011u);
    EXPECT_EQ(posted.wParam, 0u);
    EXPECT_EQ(posted.lParam, 0);
    ASSERT_TRUE(PumpUntil([&] { return !started.empty(); }, 2000));
    EXPECT_EQ(started, (std::vector<std::wstring>{L"C:\\nowhere\\Alpha.lnk"}));
    object->Release();
}

TEST_F(AccessibleTest, TheWindowsStandardObjectAnswersForTheListsSurroundings)
{
    // Without one, the list still answers for itself and says what it cannot tell.
    PlvList::SetMakeStandardObject(NoStandard);
    IAccessible* object = MainObject(FourRows());
    IDispatch* parent = reinterpret_cast<IDispatch*>(1);
    // The parent is known only to the standard object, so the call fails, and the pointer preset
    // to 1 must come back null.
    EXPECT_EQ(object->get_accParent(&parent), E_FAIL);
    EXPECT_EQ(parent, nullptr);
    LONG left = 0, top = 0, width = 0, height = 0;
    EXPECT_EQ(object->accLocation(&left, &top, &width, &height, Self), E_FAIL);
    VARIANT end;
    EXPECT_EQ(object->accNavigate(NAVDIR_NEXT, Self, &end), S_FALSE);
    EXPECT_EQ(Name(object, Child(1)), L"Alpha");
    object->Release();

    PlvList::SetMakeStandardObject(KeepingStandard);
    // A new object is needed because the standard object is asked for when the list's object is
    // made. The non-null keptStandard right afterwards shows that.
    object = PlvList::NewListAccessible(PlvList::MainView.hwnd);
    ASSERT_NE(keptStandard, nullptr) << "Windows made no standard object";
    EXPECT_EQ(object->get_accParent(&parent), S_OK);
    ASSERT_NE(parent, nullptr);
    parent->Release();
    EXPECT_EQ(object->accLocation(&left, &top, &width, &height, Self), S_OK);
    RECT window = {};
    GetWindowRect(PlvList::MainView.hwnd, &window);
    EXPECT_EQ(left, window.left);
    EXPECT_EQ(width, window.right - window.left);
    EXPECT_EQ(height, window.bottom - window.top);
    // Has to come before the count is checked, since the list's object holds its reference to the
    // standard object until it is freed itself.
    object->Release();
    // The list's object gave its reference back: only the test's own is left.
    EXPECT_EQ(keptStandard->Release(), 0u);
    // Keeps TearDown from releasing the object a second time.
    keptStandard = nullptr;
}

// A client may hold the object of a submenu after that window is gone. The calls below must then
// report RPC_E_DISCONNECTED rather than reach for the closed list, while reference counting goes
// on working.
TEST_F(AccessibleTest, AnObjectKeptPastItsWindowTouchesNothing)
{
    PlvList::ApplyProgramsTree(FourRows());
    // Row index 2 is the folder "Beta", whose name the popup's list takes.
    PlvList::OpenPopup(PlvList::MainView, 2);
    ASSERT_EQ(PlvList::PopupStack.size(), 1u);
    const HWND popup = PlvList::PopupStack[0]->hwnd;
    EXPECT_EQ(PlvList::AccessibleListName(*PlvList::PopupStack[0]), L"Beta");
    PlvList::SetMakeStandardObject(KeepingStandard);
    IAccessible* object = PlvList::NewListAccessible(popup);
    ASSERT_NE(keptStandard, nullptr);
    EXPECT_EQ(Name(object, Self), L"Beta");
    object->AddRef(); // a client's second reference
    // The popup must really be destroyed before the calls below mean anything, hence the pump and
    // the IsWindow check.
    PlvList::ClosePopups(1);
    PumpFor(50);
    ASSERT_FALSE(IsWindow(popup));

    // Preset to 7 so that the 0 below proves the count is cleared even when the call fails.
    LONG count = 7;
    EXPECT_EQ(object->get_accChildCount(&count), RPC_E_DISCONNECTED);
    EXPECT_EQ(count, 0);
    HRESULT result = S_OK;
    Name(object, Self, &result);
    EXPECT_EQ(result, RPC_E_DISCONNECTED);
    VARIANT value;
    EXPECT_EQ(object->get_accRole(Child(1), &value), RPC_E_DISCONNECTED);
    EXPECT_EQ(object->get_accState(Self, &value), RPC_E_DISCONNECTED);
    EXPECT_EQ(object->get_accFocus(&value), RPC_E_DISCONNECTED);
    EXPECT_EQ(object->accHitTest(10, 10, &value), RPC_E_DISCONNECTED);
    EXPECT_EQ(object->accNavigate(NAVDIR_FIRSTCHILD, Self, &value), RPC_E_DISCONNECTED);
    EXPECT_EQ(object->accDoDefaultAction(Child(1)), RPC_E_DISCONNECTED);
    IDispatch* parent = nullptr;
    EXPECT_EQ(object->get_accParent(&parent), RPC_E_DISCONNECTED);
    LONG left = 0, top = 0, width = 0, height = 0;
    EXPECT_EQ(object->accLocation(&left, &top, &width, &height, Child(1)), RPC_E_DISCONNECTED);

    // The first reference and the added one make two, so the releases return 1 and then 0. Release
    // returns the remaining count, which is what shows that nothing leaked.
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(keptStandard->Release(), 0u) << "the last release freed the object and its standard object";
    keptStandard = nullptr;
}

TEST_F(AccessibleTest, EachListIsCalledByWhatItShows)
{
    struct Case {
        const ListView* list;
        const wchar_t* name;
    } cases[] = {
        {&PlvList::MainView, L"Programs"},
        {&PlvList::ResultsView, L"Search Results"},
        {&PlvList::FoldersView, L"Windows Folders"},
        {&PlvList::RecentView, L"Recently Used Programs"},
        {&PlvList::ItemsView, L"Your Items"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlvList::AccessibleListName(*c.list), c.name);
    // No window is needed, because the name comes from the ListView's fields: without a root it is
    // "Submenu", with one it is the root's name.
    ListView popup;
    popup.level = 1;
    EXPECT_EQ(PlvList::AccessibleListName(popup), L"Submenu");
    ListItem folder = Row(L"Tools");
    popup.root = &folder;
    EXPECT_EQ(PlvList::AccessibleListName(popup), L"Tools");
}

TEST_F(AccessibleTest, TheListWindowAnswersWmGetObject)
{
    PlvList::ApplyProgramsTree(FourRows());
    PumpFor(50);
    const HWND list = PlvList::MainView.hwnd;
    LRESULT answer = SendMessageW(list, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT));
    // WM_GETOBJECT answers with a positive value when an object is handed out; 0 means none, and a
    // negative value is an error code.
    ASSERT_GT(answer, 0);
    IAccessible* object = nullptr;
    // Turns the answer into an interface pointer, as a client would. An answer can be converted
    // once only, and the pointer has to be released.
    ASSERT_EQ(ObjectFromLresult(answer, IID_IAccessible, 0, reinterpret_cast<void**>(&object)), S_OK);
    VARIANT role;
    EXPECT_EQ(object->get_accRole(Self, &role), S_OK);
    EXPECT_EQ(Number(role), ROLE_SYSTEM_LIST);
    EXPECT_EQ(Name(object, Child(3)), L"Beta, 2 min ago");
    object->Release();

    // Other objects of the window are left to Windows.
    for (LONG id : {OBJID_WINDOW, OBJID_VSCROLL, OBJID_CARET})
        EXPECT_EQ(SendMessageW(list, WM_GETOBJECT, 0, static_cast<LPARAM>(static_cast<DWORD>(id))), 0) << id;
}

TEST_F(AccessibleTest, KeyMovesRaiseFocusEventsOnlyWhileTheListIsSeen)
{
    PlvList::ApplyProgramsTree(PlainRows(6));
    PumpFor(50);
    const HWND list = PlvList::MainView.hwnd;
    ASSERT_TRUE(IsWindowVisible(list));
    // Events set out of context are queued, so they reach OnFocusEvent only while the thread
    // pumps. Limiting the hook to this process keeps other programs' focus changes away.
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, nullptr, OnFocusEvent,
                                         GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);
    // Row 0 is told as child 1, and the Down key then moves to row 1, told as child 2.
    PlvList::MoveFocusRow(PlvList::MainView, 0);
    ASSERT_TRUE(PlvList::NavigateKey(VK_DOWN));
    ASSERT_EQ(PlvList::MainView.keyboardRow, 1);
    PumpUntil([] { return focusEvents.size() >= 2; }, 2000);
    ASSERT_EQ(focusEvents.size(), 2u);
    EXPECT_EQ(focusEvents[0].object, OBJID_CLIENT);
    EXPECT_EQ(focusEvents[0].child, 1);
    EXPECT_EQ(focusEvents[1].child, 2);

    // A hover set from the keyboard is told too; the mouse's is not.
    PlvList::SetHover(PlvList::MainView, 4, true);
    // The last argument decides: row 4 set with true raises no event, while row 5 set with false
    // is told as child 6.
    PlvList::SetHover(PlvList::MainView, 5, false);
    PumpUntil([] { return focusEvents.size() >= 3; }, 2000);
    // Gives a surplus event time to arrive, so that the exact count of three has meaning.
    PumpFor(100);
    ASSERT_EQ(focusEvents.size(), 3u);
    EXPECT_EQ(focusEvents[2].child, 6);
    PlvList::SetHover(PlvList::MainView, -1, true);

    ShowWindow(window_->hwnd, SW_HIDE);
    ASSERT_FALSE(IsWindowVisible(list));
    // Drops anything recorded up to the hiding, so that an event found later must come from the
    // key press.
    focusEvents.clear();
    // The key still moves the row from 1 to 2 in the hidden list; it is just the event that is
    // held back.
    ASSERT_TRUE(PlvList::NavigateKey(VK_DOWN));
    EXPECT_EQ(PlvList::MainView.keyboardRow, 2);
    // The absence of an event cannot be waited for, so the test pumps for a fixed time before it
    // looks.
    PumpFor(200);
    EXPECT_TRUE(focusEvents.empty()) << "a hidden list tells no reader";
    UnhookWinEvent(hook);
}

} // namespace
