// The menu started with hostile pictures everywhere it reads one: as its background, the widgets'
// background, the account's picture and the icon file of a shortcut in the Programs folder.
#include "MainWindowSupport.h"
#include "tests/programs/StartMenuFixture.h"

#include "app/UserPicture.h"
#include "appearance/Backgrounds.h"
#include "appearance/Theme.h"
#include "base/Log.h"
#include "panels/LeftUser.h"

#include "PictureBytes.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <psapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

using namespace PlvTestSupport;
using namespace PlvMainWindowTest;

namespace {

bool WriteShortcutWithIcon(const std::wstring& path, const std::wstring& target, const std::wstring& iconFile)
{
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link))))
        return false;
    IPersistFile* file = nullptr;
    bool ok = SUCCEEDED(link->SetPath(target.c_str())) && SUCCEEDED(link->SetIconLocation(iconFile.c_str(), 0)) &&
              SUCCEEDED(link->QueryInterface(IID_PPV_ARGS(&file))) && SUCCEEDED(file->Save(path.c_str(), TRUE));
    if (file)
        file->Release();
    link->Release();
    return ok;
}

// How often text occurs in the log.
size_t Count(const std::string& log, const std::string& text)
{
    size_t count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size()))
        count++;
    return count;
}

SIZE_T PeakWorkingSet(HWND window)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (!process)
        return 0;
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof(memory);
    const bool read = K32GetProcessMemoryInfo(process, &memory, sizeof(memory)) != FALSE;
    CloseHandle(process);
    return read ? memory.PeakWorkingSetSize : 0;
}

class HostilePicturesScreen : public testing::Test {
protected:
    void SetUp() override
    {
        com_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        ASSERT_TRUE(PlvFixture::PrepareWindowKey());
        accountKey_ =
            L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\AccountPicture\\Users\\" + PlvUserTile::CurrentUserSid();
    }
    void TearDown() override
    {
        runs_.CloseAll();
        RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, accountKey_.c_str(), L"Image448");
        PlvFixture::Clear();
        if (SUCCEEDED(com_))
            CoUninitialize();
    }

    HRESULT com_ = E_FAIL;
    std::wstring accountKey_;
    FloatingRuns runs_;
};

// Each picture is refused from its headers and named in the log; the menu comes up on its defaults,
// answers at once and never holds the gigabytes the decoders would have taken.
TEST_F(HostilePicturesScreen, TheMenuStartsOnItsDefaultsAndAnswers)
{
    LocalAppDataRedirect appData;
    TempFolder folder;
    const std::string hugeIcon = IconHolding({HeaderOnlyPng(32, 32), HeaderOnlyPng(30000, 30000)});
    const std::wstring background = folder.Path() + L"\\icon-inside.png";
    const std::wstring widgets = folder.Path() + L"\\sixteen-k.jpg";
    const std::wstring account = folder.Path() + L"\\stray-byte.jpg";
    const std::wstring iconFile = folder.Path() + L"\\icon-inside.jpg";
    ASSERT_TRUE(WriteBytes(background, hugeIcon));
    ASSERT_TRUE(WriteBytes(iconFile, hugeIcon));
    const std::string sixteen = HeaderOnlyJpeg(folder.Path(), 16384, 16384);
    const std::string stray = HeaderOnlyJpeg(folder.Path(), 30000, 30000, std::string(1, '\0'));
    ASSERT_FALSE(sixteen.empty());
    ASSERT_FALSE(stray.empty());
    ASSERT_TRUE(WriteBytes(widgets, sixteen));
    ASSERT_TRUE(WriteBytes(account, stray));
    ASSERT_TRUE(PlvBackgrounds::SaveWindowSource(PlvBackgrounds::FileSource(background)));
    ASSERT_TRUE(PlvBackgrounds::SaveWidgetsSource(PlvBackgrounds::FileSource(widgets)));
    ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, accountKey_.c_str(), L"Image448", REG_SZ, account.c_str(),
                              static_cast<DWORD>((account.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    const std::wstring user = PlvFixture::UserRoot();
    ASSERT_FALSE(user.empty());
    ASSERT_TRUE(PlvFixture::MakeFolder(user + L"\\PlvFx Pictures"));
    ASSERT_TRUE(WriteShortcutWithIcon(user + L"\\PlvFx Pictures\\Hostile icon.lnk", L"C:\\windows\\notepad.exe", iconFile));

    const ULONGLONG startedAt = GetTickCount64();
    HWND window = runs_.Start();
    const double startMs = static_cast<double>(GetTickCount64() - startedAt);
    ASSERT_NE(window, nullptr);
    const std::wstring& log = appData.MenuLog();
    const std::string refused[] = {"picture refused: " + PlvLog::Utf8(background) + " is 30000x30000",
                                   "picture refused: " + PlvLog::Utf8(widgets) + " is 16384x16384",
                                   "picture refused: " + PlvLog::Utf8(account) + " is 30000x30000",
                                   "picture refused: " + PlvLog::Utf8(iconFile) + " is 30000x30000"};
    EXPECT_TRUE(WaitFor(
        [&] {
            const std::string text = ReadFileBytes(log);
            for (const std::string& line : refused) {
                if (text.find(line) == std::string::npos)
                    return false;
            }
            return true;
        },
        60000))
        << ReadFileBytes(log);
    // Each refusal took its header's read: no decode holds the window (the working set below shows
    // that none was made), which answers like a window with nothing to do: no answer waits for anything
    // near the menu's whole start, timed in this run, as a decode of any of these pictures would.
    Prober prober(window);
    EXPECT_TRUE(WaitFor([&] { return prober.Probes() >= 10; }, 120000));
    prober.Stop();
    EXPECT_LE(prober.Longest(), prober.QuietLongest() + startMs / 2)
        << "of " << prober.Probes() << " probes; the quiet window's longest " << prober.QuietLongest()
        << " ms; the start took " << startMs << " ms";
    EXPECT_TRUE(IsWindowVisible(window));

    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    ASSERT_NE(process, nullptr);
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof(memory);
    ASSERT_TRUE(K32GetProcessMemoryInfo(process, &memory, sizeof(memory)));
    CloseHandle(process);
    EXPECT_GT(memory.PeakWorkingSetSize, 0u);
    EXPECT_LT(memory.PeakWorkingSetSize, 100u * 1024u * 1024u) << memory.PeakWorkingSetSize;
    EXPECT_LT(memory.PeakPagefileUsage, 100u * 1024u * 1024u) << memory.PeakPagefileUsage;
}

// A large picture within the working limit as the background: the window comes up and answers while the
// picture is decoded on a thread of its own, then draws it.
TEST_F(HostilePicturesScreen, TheStartDecodesItsBackgroundWhileTheWindowAnswers)
{
    LocalAppDataRedirect appData;
    TempFolder folder;
    const std::wstring picture = folder.Path() + L"\\large.png";
    ASSERT_TRUE(WriteBytes(picture, ZeroPng(5600, 5600, 8, 2)));
    ASSERT_TRUE(PlvBackgrounds::SaveWindowSource(PlvBackgrounds::FileSource(picture)));
    const std::string drawn = "backgrounds: the decoded pictures are drawn";

    HWND window = runs_.Start();
    ASSERT_NE(window, nullptr);
    const std::wstring& log = appData.MenuLog();
    // While the picture is decoded (seconds, were it on the window's thread) the window answers at once,
    // as the menu must answer the Windows key: no answer waits for half the decode the menu timed in this
    // run. A loaded machine delays an answer by a few scheduling rounds, and the decode as much.
    Prober prober(window);
    const bool came = WaitFor([&] { return ReadFileBytes(log).find(drawn) != std::string::npos; }, 300000);
    prober.Stop();
    const std::string text = ReadFileBytes(log);
    ASSERT_TRUE(came) << text;
    EXPECT_LT(text.find("floating window shown"), text.find(drawn)) << text;
    const std::string decoded = "backgrounds: picture " + PlvLog::Utf8(picture) + " decoded in";
    EXPECT_EQ(Count(text, decoded), 1u) << text;
    const double decodeMs = LoggedMs(text, decoded);
    ASSERT_GT(decodeMs, 0.0) << text;
    EXPECT_GT(prober.Probes(), 0);
    EXPECT_LE(prober.Longest(), prober.QuietLongest() + decodeMs / 2)
        << "of " << prober.Probes() << " probes; the quiet window's longest " << prober.QuietLongest()
        << " ms; the decode took " << decodeMs << " ms";
    EXPECT_TRUE(IsWindowVisible(window));
}

// Windows sends "ImmersiveColorSet" on every theme or accent change, and any program can: with the theme
// As Windows and a large picture as the background, a burst of them leaves the menu answering at once
// while the picture is decoded again on the pictures' worker, once for the burst.
TEST_F(HostilePicturesScreen, ABurstOfColourSettingChangesDecodesTheBackgroundOnceWhileTheMenuAnswers)
{
    LocalAppDataRedirect appData;
    TempFolder folder;
    const std::wstring picture = folder.Path() + L"\\large.png";
    ASSERT_TRUE(WriteBytes(picture, ZeroPng(4800, 4800, 8, 2)));
    ASSERT_TRUE(PlvBackgrounds::SaveWindowSource(PlvBackgrounds::FileSource(picture)));
    ASSERT_TRUE(PlvTheme::SaveTheme(PlvTheme::ThemeAsWindows));
    const std::string drawn = "backgrounds: the decoded pictures are drawn";
    const std::string decoded = "backgrounds: picture " + PlvLog::Utf8(picture) + " decoded in";

    HWND window = runs_.Start();
    ASSERT_NE(window, nullptr);
    const std::wstring& log = appData.MenuLog();
    ASSERT_TRUE(WaitFor([&] { return Count(ReadFileBytes(log), drawn) == 1; }, 300000)) << ReadFileBytes(log);
    Prober prober(window);
    for (int i = 0; i < 8; i++) {
        DWORD_PTR answer = 0;
        EXPECT_NE(SendMessageTimeoutW(window, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"),
                                      SMTO_NORMAL, 5000, &answer),
                  0);
    }
    EXPECT_TRUE(WaitFor([&] { return Count(ReadFileBytes(log), drawn) == 2; }, 300000)) << ReadFileBytes(log);
    prober.Stop();
    const std::string text = ReadFileBytes(log);
    EXPECT_EQ(Count(text, decoded), 2u) << "the start's decode and one for the burst\n" << text;
    // The burst's own work on the window's thread (the theme read again, the layout, the paints) is the
    // quiet window's answer a few times over; a decode there would hold an answer for about the decode
    // the menu timed in this run.
    const double decodeMs = LoggedMs(text, decoded, 1);
    ASSERT_GT(decodeMs, 0.0) << text;
    EXPECT_GT(prober.Probes(), 0);
    EXPECT_LE(prober.Longest(), prober.QuietLongest() + decodeMs / 2)
        << "of " << prober.Probes() << " probes; the quiet window's longest " << prober.QuietLongest()
        << " ms; the burst's decode took " << decodeMs << " ms";
    EXPECT_TRUE(IsWindowVisible(window));
}

// A program whose one icon is an 8192x8192 picture, within the pixel limit: as a left-panel row and in
// the Programs folder it is refused from its resources (icons are drawn at most 256 pixels wide), so the
// start is not held, the window answers throughout and the process never holds the picture.
TEST_F(HostilePicturesScreen, AProgramWhoseIconIsAtThePixelLimitHoldsNeitherTheStartNorTheWindow)
{
    LocalAppDataRedirect appData;
    TempFolder folder;
    const std::wstring program = folder.Path() + L"\\Huge icon.exe";
    ASSERT_TRUE(WriteBytes(program, ProgramWithIcon(ZeroPng(8192, 8192, 1, 0))));
    const std::wstring user = PlvFixture::UserRoot();
    ASSERT_FALSE(user.empty());
    ASSERT_TRUE(PlvFixture::MakeFolder(user + L"\\PlvFx Huge"));
    const std::wstring shortcut = user + L"\\PlvFx Huge\\Huge icon.lnk";
    ASSERT_TRUE(PlvFixture::MakeShortcut(shortcut, program));
    PlvLeftUser::Row row;
    row.kind = PlvLeftUser::RowFile;
    row.name = L"Huge icon";
    row.path = shortcut;
    ASSERT_TRUE(PlvLeftUser::WriteRows({row}));
    const std::string refused = "picture refused: " + PlvLog::Utf8(program) + " holds an icon of 8192x8192";

    const ULONGLONG startedAt = GetTickCount64();
    HWND window = runs_.Start();
    const double startMs = static_cast<double>(GetTickCount64() - startedAt);
    ASSERT_NE(window, nullptr);
    Prober prober(window);
    const std::wstring& log = appData.MenuLog();
    // The rows' icons are found while the window answers: until the program is refused, and a few probes
    // on. An extraction of the icon (tens of seconds) would hold an answer far past the menu's whole start,
    // timed in this run.
    EXPECT_TRUE(WaitFor([&] { return ReadFileBytes(log).find(refused) != std::string::npos && prober.Probes() >= 10; },
                        300000))
        << ReadFileBytes(log);
    prober.Stop();
    EXPECT_LE(prober.Longest(), prober.QuietLongest() + startMs / 2)
        << "of " << prober.Probes() << " probes; the quiet window's longest " << prober.QuietLongest()
        << " ms; the start took " << startMs << " ms";
    EXPECT_TRUE(IsWindowVisible(window));
    const SIZE_T peak = PeakWorkingSet(window);
    EXPECT_GT(peak, 0u);
    EXPECT_LT(peak, 150u * 1024u * 1024u) << peak;
}

} // namespace
