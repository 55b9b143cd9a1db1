// -test commands of the left panel: the Windows folders and tools of its lower band ("leftpanel")
// and the user's own rows above it ("leftuser"), through the operations the running menu uses.
#include "diagnostics/Commands.h"

#include "app/MainLayout.h"
#include "app/MainWindow.h"
#include "base/Screen.h"
#include "listview/LeftPanel.h"
#include "listview/Metrics.h"
#include "listview/Tiles.h"
#include "panels/Collections.h"
#include "panels/LeftUser.h"
#include "panels/WinFolders.h"
#include "programs/ListSettings.h"

#include <algorithm>

namespace PlvTest {

namespace {

using PlvLeftUser::Row;

// Indexed directly by a row's kind, so the order must follow the numeric values of the row kinds,
// 0 to 5. A new kind needs its word here and a higher limit in KindName.
const char* const KindNames[] = {"space", "small", "line", "file", "folder", "collection"};

// A kind outside the table prints as space, which keeps an unknown stored value from reading past
// the array.
const char* KindName(int32_t kind)
{
    return kind >= 0 && kind <= 5 ? KindNames[kind] : "space";
}

// Initialises COM for the shell calls and leaves it on every return.
struct ComScope {
    // The result is kept because only a successful call may be balanced. S_FALSE, for a thread
    // already initialised, counts as success and needs its CoUninitialize too, while
    // RPC_E_CHANGED_MODE must not have one.
    HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    ~ComScope()
    {
        if (SUCCEEDED(result))
            CoUninitialize();
    }
};

// One set of measurements, taken together so that every rectangle belongs to the same dpi and
// width. The window is in screen coordinates. The layout and the areas cut from it count from the
// window's own corner, because the layout is computed from width and height alone.
struct UserGeometry {
    RECT window{};
    UINT dpi = 96;
    MainLayout layout;
    RECT userArea{};
    RECT folders{};
    int rowHeight = 0;
    int margin = 0;
    int contentHeight = 0;
    int contentWidth = 0;
};

// Works from the outside in: window, its monitor's dpi, left width, layout, folders band, user
// area. Each step needs the ones before it, so the order cannot be changed.
UserGeometry ComputeGeometry()
{
    UserGeometry g;
    g.window = MainWindow::StartRect(true, nullptr);
    // The nearest monitor is taken, so a start rectangle that lies off every screen still gives a
    // dpi.
    UINT dpi = PlvScreen::MonitorDpi(MonitorFromRect(&g.window, MONITOR_DEFAULTTONEAREST));
    g.dpi = dpi ? dpi : 96;
    int dpiValue = static_cast<int>(g.dpi);
    unsigned stored = 0;
    // The width is stored for 96 dpi and scaled here: 240 at 144 dpi becomes 240 * 144 / 96 = 360.
    // Without a stored width, -1 asks for the default.
    int leftWidth = MainWindow::ReadLeftWidthUser(true, stored) ? MulDiv(static_cast<int>(stored), dpiValue, 96) : -1;
    g.layout = MainLayout::Compute(g.window.right - g.window.left, g.window.bottom - g.window.top, dpiValue,
                                   leftWidth, nullptr, -1, -1);
    g.rowHeight = PlvList::RowHeight(dpiValue);
    // The band gets one row height for each entry of the Windows folders list: 6 entries at 30
    // pixels need 180.
    int bandHeight = static_cast<int>(PlvWinFolders::BuildRoot().children.size()) * g.rowHeight;
    RECT upper, widgets;
    // The folders band is split off the left list first and the widgets area is then split off
    // what is above it. The user's rows get the remainder, so a longer folders list leaves them
    // less room.
    PlvList::SplitFoldersBand(g.layout.LeftList, dpiValue, bandHeight, upper, g.folders);
    PlvList::SplitWidgetsArea(upper, dpiValue, g.userArea, widgets);
    g.margin = PlvList::MarginAtDpi(dpiValue);
    // Two margins are taken from the height: an area from 100 to 500 with a margin of 4 leaves
    // 392. The width below is formed the same way but never goes under 0.
    g.contentHeight = g.userArea.bottom - 2 * g.margin - g.userArea.top;
    g.contentWidth = std::max(0, static_cast<int>(g.userArea.right - 2 * g.margin - g.userArea.left));
    return g;
}

// The result holds indices into rows, not rows, so it fits only the vector it was made from and is
// out of date once rows are inserted or removed.
std::vector<int32_t> Shown(const std::vector<Row>& rows, const UserGeometry& g)
{
    return ProgramsView::UserShown(rows, g.contentHeight, g.contentWidth, g.dpi);
}

// Reads the rows from storage again instead of taking them from the caller. After an edit it
// therefore shows what was really saved, and after a refused one the old rows.
void PrintListing(const UserGeometry& g)
{
    std::vector<Row> rows = PlvLeftUser::ReadRows();
    std::vector<int32_t> shown = Shown(rows, g);
    int dpi = static_cast<int>(g.dpi);
    std::vector<bool> isShown(rows.size(), false);
    int past = 0;
    // An index past the last row stands for no saved row. It counts in shown= but not in skip=:
    // five rows with shown indices 0, 1 and 5 print shown=3 and skip=3.
    for (int32_t index : shown) {
        if (index >= 0 && static_cast<size_t>(index) < rows.size())
            isShown[static_cast<size_t>(index)] = true;
        else
            past++;
    }
    int shownRows = static_cast<int>(std::count(isShown.begin(), isShown.end(), true));
    Print("saved=%d shown=%d rowh=%d dpi=%u pad=%d leftpx=%d content=%d skip=%d", static_cast<int>(rows.size()),
          shownRows + past, g.rowHeight, g.dpi, g.margin, g.layout.LeftWidth, PlvList::LeftPanelWidth(dpi),
          static_cast<int>(rows.size()) - shownRows);
    Print("locked=%d canundo=%d", PlvLeftUser::IsLocked() ? 1 : 0, PlvLeftUser::HasUndo() ? 1 : 0);
    PrintRect("window", g.window);
    PrintRect("userarea", g.userArea);
    PrintRect("folders", g.folders);
    if (PlvSettings::LeftIconView()) {
        // Kinds and cells are built in the order of shown, so both are parallel to shown and not
        // to rows.
        std::vector<int32_t> kinds = PlvList::TileKinds(rows, shown);
        int total = 0;
        std::vector<RECT> cells = PlvList::LayoutTiles(
            kinds, static_cast<int>(g.userArea.right - 2 * g.margin - g.userArea.left), dpi, &total);
        // Height the tiles do not need goes above them, which puts them at the lower end of the
        // area: 300 pixels of tiles in 392 leave a gap of 92.
        int topGap = PlvList::ClampedDiff(g.contentHeight, total);
        Print("view=icon cell=%d cellh=%d named=%d topgap=%d lastbottom=%d", PlvList::LeftTileWidth(dpi),
              PlvList::LeftTileHeight(dpi), PlvList::LeftNamesUnderTiles() ? 1 : 0, topGap,
              total + topGap + static_cast<int>(g.userArea.top) + g.margin);
        for (size_t i = 0; i < rows.size(); i++) {
            // Goes from the row to its place in shown to find its cell. With shown holding 0 and
            // 2, row index 2 uses cell 1. A row without a place or a cell is printed as hidden.
            auto at = std::find(shown.begin(), shown.end(), static_cast<int32_t>(i));
            if (at == shown.end() || static_cast<size_t>(at - shown.begin()) >= cells.size()) {
                Print("row%zu=%s y=hidden", i + 1, KindName(rows[i].kind));
                continue;
            }
            RECT cell = cells[static_cast<size_t>(at - shown.begin())];
            // The cells start at 0, 0, so area corner, gap and margin are added to get window
            // coordinates.
            OffsetRect(&cell, g.userArea.left + g.margin, g.userArea.top + topGap + g.margin);
            // The kind is tested first, so the disk is asked only about rows whose path field
            // really is a path.
            bool gone = PlvLeftUser::IsFileOrFolder(rows[i]) && PlvLeftUser::PathIsMissing(rows[i].path);
            Print("row%zu=%s y=%ld,%ld x=%ld,%ld gone=%d name=%s path=%s", i + 1, KindName(rows[i].kind), cell.top,
                  cell.bottom, cell.left, cell.right, gone ? 1 : 0, Ascii(rows[i].name).c_str(),
                  Ascii(rows[i].path).c_str());
        }
        return;
    }
    Print("view=list");
    int total = PlvLeftUser::RowsHeight(rows, shown, g.rowHeight);
    int topGap = PlvList::ClampedDiff(g.contentHeight, total);
    // The running top edge of the next visible row. Only visible rows move it on, so a hidden row
    // leaves no hole in the printed positions.
    int y = topGap + static_cast<int>(g.userArea.top) + g.margin;
    Print("topgap=%d lastbottom=%d", topGap, y + total);
    for (size_t i = 0; i < rows.size(); i++) {
        const Row& row = rows[i];
        if (!isShown[i]) {
            Print("row%zu=%s y=hidden", i + 1, KindName(row.kind));
            continue;
        }
        int h = PlvLeftUser::RowHeight(row, g.rowHeight);
        if (PlvLeftUser::IsFileOrFolder(row)) {
            bool gone = PlvLeftUser::PathIsMissing(row.path);
            Print("row%zu=%s y=%d,%d gone=%d name=%s path=%s", i + 1, KindName(row.kind), y, y + h, gone ? 1 : 0,
                  Ascii(row.name).c_str(), Ascii(row.path).c_str());
        } else if (PlvLeftUser::IsCollection(row)) {
            // For a collection the path field holds its id, so the name is looked up through that
            // id and the id is printed as such.
            Print("row%zu=collection y=%d,%d name=%s id=%s", i + 1, y, y + h,
                  Ascii(PlvCollections::NameOf(row.path)).c_str(), Ascii(row.path).c_str());
        } else {
            Print("row%zu=%s y=%d,%d", i + 1, KindName(row.kind), y, y + h);
        }
        y += h;
    }
}

// A ROW or PLACE: a whole number from 1.
bool ParseRowNumber(const wchar_t* text, int& value)
{
    return ParseInt(text, value) && value >= 1;
}

// The position in the word list is the mode number: onto 0, before 1, after 2. The dropat command
// prints the same words by the same numbers, so both lists must keep one order. An unknown word
// leaves mode untouched.
bool ParseMode(const wchar_t* word, int32_t& mode)
{
    const wchar_t* const words[] = {L"onto", L"before", L"after"};
    for (int32_t i = 0; i < 3; i++) {
        if (IsWord(word, words[i])) {
            mode = i;
            return true;
        }
    }
    return false;
}

// PLACE and its mode word at index and index + 1.
bool ParsePlace(const Args& args, size_t index, PlvLeftUser::DropPlace& place)
{
    int number = 0;
    int32_t mode = 0;
    // The size test comes first because both the number and the word after it are read. Checking
    // it later would read past the arguments.
    if (index + 1 >= args.size() || !ParseRowNumber(args[index], number) || !ParseMode(args[index + 1], mode))
        return false;
    // Places count from 1 on the command line and from 0 inside: "3 after" becomes index 2 with
    // mode 2.
    place = {number - 1, mode};
    return true;
}

// Refused ends with exit code 1, Unchanged with 0 and no write, and only Changed reaches
// WriteRows.
enum class Outcome { Refused, Unchanged, Changed };

} // namespace

// Each editing verb changes only the copy of the rows in memory and sets the outcome. The common
// end of the function then writes, looks after the undo and prints the listing. Wrong arguments
// return before that point, so they never change what is stored.
int LeftUser(Args& args)
{
    ComScope com;
    UserGeometry g = ComputeGeometry();
    std::vector<Row> rows = PlvLeftUser::ReadRows();
    // The edits work on rows in place, so the state for the undo has to be copied before the first
    // of them.
    const std::vector<Row> before = rows;
    std::vector<int32_t> shown = Shown(rows, g);
    if (args.empty()) {
        PrintListing(g);
        return 0;
    }
    const wchar_t* verb = args[0];
    size_t count = args.size();
    int row = 0;
    Outcome outcome = Outcome::Refused;
    bool keepsUndo = false, undo = false;
    // Shared by add and line. rowArg is the position of the optional ROW, and without it the row
    // goes to the last free slot. False means only that the number was malformed; a slot that
    // PutRow does not accept is a refused edit, not a usage error.
    auto put = [&](const Row& made, size_t rowArg) {
        int32_t index = PlvLeftUser::LastFreeSlot(rows, shown);
        if (rowArg < count) {
            if (!ParseRowNumber(args[rowArg], row))
                return false;
            index = row - 1;
        }
        outcome = PlvLeftUser::PutRow(rows, index, made) ? Outcome::Changed : Outcome::Refused;
        return true;
    };
    // MoveRow answers with a number: 2 changed the rows, 1 left them as they were, and anything
    // else is a refusal. Both kinds of move can be undone, so the undo flag is set here.
    auto moved = [&](int answer) {
        outcome = answer == 2 ? Outcome::Changed : answer == 1 ? Outcome::Unchanged : Outcome::Refused;
        keepsUndo = true;
    };
    // The lock is not part of the rows, so this verb returns before the common save and leaves the
    // undo alone.
    if (IsWord(verb, L"lock") && count == 2 && (IsWord(args[1], L"on") || IsWord(args[1], L"off"))) {
        Print("lock=%s", PlvLeftUser::SetLocked(IsWord(args[1], L"on")) ? "saved" : "unsaved");
        PrintListing(g);
        return 0;
    } else if (IsWord(verb, L"dropat") && count == 2) {
        int y = 0;
        if (!ParseInt(args[1], y))
            return Usage();
        // Turns a window coordinate into one that counts from the first content pixel: y = 150
        // with the area at 100 and a margin of 4 asks for 46.
        PlvLeftUser::DropPlace place =
            PlvLeftUser::RowAt(rows, shown, y - static_cast<int>(g.userArea.top) - g.margin, g.rowHeight);
        const char* const modes[] = {"onto", "before", "after"};
        // A negative index means no place was hit: it prints none, and -1 shows as place 0. The
        // clamp keeps the mark inside the three words.
        Print("place=%d mode=%s y=%d", place.index + 1,
              place.index < 0 ? "none" : modes[std::clamp(place.mark, 0, 2)], y);
        PrintListing(g);
        return 0;
    } else if (IsWord(verb, L"add") && (count == 3 || count == 4) &&
               (IsWord(args[1], L"file") || IsWord(args[1], L"folder"))) {
        if (!put(PlvLeftUser::RowForPath(args[2], IsWord(args[1], L"folder")), 3))
            return Usage();
    } else if (IsWord(verb, L"line") && count <= 2) {
        if (!put(Row{PlvLeftUser::RowLine, {}, {}}, 1))
            return Usage();
    } else if (IsWord(verb, L"remove") && count == 2) {
        if (!ParseRowNumber(args[1], row))
            return Usage();
        outcome = PlvLeftUser::ClearRow(rows, row - 1) ? Outcome::Changed : Outcome::Refused;
    } else if (IsWord(verb, L"rename") && count >= 3) {
        if (!ParseRowNumber(args[1], row))
            return Usage();
        // Everything from the third argument on forms the name, so a name with blanks may come as
        // several arguments.
        outcome = PlvLeftUser::RenameRow(rows, row - 1, JoinArguments(args, 2)) ? Outcome::Changed : Outcome::Refused;
    } else if (IsWord(verb, L"space") && count == 3) {
        if (!ParseRowNumber(args[2], row))
            return Usage();
        bool done = false;
        if (IsWord(args[1], L"insert"))
            done = PlvLeftUser::InsertRow(rows, row - 1, PlvLeftUser::RowSpace);
        else if (IsWord(args[1], L"small"))
            done = PlvLeftUser::InsertRow(rows, row - 1, PlvLeftUser::RowSmallSpace);
        else if (IsWord(args[1], L"remove"))
            done = PlvLeftUser::RemoveSpace(rows, row - 1);
        else
            return Usage();
        outcome = done ? Outcome::Changed : Outcome::Refused;
    } else if (IsWord(verb, L"reset") && count == 1) {
        // An empty list goes through the same save as any edit. As keepsUndo stays false, a
        // successful reset also drops an earlier undo.
        rows.clear();
        outcome = Outcome::Changed;
    } else if (IsWord(verb, L"move") && (count == 4 || (count == 5 && IsWord(args[4], L"undo")))) {
        PlvLeftUser::DropPlace place;
        if (!ParseRowNumber(args[1], row) || !ParsePlace(args, 2, place))
            return Usage();
        // A move names a row that exists and passes an empty one beside it. The pin verb below
        // does the reverse, with -1 as the source and a newly made row.
        moved(PlvLeftUser::MoveRow(rows, row - 1, {}, place, nullptr));
        undo = count == 5;
    } else if (IsWord(verb, L"pin") && count == 5 && (IsWord(args[2], L"file") || IsWord(args[2], L"folder"))) {
        PlvLeftUser::DropPlace place;
        if (!ParsePlace(args, 3, place))
            return Usage();
        moved(PlvLeftUser::MoveRow(rows, -1, PlvLeftUser::RowForPath(args[1], IsWord(args[2], L"folder")), place,
                                   nullptr));
    } else if (IsWord(verb, L"swap") && count == 3 && (IsWord(args[2], L"up") || IsWord(args[2], L"down"))) {
        if (!ParseRowNumber(args[1], row))
            return Usage();
        // The neighbour is searched among the shown rows, so a swap steps over hidden ones. A
        // negative answer, at the first or last shown row, is refused without calling SwapRows.
        int32_t other = PlvLeftUser::NeighbourIndex(shown, row - 1, IsWord(args[2], L"up"));
        outcome = other >= 0 && PlvLeftUser::SwapRows(rows, row - 1, other) ? Outcome::Changed : Outcome::Refused;
        keepsUndo = true;
    } else {
        return Usage();
    }

    int exitCode = 0;
    if (outcome == Outcome::Unchanged) {
        Print("edit=unchanged");
    } else if (outcome == Outcome::Refused) {
        Print("edit=refused");
        exitCode = 1;
    } else if (!PlvLeftUser::WriteRows(rows)) {
        // The edit itself was valid but could not be stored. The kept undo is not touched, since
        // the stored rows are still the old ones.
        Print("edit=unsaved");
        exitCode = 1;
    } else {
        Print("edit=saved");
        // The undo is kept only once the new rows are stored. Edits that cannot be undone discard
        // the earlier one, because taking it back later would also wipe out this edit.
        if (keepsUndo)
            PlvLeftUser::KeepUndo(before);
        else
            PlvLeftUser::ForgetUndo();
        // Tries the whole way back at once: the rows are taken from the undo and written. The undo
        // is forgotten only if both succeed, and a failure changes the exit code although the move
        // itself was saved.
        if (undo) {
            std::vector<Row> restored;
            bool undone = PlvLeftUser::TakeUndo(restored) && PlvLeftUser::WriteRows(restored);
            Print("undo=%s", undone ? "saved" : "failed");
            if (undone)
                PlvLeftUser::ForgetUndo();
            else
                exitCode = 1;
        }
    }
    // Printed after refused and unsaved edits as well, so the output shows the stored state in
    // every case.
    PrintListing(g);
    return exitCode;
}

int LeftPanel(Args& args)
{
    ComScope com;
    // The arguments are passed on whole, with the word folders still at index 0. LeftFolders has
    // no ComScope of its own and relies on this one.
    if (!args.empty() && IsWord(args[0], L"folders"))
        return LeftFolders(args);
    int row = 0, most = 20;
    bool open = false;
    if (!args.empty()) {
        if (!IsWord(args[0], L"open") || args.size() < 2 || args.size() > 3 || !ParseRowNumber(args[1], row))
            return Usage();
        // Zero is allowed for the number of entries and prints the summary line alone.
        if (args.size() == 3 && (!ParseInt(args[2], most) || most < 0))
            return Usage();
        open = true;
    }
    ULONGLONG start = GetTickCount64();
    ListItem root = PlvWinFolders::BuildRoot();
    ULONGLONG took = GetTickCount64() - start;
    // Uses the primary monitor, since no window rectangle is involved here, so rowh= can differ
    // from the one leftuser prints on a system with mixed scaling.
    UINT dpi = PlvScreen::MonitorDpi(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY));
    if (!dpi)
        dpi = 96;
    Print("rows=%d ms=%llu dpi=%u rowh=%d", static_cast<int>(root.children.size()), took, dpi,
          PlvList::RowHeight(static_cast<int>(dpi)));
    if (!open) {
        int number = 1;
        for (const ListItem& item : root.children) {
            // The special kinds are tested before isFolder, so a programs row that is also a
            // folder still prints as programs.
            const char* kind = item.kind == KindLine           ? "line"
                               : item.kind == KindProgramsRow ? "programs"
                               : item.isFolder                ? "folder"
                                                              : "item";
            Print("row%d=%s icon=%s name=%s path=%s", number++, kind, item.iconIndex >= 0 ? "yes" : "no",
                  Ascii(item.name).c_str(), Ascii(item.path).c_str());
        }
        return 0;
    }
    // ParseRowNumber guarantees at least 1, so row - 1 cannot wrap, and the size is tested before
    // the element is read.
    if (static_cast<size_t>(row) > root.children.size() || !root.children[static_cast<size_t>(row) - 1].isShellFolder) {
        Print("open=refused reason=row %d is not a Windows folder", row);
        return 1;
    }
    // A reference, because ReadFolder fills the children of this very item and the loops below
    // read them from it.
    ListItem& folder = root.children[static_cast<size_t>(row) - 1];
    start = GetTickCount64();
    bool read = PlvWinFolders::ReadFolder(folder);
    took = GetTickCount64() - start;
    int folders = 0, withIcon = 0;
    // Counts every entry that was read. The limit given by most applies only to the lines printed
    // afterwards.
    for (const ListItem& child : folder.children) {
        folders += child.isFolder ? 1 : 0;
        withIcon += child.iconIndex >= 0 ? 1 : 0;
    }
    Print("open=%s name=%s entries=%d folders=%d with_icon=%d ms=%llu", read ? "ok" : "unreadable",
          Ascii(folder.name).c_str(), static_cast<int>(folder.children.size()), folders, withIcon, took);
    for (size_t i = 0; i < folder.children.size() && i < static_cast<size_t>(most); i++) {
        const ListItem& child = folder.children[i];
        Print("entry%zu=%s %s | %s", i + 1, child.isFolder ? "F" : "I", Ascii(child.name).c_str(),
              Ascii(child.path).c_str());
    }
    return 0;
}

// Expects the word folders at index 0, so the argument list must not be empty. After any accepted
// change it lists all ids, which makes every verb show its effect.
int LeftFolders(Args& args)
{
    size_t count = args.size();
    bool done = true;
    // The bare word changes nothing and goes straight to the listing.
    if (count == 1) {
    } else if (IsWord(args[1], L"set")) {
        // Takes all remaining arguments as the new choice, in the given order. With none, an empty
        // choice is written, which is a different request from reset.
        std::vector<std::wstring> ids(args.begin() + 2, args.end());
        done = PlvWinFolders::WriteChosenIds(ids);
    } else if (IsWord(args[1], L"reset") && count == 2) {
        done = PlvWinFolders::ResetChoice();
    } else if (IsWord(args[1], L"idof") && count == 3) {
        // Only answers a question, so done stays true and the listing follows as usual.
        Print("idof=%s", Ascii(PlvWinFolders::IdForTarget(args[2], false)).c_str());
    } else if (IsWord(args[1], L"remove") && count == 3) {
        done = PlvWinFolders::RemoveId(args[2]);
    } else if (IsWord(args[1], L"explorer") && count == 4) {
        std::wstring value = args[3];
        if (value != L"0" && value != L"1")
            return Usage();
        done = PlvWinFolders::SetOpenInExplorer(args[2], value == L"1");
    } else if (IsWord(args[1], L"explorerreset") && count == 2) {
        LSTATUS status =
            RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\TAVIK\\Pilvandor\\LeftPanel", L"Explorer");
        // Only a denied access counts as refused. ERROR_FILE_NOT_FOUND, for a value that was never
        // written, leaves the result ok, as there was nothing to reset.
        done = status != ERROR_ACCESS_DENIED;
    } else {
        return Usage();
    }
    // Read after the verb has run, so chosen= shows the new choice.
    std::vector<std::wstring> chosen = PlvWinFolders::ChosenIds();
    auto isChosen = [&](const std::wstring& id) { return std::find(chosen.begin(), chosen.end(), id) != chosen.end(); };
    for (const std::wstring& id : PlvWinFolders::AllIds()) {
        ListItem item;
        bool offered = PlvWinFolders::ItemForId(id, item);
        // Prints -1 for an id that is no shell folder, to keep "does not apply" apart from the
        // setting being off.
        int explorer = PlvWinFolders::IsShellFolderId(id) ? (PlvWinFolders::OpensInExplorer(id) ? 1 : 0) : -1;
        Print("folder id=%s offered=%d chosen=%d explorer=%d name=%s", Ascii(id).c_str(), offered ? 1 : 0,
              isChosen(id) ? 1 : 0, explorer, Ascii(item.name).c_str());
    }
    if (isChosen(L"recyclebin")) {
        // The tip is taken before the count is asked for, and known= is read after it. The line
        // can therefore show a tip made without a count next to known=1.
        std::wstring tip = PlvWinFolders::RecycleBinText();
        uint64_t items = 0, bytes = 0;
        ULONGLONG start = GetTickCount64();
        bool counted = PlvWinFolders::QueryRecycleBin(items, bytes);
        ULONGLONG took = GetTickCount64() - start;
        Print("recyclebin tip=%s known=%d count=%s items=%llu bytes=%llu ms=%llu", Ascii(tip).c_str(),
              PlvWinFolders::RecycleBinCountReady() ? 1 : 0, counted ? "ok" : "failed",
              static_cast<unsigned long long>(items), static_cast<unsigned long long>(bytes), took);
    }
    Print("result=%s", done ? "ok" : "refused");
    // The exit code reflects the verb alone. A failed recycle bin count is reported in its own
    // line and does not change it.
    return done ? 0 : 1;
}

} // namespace PlvTest
