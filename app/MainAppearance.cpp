// Following the taskbar's colour and Windows' colour settings while the menu runs.
#include "app/MainWindow.h"

#include "appearance/Backgrounds.h"
#include "appearance/Theme.h"
#include "base/Log.h"
#include "base/Payloads.h"
#include "listview/ListWindow.h"
#include "widgets/ui/Panes.h"

#include <objbase.h>

#include <memory>
#include <mutex>
#include <vector>

struct MainWindow::DecodedBackgrounds {
    std::mutex lock;
    std::vector<PlvBackgrounds::PendingPicture> pictures;
};

namespace {

struct BackgroundsJob {
    HWND window = nullptr;
    std::shared_ptr<MainWindow::DecodedBackgrounds> decoded;
    std::vector<PlvBackgrounds::PendingPicture> pictures;
};

DWORD WINAPI DecodeBackgrounds(void* parameter)
{
    std::unique_ptr<BackgroundsJob> job(static_cast<BackgroundsJob*>(parameter));
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    for (PlvBackgrounds::PendingPicture& picture : job->pictures)
        PlvBackgrounds::DecodePending(picture);
    if (SUCCEEDED(com))
        CoUninitialize();
    {
        std::lock_guard<std::mutex> hold(job->decoded->lock);
        for (PlvBackgrounds::PendingPicture& picture : job->pictures)
            job->decoded->pictures.push_back(std::move(picture));
    }
    // A window that is gone refuses the post; the pictures go with the last owner of the record.
    (void)PlvPayloads::PostCommand(job->window, MainWindow::MsgPicturesDecoded);
    return 0;
}

} // namespace

void MainWindow::StartBackgrounds()
{
    // The pictures are built for the window's size along with their decode: scaling a large one takes
    // seconds as well.
    RECT client = {};
    if (GetClientRect(hwnd, &client))
        (void)PlvBackgrounds::Resize(client.right, client.bottom, dpi, false); // nothing is drawn yet
    std::vector<PlvBackgrounds::PendingPicture> pictures;
    for (int which : {0, 1}) {
        PlvBackgrounds::PendingPicture picture = PlvBackgrounds::BeginApply(
            which == 0 ? PlvBackgrounds::ReadWindowSource() : PlvBackgrounds::ReadWidgetsSource(), which);
        if (!picture.file.empty())
            pictures.push_back(std::move(picture));
    }
    if (pictures.empty())
        return;
    backgroundsDecoded = std::make_shared<DecodedBackgrounds>();
    auto job = std::make_unique<BackgroundsJob>();
    job->window = hwnd;
    job->decoded = backgroundsDecoded;
    job->pictures = std::move(pictures);
    backgroundsThread = CreateThread(nullptr, 0, DecodeBackgrounds, job.get(), 0, nullptr);
    if (backgroundsThread) {
        job.release();
        return;
    }
    // Without a thread the start decodes them itself, as it always did.
    for (PlvBackgrounds::PendingPicture& picture : job->pictures) {
        PlvBackgrounds::DecodePending(picture);
        (void)PlvBackgrounds::FinishApply(std::move(picture)); // drawable or not, the window paints it
    }
}

void MainWindow::TakeDecodedBackgrounds()
{
    if (!backgroundsDecoded)
        return;
    std::vector<PlvBackgrounds::PendingPicture> pictures;
    {
        std::lock_guard<std::mutex> hold(backgroundsDecoded->lock);
        pictures.swap(backgroundsDecoded->pictures);
    }
    if (backgroundsThread) {
        CloseHandle(backgroundsThread);
        backgroundsThread = nullptr;
    }
    if (pictures.empty())
        return;
    for (PlvBackgrounds::PendingPicture& picture : pictures)
        (void)PlvBackgrounds::FinishApply(std::move(picture)); // one applied again meanwhile is dropped
    // Only the colours change (every surface takes its palette from the background as it paints): the
    // window and its lists are drawn again where they stand.
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    PlvList::InvalidateAll();
    PlvLog::Print("menu", "backgrounds: the start's pictures are drawn");
}

void MainWindow::ScheduleAppearanceRefresh(UINT delay)
{
    // Only a background that follows the taskbar has anything to read again.
    if (hwnd && PlvBackgrounds::UsesTaskbar())
        SetTimer(hwnd, TimerAppearance, delay, nullptr);
}

void MainWindow::OnAppearanceTimer()
{
    KillTimer(hwnd, TimerAppearance);
    if (PlvBackgrounds::RefreshTaskbarColour())
        RefreshAppearance();
}

void MainWindow::RefreshAppearance()
{
    if (!hwnd)
        return;
    RefreshSearchTheme();
    ApplyLayout();
    // Row heights, icon and name sizes may have changed while the lists kept their rectangles, which
    // alone would not lay them out again; and without a background picture ApplyLayout repaints none.
    PlvList::RelayoutAll();
    PlvWidgets::RelayoutPanes();
    // A larger font makes the widgets taller and the footer's buttons wider: the window grows so
    // that none is left out.
    GrowForRoom();
    InvalidateRect(hwnd, nullptr, FALSE);
    PlvList::InvalidateAll();
}

void MainWindow::OnColourSettingChange(WPARAM wParam, const wchar_t* area)
{
    if (area && lstrcmpW(area, L"ImmersiveColorSet") == 0) {
        if (PlvTheme::ThemeSetting() == PlvTheme::ThemeAsWindows || PlvBackgrounds::UsesTaskbar()) {
            PlvBackgrounds::Reload();
            RefreshAppearance();
        }
        ScheduleAppearanceRefresh(1000);
    } else if (wParam == SPI_SETDESKWALLPAPER) {
        ScheduleAppearanceRefresh(1000);
    }
}
