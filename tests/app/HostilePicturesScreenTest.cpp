// The menu started with hostile pictures everywhere it reads one: as its background, the widgets'
// background, the account's picture and the icon file of a shortcut in the Programs folder.
#include "MainWindowSupport.h"
#include "tests/programs/StartMenuFixture.h"

#include "app/UserPicture.h"
#include "appearance/Backgrounds.h"
#include "base/Log.h"

#include "PictureBytes.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <psapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <string>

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

    const ULONGLONG start = GetTickCount64();
    HWND window = runs_.Start();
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
        20000))
        << ReadFileBytes(log);
    // Each refusal took its header's read: the window was up well within what one decode would take.
    EXPECT_LT(GetTickCount64() - start, 15000u);
    DWORD_PTR answer = 0;
    EXPECT_NE(SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 100, &answer), 0);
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
    const std::string drawn = "backgrounds: the start's pictures are drawn";

    HWND window = runs_.Start();
    ASSERT_NE(window, nullptr);
    const std::wstring& log = appData.MenuLog();
    // While the picture is decoded (seconds, were it on the window's thread) the window answers every
    // probe within a second, as the menu must answer the Windows key; a loaded machine may delay one
    // answer by a few scheduling rounds, not by a decode.
    int probes = 0, late = 0;
    const ULONGLONG start = GetTickCount64();
    while (ReadFileBytes(log).find(drawn) == std::string::npos && GetTickCount64() - start < 60000) {
        DWORD_PTR answer = 0;
        probes++;
        if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &answer))
            late++;
        Sleep(50);
    }
    const std::string text = ReadFileBytes(log);
    ASSERT_NE(text.find(drawn), std::string::npos) << text;
    EXPECT_LT(text.find("floating window shown"), text.find(drawn)) << text;
    EXPECT_EQ(late, 0) << late << " of " << probes << " probes went unanswered";
    EXPECT_TRUE(IsWindowVisible(window));
}

} // namespace
