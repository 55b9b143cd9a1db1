// A screen reader in another process: the floating menu's programs list read through
// AccessibleObjectFromWindow, as a reader reaches it.
#include "tests/app/MainWindowSupport.h"
#include "tests/programs/StartMenuFixture.h"

#include "listview/ListWindow.h"
#include "programs/ProgramsView.h"

#include "AccessibleChild.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <oleacc.h>

#include <string>
#include <vector>

using namespace PlvTestSupport;
using namespace PlvMainWindowTest;

namespace {

using PlvAccessibleTest::Child;

// Reads the programs list of a separately started menu through IAccessible and compares it row by
// row with a tree built in the test process. Both sides read the Start menu, so SetUp puts its
// shortcuts there before the test builds its tree and starts the menu. Row names, roles and
// default actions are then asked for by child id. Take copies a returned BSTR and frees it, so a
// string must not be used again after passing through it.
std::wstring Take(BSTR text)
{
    std::wstring taken = text ? std::wstring(text, SysStringLen(text)) : L"<null>";
    SysFreeString(text);
    return taken;
}

class AccessibleProcessTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The result is kept because CoUninitialize has to balance a successful call only;
        // S_FALSE, for a thread already initialized, counts as success too.
        com_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        ASSERT_TRUE(PlvFixture::PrepareWindowKey());
        const std::wstring user = PlvFixture::UserRoot();
        ASSERT_TRUE(PlvFixture::MakeShortcut(user + L"\\PlvFx Reader.lnk"));
        ASSERT_TRUE(PlvFixture::MakeShortcut(user + L"\\PlvFx Shelf\\Inner.lnk"));
    }
    void TearDown() override
    {
        // The started menu is closed before its shortcuts are cleared away, and COM is left last.
        windows_.CloseAll();
        PlvFixture::Clear();
        if (SUCCEEDED(com_))
            CoUninitialize();
    }

    HRESULT com_ = E_FAIL;
    FloatingRuns windows_;
};

TEST_F(AccessibleProcessTest, AnotherProcessReadsTheProgramsList)
{
    // The rows the menu shows: the same tree its watcher builds.
    ProgramsTree tree;
    ASSERT_TRUE(ProgramsView::BuildProgramsTree(tree));
    std::vector<std::wstring> names;
    // A reader hears the note as part of the name: "Beta" with the note "2 min ago" becomes "Beta,
    // 2 min ago".
    for (const ListItem& row : tree.root.children)
        names.push_back(row.note.empty() ? row.name : row.name + L", " + row.note);

    HWND main = windows_.Start();
    ASSERT_NE(main, nullptr);
    HWND list = ProgramsListOf(main);
    ASSERT_NE(list, nullptr);
    IAccessible* object = nullptr;
    ASSERT_EQ(AccessibleObjectFromWindow(list, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                         reinterpret_cast<void**>(&object)),
              S_OK);
    ASSERT_NE(object, nullptr);
    LONG count = 0;
    // The other process fills its list in its own time. The loop below indexes the local tree by
    // child id, so the counts must agree first.
    ASSERT_TRUE(WaitFor(
        [&] { return SUCCEEDED(object->get_accChildCount(&count)) && count == static_cast<LONG>(names.size()); },
        10000))
        << "rows " << count << ", expected " << names.size();

    VARIANT role;
    VariantInit(&role);
    EXPECT_EQ(object->get_accRole(Child(CHILDID_SELF), &role), S_OK);
    EXPECT_EQ(role.vt, VT_I4);
    EXPECT_EQ(role.lVal, ROLE_SYSTEM_LIST);
    BSTR text = nullptr;
    EXPECT_EQ(object->get_accName(Child(CHILDID_SELF), &text), S_OK);
    EXPECT_EQ(Take(text), L"Programs");

    int reader = -1, shelf = -1;
    // Child ids start at 1 because 0 is the list itself, so child 1 is children[0].
    for (LONG child = 1; child <= count; child++) {
        const ListItem& row = tree.root.children[static_cast<size_t>(child - 1)];
        text = nullptr;
        HRESULT named = object->get_accName(Child(child), &text);
        // Kinds from KindLine to KindEndOfGroups have no name to read. The test relies on the
        // order of these enum values.
        if (row.kind >= KindLine && row.kind <= KindEndOfGroups) {
            EXPECT_EQ(named, S_FALSE) << child;
            Take(text);
            continue;
        }
        EXPECT_EQ(named, S_OK) << child;
        EXPECT_EQ(Take(text), names[static_cast<size_t>(child - 1)]) << child;
        text = nullptr;
        EXPECT_EQ(object->get_accDefaultAction(Child(child), &text), S_OK) << child;
        EXPECT_EQ(Take(text), row.isFolder ? L"Open" : L"Start") << child;
        if (row.name == L"PlvFx Reader")
            reader = child;
        if (row.name == L"PlvFx Shelf")
            shelf = child;
    }
    EXPECT_GT(reader, 0) << "the fixture's shortcut is read";
    EXPECT_GT(shelf, 0) << "the fixture's folder is read";
    object->Release();
}

} // namespace
