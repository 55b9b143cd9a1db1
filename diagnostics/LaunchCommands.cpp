// The launching commands of -test: what an item's menu offers, and the Apps folder's list.
#include "diagnostics/Commands.h"

#include "app/Com.h"
#include "app/Text.h"
#include "launch/Apps.h"
#include "launch/Shell.h"
#include "panels/LeftUser.h"

namespace PlvTest {

namespace {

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

} // namespace

int Item(Args& args)
{
    if (!(args.size() == 1 || (args.size() == 2 && IsWord(args[1], L"folder"))))
        return Usage();
    const bool inFolderList = args.size() == 2;
    const std::wstring path = args[0];
    PlvApp::ComScope com;
    PlvShell::ShortcutInfo link = PlvShell::ReadShortcut(path);
    int choice = PlvShell::RunAsChoice(path, inFolderList);
    // The first file or folder row of the left panel with this path: the item is pinned there.
    int pinned = -1;
    const std::vector<PlvLeftUser::Row>& rows = PlvLeftUser::ReadRows();
    for (size_t i = 0; i < rows.size() && pinned < 0; i++) {
        if (PlvLeftUser::IsFileOrFolder(rows[i]) && PlvText::EqualsNoCase(rows[i].path, path))
            pinned = static_cast<int>(i);
    }
    Print("path=%s link=%d target=%s runasflag=%d", Ascii(path).c_str(), link.ok ? 1 : 0, Ascii(link.target).c_str(),
          link.runAsAdmin ? 1 : 0);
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
