#include "listview/LeftPanel.h"

#include "base/Payloads.h"
#include "listview/FolderView.h"
#include "listview/LeftPanelList.h"
#include "listview/ListWindow.h"
#include "listview/Metrics.h"
#include "listview/Popups.h"
#include "listview/ResultsHead.h"
#include "listview/Tiles.h"
#include "panels/LeftUser.h"
#include "panels/Recent.h"
#include "panels/WinFolders.h"
#include "programs/ListSettings.h"
#include "widgets/ui/Panes.h"

#include <objbase.h>

#include <memory>

#include <algorithm>
#include <climits>

namespace PlvList {

namespace {

RECT leftRect = {};
ListItem foldersRoot;
HANDLE preloadThread = nullptr;

// Reads ahead the contents of the shell folders that open inside the panel, on copies, and
// hands them to the Windows Folders list.
struct PreloadJob {
    HWND target = nullptr;
    std::vector<ListItem> rows;
};

DWORD WINAPI FoldersIconThread(void* parameter)
{
    std::unique_ptr<PreloadJob> job(static_cast<PreloadJob*>(parameter));
    auto rows = std::make_unique<std::vector<ListItem>>(std::move(job->rows));
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    for (ListItem& row : *rows) {
        if (row.isShellFolder && row.isFolder && !row.opensInExplorer)
            (void)PlvWinFolders::ReadFolder(row); // an unreadable folder is read again when opened
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    if (PlvPayloads::Post(job->target, MsgFolderContents, 0, rows.get()))
        rows.release();
    return 0;
}

} // namespace

int MarginAtDpi(int dpi)
{
    return MulDiv(4, dpi <= 0 ? 96 : dpi, 96);
}

int SplitFoldersBand(const RECT& rect, int dpi, int bandHeight, RECT& upper, RECT& band)
{
    int split = rect.bottom - std::min(bandHeight + 2 * MarginAtDpi(dpi), static_cast<int>(rect.bottom - rect.top));
    band = {rect.left, split, rect.right, rect.bottom};
    upper = {rect.left, rect.top, rect.right, split};
    return split;
}

int WindowsFoldersHeight()
{
    if (PlvRecent::IconViewShown()) {
        int total = 0;
        (void)LayoutTiles(FoldersTileKinds(), 0, ListDpi(), &total);
        return total;
    }
    return RowHeight(ListDpi()) * RowCount(FoldersView);
}

int FoldersBandFor(int folderRows, int dpi)
{
    folderRows = std::max(folderRows, 0);
    const int rowH = RowHeight(dpi);
    if (!PlvRecent::IsShown() || PlvRecent::RightSide())
        return folderRows * rowH;
    // The recent line and as many rows as the user asked for, as the panel fills them.
    const int recent = std::clamp(std::min(PlvRecent::RowCount(), PlvRecent::MaxCount()), 1, 20);
    if (!PlvRecent::IsIconView())
        return (recent + 1 + folderRows) * rowH;
    std::vector<int32_t> kinds(1, TileLine);
    kinds.insert(kinds.end(), static_cast<size_t>(recent), TileIcon);
    kinds.insert(kinds.end(), static_cast<size_t>(folderRows), TileFullRow);
    int total = 0;
    (void)LayoutTiles(kinds, 0, dpi, &total);
    return total;
}

int FoldersBandNow(int dpi)
{
    return FoldersBandFor(RowCount(FoldersView) - PlvRecent::RecentRowCount(), dpi);
}

std::vector<int32_t> FoldersTileKinds(const std::vector<ListItem>& rows, int recentRows)
{
    std::vector<int32_t> kinds;
    kinds.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); i++) {
        if (static_cast<int>(i) < recentRows)
            kinds.push_back(rows[i].kind == KindRecentLine ? TileLine : TileIcon);
        else
            kinds.push_back(TileFullRow);
    }
    return kinds;
}

std::vector<int32_t> FoldersTileKinds()
{
    return FoldersTileKinds(Rows(FoldersView), PlvRecent::RecentRowCount());
}

namespace {

// The fitting of the stored rows, made once for each set of rows in the view and at the sizes they are
// shown in: a fit tries many heights and the window takes many sizes, and a fitting of tens of
// thousands of rows at each held the window's thread for seconds.
struct KeptPlan {
    bool valid = false;
    uint32_t generation = 0;
    bool iconView = false;
    TileMetrics metrics;
    PlvLeftUser::FitPlan plan;
};
KeptPlan keptPlan;
uint32_t plansMade = 0;

bool SameMetrics(const TileMetrics& a, const TileMetrics& b)
{
    return a.tile == b.tile && a.tileHeight == b.tileHeight && a.lineHeight == b.lineHeight &&
           a.rowHeight == b.rowHeight;
}

} // namespace

const PlvLeftUser::FitPlan& UserRowsPlan(int dpi)
{
    const std::vector<PlvLeftUser::Row>& rows = PlvLeftUser::ReadRows();
    const bool iconView = PlvSettings::LeftIconView();
    const TileMetrics metrics = TileMetricsFor(dpi);
    KeptPlan& kept = keptPlan;
    if (!kept.valid || kept.generation != PlvLeftUser::RowsGeneration() || kept.iconView != iconView ||
        !SameMetrics(kept.metrics, metrics)) {
        kept.plan = {}; // the old plan goes before the new one is made, not beside it
        kept.plan = iconView ? TileFitPlan(rows, metrics) : PlvLeftUser::ListFitPlan(rows, metrics.rowHeight);
        kept.valid = true;
        kept.generation = PlvLeftUser::RowsGeneration();
        kept.iconView = iconView;
        kept.metrics = metrics;
        plansMade++;
    }
    return kept.plan;
}

uint32_t UserRowsPlansMade()
{
    return plansMade;
}

int UserRowsRoom(const RECT& rect, int dpi)
{
    if (PlvLeftUser::ReadRows().empty())
        return 0;
    const int margin = MarginAtDpi(dpi);
    const int height = std::max(0, static_cast<int>(rect.bottom - rect.top) - 2 * margin);
    return static_cast<int>(std::min<int64_t>(UserRowsPlan(dpi).RowsHeightAt(height), INT_MAX / 2)) + 2 * margin;
}

void SplitWidgetsArea(const RECT& rect, int dpi, RECT& upper, RECT& band)
{
    upper = rect;
    band = {};
    if (!PlvWidgets::SideHasWidgets(0))
        return;
    // Three fifths of the area, and whatever more the user's own rows leave free: a panel with few
    // rows of its own would otherwise keep an empty space above a widget that it then drops.
    const int height = std::max(0, static_cast<int>(rect.bottom - rect.top));
    const int room = std::max(height * 3 / 5, height - UserRowsRoom(rect, dpi));
    const int used = PlvWidgets::UsedHeight(0, rect.right - rect.left, room, dpi);
    if (used < 1)
        return;
    band = {rect.left, rect.bottom - used, rect.right, rect.bottom};
    upper.bottom = band.top;
}

bool LeftRowsWhole(const RECT& rect, int dpi, int foldersHeight)
{
    const int margin = MarginAtDpi(dpi);
    RECT upper{}, band{};
    SplitFoldersBand(rect, dpi, foldersHeight, upper, band);
    if (band.bottom - band.top < foldersHeight + 2 * margin)
        return false;
    if (PlvLeftUser::ReadRows().empty())
        return true;
    RECT items{}, widgets{};
    SplitWidgetsArea(upper, dpi, items, widgets);
    const int height = static_cast<int>(items.bottom - items.top) - 2 * margin;
    return height >= 1 && UserRowsPlan(dpi).HiddenAt(height) == 0;
}

namespace {

// The widest names as last measured, of the file rows and of the folder rows (-1: none such): every
// layout asks, and a text measure for each of tens of thousands of rows takes the window's thread
// seconds. Kept for the set of rows and the font and cap they were measured with; the rest of a row's
// width is added at each ask, as the appearance settings may have changed it since.
struct MeasuredNames {
    bool valid = false;
    uint32_t generation = 0;
    HFONT font = nullptr;
    int cap = 0;
    int widest[2] = {-1, -1};
};
MeasuredNames measuredNames;

} // namespace

int LeftPanelWidth(int dpi)
{
    const std::vector<PlvLeftUser::Row>& rows = PlvLeftUser::ReadRows();
    int margin = MarginAtDpi(dpi);
    if (PlvSettings::LeftIconView())
        return rows.empty() ? 0 : 2 * LeftTileWidth(dpi) + 2 * margin;
    const HFONT font = ListFont(dpi);
    const uint32_t generation = PlvLeftUser::RowsGeneration();
    const int cap = MaxNameWidth(dpi);
    MeasuredNames& names = measuredNames;
    if (!names.valid || names.generation != generation || names.font != font || names.cap != cap) {
        names = {true, generation, font, cap, {-1, -1}};
        // Measured in place: a list of the names to measure held a second copy of every row.
        const NameMeter meter(dpi);
        for (const PlvLeftUser::Row& row : rows) {
            if (!PlvLeftUser::IsFileOrFolder(row))
                continue;
            int& widest = names.widest[row.kind == PlvLeftUser::RowFolder ? 1 : 0];
            widest = std::max(widest, meter.Width(row.name));
        }
    }
    // A row's width grows with its name's, so the widest names give the widest rows.
    int widest = -1;
    for (int folder = 0; folder < 2; folder++) {
        if (names.widest[folder] >= 0)
            widest = std::max(widest, ColumnWidth(names.widest[folder], folder == 1, dpi));
    }
    return widest < 0 ? 0 : widest + 2 * margin;
}

LeftPanelPlaces LeftPanelPlacesFor(const RECT& rect, int dpi, int foldersHeight, int headRowHeight)
{
    LeftPanelPlaces places;
    RECT upper, band;
    SplitFoldersBand(rect, dpi, foldersHeight, upper, band);
    places.folders = band;
    SplitWidgetsArea(upper, dpi, places.items, places.widgets);
    RECT below = rect;
    if (headRowHeight > 0)
        places.head = FoundHead::BandOf(below, headRowHeight);
    places.results = below;
    return places;
}

void RebuildWindowsFolders()
{
    if (preloadThread) {
        // Not waited for: its contents are merged by path, or ignored, when they arrive.
        CloseHandle(preloadThread);
        preloadThread = nullptr;
    }
    foldersRoot = PlvWinFolders::BuildRoot();
    FoldersView.root = &foldersRoot;
    PlvRecent::ForgetRecentRows();
    if (FoldersView.hwnd) {
        PlvRecent::StartWatcher(PlvRecent::IsShown());
        if (PlvRecent::IsShown() && !PlvRecent::RightSide())
            (void)PlvRecent::FillList(PlvRecent::RowsThatFit(PlvRecent::RowCount()));
    }
    FoldersView.openRow = FoldersView.pressedRow = FoldersView.hoverRow = -1;
    if (FoldersView.hwnd)
        LayoutSingleColumn(FoldersView);
    auto job = std::make_unique<PreloadJob>();
    job->target = FoldersView.hwnd;
    job->rows = foldersRoot.children;
    preloadThread = CreateThread(nullptr, 0, FoldersIconThread, job.get(), 0, nullptr);
    if (preloadThread)
        job.release();
}

void RefreshWindowsFolders()
{
    ClosePopups(1);
    RebuildWindowsFolders();
    // The shown folder stays only while the list still has it and does not send it to Explorer.
    if (ProgramsView::FolderViewOpen()) {
        bool kept = false;
        for (const ListItem& row : Rows(FoldersView))
            kept = kept || (ProgramsView::IsShownFolder(row) && !row.opensInExplorer);
        if (!kept)
            ProgramsView::LeaveFolderView();
    }
    Invalidate(FoldersView);
    if (HWND main = MainWindowHandle())
        PlvPayloads::PostCommand(main, MsgLeftPanelChanged);
}

void RebuildUserRows()
{
    if (!ItemsView.hwnd)
        return;
    PlvLeftPanel::Rebuild();
    if (HWND main = MainWindowHandle())
        PlvPayloads::PostCommand(main, MsgLeftPanelChanged);
}

void StopWindowsFolders()
{
    if (preloadThread) {
        // A thread still reading after 10 s keeps its own copy and finds its post refused.
        WaitForSingleObject(preloadThread, 10000);
        CloseHandle(preloadThread);
        preloadThread = nullptr;
    }
    FoldersView.root = nullptr;
    foldersRoot = ListItem();
}

void PlaceLeftWidgets(bool show)
{
    LeftPanelPlaces places =
        LeftPanelPlacesFor(leftRect, ListDpi(), WindowsFoldersHeight(), ResultsHead().window ? RowHeight(ListDpi()) : 0);
    PlvWidgets::PlacePane(0, places.widgets, show);
}

void LayoutLeftPanel(const RECT& rect)
{
    leftRect = rect;
    PlvRecent::SetLeftRect(rect);
    // During a drag of the recent line only the drag refills the rows.
    if (PlvRecent::RecentRowCount() > 0 && FoldersView.hwnd && !PlvRecent::LineDragRunning() &&
        PlvRecent::FillList(PlvRecent::RowsThatFit(PlvRecent::RowCount()))) {
        FoldersView.openRow = FoldersView.pressedRow = FoldersView.hoverRow = -1;
        LayoutSingleColumn(FoldersView);
        Invalidate(FoldersView);
    }
    HWND main = MainWindowHandle();
    LeftPanelPlaces places =
        LeftPanelPlacesFor(rect, ListDpi(), WindowsFoldersHeight(), ResultsHead().window ? RowHeight(ListDpi()) : 0);
    RECT results = rect;
    PlaceResultsHead(results);
    PlvWidgets::PlacePane(0, places.widgets, !(ResultsView.hwnd && IsWindowVisible(ResultsView.hwnd)));
    const struct {
        ListView* list;
        RECT target;
    } moves[] = {{&ResultsView, results}, {&FoldersView, places.folders}, {&ItemsView, places.items}};
    for (const auto& move : moves) {
        if (!move.list->hwnd)
            continue;
        RECT now = {};
        GetWindowRect(move.list->hwnd, &now);
        MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&now), 2);
        if (EqualRect(&now, &move.target))
            continue;
        if (CascadeRoot == move.list)
            ClosePopups(1);
        SetWindowPos(move.list->hwnd, nullptr, move.target.left, move.target.top,
                     std::max(0L, move.target.right - move.target.left),
                     std::max(0L, move.target.bottom - move.target.top), SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

} // namespace PlvList
