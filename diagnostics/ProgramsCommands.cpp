// The programs catalogue commands of -test: the scan and its tree, renamed, hidden and
// folders-first entries, new folders and shortcuts, and the new-program highlight.
#include "diagnostics/Commands.h"

#include "base/Com.h"
#include "base/Registry.h"
#include "launch/shell/Shell.h"
#include "programs/Custom.h"
#include "programs/Highlight.h"
#include "programs/ProgramsView.h"

#include <objbase.h>

namespace PlvTest {

namespace {

// The order of the tests matters: a group row is G and a line is a dash whatever their folder flag
// says, since the flag is looked at last.
const char* KindLetter(const ListItem& item)
{
    if (item.IsGroupRow())
        return "G";
    if (item.kind == KindLine)
        return "-";
    if (item.kind == KindEndOfGroups)
        return "E";
    return item.isFolder ? "F" : "I";
}

// level is the depth of the rows being printed and sets their indent, two spaces for each; depth
// is how many levels are wanted.
void PrintEntries(const ListItem& item, int level, int depth)
{
    std::string indent(static_cast<size_t>(level) * 2, ' ');
    for (const ListItem& child : item.children) {
        Print("entry=%s%s icon=%s n=%d name=%s", indent.c_str(), KindLetter(child), child.iconIndex >= 0 ? "yes" : "no",
              static_cast<int>(child.children.size()), Ascii(child.name).c_str());
        // Depth 1 stops after the top list and depth 2 adds what lies directly in its folders. The
        // top list is printed even for depth 0, because the test guards only the way down.
        if (child.isFolder && level + 1 < depth)
            PrintEntries(child, level + 1, depth);
    }
}

// Walks the whole tree and adds to one count through the reference, so the caller's number covers
// all levels.
void PrintNewRows(const ListItem& list, const std::wstring& prefix, uint64_t cutoff, int& count)
{
    for (const ListItem& row : list.children) {
        std::wstring namePath = prefix.empty() ? row.name : prefix + L"\\" + row.name;
        // A cutoff of 0 means that nothing is new. Without that test each row would pass, since no
        // time is below 0.
        if (cutoff != 0 && row.newestTime >= cutoff) {
            count++;
            const char* kind = row.IsGroupRow() ? "group" : row.isFolder ? "folder" : "item";
            Print("new kind=%s date=%s name=%s path=%s", kind, FormatFileTime(row.newestTime).c_str(),
                  Ascii(namePath).c_str(), Ascii(row.path).c_str());
        }
        // Goes down even when the row itself is not new, so a new entry in an older folder is
        // still found.
        if (row.isFolder || row.IsGroupRow())
            PrintNewRows(row, namePath, cutoff, count);
    }
}

// "." alone stands for the top list, whose key is empty.
std::wstring ListKeyArg(const wchar_t* argument)
{
    return std::wstring(argument) == L"." ? std::wstring() : std::wstring(argument);
}

// names newfolder|newshortcut REL NAME|TARGET [ROWPATH]: made only inside a Programs root.
bool NewProgramsEntry(bool isFolder, const Args& args)
{
    PlvApp::ComScope com;
    std::wstring userRoot, commonRoot;
    ProgramsView::ProgramsRoots(userRoot, commonRoot);
    // args[0] is the form word, so the list's key, the name or target and the optional row path
    // are at 1, 2 and 3.
    std::wstring rowPath = args.size() == 4 ? args[3] : L"";
    std::wstring folder = PlvShell::ParentFolderOr(rowPath, userRoot, ListKeyArg(args[1]));
    std::wstring checked, made, error;
    bool denied = false;
    bool done = false;
    // The check comes first and hands over the folder to use in checked. When it refuses, nothing
    // is created, made stays empty and done stays false.
    if (PlvShell::CheckProgramsFolder(isFolder, folder, args[2], checked, error))
        done = isFolder ? PlvShell::NewFolder(checked, args[2], made, error, &denied)
                        : PlvShell::NewShortcut(checked, args[2], made, error, &denied);
    Print("dir=%s made=%s denied=%d error=%s", Ascii(folder).c_str(), Ascii(made).c_str(), denied ? 1 : 0,
          Ascii(error).c_str());
    return done;
}

} // namespace

// Gives local time to the minute, with an underscore instead of a space so the value stays one
// word. A time of 0 or one that cannot be converted gives "none".
std::string FormatFileTime(uint64_t time)
{
    if (time == 0)
        return "none";
    // A FILETIME holds the 64 bits as two halves, the low one first.
    FILETIME utc = {static_cast<DWORD>(time & 0xFFFFFFFFu), static_cast<DWORD>(time >> 32)};
    SYSTEMTIME universal, local;
    // The null pointer stands for the current time zone; the summer time in force on that date is
    // applied, not today's.
    if (!FileTimeToSystemTime(&utc, &universal) || !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
        return "none";
    char text[32];
    snprintf(text, sizeof(text), "%04u-%02u-%02u_%02u:%02u", local.wYear, local.wMonth, local.wDay, local.wHour,
             local.wMinute);
    return text;
}

// The optional argument is how many levels to print, 1 if left out. The whole tree is scanned
// either way, so the counts do not depend on it.
int Programs(Args& args)
{
    int depth = 1;
    if (args.size() > 1)
        return Usage();
    if (args.size() == 1 && (!ParseInt(args[0], depth) || depth < 0))
        return Usage();

    PlvApp::ComScope com;
    ProgramsTree tree;
    ULONGLONG start = GetTickCount64();
    bool found = ProgramsView::BuildProgramsTree(tree);
    // The tick count moves in steps of some milliseconds, so a quick scan can print ms=0.
    ULONGLONG took = GetTickCount64() - start;

    const std::vector<ListItem>& top = tree.root.children;
    int noIcon = 0;
    // Stays -1 when the top list holds nothing but folders. With two folders ahead of the first
    // other row it is 2.
    int firstItem = -1;
    for (size_t i = 0; i < top.size(); i++) {
        if (top[i].iconIndex < 0)
            noIcon++;
        if (firstItem < 0 && !top[i].isFolder)
            firstItem = static_cast<int>(i);
    }
    Print("scan=%s ms=%llu", found ? "ok" : "noroot", static_cast<unsigned long long>(took));
    Print("userroot=%s", Ascii(tree.userRoot).c_str());
    Print("commonroot=%s", Ascii(tree.commonRoot).c_str());
    Print("folders=%d items=%d top=%d", tree.folderCount, tree.itemCount, static_cast<int>(top.size()));
    Print("top_noicon=%d first_item_at=%d", noIcon, firstItem);
    PrintEntries(tree.root, 0, depth);
    return 0;
}

// Carries out the change, if one is asked for, and then lists names, hidden entries and the
// FoldersFirst value, so the output shows the state after it. The number of arguments is tested
// with each word; a wrong number ends in the usage error.
int Names(Args& args)
{
    bool acted = !args.empty();
    // True from the start, so a plain listing returns 0.
    bool done = true;
    if (acted) {
        const size_t count = args.size();
        const wchar_t* form = args[0];
        if (IsWord(form, L"rename") && count == 3) {
            done = PlvCustom::SetShownName(args[1], args[2]);
        } else if (IsWord(form, L"restore") && count == 2) {
            done = PlvCustom::RestoreName(args[1]);
        } else if (IsWord(form, L"hide") && count == 2) {
            done = PlvCustom::Hide(args[1]);
        } else if (IsWord(form, L"unhide") && count == 2) {
            // The word all is taken as the command here, not as an entry's key.
            done = IsWord(args[1], L"all") ? PlvCustom::UnhideAll() : PlvCustom::Unhide(args[1]);
        } else if (IsWord(form, L"sort") && count == 3) {
            if (IsWord(args[2], L"byname"))
                done = PlvCustom::SetFoldersFirst(ListKeyArg(args[1]), true);
            else if (IsWord(args[2], L"folders"))
                done = PlvCustom::SetFoldersFirst(ListKeyArg(args[1]), false);
            else
                return Usage();
        } else if ((IsWord(form, L"newfolder") || IsWord(form, L"newshortcut")) && (count == 3 || count == 4)) {
            done = NewProgramsEntry(IsWord(form, L"newfolder"), args);
        } else {
            return Usage();
        }
        Print("result=%s", done ? "saved" : "refused");
    }
    for (const PlvCustom::NamePair& pair : PlvCustom::ReadNames())
        Print("name rel=%s name=%s", Ascii(pair.first).c_str(), Ascii(pair.second).c_str());
    for (const std::wstring& key : PlvCustom::ReadHidden())
        Print("hidden rel=%s", Ascii(key).c_str());
    std::vector<std::wstring> foldersFirst;
    // When the value cannot be read, no lines are printed and the result is not affected.
    if (PlvRegistry::ReadMultiString(PlvCustom::ProgramsKey(), L"FoldersFirst", foldersFirst)) {
        for (const std::wstring& key : foldersFirst)
            Print("foldersfirst rel=%s", Ascii(key).c_str());
    }
    // A refused change returns 1, though the lists were printed all the same.
    return done ? 0 : 1;
}

// "stamp" and a path date a single entry. Otherwise the new rows of the whole tree are listed, for
// the saved number of days or for one given from 1 to 365.
int NewItems(Args& args)
{
    PlvApp::ComScope com;
    // Has to be tested before the limit of one argument below, since this form has two.
    if (args.size() == 2 && IsWord(args[0], L"stamp")) {
        bool fromTarget = false;
        uint64_t stamp = PlvHighlight::EntryNewestTime(args[1], &fromTarget);
        // fromTarget counts only when a time was found; a stamp of 0 prints none for both the date
        // and its source.
        Print("stamp date=%s from=%s path=%s", FormatFileTime(stamp).c_str(),
              stamp == 0 ? "none" : fromTarget ? "target" : "file", Ascii(args[1]).c_str());
        return 0;
    }
    if (args.size() > 1)
        return Usage();
    int days = 0;
    if (args.size() == 1 && (!ParseInt(args[0], days) || days < 1 || days > 365))
        return Usage();

    uint64_t now = PlvHighlight::Now();
    // Without an argument the saved setting decides; with one, only this run uses the given days
    // and asked= shows them beside the saved number.
    uint64_t cutoff = args.empty() ? PlvHighlight::NewCutoff() : PlvHighlight::CutoffForDays(days);
    int savedDays = PlvHighlight::NewDays();
    Print("highlightnew=%d newdays=%d asked=%d cutoff=%s now=%s", PlvHighlight::Enabled() ? 1 : 0, savedDays,
          args.empty() ? savedDays : days, FormatFileTime(cutoff).c_str(), FormatFileTime(now).c_str());
    ProgramsTree tree;
    ProgramsView::BuildProgramsTree(tree);
    int rows = 0;
    PrintNewRows(tree.root, std::wstring(), cutoff, rows);
    Print("newrows=%d items=%d folders=%d", rows, tree.itemCount, tree.folderCount);
    return 0;
}

} // namespace PlvTest
