// The app actions of an item's menu: its recent documents through a replaced document list, their
// entries, and how a document is opened with the app through a replaced shell start.
#include "base/Lang.h"
#include "base/Text.h"
#include "launch/shell/Apps.h"
#include "listview/ItemMenu.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <map>
#include <string>
#include <vector>

namespace {

using ProgramsViewImpl::ListedDocument;
using ProgramsViewImpl::RecentDoc;

// One call of the replaced shell opener. The opener and the expected values in the tests fill it
// by position, so the order file, parameters, folder has to stay.
struct Opened {
    std::wstring file;
    std::wstring parameters;
    std::wstring folder;
};

class AppActs : public testing::Test {
protected:
    void SetUp() override
    {
        // The result is kept because CoUninitialize may balance only a call that succeeded.
        // S_FALSE, for a thread already initialized, counts as success and needs its balance too.
        com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // The id is recorded before the lookup, so an app without a list shows up in the record as
        // well. False stands for an app that has no list.
        ProgramsViewImpl::SetDocumentLister([this](const std::wstring& appId, int32_t, std::vector<ListedDocument>& out) {
            asked.push_back(appId);
            auto found = lists.find(appId);
            if (found == lists.end())
                return false;
            out = found->second;
            return true;
        });
        // Reports success without starting anything, so a test can compare what would have been
        // started.
        ProgramsViewImpl::SetShellOpener([this](HWND, const std::wstring& file, const std::wstring& parameters,
                                                const std::wstring& folder, std::wstring&) {
            opened.push_back({file, parameters, folder});
            return true;
        });
    }
    void TearDown() override
    {
        // Both replacements hold a pointer to this fixture, which goes away after each test, so
        // they are taken out here.
        ProgramsViewImpl::SetDocumentLister(nullptr);
        ProgramsViewImpl::SetShellOpener(nullptr);
        // The app list outlives the fixture; without this the apps of one test would still be
        // found by the next.
        PlvApps::SetAppList({});
        if (SUCCEEDED(com))
            CoUninitialize();
    }

    HRESULT com = E_FAIL;
    std::map<std::wstring, std::vector<ListedDocument>> lists;
    std::vector<std::wstring> asked;
    std::vector<Opened> opened;
    PlvTestSupport::TempFolder temp;
};

// Of the seven entries three fall out: the repeated path, the one without a path, and Unnamed.txt,
// which has no name and is not a link. That leaves 7 - 3 = 4, in their listed order.
TEST_F(AppActs, DocumentsAreNamedOnceEachAndCutAtTheMaximum)
{
    std::vector<ListedDocument> listed = {
        {false, L"C:\\Docs\\Report.txt", L"Report"},
        {true, L"c:\\docs\\REPORT.TXT", L"Report again"}, // the same path in other letter case
        {true, L"C:\\Docs\\Plan.txt", L""},             // a link without description: its file name
        {false, L"", L"No path"},
        {false, L"C:\\Docs\\Unnamed.txt", L""},
        {true, L"NoFolder.txt", L""},
        {false, L"C:\\Docs\\Late.txt", L"Late"},
    };
    std::vector<RecentDoc> documents = ProgramsViewImpl::CollectDocuments(listed, 10);
    ASSERT_EQ(documents.size(), 4u);
    EXPECT_EQ(documents[0].name, L"Report");
    EXPECT_EQ(documents[1].name, L"Plan.txt");
    EXPECT_EQ(documents[1].path, L"C:\\Docs\\Plan.txt");
    // A path without a backslash is its own file name.
    EXPECT_EQ(documents[2].name, L"NoFolder.txt");
    EXPECT_EQ(documents[3].name, L"Late");
    // The maximum counts documents kept, not entries read: the second entry is a duplicate, so
    // cutting the input at two would leave one document.
    EXPECT_EQ(ProgramsViewImpl::CollectDocuments(listed, 2).size(), 2u);
    // An empty app id and a maximum of zero are answered before the lister is called, which is why
    // nothing is recorded below.
    EXPECT_TRUE(ProgramsViewImpl::RecentDocsForAppId(L"", 10).empty());
    EXPECT_TRUE(ProgramsViewImpl::RecentDocsForAppId(L"Any", 0).empty());
    EXPECT_TRUE(asked.empty());
}

TEST_F(AppActs, TheFirstCandidateWithDocumentsWins)
{
    const std::wstring link = temp.Path() + L"\\tool.exe";
    // Two apps share one path, so the path yields two candidate ids, in the order of the app list.
    PlvApps::SetAppList({{L"Tool One", L"Plv.First", link, L"", false}, {L"Tool Two", L"Plv.Second", link, L"", false}});
    std::vector<std::wstring> candidates = PlvApps::AppUserModelIds(link);
    ASSERT_EQ(candidates, (std::vector<std::wstring>{L"Plv.First", L"Plv.Second"}));

    // The first candidate has no list yet, so the lister answers false for it and the search goes
    // on to the second.
    lists[candidates[1]] = {{false, L"C:\\Second.txt", L"Second"}};
    std::vector<RecentDoc> documents = ProgramsViewImpl::RecentDocsForShortcut(link, 10);
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(documents[0].name, L"Second");

    // Now both candidates have documents. The size of one below shows that the lists are not
    // merged: the search ends at the first hit.
    lists[candidates[0]] = {{false, L"C:\\First.txt", L"First"}};
    documents = ProgramsViewImpl::RecentDocsForShortcut(link, 10);
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(documents[0].name, L"First");

    // The menu: "Recent Items" and its separator head it, each document an entry of its own.
    ProgramsViewImpl::AppActs acts = ProgramsViewImpl::MakeAppActs(link, L"Tool", false);
    ASSERT_EQ(acts.recentDocs.size(), 1u);
    // An ampersand in a menu label marks the access key, so one in a document name has to be
    // doubled to be seen.
    acts.recentDocs.push_back({L"Fish & Chips", L"C:\\F.txt"});
    // An entry that is there beforehand shows where the app's entries go: the recent items before
    // it, the rest after it.
    std::vector<PlvMenu::Entry> menu = {PlvMenu::Item(1, L"Start by Default")};
    ProgramsViewImpl::AddAppActEntries(menu, acts);
    ASSERT_GE(menu.size(), 4u);
    EXPECT_EQ(menu[0].label, PlvLang::Translate(L"Recent &Items"));
    ASSERT_EQ(menu[0].sub.size(), 2u);
    // The entries of the documents are numbered from 70 in list order.
    EXPECT_EQ(menu[0].sub[0].id, 70u);
    EXPECT_EQ(menu[0].sub[1].label, L"Fish && Chips");
    EXPECT_TRUE(menu[1].separator);
    EXPECT_EQ(menu[2].id, 1u);
    EXPECT_EQ(menu[3].label, PlvLang::Translate(L"&Keyboard Shortcut...")); // no tab without a hotkey

    // A folder, an empty path and a shell name get nothing.
    for (const auto& [path, folder] : {std::pair{link, true}, std::pair{std::wstring(), false},
                                       std::pair{std::wstring(L"::{645FF040-5081-101B-9F08-00AA002F954E}"), false}}) {
        // Starts empty, so that even a stray separator would be noticed.
        std::vector<PlvMenu::Entry> none;
        ProgramsViewImpl::AddAppActEntries(none, ProgramsViewImpl::MakeAppActs(path, L"x", folder));
        EXPECT_TRUE(none.empty()) << PlvText::Utf8(path);
    }
}

TEST_F(AppActs, ADocumentOpensWithTheShortcutsProgramOrByItself)
{
    const std::wstring program = temp.Path() + L"\\editor.exe";
    const std::wstring link = temp.Path() + L"\\editor.lnk";
    ASSERT_TRUE(PlvTestSupport::WriteShortcut(link, program, L"-n --fast", temp.Path()));
    const std::wstring toText = temp.Path() + L"\\notes.lnk";
    ASSERT_TRUE(PlvTestSupport::WriteShortcut(toText, temp.Path() + L"\\notes.txt"));
    const RecentDoc document{L"Plan", L"C:\\Docs\\Plan B.txt"};
    // A shortcut to a program gives its target, its own arguments followed by the quoted document
    // path, and its working folder. A program as the entry has no arguments or folder to add.
    // Where the entry leads to no program, or the document's path cannot be passed on as an
    // argument, the document itself is started with nothing else.
    struct Case {
        std::wstring entry;
        RecentDoc document;
        Opened expected;
    } cases[] = {
        {link, document, {program, L"-n --fast \"C:\\Docs\\Plan B.txt\"", temp.Path()}},
        {program, document, {program, L"\"C:\\Docs\\Plan B.txt\"", L""}},
        {toText, document, {document.path, L"", L""}},
        {L"shell:AppsFolder\\Vendor.App_abc!Main", document, {document.path, L"", L""}},
        {link, {L"Control", L"::{26EE0668-A00A-44D7-9371-BEB064C98683}"},
         {L"::{26EE0668-A00A-44D7-9371-BEB064C98683}", L"", L""}},
        // A quote in the document's path would hand the program arguments of its own.
        {link, {L"Odd", L"C:\\Docs\\a\" --evil \"b.txt"}, {L"C:\\Docs\\a\" --evil \"b.txt", L"", L""}},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that the size of one below means exactly one start.
        opened.clear();
        std::wstring error;
        EXPECT_TRUE(ProgramsViewImpl::OpenRecentWithApp(nullptr, c.document, c.entry, error));
        ASSERT_EQ(opened.size(), 1u) << PlvText::Utf8(c.entry);
        EXPECT_EQ(opened[0].file, c.expected.file) << PlvText::Utf8(c.entry);
        EXPECT_EQ(opened[0].parameters, c.expected.parameters) << PlvText::Utf8(c.entry);
        EXPECT_EQ(opened[0].folder, c.expected.folder) << PlvText::Utf8(c.entry);
    }
}

TEST_F(AppActs, TheUninstallQuestionAnsweredNoStartsNothing)
{
    ProgramsViewImpl::AppActs acts;
    acts.uninstall.kind = PlvUninstall::KindProgram;
    acts.uninstall.name = L"Tool";
    // The path names no real program, so answering Yes starts nothing and produces the failure
    // message the test looks for.
    acts.uninstall.command = L"\"C:\\plv-no-such\\un.exe\"";
    // Hides the fixture's member of the same name; here it collects question texts, not app ids.
    std::vector<std::wstring> asked;
    std::vector<std::wstring> shown;
    int answer = IDNO;
    ProgramsViewImpl::MenuPlatform platform;
    // The answer is captured by reference, so changing the variable later changes the reply
    // without setting the platform again.
    platform.askYesNo = [&](const std::wstring& text) {
        asked.push_back(text);
        return answer;
    };
    platform.message = [&](const std::wstring& text, UINT) { shown.push_back(text); };
    // The platform's functions refer to locals of this test, so it has to be replaced before the
    // test returns.
    ProgramsViewImpl::SetMenuPlatform(platform);
    ProgramsViewImpl::RunAppAct(ProgramsViewImpl::CmdUninstall, acts);
    EXPECT_EQ(asked, std::vector<std::wstring>{PlvUninstall::ConfirmText(acts.uninstall)});
    EXPECT_EQ(ProgramsViewImpl::AfterMenuCount(), 0u);

    // Yes: the uninstaller runs after the menu, and its failure is told.
    answer = IDYES;
    ProgramsViewImpl::RunAppAct(ProgramsViewImpl::CmdUninstall, acts);
    EXPECT_EQ(ProgramsViewImpl::AfterMenuCount(), 1u);
    // Nothing is shown yet: the command only queued the work, and RunAfterMenu carries it out.
    EXPECT_TRUE(shown.empty());
    ProgramsViewImpl::RunAfterMenu();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find(L"C:\\plv-no-such\\un.exe"), std::wstring::npos) << PlvText::Utf8(shown[0]);
    ProgramsViewImpl::SetMenuPlatform({});

    // The ids of the app actions are not one unbroken range: 36 lies between two of them and is
    // not one itself.
    EXPECT_TRUE(ProgramsViewImpl::IsAppAct(35));
    EXPECT_TRUE(ProgramsViewImpl::IsAppAct(37));
    EXPECT_TRUE(ProgramsViewImpl::IsAppAct(89));
    EXPECT_FALSE(ProgramsViewImpl::IsAppAct(90));
    EXPECT_FALSE(ProgramsViewImpl::IsAppAct(36));
    // A document index beyond the list does nothing.
    ProgramsViewImpl::RunAppAct(75, acts);
    // Zero also shows that RunAfterMenu took its entry out of the queue.
    EXPECT_EQ(ProgramsViewImpl::AfterMenuCount(), 0u);
}

} // namespace
