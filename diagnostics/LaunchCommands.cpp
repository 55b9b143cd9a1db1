// The launching commands of -test: what an item's menu offers, the Apps folder's list, the
// uninstaller lookup, an app's recent documents and an item's shell menu. None of them starts,
// removes or opens anything.
#include "diagnostics/Commands.h"

#include "base/Com.h"
#include "base/Text.h"
#include "launch/shell/Apps.h"
#include "launch/shell/Shell.h"
#include "launch/shell/Uninstall.h"
#include "listview/ItemMenu.h"
#include "panels/LeftUser.h"
#include "programs/ProgramsView.h"

namespace PlvTest {

namespace {

// Values other than the two listed print as none, so a choice added later still gives a readable
// line.
const char* RunAsName(int choice)
{
    switch (choice) {
    case PlvShell::RunAsAdmin:
        return "admin";
    case PlvShell::RunAsNormal:
        return "normal";
    default:
        return "none";
    }
}

// KindNone has no case of its own and falls to the default, together with any value not listed.
const char* KindName(int kind)
{
    switch (kind) {
    case PlvUninstall::KindPackage:
        return "package";
    case PlvUninstall::KindProgram:
        return "program";
    default:
        return "none";
    }
}

// The label tells the many lines of an "all" run ("item") from the single lookup ("target"), and
// path is the file that was asked about, so a hit can be matched to its menu entry.
void PrintUninstaller(const char* label, const PlvUninstall::Uninstaller& found, const std::wstring& path)
{
    Print("%s kind=%s how=%s name=%s key=%s full=%s command=%s path=%s", label, KindName(found.kind),
          Ascii(found.how).c_str(), Ascii(found.name).c_str(), Ascii(found.key).c_str(), Ascii(found.full).c_str(),
          Ascii(found.command).c_str(), Ascii(path).c_str());
}

// Walks the tree depth first in its own order: a folder holding a, a subfolder with b, and c gives
// a, b, c. An empty folder adds nothing. The pointers lead into the children vectors of the tree,
// so the tree must outlive the list and must not be changed while the list is in use.
void CollectLeafItems(const ListItem& folder, std::vector<const ListItem*>& leaves)
{
    for (const ListItem& child : folder.children) {
        if (child.isFolder)
            CollectLeafItems(child, leaves);
        else
            leaves.push_back(&child);
    }
}

// Hands a fresh enumeration to PlvApps, which keeps it for the lookups. The callers run this
// before they start their clocks, so the slow enumeration is not part of the printed time.
void RefreshAppList()
{
    std::vector<PlvApps::AppEntry> apps;
    PlvApps::EnumerateApps(apps);
    PlvApps::SetAppList(apps);
}

} // namespace

int Uninstall(Args& args)
{
    if (args.size() != 1)
        return Usage();
    // Declared before every other local of the function, so it is destroyed last and spans all the
    // lookups below.
    PlvApp::ComScope com;
    if (IsWord(args[0], L"all")) {
        ProgramsTree tree;
        (void)ProgramsView::BuildProgramsTree(tree); // a tree that could not be read is an empty one
        std::vector<const ListItem*> leaves;
        CollectLeafItems(tree.root, leaves);
        int found = 0;
        // The clock starts once the tree is built and flattened, so it measures the lookups and
        // the printing of the hits.
        ULONGLONG begin = GetTickCount64();
        for (const ListItem* leaf : leaves) {
            PlvUninstall::Uninstaller uninstaller = PlvUninstall::FindUninstaller(leaf->path);
            // An entry without an uninstaller prints no line, but it still counts in items= and in
            // the average.
            if (uninstaller.kind == PlvUninstall::KindNone)
                continue;
            found++;
            PrintUninstaller("item", uninstaller, leaf->path);
        }
        ULONGLONG took = GetTickCount64() - begin;
        // The average is a whole-number division: 950 ms over 200 entries prints 4. An empty tree
        // prints 0 instead of dividing by zero.
        Print("items=%d found=%d ms_each=%d", static_cast<int>(leaves.size()), found,
              leaves.empty() ? 0 : static_cast<int>(took / leaves.size()));
        return 0;
    }
    const std::wstring path = args[0];
    RefreshAppList();
    ULONGLONG begin = GetTickCount64();
    PlvUninstall::Uninstaller found = PlvUninstall::FindUninstaller(path);
    Print("ms=%d", static_cast<int>(GetTickCount64() - begin));
    PrintUninstaller("target", found, path);
    // The confirmation text needs something to remove, so it is asked for only after a hit.
    // Finding nothing is a valid answer and also returns 0.
    if (found.kind != PlvUninstall::KindNone)
        Print("question=%s", Ascii(PlvUninstall::ConfirmText(found)).c_str());
    return 0;
}

int Jump(Args& args)
{
    const bool byId = args.size() == 2 && IsWord(args[0], L"id");
    // The word id on its own is refused, because it is taken as the long form with its id left out
    // and not as a path.
    if (!((args.size() == 1 && !IsWord(args[0], L"id")) || byId))
        return Usage();
    PlvApp::ComScope com;
    RefreshAppList();
    const std::wstring given = byId ? args[1] : args[0];
    // In the path form this id is only printed. The documents below are looked up from the path
    // itself.
    std::wstring appId = byId ? given : PlvApps::FirstAppUserModelId(given);
    ULONGLONG begin = GetTickCount64();
    std::vector<ProgramsViewImpl::RecentDoc> documents = byId ? ProgramsViewImpl::RecentDocsForAppId(given, 10)
                                                              : ProgramsViewImpl::RecentDocsForShortcut(given, 10);
    if (!byId) {
        // Asks for each candidate id separately, which shows the id that brings the documents when
        // a shortcut has several. This runs before the clock is read, so ms= in the path form
        // includes it.
        for (const std::wstring& candidate : PlvApps::AppUserModelIds(given))
            Print("candidate id=%s docs=%d", Ascii(candidate).c_str(),
                  static_cast<int>(ProgramsViewImpl::RecentDocsForAppId(candidate, 10).size()));
    }
    Print("appid=%s ms=%d", Ascii(appId).c_str(), static_cast<int>(GetTickCount64() - begin));
    for (size_t i = 0; i < documents.size(); i++)
        Print("doc %d name=%s path=%s", static_cast<int>(i), Ascii(documents[i].name).c_str(),
              Ascii(documents[i].path).c_str());
    Print("docs=%d max=%d", static_cast<int>(documents.size()), 10);
    return 0;
}

int ShellMenu(Args& args)
{
    if (args.size() != 1)
        return Usage();
    PlvApp::ComScope com;
    std::vector<std::wstring> lines = ProgramsViewImpl::ShellMenuLines(args[0]);
    // One delete or cut verb is enough to clear this. A menu without entries leaves it set, so
    // nodelete=1 means something only together with entries= above zero.
    bool noDelete = true;
    for (const std::wstring& line : lines) {
        std::string text = Ascii(line);
        Print("entry %s", text.c_str());
        // A verb ends at the blank before " text=".
        if (text.find(" verb=delete ") != std::string::npos || text.find(" verb=cut ") != std::string::npos)
            noDelete = false;
    }
    Print("shellmenu path=%s entries=%d nodelete=%d flag=%d", Ascii(args[0]).c_str(), static_cast<int>(lines.size()),
          noDelete ? 1 : 0, 1);
    return lines.empty() ? 1 : 0;
}

int Item(Args& args)
{
    // The second word says the item sits in a folder list. It changes only the question put to
    // RunAsChoice.
    if (!(args.size() == 1 || (args.size() == 2 && IsWord(args[1], L"folder"))))
        return Usage();
    const bool inFolderList = args.size() == 2;
    const std::wstring path = args[0];
    PlvApp::ComScope com;
    PlvShell::ShortcutInfo link = PlvShell::ReadShortcut(path);
    int choice = PlvShell::RunAsChoice(path, inFolderList);
    // The item menu's own lookup: the row whose pin entry reads "Unpin".
    int pinned = ProgramsViewImpl::PinnedRowOf(path);
    Print("path=%s link=%d target=%s runasflag=%d", Ascii(path).c_str(), link.ok ? 1 : 0, Ascii(link.target).c_str(),
          link.runAsAdmin ? 1 : 0);
    // Three answers: none when the path could not be read as a shortcut, ok when its target file
    // is there, greyed when it is a shortcut without one.
    const char* openTarget = !link.ok ? "none" : PlvShell::HasTargetFile(path) ? "ok" : "greyed";
    Print("runas=%s opentarget=%s openfolder=%s copy=%s pinned=%d", RunAsName(choice), openTarget,
          link.ok ? "shortcut" : "containing", Ascii(PlvShell::QuotedTarget(path)).c_str(), pinned);
    return 0;
}

int Apps(Args& args)
{
    bool all = false;
    bool written = true;
    if (args.size() == 2 && IsWord(args[0], L"show")) {
        int value = -1;
        if (!ParseInt(args[1], value) || (value != 0 && value != 1))
            return Usage();
        // The setting is written before the listing, so shown= at the end reports the state after
        // the change. A refused write does not stop the listing, but it makes the exit code 1.
        written = PlvApps::SetShowStoreApps(value == 1);
    } else if (args.size() == 1 && IsWord(args[0], L"all")) {
        all = true;
    } else if (!args.empty()) {
        return Usage();
    }

    {
        PlvApp::ComScope com;
        std::vector<PlvApps::AppEntry> apps;
        ULONGLONG begin = GetTickCount64();
        PlvApps::EnumerateApps(apps);
        ULONGLONG took = GetTickCount64() - begin;
        int packaged = 0;
        for (const PlvApps::AppEntry& app : apps) {
            if (app.packaged)
                packaged++;
            // Packaged apps are counted before this test and the total comes from the whole
            // vector, so leaving out the others here changes the printed lines but not the counts.
            if (!all && !app.packaged)
                continue;
            Print("app packaged=%d windows=%d icon=%d name=%s id=%s target=%s", app.packaged ? 1 : 0,
                  app.IsSystemApp() ? 1 : 0, app.iconIndex >= 0 ? 1 : 0, Ascii(app.displayName).c_str(),
                  Ascii(app.appId).c_str(), Ascii(app.linkTarget).c_str());
        }
        Print("apps=%d packaged=%d ms=%d shown=%d", static_cast<int>(apps.size()), packaged, static_cast<int>(took),
              PlvApps::ShowStoreAppsOn() ? 1 : 0);
    }
    Print("result=%s", written ? "ok" : "refused");
    return written ? 0 : 1;
}

} // namespace PlvTest
