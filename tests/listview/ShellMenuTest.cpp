// The shell's context menu inside the item menu: the verbs it never shows, the separators left
// after them, a shell command run after the menu with its own reference to the context menu, and
// a programs rescan held while a menu is open.
#include "tests/programs/StartMenuFixture.h"

#include "app/MainWindow.h"
#include "base/Text.h"
#include "launch/Launch.h"
#include "listview/ItemMenu.h"
#include "listview/ListWindow.h"

#include "MenuFixture.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A context menu whose verbs are given by command offset; it counts its references and notes
// whether it was invoked while still alive.
class FakeContextMenu : public IContextMenu3 {
public:
    // The keys are command offsets, counted from 0, not menu ids: the tests' menu id 105 is offset
    // 5.
    explicit FakeContextMenu(std::map<UINT, std::wstring> verbs) : verbs_(std::move(verbs)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        // One pointer answers all four ids, because IContextMenu3 derives from the other
        // interfaces in a single line.
        if (iid == IID_IUnknown || iid == IID_IContextMenu || iid == IID_IContextMenu2 || iid == IID_IContextMenu3) {
            *out = static_cast<IContextMenu3*>(this);
            // COM hands out an interface with a reference that the caller must release.
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    // Reaching zero deletes nothing, so a test can still read the counters after the last
    // reference has gone.
    ULONG STDMETHODCALLTYPE Release() override { return --refs; } // the test owns the object
    HRESULT STDMETHODCALLTYPE QueryContextMenu(HMENU, UINT, UINT, UINT, UINT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE InvokeCommand(CMINVOKECOMMANDINFO* info) override
    {
        // A call made without a reference is recorded as false here, where a real context menu
        // might already be freed.
        invokedAlive = refs > 0;
        // For a command chosen by number, lpVerb holds the offset itself instead of a pointer to a
        // string.
        invokedOffset = static_cast<int>(reinterpret_cast<UINT_PTR>(info->lpVerb));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCommandString(UINT_PTR offset, UINT type, UINT*, LPSTR name, UINT size) override
    {
        auto verb = verbs_.find(static_cast<UINT>(offset));
        // The size counts characters including the closing null, so a verb exactly as long as the
        // buffer is refused. An offset without a verb fails as well, as a shell extension's may.
        if (type != GCS_VERBW || verb == verbs_.end() || verb->second.size() >= size)
            return E_FAIL;
        // With GCS_VERBW the buffer holds wide characters although the interface declares it as
        // LPSTR.
        wcscpy(reinterpret_cast<wchar_t*>(name), verb->second.c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE HandleMenuMsg(UINT, WPARAM, LPARAM) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE HandleMenuMsg2(UINT message, WPARAM, LPARAM, LRESULT* result) override
    {
        lastMessage = message;
        if (result)
            *result = 42;
        return S_OK;
    }

    // Starts at one, the reference of whoever created the object.
    long refs = 1;
    bool invokedAlive = false;
    // Stays -1 until a command is invoked, since 0 is a valid offset.
    int invokedOffset = -1;
    UINT lastMessage = 0;

private:
    std::map<UINT, std::wstring> verbs_;
};

// Lists the menu in order with "-" for a separator, so one comparison checks both the entries and
// the separators between them. The item type decides, because a separator has no text of its own.
std::vector<std::wstring> Texts(HMENU menu)
{
    std::vector<std::wstring> texts;
    for (int i = 0; i < GetMenuItemCount(menu); i++) {
        MENUITEMINFOW info = {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE;
        GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
        wchar_t text[64] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
        texts.push_back((info.fType & MFT_SEPARATOR) ? L"-" : text);
    }
    return texts;
}

// Replaces the menu code's way to post, to show a message and to track a menu with recorders, so
// no test waits for a user. Tests that need the real main window call OpenWindow themselves.
class ShellMenu : public PlvFixture::StartMenuTest {
protected:
    void SetUp() override
    {
        PlvFixture::StartMenuTest::SetUp();
        ProgramsViewImpl::MenuPlatform platform;
        // Only the message number is kept; the tests do not check which window it was meant for.
        platform.post = [this](HWND, UINT message) { posted.push_back(message); };
        platform.message = [this](const std::wstring& text, UINT) { messages.push_back(text); };
        // The member is looked up when the menu opens, so a test may set track after SetUp.
        // Without one the answer is 0, the value for a menu closed without a choice.
        platform.track = [this](HMENU menu, HWND owner, POINT point) { return track ? track(menu, owner, point) : 0u; };
        ProgramsViewImpl::SetMenuPlatform(platform);
    }
    void TearDown() override
    {
        // The recorders capture this fixture, so they are taken out before it is destroyed.
        ProgramsViewImpl::SetMenuPlatform({});
        PlvTestSupport::DestroyMainWindow(window);
        // A window class cannot be unregistered while a window of it exists, so the main window
        // goes first.
        UnregisterClassW(MainWindow::ClassName, GetModuleHandleW(nullptr));
        PlvFixture::StartMenuTest::TearDown();
    }

    void OpenWindow()
    {
        window = std::make_unique<MainWindow>();
        ASSERT_TRUE(window->Create(GetModuleHandleW(nullptr), true));
        // The first programs tree arrives while messages are pumped, and the tests using the
        // window need its rows.
        ASSERT_TRUE(PlvTestSupport::PumpUntil([] { return PlvList::CurrentTree != nullptr; }, 20000));
        PlvTestSupport::PumpFor(100);
    }

    std::vector<UINT> posted;
    std::vector<std::wstring> messages;
    std::function<UINT(HMENU, HWND, POINT)> track;
    std::unique_ptr<MainWindow> window;
    PlvTestSupport::TempFolder temp;
};

// Offsets 1 and 2 are dropped, "CUT" despite its capitals. That leaves separators side by side and
// one at the end, which must shrink to one between entries and none after Properties. Id 1 lies
// below the shell's ids, which start at 100, and stays.
TEST_F(ShellMenu, DeleteAndCutGoAndNoSeparatorIsLeftDoubledOrLast)
{
    FakeContextMenu context({{0, L"open"}, {1, L"delete"}, {2, L"CUT"}, {3, L"properties"}});
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr); // position 0 is never looked at
    AppendMenuW(menu, MF_STRING, 1, L"Start by Default");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, 100, L"Open");
    AppendMenuW(menu, MF_STRING, 101, L"Delete");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, 102, L"Cut");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, 103, L"Properties");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ProgramsViewImpl::DropShellVerbs(menu, &context);
    EXPECT_EQ(Texts(menu), (std::vector<std::wstring>{L"-", L"Start by Default", L"-", L"Open", L"-", L"Properties"}));
    DestroyMenu(menu);
}

TEST_F(ShellMenu, AShellCommandRunsAfterTheMenuWithItsOwnReference)
{
    FakeContextMenu context({{5, L"copy"}, {6, L"open"}});
    // Only queues the command and takes a second reference, so the count goes from 1 to 2, and
    // back to 1 with the Release below.
    ProgramsViewImpl::InvokeShellCommand(&context, 105, {10, 20});
    context.Release(); // the caller's reference goes before the command runs
    EXPECT_EQ(context.invokedOffset, -1);
    // Runs the queued command while its reference is still held, then drops it, which brings the
    // count to 0.
    ProgramsViewImpl::RunAfterMenu();
    EXPECT_EQ(context.invokedOffset, 5);
    EXPECT_TRUE(context.invokedAlive);
    EXPECT_EQ(context.refs, 0);
    EXPECT_TRUE(posted.empty()); // "copy" leaves the menu shown

    // The owner list hands the menu messages of owner-drawn submenus to the held interface.
    LRESULT result = 0;
    // AppendShellMenu was not called in this test, so no context menu is held and the message is
    // not taken.
    EXPECT_FALSE(ProgramsViewImpl::ForwardMenuMessage(WM_DRAWITEM, 0, 0, result));
}

TEST_F(ShellMenu, TheShellsOpenEntryOfAShortcutHidesTheMenuOnceInvoked)
{
    const std::wstring link = temp.Path() + L"\\Marker.lnk";
    ASSERT_TRUE(PlvTestSupport::WriteShortcut(link, PlvTestSupport::BuiltProgram(L"plv_marker.exe")));
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 1, L"Start by Default");
    // This uses the shell's real context menu for the shortcut, so the test looks entries up by
    // verb and not by position or text.
    IContextMenu* context = ProgramsViewImpl::AppendShellMenu(menu, link, nullptr);
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(ProgramsViewImpl::HoldsShellMenu());
    // The shell's entries come after the system's own and a separator.
    ASSERT_GE(GetMenuItemCount(menu), 3);
    EXPECT_EQ(GetMenuItemID(menu, 0), 1u);
    EXPECT_EQ(Texts(menu)[1], L"-");
    UINT open = 0;
    // Stops at the first "open", as any id but 0 ends the loop. If none is found, open stays 0 and
    // the check for at least 100 fails.
    for (int i = 0; i < GetMenuItemCount(menu) && !open; i++) {
        UINT id = GetMenuItemID(menu, i);
        if (PlvText::EqualsNoCase(ProgramsViewImpl::ShellVerb(context, id), L"open"))
            open = id;
    }
    ASSERT_GE(open, 100u);
    // The queued command must survive all that follows: the caller's reference, the held menus and
    // the menu itself are gone before it runs.
    ProgramsViewImpl::InvokeShellCommand(context, open, {0, 0});
    context->Release();
    ProgramsViewImpl::ReleaseHeldMenus();
    DestroyMenu(menu);
    EXPECT_TRUE(posted.empty());
    // Wine's own "open" entry opens the item as a folder, so no program starts here; Windows
    // starts the shortcut. Either way the invoked command hides the menu.
    ProgramsViewImpl::RunAfterMenu();
    EXPECT_EQ(posted, std::vector<UINT>{PlvLaunch::MsgHideUnlessPinned});
    // Pins the message number, so that renumbering it is noticed.
    EXPECT_EQ(PlvLaunch::MsgHideUnlessPinned, static_cast<UINT>(WM_APP + 0x14));
}

TEST_F(ShellMenu, ARescanDuringTheMenuIsHeldAndAppliedAfterIt)
{
    const std::wstring user = PlvFixture::UserRoot();
    ASSERT_TRUE(PlvFixture::MakeShortcut(user + L"\\PlvFx Held.lnk"));
    ASSERT_TRUE(PlvFixture::PrepareWindowKey());
    ASSERT_TRUE(PlvFixture::MakeShortcut(user + L"\\PlvFx Held.lnk"));
    OpenWindow();
    ProgramsTree* shown = PlvList::CurrentTree;
    // The item menu is opened on row 0 below, so there has to be one.
    ASSERT_GT(PlvList::RowCount(PlvList::MainView), 0);

    // The trees differ in their number of entries, which later tells which one is shown. The test
    // does not delete them: each is handed to ApplyProgramsTree.
    auto treeOf = [](int count) {
        auto* tree = new ProgramsTree;
        tree->root.isFolder = true;
        for (int i = 0; i < count; i++) {
            ListItem entry;
            entry.name = L"Entry " + std::to_wstring(i);
            entry.path = L"C:\\nowhere\\Entry " + std::to_wstring(i) + L".lnk";
            tree->root.children.push_back(entry);
        }
        return tree;
    };
    ProgramsTree* last = nullptr;
    bool heldWhileOpen = false;
    // Runs inside ShowItemMenu, at the moment a real menu would be open, so both trees arrive
    // during the menu.
    track = [&](HMENU, HWND, POINT) {
        EXPECT_TRUE(PlvList::MenuOpen);
        PlvList::ApplyProgramsTree(treeOf(2));
        last = treeOf(3);
        PlvList::ApplyProgramsTree(last); // replaces the one held before
        // Has to be noted here, because the waiting tree is applied before ShowItemMenu returns.
        heldWhileOpen = PlvList::CurrentTree == shown && PlvList::PendingTree == last;
        return 0u;
    };
    ProgramsViewImpl::ShowItemMenu(PlvList::MainView, 0, {0, 0});
    EXPECT_TRUE(heldWhileOpen);
    EXPECT_FALSE(PlvList::MenuOpen);
    EXPECT_EQ(PlvList::PendingTree, nullptr);
    // The very tree handed over is now current, not a copy, and its three rows show that the tree
    // of two was passed over.
    EXPECT_EQ(PlvList::CurrentTree, last);
    EXPECT_EQ(PlvList::RowCount(PlvList::MainView), 3);
    EXPECT_FALSE(ProgramsViewImpl::HoldsShellMenu());
}

TEST_F(ShellMenu, CopyTargetPathQuotesATargetWithABlank)
{
    // The clipboard takes the text for the main window, its owner.
    OpenWindow();
    const std::wstring spaced = temp.Path() + L"\\With Blank\\tool.exe";
    // Only the folder is made. Neither program file exists, as the copied text comes from the path
    // alone.
    SHCreateDirectoryExW(nullptr, (temp.Path() + L"\\With Blank").c_str(), nullptr);
    const std::wstring link = temp.Path() + L"\\Spaced.lnk";
    ASSERT_TRUE(PlvTestSupport::WriteShortcut(link, spaced));
    const std::wstring plain = temp.Path() + L"\\plain.exe";
    // For a shortcut the target is copied, quoted because of its blank; a path that is no shortcut
    // is copied as it stands.
    for (const auto& [path, expected] : {std::pair{link, L"\"" + spaced + L"\""}, std::pair{plain, plain}}) {
        ProgramsViewImpl::ItemActs acts = ProgramsViewImpl::MakeItemActs(path, false);
        ASSERT_TRUE(ProgramsViewImpl::RunItemAct(ProgramsViewImpl::CmdCopyPath, acts));
        ASSERT_TRUE(OpenClipboard(nullptr));
        HANDLE data = GetClipboardData(CF_UNICODETEXT);
        // The clipboard keeps ownership of the data, so it is copied out and unlocked but not
        // freed. Missing data gives an empty text, which fails the comparison.
        std::wstring text = data ? static_cast<const wchar_t*>(GlobalLock(data)) : L"";
        if (data)
            GlobalUnlock(data);
        // The clipboard has to be closed before the next round, or the next copy could not open
        // it.
        CloseClipboard();
        EXPECT_EQ(text, expected);
    }
    EXPECT_TRUE(messages.empty());
    // Empty acts hold nothing to run for this command, which is reported as false.
    EXPECT_FALSE(ProgramsViewImpl::RunItemAct(ProgramsViewImpl::CmdHide, {}));
}

} // namespace
