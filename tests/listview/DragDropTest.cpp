// The drop targets called directly with a hand-made file drag, the drag source's answers, and the
// right-button drop into a shell folder through fakes of the shell's folder windows.
#include "listview/DragDrop.h"
#include "panels/Collections.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using PlvDragDrop::ShellCalls;

// A drag of files as the shell offers one: CF_HDROP in global memory, or (files false) a drag
// that carries no file paths at all. Lives on the stack; the targets never keep it.
class FileData final : public IDataObject {
public:
    // With files set to false the object refuses each format it is asked for, whatever paths it
    // was given.
    explicit FileData(std::vector<std::wstring> paths, bool files = true) : paths_(std::move(paths)), files_(files) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are constants because the object lives on the stack and must not delete itself.
    // For the same reason QueryInterface hands out the pointer without counting.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        // Uses the same test as QueryGetData, so the two cannot disagree about a format.
        if (QueryGetData(format) != S_OK)
            return DV_E_FORMATETC;
        // Starts at one for the extra null that ends the list. Each path adds its length and its
        // own null: a single path of 8 characters needs 1 + 9 = 10.
        size_t chars = 1;
        for (const std::wstring& path : paths_)
            chars += path.size() + 1;
        // GHND gives movable memory filled with zeros. The loop below writes no closing null for
        // the list, so the zero fill has to provide it.
        HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
        if (!memory)
            return E_OUTOFMEMORY;
        auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
        // The offset from the start of the structure to the first path, which follows it directly.
        drop->pFiles = sizeof(DROPFILES);
        drop->fWide = TRUE;
        wchar_t* text = reinterpret_cast<wchar_t*>(drop + 1);
        for (const std::wstring& path : paths_) {
            // One character more than the length, to copy the path's own null as well.
            memcpy(text, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
            text += path.size() + 1;
        }
        GlobalUnlock(memory);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = memory;
        // With no object named here, the receiver owns the memory and frees it through
        // ReleaseStgMedium.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override
    {
        // The storage kinds are a bit mask, so a request that names global memory among others is
        // served too.
        return files_ && format && format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL) ? S_OK
                                                                                                   : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override
    {
        // The interface asks for this pointer to be cleared even when the call fails.
        out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    std::vector<std::wstring> paths_;
    bool files_;
};

// Creates an empty file, or empties an existing one. A failed ASSERT leaves only this function, so
// SetUp wraps its calls to stop as well.
void WriteFileText(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << PlvTestSupport::Printable(path);
    CloseHandle(file);
}

class DropTargets : public testing::Test {
protected:
    void SetUp() override
    {
        // Registering a drop target needs OleInitialize; CoInitialize alone is not enough. The
        // result decides whether TearDown has something to undo.
        com_ = OleInitialize(nullptr);
        PlvTestSupport::ResetProgramKey();
        // The flag is shared by all targets and makes them refuse each drag, so it is cleared both
        // before and after a test.
        PlvDragDrop::SetDraggingOut(false);
        a_ = folder_.Path() + L"\\a.txt";
        b_ = folder_.Path() + L"\\b.txt";
        // The files have to exist, because a path that is not there gives no source.
        ASSERT_NO_FATAL_FAILURE(WriteFileText(a_));
        ASSERT_NO_FATAL_FAILURE(WriteFileText(b_));
    }
    void TearDown() override
    {
        PlvDragDrop::SetDraggingOut(false);
        PlvTestSupport::ResetProgramKey();
        if (SUCCEEDED(com_))
            OleUninitialize();
    }
    // A programs-list target showing the place, with a report and (when asked) a drop function
    // that record what they were given.
    PlvDragDrop::Target* ListTarget(const std::wstring& place, bool withDrop)
    {
        // Stays empty unless asked for, which is how a target without a drop function is made.
        PlvDragDrop::DropFunction drop;
        if (withDrop)
            drop = [this](const std::vector<std::wstring>& paths, POINTL) { dropped_ = paths; };
        // The caller owns the target and ends it with Release. Its functions point into this
        // fixture, so that has to happen before the test is over.
        return new PlvDragDrop::Target(
            nullptr, [place] { return place; }, [this](int code) { reports_.push_back(code); }, drop);
    }

    HRESULT com_ = E_FAIL;
    PlvTestSupport::TempFolder folder_;
    std::wstring a_, b_;
    std::vector<int> reports_;
    std::vector<std::wstring> dropped_;
};

// What the bottom panel's callback was asked, code by code; it takes whatever it is offered
// while `accept` holds.
struct StripLog {
    // As the tests below show, 0 asks whether a point takes the items, 1 is the drop and 2 the
    // leave.
    std::vector<int> codes;
    // The number of items in the latest call; earlier ones are overwritten.
    size_t sources = 0;
    bool accept = true;
};

// A plain function without captures; the log comes back through the pointer that was handed to the
// target.
bool LogStrip(void* data, int code, POINTL, const std::vector<CollectionSource>& sources)
{
    auto* log = static_cast<StripLog*>(data);
    log->codes.push_back(code);
    log->sources = sources.size();
    return log->accept;
}

TEST_F(DropTargets, FilesAreTakenAsALinkWhenOfferedElseACopyNeverAMove)
{
    FileData files({a_});
    // A link is 4, a move 2 and a copy 1. An offer of 5 or 7 gives 4, an offer of 1 or 3 gives 1,
    // and an offer of 2 alone gives 0, so a move is refused even when nothing else is offered.
    struct Case {
        DWORD offered, expected;
    } cases[] = {
        {DROPEFFECT_COPY | DROPEFFECT_LINK, DROPEFFECT_LINK},
        {DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, DROPEFFECT_LINK},
        {DROPEFFECT_COPY, DROPEFFECT_COPY},
        {DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_COPY},
        {DROPEFFECT_MOVE, DROPEFFECT_NONE},
    };
    for (const Case& c : cases) {
        PlvDragDrop::Target* list = ListTarget(L"", true);
        // The effect goes both ways: the offer on entry, the choice on return. It has to be set
        // again before each call, or the next one would see the previous choice as its offer.
        DWORD effect = c.offered;
        EXPECT_EQ(list->DragEnter(&files, MK_LBUTTON, POINTL{5, 5}, &effect), S_OK);
        EXPECT_EQ(effect, c.expected) << "enter, offered " << c.offered;
        effect = c.offered;
        // DragOver is given no data object, so its answer rests on what DragEnter found out.
        list->DragOver(MK_LBUTTON, POINTL{6, 6}, &effect);
        EXPECT_EQ(effect, c.expected) << "over, offered " << c.offered;
        list->Release();

        StripLog log;
        auto* strip = new PlvDragDrop::StripTarget(nullptr, LogStrip, &log);
        effect = c.offered;
        strip->DragEnter(&files, MK_LBUTTON, POINTL{5, 5}, &effect);
        EXPECT_EQ(effect, c.expected) << "strip enter, offered " << c.offered;
        effect = c.offered;
        strip->Drop(&files, 0, POINTL{5, 5}, &effect);
        EXPECT_EQ(effect, c.expected) << "strip drop, offered " << c.offered;
        strip->Release();
    }
}

TEST_F(DropTargets, DragsWithoutFilesOrWhileDraggingOutAreRefusedEverywhere)
{
    FileData text({a_}, false);
    FileData files({a_});
    const DWORD offered = DROPEFFECT_COPY | DROPEFFECT_LINK;
    // Each round leaves one reason to refuse: first a drag without files while the flag is off,
    // then real files while it is on.
    for (bool draggingOut : {false, true}) {
        PlvDragDrop::SetDraggingOut(draggingOut);
        IDataObject* data = draggingOut ? static_cast<IDataObject*>(&files) : &text;
        const char* what = draggingOut ? "dragging out" : "text only";

        PlvDragDrop::Target* list = ListTarget(L"", true);
        DWORD effect = offered;
        list->DragEnter(data, MK_LBUTTON, POINTL{5, 5}, &effect);
        EXPECT_EQ(effect, DROPEFFECT_NONE) << what;
        EXPECT_FALSE(list->Accepting()) << what;
        effect = offered;
        list->DragOver(MK_LBUTTON, POINTL{5, 5}, &effect);
        EXPECT_EQ(effect, DROPEFFECT_NONE) << what;
        effect = offered;
        // The drop is called although the enter was refused, so the target has to check again by
        // itself. Refusing is not an error: the result is S_OK with no effect.
        EXPECT_EQ(list->Drop(data, 0, POINTL{5, 5}, &effect), S_OK);
        EXPECT_EQ(effect, DROPEFFECT_NONE) << what;
        EXPECT_TRUE(dropped_.empty()) << what << ": the drop function is not called";
        list->Release();

        StripLog log;
        auto* strip = new PlvDragDrop::StripTarget(nullptr, LogStrip, &log);
        effect = offered;
        strip->DragEnter(data, MK_LBUTTON, POINTL{5, 5}, &effect);
        EXPECT_EQ(effect, DROPEFFECT_NONE) << what;
        effect = offered;
        strip->Drop(data, 0, POINTL{5, 5}, &effect);
        EXPECT_EQ(effect, DROPEFFECT_NONE) << what;
        EXPECT_TRUE(log.codes.empty()) << what << ": the bottom panel is never asked";
        strip->Release();
    }
}

TEST_F(DropTargets, TheProgramsListTakesFilesOnlyWithAPlaceOrADropFunction)
{
    FileData files({a_, b_});
    // Neither a place nor a drop function, so there is nowhere for files to go.
    PlvDragDrop::Target* none = ListTarget(L"", false);
    EXPECT_FALSE(PlvDragDrop::TargetAccepts(*none));
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_LINK;
    none->DragEnter(&files, MK_LBUTTON, POINTL{1, 1}, &effect);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    none->Release();

    PlvDragDrop::Target* programs = ListTarget(L"", true);
    EXPECT_TRUE(PlvDragDrop::TargetAccepts(*programs));
    effect = DROPEFFECT_COPY | DROPEFFECT_LINK;
    programs->DragEnter(&files, MK_LBUTTON, POINTL{1, 1}, &effect);
    // Accepting holds between an accepted enter and the drop, which ends it.
    EXPECT_TRUE(programs->Accepting());
    effect = DROPEFFECT_COPY | DROPEFFECT_LINK;
    EXPECT_EQ(programs->Drop(&files, 0, POINTL{1, 1}, &effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_LINK);
    EXPECT_FALSE(programs->Accepting());
    EXPECT_EQ(dropped_, (std::vector<std::wstring>{a_, b_})) << "both paths in order";
    EXPECT_TRUE(reports_.empty()) << "no collection, no report";
    programs->Release();
}

TEST_F(DropTargets, ADropOnAShownCollectionAddsThePathsAndReportsWhatHappened)
{
    std::wstring id;
    // The collection starts with the first file, so the content read at the end also shows that a
    // dropped path is added behind it.
    ASSERT_EQ(PlvCollections::AddToCollection(L"Dropped", {CollectionSource{false, false, a_}}, id), 1);
    FileData files({b_});
    const std::wstring gone = folder_.Path() + L"\\gone.txt";
    FileData missing({gone});
    // The cases build on each other: the second drops the path that the first has just written, so
    // their order matters.
    struct Case {
        FileData* data;
        int report;
        DWORD effect;
        const char* what;
    } cases[] = {
        {&files, 0, DROPEFFECT_LINK, "a new path is written"},
        {&files, 1, DROPEFFECT_NONE, "the same path again: nothing new"},
        {&missing, 1, DROPEFFECT_NONE, "a path that is not there gives no source"},
    };
    for (const Case& c : cases) {
        reports_.clear();
        // The target has both a collection to show and a drop function, to see which of them takes
        // the files.
        PlvDragDrop::Target* list = ListTarget(id, true);
        DWORD effect = DROPEFFECT_COPY | DROPEFFECT_LINK;
        list->DragEnter(c.data, MK_LBUTTON, POINTL{1, 1}, &effect);
        effect = DROPEFFECT_COPY | DROPEFFECT_LINK;
        list->Drop(c.data, 0, POINTL{1, 1}, &effect);
        // Comparing the whole list also shows that each drop is reported exactly once.
        EXPECT_EQ(reports_, std::vector<int>{c.report}) << c.what;
        EXPECT_EQ(effect, c.effect) << c.what;
        EXPECT_TRUE(dropped_.empty()) << c.what << ": a shown collection takes the drop itself";
        list->Release();
    }
    // Read back from the store, since the reports tell only that something was or was not written.
    std::vector<std::wstring> held;
    for (const Collection& collection : PlvCollections::ReadAll()) {
        if (collection.id == id) {
            for (const CollectionSource& source : collection.sources)
                held.push_back(source.path);
        }
    }
    EXPECT_EQ(held, (std::vector<std::wstring>{a_, b_}));
}

TEST_F(DropTargets, TheBottomPanelIsAskedAtEveryMoveAndToldOfTheLeave)
{
    FileData files({a_, b_});
    StripLog log;
    auto* strip = new PlvDragDrop::StripTarget(nullptr, LogStrip, &log);
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_LINK;
    strip->DragEnter(&files, MK_LBUTTON, POINTL{1, 1}, &effect);
    EXPECT_EQ(effect, DROPEFFECT_LINK);
    EXPECT_EQ(log.sources, 2u);
    // Only the callback's answer changes here; the drag itself is the same, so the refusal comes
    // from the point alone.
    log.accept = false;
    effect = DROPEFFECT_COPY | DROPEFFECT_LINK;
    strip->DragOver(MK_LBUTTON, POINTL{2, 2}, &effect);
    EXPECT_EQ(effect, DROPEFFECT_NONE) << "a point that does not take the items";
    log.accept = true;
    effect = DROPEFFECT_COPY;
    strip->DragOver(MK_LBUTTON, POINTL{3, 3}, &effect);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    strip->DragLeave();
    // One question for the enter and one for each of the two moves, the refused one included, then
    // the leave.
    EXPECT_EQ(log.codes, (std::vector<int>{0, 0, 0, 2}));
    EXPECT_TRUE(strip->Sources().empty()) << "the sources are forgotten at the leave";

    log.codes.clear();
    effect = DROPEFFECT_COPY | DROPEFFECT_LINK;
    strip->DragEnter(&files, MK_LBUTTON, POINTL{1, 1}, &effect);
    effect = DROPEFFECT_COPY | DROPEFFECT_LINK;
    strip->Drop(&files, 0, POINTL{1, 1}, &effect);
    EXPECT_EQ(effect, DROPEFFECT_LINK);
    EXPECT_EQ(log.codes, (std::vector<int>{0, 1}));
    // The drop has already dropped the sources, so a leave that follows it is not passed on.
    strip->DragLeave();
    EXPECT_EQ(log.codes, (std::vector<int>{0, 1})) << "after the drop there is nothing left to leave";
    strip->Release();

    // The path exists nowhere, so the drag offers a file format but yields no sources.
    FileData missing({folder_.Path() + L"\\gone.txt"});
    StripLog refused;
    auto* other = new PlvDragDrop::StripTarget(nullptr, LogStrip, &refused);
    effect = DROPEFFECT_COPY | DROPEFFECT_LINK;
    other->DragEnter(&missing, MK_LBUTTON, POINTL{1, 1}, &effect);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_TRUE(other->Sources().empty());
    effect = DROPEFFECT_COPY | DROPEFFECT_LINK;
    other->Drop(&missing, 0, POINTL{1, 1}, &effect);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_TRUE(refused.codes.empty()) << "no sources, nothing to ask";
    other->Release();
}

TEST_F(DropTargets, RegisteredTargetsAreKeptByOleUntilRevoked)
{
    // The window is not shown; OLE needs just a valid handle to register a target on.
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    EXPECT_TRUE(PlvDragDrop::RegisterListTarget(window, [] { return std::wstring(); }, nullptr, nullptr));
    // OLE holds one target for a window and refuses a second, of whichever kind, until the first
    // is revoked.
    EXPECT_FALSE(PlvDragDrop::RegisterStripTarget(window, LogStrip, nullptr)) << "one target per window";
    EXPECT_EQ(PlvDragDrop::Revoke(window), S_OK);
    EXPECT_NE(PlvDragDrop::Revoke(window), S_OK) << "nothing left to revoke";
    EXPECT_TRUE(PlvDragDrop::RegisterStripTarget(window, LogStrip, nullptr));
    // Revoked while the window still exists, as OLE finds the target through its handle.
    EXPECT_EQ(PlvDragDrop::Revoke(window), S_OK);
    DestroyWindow(window);
}

// ---- Dragging out -------------------------------------------------------------------------

// A shell folder view that only records where it was asked to put an item.
class RecordingView final : public IFolderView {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        // Offers the plain folder view alone; a request for another interface fails and has to be
        // coped with by the caller.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IFolderView)) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetCurrentViewMode(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetCurrentViewMode(UINT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFolder(REFIID, void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Item(int, PITEMID_CHILD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ItemCount(UINT, int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Items(UINT, REFIID, void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSelectionMarkedItem(int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFocusedItem(int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetItemPosition(PCUITEMID_CHILD, POINT*) override { return E_NOTIMPL; }
    // The two values are unequal so that a mix-up of width and height shows in the placed point:
    // half of them is 20 and 15.
    HRESULT STDMETHODCALLTYPE GetSpacing(POINT* spacing) override
    {
        *spacing = {40, 30};
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDefaultSpacing(POINT*) override { return E_NOTIMPL; }
    // S_FALSE means that icons are not arranged automatically, so placing one by hand has an
    // effect.
    HRESULT STDMETHODCALLTYPE GetAutoArrange() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE SelectItem(int, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SelectAndPositionItems(UINT count, PCUITEMID_CHILD_ARRAY, POINT* points,
                                                     DWORD flags) override
    {
        // The count grows with each call, while the other fields keep the values of the latest
        // one.
        placed++;
        placedCount = count;
        // A call without points is recorded as -1, -1, which no test expects.
        placedAt = points ? points[0] : POINT{-1, -1};
        placedFlags = flags;
        return S_OK;
    }

    int placed = 0;
    UINT placedCount = 0;
    POINT placedAt = {};
    DWORD placedFlags = 0;
};

// A folder's drop target that offers `offers`, takes whatever is asked and calls onDrop.
class FolderTarget final : public IDropTarget {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget)) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // Each method adds its name to one string, so a test can compare the whole sequence at once.
    // The effect is cut down to what the target offers: asked for a link (4) while offering a copy
    // (1), it leaves 0, a refusal.
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override
    {
        calls += "enter ";
        *effect &= offers;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override
    {
        calls += "over ";
        *effect &= offers;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override
    {
        calls += "leave ";
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override
    {
        calls += "drop ";
        *effect &= offers;
        // Runs in the middle of the drop, where a real folder would create its new file.
        if (onDrop)
            onDrop();
        return S_OK;
    }

    // What the folder agrees to. A test narrows it to make the folder refuse.
    DWORD offers = DROPEFFECT_COPY | DROPEFFECT_LINK;
    std::string calls;
    std::function<void()> onDrop;
};

// What the fakes below answer; one test at a time.
struct ShellWorld {
    std::wstring rootClass;
    std::wstring folderPath;
    FolderTarget target;
    // Counts the listings of the folder, by which the tests tell whether and how long a new entry
    // was searched for.
    int listings = 0;
    int pauses = 0;
    // Given for each listing while realListing is false, so the folder seems not to change.
    std::vector<std::wstring> fixedListing;
    bool realListing = false;
};
// The replaced calls capture nothing and find their answers through this pointer; it is null
// outside a test.
ShellWorld* world = nullptr;

ShellCalls FakeShell()
{
    // Starts from the real calls, so whatever is not replaced below keeps working as usual.
    ShellCalls calls = PlvDragDrop::RealShellCalls();
    calls.rootClassAt = [](POINT, HWND& under, HWND& root) {
        // The desktop window stands in for both handles, so they are valid whatever lies at the
        // point on the machine running the test.
        under = root = GetDesktopWindow();
        return world->rootClass;
    };
    calls.shellFolderAt = [](bool, HWND, HWND, POINT, PIDLIST_ABSOLUTE& folder, IFolderView*& view) {
        // The new item list belongs to whoever asked for it. Without a view the folder counts as
        // one that arranges its own icons.
        folder = ILCreateFromPathW(world->folderPath.c_str());
        view = nullptr;
        return folder != nullptr;
    };
    // Hands out the shared target without counting a reference, which fits its constant counts.
    calls.folderDropTarget = [](PCIDLIST_ABSOLUTE, IDropTarget** target) {
        *target = &world->target;
        return S_OK;
    };
    calls.listFolder = [](const std::wstring& path) {
        world->listings++;
        return world->realListing ? PlvDragDrop::FolderEntryNames(path) : world->fixedListing;
    };
    // Counts the waits instead of sleeping, so a search that runs to its end costs no time.
    calls.pause = [](DWORD) { world->pauses++; };
    return calls;
}

class DragOutTest : public testing::Test {
protected:
    void SetUp() override
    {
        com_ = OleInitialize(nullptr);
        world_.folderPath = folder_.Path();
        world = &world_;
        calls_ = FakeShell();
        // The address of a member is passed, so the table has to be taken out again in TearDown,
        // before the fixture goes.
        PlvDragDrop::SetShellCalls(&calls_);
    }
    void TearDown() override
    {
        PlvDragDrop::SetShellCalls(nullptr);
        world = nullptr;
        if (SUCCEEDED(com_))
            OleUninitialize();
    }
    // A desktop drop record at the screen point over a borderless window at 100,100.
    PlvDragDrop::DropFolder DesktopRecord(HWND window, RecordingView* view)
    {
        PlvDragDrop::DropFolder record;
        // The record owns this item list, and ClearDropFolder frees it.
        record.folder = ILCreateFromPathW(folder_.Path().c_str());
        // Stored without a reference of its own. A test has to set it back to null before clearing
        // the record, which would release it.
        record.view = view;
        record.window = window;
        record.point = {300, 250};
        return record;
    }

    HRESULT com_ = E_FAIL;
    PlvTestSupport::TempFolder folder_;
    ShellWorld world_;
    ShellCalls calls_ = {};
};

TEST_F(DragOutTest, TheSourceGoesOnDropsOrCancelsByTheButtonsAndWhatIsUnderTheCursor)
{
    // Button 1 is the left and 2 the right. Escape or the other button cancels, and the drag goes
    // on while its own button is held, with Shift or without. Letting go of the left button drops.
    // Letting go of the right one over the desktop or an Explorer window cancels the normal drop
    // and keeps the folder instead. The class is compared with its case, so "progman" gets a
    // normal drop, as the taskbar does.
    struct Case {
        int button;
        BOOL escape;
        DWORD keys;
        const wchar_t* rootClass;
        HRESULT expected;
        bool folder;
    } cases[] = {
        {1, TRUE, MK_LBUTTON, L"Progman", DRAGDROP_S_CANCEL, false},
        {2, TRUE, MK_RBUTTON, L"Progman", DRAGDROP_S_CANCEL, false},
        {1, FALSE, MK_LBUTTON | MK_RBUTTON, L"Progman", DRAGDROP_S_CANCEL, false},
        {2, FALSE, MK_RBUTTON | MK_LBUTTON, L"Progman", DRAGDROP_S_CANCEL, false},
        {1, FALSE, MK_LBUTTON | MK_SHIFT, L"Progman", S_OK, false},
        {2, FALSE, MK_RBUTTON, L"Progman", S_OK, false},
        {1, FALSE, 0, L"Progman", DRAGDROP_S_DROP, false},
        {2, FALSE, 0, L"Progman", DRAGDROP_S_CANCEL, true},
        {2, FALSE, 0, L"WorkerW", DRAGDROP_S_CANCEL, true},
        {2, FALSE, 0, L"CabinetWClass", DRAGDROP_S_CANCEL, true},
        {2, FALSE, MK_SHIFT, L"progman", DRAGDROP_S_DROP, false},
        {2, FALSE, 0, L"Shell_TrayWnd", DRAGDROP_S_DROP, false},
    };
    for (const Case& c : cases) {
        world_.rootClass = c.rootClass;
        // A new source for each case, so that a folder kept by one cannot be mistaken for the next
        // one's.
        auto* source = new PlvDragDrop::Source(c.button);
        EXPECT_EQ(source->QueryContinueDrag(c.escape, c.keys), c.expected)
            << "button " << c.button << " keys " << c.keys << " over " << PlvTestSupport::Printable(c.rootClass);
        // The fake finds a folder whenever it is asked, so a null here means that the source kept
        // none for this case.
        EXPECT_EQ(source->Folder().folder != nullptr, c.folder) << PlvTestSupport::Printable(c.rootClass);
        source->Release();
    }
}

TEST_F(DragOutTest, TheRightDropMenuOffersCopyAndAShortcutByDefault)
{
    HMENU menu = PlvDragDrop::RightDropMenu();
    ASSERT_TRUE(menu);
    ASSERT_EQ(GetMenuItemCount(menu), 4);
    // Read by position, since the ids are what is being checked and the separator has no text to
    // look up.
    auto text = [&](int position) {
        wchar_t buffer[64] = {};
        GetMenuStringW(menu, static_cast<UINT>(position), buffer, 64, MF_BYPOSITION);
        return std::wstring(buffer);
    };
    // The ids 1 and 4 have the same values as DROPEFFECT_COPY and DROPEFFECT_LINK.
    EXPECT_EQ(GetMenuItemID(menu, 0), 1u);
    EXPECT_EQ(text(0), L"&Copy Here");
    EXPECT_EQ(GetMenuItemID(menu, 1), 4u);
    EXPECT_EQ(text(1), L"Create &Shortcut Here");
    EXPECT_TRUE(GetMenuState(menu, 2, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(GetMenuItemID(menu, 3), 0xFFFFu);
    EXPECT_EQ(text(3), L"Cancel");
    // FALSE asks for the id of the default entry, not its position.
    EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), 4u);
    // The caller owns the menu; it is attached to no window that would destroy it.
    DestroyMenu(menu);
}

TEST_F(DragOutTest, ARightDropOnTheDesktopPlacesTheNewIconAtTheReleasePoint)
{
    // A popup without a border has its client area start at the window's corner, so a screen point
    // turns into a view point by taking off 100 on each axis.
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 100, 100, 400, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    RecordingView view;
    PlvDragDrop::DropFolder record = DesktopRecord(window, &view);
    ASSERT_TRUE(record.folder);
    // The real listing is needed here: the new icon is found by comparing the folder before and
    // after the drop.
    world_.realListing = true;
    const std::wstring made = folder_.Path() + L"\\Made.lnk";
    // The file appears during the drop, after the first listing, so the second one shows it as
    // new.
    world_.target.onDrop = [&] { WriteFileText(made); };
    FileData data({L"C:\\windows\\notepad.exe"});

    // The result is the effect that the folder's target settled on.
    EXPECT_EQ(PlvDragDrop::RightDropCommand(record, &data, DROPEFFECT_LINK), static_cast<DWORD>(DROPEFFECT_LINK));
    EXPECT_EQ(world_.target.calls, "enter over drop ");
    EXPECT_EQ(view.placed, 1);
    EXPECT_EQ(view.placedCount, 1u);
    EXPECT_EQ(view.placedFlags, static_cast<DWORD>(SVSI_POSITIONITEM));
    // The release point at 300, 250 lies at 200, 150 in the view. Less half of the 40 by 30
    // spacing this gives 180, 135, so the icon is centred on the cursor and does not hang from it
    // by its corner.
    EXPECT_EQ(view.placedAt.x, 300 - 100 - 20) << "the release point in the view, less half the spacing";
    EXPECT_EQ(view.placedAt.y, 250 - 100 - 15);
    EXPECT_EQ(world_.listings, 2) << "once before the drop, once to find the new entry";

    record.view = nullptr; // the fake is not the record's to release
    // Frees the folder's item list; the view was taken out first.
    PlvDragDrop::ClearDropFolder(record);
    DestroyWindow(window);
}

TEST_F(DragOutTest, TheNewEntrySearchGivesUpAfterItsListingsAndStillReportsTheEffect)
{
    RecordingView view;
    // No window is needed, as the search finds nothing and no point has to be converted.
    PlvDragDrop::DropFolder record = DesktopRecord(nullptr, &view);
    ASSERT_TRUE(record.folder);
    // The same single name before and after the drop, so no entry ever looks new.
    world_.fixedListing = {L"old.txt"};
    FileData data({L"C:\\windows\\notepad.exe"});

    EXPECT_EQ(PlvDragDrop::RightDropCommand(record, &data, DROPEFFECT_COPY), static_cast<DWORD>(DROPEFFECT_COPY));
    // One listing before the drop to compare with, then the full number of tries after it.
    EXPECT_EQ(world_.listings, 1 + PlvDragDrop::NewEntryListings);
    // Pauses fall between the tries and not after the last: n listings have n - 1 gaps.
    EXPECT_EQ(world_.pauses, PlvDragDrop::NewEntryListings - 1);
    EXPECT_EQ(view.placed, 0) << "nothing new, nothing placed";

    // The folder's target refuses a link: no drop, no search.
    world_.listings = 0;
    world_.target.calls.clear();
    // Asked for a link, the target leaves no effect at the enter, so it is told of the leave and
    // neither moved over nor dropped on.
    world_.target.offers = DROPEFFECT_COPY;
    EXPECT_EQ(PlvDragDrop::RightDropCommand(record, &data, DROPEFFECT_LINK), 0u);
    EXPECT_EQ(world_.target.calls, "enter leave ");
    // The listing to compare with is made before the target is asked, so even a refused drop costs
    // that one.
    EXPECT_EQ(world_.listings, 1);

    // An Explorer window arranges its own icons: no view, no listing at all.
    record.view = nullptr;
    world_.listings = 0;
    // The offer is restored, so that the missing view is the only thing that differs from a normal
    // drop.
    world_.target.offers = DROPEFFECT_COPY | DROPEFFECT_LINK;
    // The drop itself still goes through; only the search for the new icon is left out.
    EXPECT_EQ(PlvDragDrop::RightDropCommand(record, &data, DROPEFFECT_LINK), static_cast<DWORD>(DROPEFFECT_LINK));
    EXPECT_EQ(world_.listings, 0);
    PlvDragDrop::ClearDropFolder(record);
}

TEST(DragOutEffects, ShortcutsCanBeCopiedEverythingElseIsLinked)
{
    // The effects are bits: copy 1, move 2, link 4. A shortcut dragged with the left button allows
    // 5, copy or link, and the right button adds the move for 7. Other items allow 4, a link, and
    // the right button adds the copy for 5. Only the ending of the last path part counts, in any
    // case: "link.lnk.txt" and "C:/x.lnk/c" are no shortcuts, and a forward slash separates parts
    // too.
    struct Case {
        const wchar_t* path;
        DWORD left, right;
    } cases[] = {
        {L"C:\\x\\Word.lnk", 5, 7},
        {L"C:\\x\\Site.URL", 5, 7},
        {L"C:\\x\\tool.exe", 4, 5},
        {L"C:\\x\\folder", 4, 5},
        {L"C:\\a.b\\c", 4, 5},
        {L"C:\\x\\link.lnk.txt", 4, 5},
        {L"C:/x.lnk/c", 4, 5},
        {L"", 4, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlvDragDrop::EffectsForPath(c.path, false), c.left) << PlvTestSupport::Printable(c.path);
        EXPECT_EQ(PlvDragDrop::EffectsForPath(c.path, true), c.right) << PlvTestSupport::Printable(c.path);
    }
    EXPECT_EQ(PlvDragDrop::DataObjectFor(L""), nullptr) << "an empty path is no desktop";
}

} // namespace
