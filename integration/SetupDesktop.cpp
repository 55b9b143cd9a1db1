// The desktop link to the program: finding the links there, making a standard one and placing
// it beside the user's customised one in the desktop's view.
#include "integration/Setup.h"

#include "base/Handles.h"
#include "base/Text.h"

#include <exdisp.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlguid.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <shobjidl.h>

#include <algorithm>
#include <cstdlib>

namespace PlvSetup {

namespace {

// Windows' own desktop view: the folder view of the shell window that shows the desktop.
class ShellDesktopView : public DesktopView {
public:
    // A Find that failed partway may have set just one of the two pointers, so each is tested
    // before its reference is given back.
    ~ShellDesktopView() override
    {
        if (folder_)
            folder_->Release();
        if (view_)
            view_->Release();
    }

    // Walks from the list of shell windows to the desktop's window, its browser, its active view
    // and that view's folder. It has to succeed before any other method is called, because those
    // use view_ and folder_ without a null check. It is meant to run once per object: a second run
    // would overwrite references the destructor has to release.
    bool Find()
    {
        PlvApp::ComPtr<IShellWindows> windows;
        if (FAILED(CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_ALL, IID_PPV_ARGS(&windows.p))))
            return false;
        VARIANT location = {};
        location.vt = VT_I4;
        location.lVal = CSIDL_DESKTOP;
        VARIANT empty = {};
        long handle = 0;
        PlvApp::ComPtr<IDispatch> dispatch;
        // A success code other than S_OK also counts as not found, and the dispatch pointer is
        // tested too, since the next step calls through it.
        if (windows->FindWindowSW(&location, &empty, SWC_DESKTOP, &handle, SWFO_NEEDDISPATCH, &dispatch.p) != S_OK ||
            !dispatch)
            return false;
        PlvApp::ComPtr<IServiceProvider> provider;
        PlvApp::ComPtr<IShellBrowser> browser;
        PlvApp::ComPtr<IShellView> shellView;
        if (FAILED(dispatch->QueryInterface(IID_PPV_ARGS(&provider.p))) ||
            FAILED(provider->QueryService(SID_STopLevelBrowser, IID_PPV_ARGS(&browser.p))) ||
            FAILED(browser->QueryActiveShellView(&shellView.p)) || !shellView)
            return false;
        // A view without a window is still accepted. Bounds then gives an empty rectangle, in
        // which FindFreeCell finds no room, so the links can be listed but no place is chosen.
        if (FAILED(shellView->GetWindow(&window_)))
            window_ = nullptr;
        // The pointer is set back to null on failure so that the test below and the destructor see
        // a defined value.
        if (FAILED(shellView->QueryInterface(IID_PPV_ARGS(&view_))))
            view_ = nullptr;
        if (view_ && FAILED(view_->GetFolder(IID_PPV_ARGS(&folder_))))
            folder_ = nullptr;
        return view_ && folder_;
    }

    // The flag is readable through IFolderView2 only. If the view lacks that interface or refuses
    // the call, the answer is false, the same as for auto-arrange being off.
    bool AutoArrange() override
    {
        PlvApp::ComPtr<IFolderView2> view2;
        DWORD flags = 0;
        return SUCCEEDED(view_->QueryInterface(IID_PPV_ARGS(&view2.p))) &&
               SUCCEEDED(view2->GetCurrentFolderFlags(&flags)) && (flags & FWF_AUTOARRANGE) != 0;
    }

    SIZE Spacing() override
    {
        POINT spacing = {};
        // A zero spacing makes FindFreeCell give up at once, so a refusal here ends in "no cell"
        // instead of a wrong step width.
        if (FAILED(view_->GetSpacing(&spacing)))
            spacing = {};
        return {spacing.x, spacing.y};
    }

    RECT Bounds() override
    {
        RECT rect = {};
        if (!window_ || !GetClientRect(window_, &rect))
            rect = {};
        return rect;
    }

    std::vector<ViewItem> Items() override
    {
        std::vector<ViewItem> items;
        // Returning false for each item makes Enumerate go through the whole view and free every
        // item itself; only the path and position are copied out.
        Enumerate([&](PITEMID_CHILD item, const std::wstring& path) {
            POINT position = {};
            if (SUCCEEDED(view_->GetItemPosition(item, &position)))
                items.push_back({path, position});
            return false;
        });
        return items;
    }

    // Looks the item up afresh on each call, so the caller can repeat it until a new icon appears.
    // While the item is missing, placed and at keep the caller's values.
    bool PlaceItem(const std::wstring& path, POINT cell, HRESULT& placed, POINT& at) override
    {
        PITEMID_CHILD found = nullptr;
        Enumerate([&](PITEMID_CHILD item, const std::wstring& itemPath) {
            if (!SamePath(itemPath, path))
                return false;
            // Returning true stops the enumeration and hands over the item, which is why it is
            // freed below after its last use.
            found = item;
            return true;
        });
        if (!found)
            return false;
        PCUITEMID_CHILD items[] = {found};
        // The call's result goes to the caller without being judged here; true from this method
        // means that the item was found, not that it moved.
        placed = view_->SelectAndPositionItems(1, items, &cell, SVSI_POSITIONITEM);
        at = {};
        // The position is read back because the view may settle the icon somewhere other than the
        // cell asked for. If it cannot be read, at stays 0,0.
        view_->GetItemPosition(found, &at);
        CoTaskMemFree(found);
        return true;
    }

private:
    // Calls visit for each item with its parsing path; an item for which visit returns true is
    // kept for the caller to free, every other one is freed here.
    template <typename Visit>
    void Enumerate(Visit visit)
    {
        PlvApp::ComPtr<IEnumIDList> list;
        if (FAILED(view_->Items(SVGIO_ALLVIEW, IID_PPV_ARGS(&list.p))) || !list)
            return;
        PITEMID_CHILD item = nullptr;
        // At the end of the list Next returns S_FALSE, which is a success code, so the loop has to
        // compare with S_OK.
        while (list->Next(1, &item, nullptr) == S_OK) {
            wchar_t path[520] = {};
            STRRET name = {};
            // An item without a usable parsing path is still visited, with an empty path, so that
            // one odd item does not end the enumeration.
            if (FAILED(folder_->GetDisplayNameOf(item, SHGDN_FORPARSING, &name)) ||
                FAILED(StrRetToBufW(&name, item, path, 520)))
                path[0] = L'\0';
            if (visit(item, std::wstring(path)))
                return;
            CoTaskMemFree(item);
        }
    }

    // Both interface pointers are owned by this object and released in the destructor; the window
    // handle belongs to the shell and is only borrowed.
    IFolderView* view_ = nullptr;
    IShellFolder* folder_ = nullptr;
    HWND window_ = nullptr;
};

// Hands out a view only after Find succeeded, which is what lets the other methods skip their null
// checks.
std::unique_ptr<DesktopView> FindShellDesktopView()
{
    auto view = std::make_unique<ShellDesktopView>();
    if (!view->Find())
        return nullptr;
    return view;
}

// Holds the replaceable finder. Being a local static, it is built at first use, and because a
// reference is returned, SetDesktopViewFinder can assign through it.
std::function<std::unique_ptr<DesktopView>()>& Finder()
{
    static std::function<std::unique_ptr<DesktopView>()> finder;
    return finder;
}

// Offsets around the anchor, nearest first; at equal distance straight below and above come
// before the sides, lower rows before upper ones, and right before left.
struct Offset {
    int dx;
    int dy;
};
// Offsets are counted in icon cells, not pixels: the search covers 40 cells to each side of the
// anchor.
constexpr int Reach = 40;

// Built and sorted once, then shared by later searches. The square of 81 by 81 cells without the
// anchor's own gives 6560 offsets.
const std::vector<Offset>& Offsets()
{
    static const std::vector<Offset> offsets = [] {
        std::vector<Offset> list;
        for (int dx = -Reach; dx <= Reach; dx++) {
            for (int dy = -Reach; dy <= Reach; dy++) {
                if (dx != 0 || dy != 0)
                    list.push_back({dx, dy});
            }
        }
        // Compares squared distances, which avoids roots and keeps the order exact. At distance 1
        // the order is (0,1), (0,-1), (1,0), (-1,0); at squared distance 2 it is (1,1), (-1,1),
        // (1,-1), (-1,-1). No two different offsets compare as equal, so the result does not
        // depend on how the sort treats ties.
        std::sort(list.begin(), list.end(), [](const Offset& a, const Offset& b) {
            int da = a.dx * a.dx + a.dy * a.dy, db = b.dx * b.dx + b.dy * b.dy;
            if (da != db)
                return da < db;
            if ((a.dx == 0) != (b.dx == 0))
                return a.dx == 0;
            if ((a.dy > 0) != (b.dy > 0))
                return a.dy > 0;
            return a.dx > b.dx;
        });
        return list;
    }();
    return offsets;
}

// Ordinal comparison ignoring case, so the order, and with it the choice of the anchor, does not
// change with the user's language.
bool NameBefore(const std::wstring& a, const std::wstring& b)
{
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_LESS_THAN;
}

} // namespace

std::unique_ptr<DesktopView> FindDesktopView()
{
    // An empty finder tests as false, so setting null brings back the shell's own view.
    return Finder() ? Finder()() : FindShellDesktopView();
}

void SetDesktopViewFinder(std::function<std::unique_ptr<DesktopView>()> finder)
{
    Finder() = std::move(finder);
}

// The cells are counted from the anchor's position, not from the view's origin, so the new icon
// lines up with the anchor even if that sits off the usual grid. cell is written only when true is
// returned.
bool FindFreeCell(const std::vector<ViewItem>& items, POINT anchor, SIZE spacing, const RECT& rectangle, POINT& cell)
{
    if (spacing.cx <= 0 || spacing.cy <= 0)
        return false;
    const long halfX = spacing.cx / 2, halfY = spacing.cy / 2;
    for (const Offset& offset : Offsets()) {
        long x = anchor.x + offset.dx * spacing.cx, y = anchor.y + offset.dy * spacing.cy;
        // The whole cell has to fit, not just its corner: with a width of 1920 and a spacing of
        // 76, x = 1850 is refused because 1926 lies outside.
        if (x < rectangle.left || y < rectangle.top || x + spacing.cx > rectangle.right ||
            y + spacing.cy > rectangle.bottom)
            continue;
        // A cell is taken when an icon is less than half a spacing away on both axes. With a
        // spacing of 76 by 100, an icon 37 right and 49 down blocks it, while one 38 to the right
        // does not.
        bool taken = std::any_of(items.begin(), items.end(), [&](const ViewItem& item) {
            return std::labs(item.position.x - x) < halfX && std::labs(item.position.y - y) < halfY;
        });
        if (!taken) {
            cell = {x, y};
            return true;
        }
    }
    return false;
}

// Collects the links first and asks the view afterwards, since the anchor has to be known before a
// cell beside it can be sought. Changes nothing on disk. COM has to be ready on this thread,
// because the links are read through it.
DesktopScan ScanDesktop(const std::wstring& executable, bool withView)
{
    DesktopScan scan;
    const std::wstring userDesktop = KnownFolderPath(FOLDERID_Desktop);
    for (const std::wstring& folder : {userDesktop, KnownFolderPath(FOLDERID_PublicDesktop)}) {
        if (folder.empty())
            continue;
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW((folder + L"\\*.lnk").c_str(), &found);
        if (find == INVALID_HANDLE_VALUE)
            continue;
        do {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            LinkFields link;
            // Selects by the target's file name alone, so a link to a copy of the program in
            // another folder is listed too; ClassifyLink then marks it with "target".
            if (!ReadLinkFields(folder + L"\\" + found.cFileName, link) ||
                !PlvText::EqualsNoCase(FileNameOf(link.target), L"Pilvandor.exe"))
                continue;
            ClassifyLink(link, executable);
            scan.links.push_back(link);
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    // The user's desktop is read first and the sort is stable, so of two links with the same name
    // the user's own comes before the public one.
    std::stable_sort(scan.links.begin(), scan.links.end(), [](const LinkFields& a, const LinkFields& b) {
        return NameBefore(FileNameOf(a.path), FileNameOf(b.path));
    });
    for (size_t i = 0; i < scan.links.size(); i++) {
        if (scan.links[i].standard)
            scan.standardExists = true;
        else if (scan.anchor < 0)
            scan.anchor = static_cast<int>(i);
    }

    if (!scan.standardExists && !userDesktop.empty()) {
        // Whatever holds a name, link or not, keeps it: a new link never replaces a file.
        for (int n = 1; n <= 99 && scan.newLinkPath.empty(); n++) {
            // The first try has no number: "TAVIK Start Menu.lnk", then "TAVIK Start Menu (2).lnk"
            // up to "(99)". When all are taken the path stays empty, which DesktopLink reports as
            // a failure.
            std::wstring candidate = userDesktop + L"\\TAVIK Start Menu" +
                                     (n == 1 ? std::wstring() : FormatText(L" (%d)", n)) + L".lnk";
            if (GetFileAttributesW(candidate.c_str()) == INVALID_FILE_ATTRIBUTES)
                scan.newLinkPath = candidate;
        }
    }

    if (!withView)
        return scan;
    std::unique_ptr<DesktopView> view = FindDesktopView();
    if (!view)
        return scan;
    scan.viewFound = true;
    scan.autoArrange = view->AutoArrange();
    scan.spacing = view->Spacing();
    std::vector<ViewItem> items = view->Items();
    // Links and view items are matched by path. A link the view does not show keeps onView false,
    // and as anchor it then yields no cell.
    for (LinkFields& link : scan.links) {
        for (const ViewItem& item : items) {
            if (SamePath(link.path, item.path)) {
                link.onView = true;
                link.position = item.position;
            }
        }
    }
    RECT bounds = view->Bounds();
    if (scan.anchor >= 0 && scan.links[scan.anchor].onView)
        scan.cellFound = FindFreeCell(items, scan.links[scan.anchor].position, scan.spacing, bounds, scan.cell);
    return scan;
}

// The result tells whether a standard link exists at the end. Once the file is created, trouble
// with placing it is only logged and still returns true.
bool DesktopLink(const std::wstring& executable, std::vector<std::wstring>& messages)
{
    DesktopScan scan = ScanDesktop(executable, true);
    for (const LinkFields& link : scan.links) {
        messages.push_back(FormatText(L"link %ls kind=%ls%ls%ls", link.path.c_str(),
                                      link.standard ? L"standard" : L"custom", link.standard ? L"" : L" diff=",
                                      link.standard ? L"" : link.differences.c_str()));
    }
    if (scan.standardExists) {
        messages.push_back(L"desktop: a standard link is there, nothing created");
        return true;
    }
    if (scan.newLinkPath.empty() || !CreateLink(scan.newLinkPath, executable, L"", LinkDescription)) {
        messages.push_back(FormatText(L"desktop: FAILED to create %ls", scan.newLinkPath.c_str()));
        return false;
    }
    messages.push_back(FormatText(L"desktop: created %ls", scan.newLinkPath.c_str()));
    // Without a customised link there is nothing to sit beside, so Windows' own placement stands.
    if (scan.anchor < 0)
        return true;
    // An icon the user cannot see moved is no failure: the link stays where Windows put it.
    if (!scan.viewFound || scan.autoArrange || !scan.cellFound) {
        messages.push_back(FormatText(L"desktop: not placed (view=%d autoarrange=%d cell=%d)", scan.viewFound ? 1 : 0,
                                      scan.autoArrange ? 1 : 0, scan.cellFound ? 1 : 0));
        return true;
    }
    // Tells the shell about the new file and waits until the notice is delivered, so that the icon
    // can turn up in the view soon.
    SHChangeNotify(SHCNE_CREATE, SHCNF_PATHW | SHCNF_FLUSH, scan.newLinkPath.c_str(), nullptr);
    // The view used by the scan was released when ScanDesktop returned, so a new one is fetched
    // here.
    std::unique_ptr<DesktopView> view = FindDesktopView();
    if (!view) {
        messages.push_back(L"desktop: not placed (the view went away)");
        return true;
    }
    HRESULT placed = E_FAIL;
    POINT at = {};
    bool shown = false;
    // The view adds the icon in its own time, so up to 50 tries with 100 ms between them give it
    // about 5 seconds.
    for (int attempt = 0; attempt < 50 && !shown; attempt++) {
        shown = view->PlaceItem(scan.newLinkPath, scan.cell, placed, at);
        if (!shown)
            Sleep(100);
    }
    if (!shown) {
        messages.push_back(L"desktop: not placed (the new icon did not show in 5 s)");
        return true;
    }
    // Logs both the position reached and the one asked for, so a view that moved the icon
    // elsewhere can be told from the log. The anchor index is valid here, since a negative one
    // returned earlier.
    messages.push_back(FormatText(L"desktop: placed at %d,%d (hr=0x%08lX, asked %d,%d next to %ls)", int(at.x),
                                  int(at.y), static_cast<unsigned long>(placed), int(scan.cell.x), int(scan.cell.y),
                                  scan.links[scan.anchor].path.c_str()));
    return true;
}

} // namespace PlvSetup
