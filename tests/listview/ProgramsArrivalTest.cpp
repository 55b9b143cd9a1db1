// A floating menu over a Start menu of 2,000 shortcuts: the programs list has its rows (names)
// about as soon as the shortcut files could be read, a program's name typed at once is found, and
// the icons fill in afterwards, row by row.
#include "tests/programs/StartMenuFixture.h"

#include "app/MainWindow.h"
#include "appearance/Backgrounds.h"
#include "base/Settings.h"
#include "listview/ListWindow.h"
#include "listview/Paint.h"
#include "listview/Results.h"
#include "listview/Scroll.h"
#include "programs/ProgramsView.h"

#include "MenuFixture.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

using namespace PlvTestSupport;

namespace {

// Holds back the shell's icon of every fixture file until the test lets it through, so the
// rows are seen with their kind's generic icon first.
// Counts the names of fixture files asked of the shell: a shortcut's name needs no shell call.
HANDLE iconsGate = nullptr;
std::atomic<int> namesAsked{0};
DWORD_PTR GatedFileInfo(const wchar_t* path, DWORD attributes, SHFILEINFOW* info, UINT flags)
{
    if (wcsstr(path, L"PlvFx") && (flags & SHGFI_DISPLAYNAME))
        namesAsked++;
    if (wcsstr(path, L"PlvFx") && (flags & SHGFI_SYSICONINDEX))
        WaitForSingleObject(iconsGate, 20000);
    return SHGetFileInfoW(path, attributes, info, sizeof(*info), flags);
}

std::vector<COLORREF> Painted(ListView& list, const RECT& area)
{
    RECT client = {};
    GetClientRect(list.hwnd, &client);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    PlvList::Paint(list, memory);
    std::vector<COLORREF> pixels;
    for (int y = area.top; y < area.bottom; y++)
        for (int x = area.left; x < area.right; x++)
            pixels.push_back(GetPixel(memory, x, y));
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return pixels;
}

class ProgramsArrivalTest : public testing::Test {
protected:
    void SetUp() override
    {
        com_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        ASSERT_TRUE(PlvFixture::PrepareWindowKey());
        iconsGate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    void TearDown() override
    {
        SetEvent(iconsGate);
        DestroyMainWindow(window_);
        ProgramsView::SetFileInfoCall(nullptr);
        CloseHandle(iconsGate);
        UnregisterClassW(MainWindow::ClassName, GetModuleHandleW(nullptr));
        PlvFixture::Clear();
        if (SUCCEEDED(com_))
            CoUninitialize();
    }

    HRESULT com_ = E_FAIL;
    std::unique_ptr<MainWindow> window_;
};

TEST_F(ProgramsArrivalTest, RowsComeAtTheSpeedOfReadingTheShortcutsAndIconsFollow)
{
    // 2,000 shortcuts in 100 folders, to a handful of programs, and one to find.
    const std::wstring user = PlvFixture::UserRoot(), many = user + L"\\PlvFx Many";
    const wchar_t* targets[] = {L"C:\\windows\\notepad.exe", L"C:\\windows\\regedit.exe",
                                L"C:\\windows\\system32\\cmd.exe", L"C:\\windows\\system32\\calc.exe"};
    std::vector<std::wstring> templates;
    for (size_t t = 0; t < 4; t++) {
        templates.push_back(many + L"\\Template " + std::to_wstring(t) + L".lnk");
        ASSERT_TRUE(PlvFixture::MakeShortcut(templates.back(), targets[t]));
    }
    std::vector<std::wstring> shortcuts;
    for (int folder = 0; folder < 100; folder++) {
        std::wstring dir = many + L"\\Folder " + std::to_wstring(folder);
        ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
        for (int item = 0; item < 20; item++) {
            shortcuts.push_back(dir + L"\\Program " + std::to_wstring(item) + L".lnk");
            ASSERT_TRUE(CopyFileW(templates[static_cast<size_t>(item) % 4].c_str(), shortcuts.back().c_str(), FALSE));
        }
    }
    for (const std::wstring& path : templates)
        ASSERT_TRUE(DeleteFileW(path.c_str()));
    const std::wstring needle = user + L"\\PlvFx Needle Tool.lnk";
    ASSERT_TRUE(PlvFixture::MakeShortcut(needle, L"C:\\windows\\notepad.exe"));
    shortcuts.push_back(needle);

    using Clock = std::chrono::steady_clock;
    // The bytes of every shortcut read once, timed: the scan's own floor on this machine at this moment.
    std::vector<Clock::duration> reads;
    auto readAll = [&] {
        auto from = Clock::now();
        std::vector<char> buffer(65536);
        for (const std::wstring& path : shortcuts) {
            HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            if (file == INVALID_HANDLE_VALUE)
                return false;
            DWORD got = 0;
            while (ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got > 0) {
            }
            CloseHandle(file);
        }
        reads.push_back(Clock::now() - from);
        return true;
    };
    for (int run = 0; run < 3; run++)
        ASSERT_TRUE(readAll());

    ProgramsView::ForgetScans();
    ProgramsView::SetFileInfoCall(GatedFileInfo);
    namesAsked = 0;
    const auto start = Clock::now();
    window_ = std::make_unique<MainWindow>();
    ASSERT_TRUE(window_->Create(GetModuleHandleW(nullptr), true));
    // The rows are timed, not the first start's fit that follows them (it measures every name again).
    window_->fitPending = false;
    const auto created = Clock::now() - start;
    ASSERT_TRUE(PlvList::WatcherRunning());
    ASSERT_TRUE(PumpUntil([] { return PlvList::CurrentTree != nullptr; }, 20000)) << "no tree from the watcher";
    const auto rowsAfter = Clock::now() - start;
    // Read again after the rows came: on a busy machine the load beside the test changes from one second to
    // the next, and the scan is measured against the reads around it, not against the quietest of them.
    for (int run = 0; run < 3; run++)
        ASSERT_TRUE(readAll());
    std::sort(reads.begin(), reads.end());
    const auto rawRead = reads[(reads.size() - 1) / 2];
    ListView& list = PlvList::MainView;
    int row = RowNamed(list, L"PlvFx Needle Tool");
    ASSERT_GE(row, 0);
    ASSERT_GE(RowNamed(list, L"PlvFx Many"), 0);
    EXPECT_EQ(PlvList::CurrentTree->itemCount >= 2001, true);
    // The rows wait neither for the icons (held back by the gate until below) nor for a shell call per
    // name, the two costs that once made the scan many times slower than the reads.
    EXPECT_EQ(namesAsked.load(), 0);
    // Making the window (fonts, layout, the first paint) is the show's own time; from the window's
    // existence the rows take the scan alone. The scan's threads share the processor with whatever
    // else runs, where the reads take one thread: on a busy machine the scan came at up to 1.7 times
    // the reads. The bench holds the scan to its aim on a quiet machine; the bound here is twice that
    // aim, which a scan that asks the shell for names crosses many times over.
    EXPECT_LE((rowsAfter - created).count(), (rawRead * 3).count())
        << "rows after " << std::chrono::duration_cast<std::chrono::milliseconds>(rowsAfter).count()
        << " ms (the window made after " << std::chrono::duration_cast<std::chrono::milliseconds>(created).count()
        << " ms), raw read " << std::chrono::duration_cast<std::chrono::milliseconds>(rawRead).count() << " ms";

    // Typed at once, the name is found.
    for (wchar_t c : std::wstring(L"needle"))
        SendMessageW(window_->searchBox.historyEdit, WM_CHAR, c, 1);
    Pump();
    ASSERT_TRUE(PlvList::SearchResultsShown());
    std::vector<std::wstring> hits = RowNames(PlvList::ResultsView);
    EXPECT_NE(std::find(hits.begin(), hits.end(), L"PlvFx Needle Tool"), hits.end());
    SendMessageW(window_->searchBox.historyEdit, WM_KEYDOWN, VK_ESCAPE, 1);
    Pump();

    // Meanwhile the row shows the generic icon of a program.
    SHFILEINFOW info = {};
    ASSERT_TRUE(SHGetFileInfoW(L"file.exe", FILE_ATTRIBUTE_NORMAL, &info, sizeof(info),
                               SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES));
    const int generic = info.iIcon;
    ASSERT_TRUE(SHGetFileInfoW(needle.c_str(), 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    const int own = info.iIcon;
    row = RowNamed(list, L"PlvFx Needle Tool");
    ASSERT_GE(row, 0);
    EXPECT_EQ(PlvList::Rows(list)[static_cast<size_t>(row)].iconIndex, generic);
    RECT rect = PlvList::RowRect(list, row);
    rect.right = std::min(rect.right, rect.left + 48);
    std::vector<COLORREF> before = Painted(list, rect);

    SetEvent(iconsGate);
    ASSERT_TRUE(PumpUntil(
        [&] {
            int at = RowNamed(list, L"PlvFx Needle Tool");
            return at >= 0 && PlvList::Rows(list)[static_cast<size_t>(at)].iconIndex == own;
        },
        20000))
        << "the icon arrives";
    const ListItem* folder = &PlvList::Rows(list)[static_cast<size_t>(RowNamed(list, L"PlvFx Many"))];
    ASSERT_FALSE(folder->children.empty());
    EXPECT_GE(folder->children.front().children.front().iconIndex, 0);
    if (own != generic) {
        EXPECT_NE(Painted(list, rect), before) << "the row paints its own icon now";
    }
}

} // namespace
