#pragma once
// The places the setup actions write to, laid out fresh for each case: a copy of Pilvandor.exe
// under C: (links to Wine's Z: drive make Wine print errors), both desktops without links, no
// product folder in the all-users Start menu, no Run value and no program key.
#include "integration/Setup.h"

#include "base/Handles.h"
#include "tests/programs/StartMenuFixture.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <string>
#include <vector>

namespace PlvSetupFixture {

inline const std::wstring Root = L"C:\\PlvSetupFx";

inline std::wstring UserDesktop()
{
    return PlvSetup::KnownFolderPath(FOLDERID_Desktop);
}

inline std::wstring PublicDesktop()
{
    return PlvSetup::KnownFolderPath(FOLDERID_PublicDesktop);
}

inline std::wstring SetupLogPath()
{
    return PlvSetup::KnownFolderPath(FOLDERID_LocalAppData) + L"\\TAVIK\\Pilvandor\\setup.log";
}

inline bool IsPlainFolder(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The prefix's user desktop is a link to the Linux home folder: it is replaced by a plain folder
// of the prefix before anything is read or written there, and the home folder is never touched.
inline void MakeUserDesktopPlain()
{
    std::wstring desktop = UserDesktop();
    ASSERT_FALSE(desktop.empty());
    DWORD attributes = GetFileAttributesW(desktop.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        PlvFixture::RemoveTree(desktop); // unlinks, never reads through
    CreateDirectoryW(desktop.c_str(), nullptr);
    ASSERT_TRUE(IsPlainFolder(desktop)) << "the user's desktop is still not a plain folder";
}

// Deletes every entry of a desktop; only ever called on a plain folder of the prefix.
inline void EmptyFolder(const std::wstring& folder)
{
    if (!IsPlainFolder(folder))
        return;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
    std::vector<std::wstring> names;
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            if (name != L"." && name != L"..")
                names.push_back(name);
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    for (const std::wstring& name : names)
        PlvFixture::RemoveTree(folder + L"\\" + name);
}

inline void DeleteRunValue()
{
    LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, PlvSetup::RunKey, PlvSetup::RunValue);
    ASSERT_TRUE(status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) << status;
}

// The Run value as stored; false when absent or not REG_SZ.
inline bool ReadRunValue(std::wstring& value)
{
    wchar_t text[1024] = {};
    DWORD bytes = sizeof(text);
    if (RegGetValueW(HKEY_CURRENT_USER, PlvSetup::RunKey, PlvSetup::RunValue, RRF_RT_REG_SZ, nullptr, text, &bytes) !=
        ERROR_SUCCESS)
        return false;
    value = text;
    return true;
}

inline bool ProgramKeyExists()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\TAVIK\\Pilvandor", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// A link with every field the classification looks at; false when Windows did not save it.
struct LinkSpec {
    std::wstring target;
    std::wstring arguments;
    std::wstring workFolder;
    std::wstring iconPath;
    int iconIndex = 0;
    int show = SW_SHOWNORMAL;
    WORD hotkey = 0;
    bool runAs = false;
};

inline bool WriteLink(const std::wstring& path, const LinkSpec& spec)
{
    if (!PlvTestSupport::WriteShortcut(path, spec.target, spec.arguments, spec.workFolder, spec.runAs))
        return false;
    if (spec.iconPath.empty() && spec.show == SW_SHOWNORMAL && spec.hotkey == 0)
        return true;
    PlvApp::ComPtr<IShellLinkW> link;
    PlvApp::ComPtr<IPersistFile> persist;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link.p))) ||
        FAILED(link->QueryInterface(IID_PPV_ARGS(&persist.p))) || FAILED(persist->Load(path.c_str(), STGM_READWRITE)))
        return false;
    if (!spec.iconPath.empty())
        link->SetIconLocation(spec.iconPath.c_str(), spec.iconIndex);
    link->SetShowCmd(spec.show);
    link->SetHotkey(spec.hotkey);
    return SUCCEEDED(persist->Save(path.c_str(), TRUE));
}

inline std::wstring LinkDescription(const std::wstring& path)
{
    PlvApp::ComPtr<IShellLinkW> link;
    PlvApp::ComPtr<IPersistFile> persist;
    wchar_t text[1024] = {};
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link.p))) &&
        SUCCEEDED(link->QueryInterface(IID_PPV_ARGS(&persist.p))) && SUCCEEDED(persist->Load(path.c_str(), STGM_READ)))
        link->GetDescription(text, 1024);
    return text;
}

// A plain file of a few bytes (a stand-in program, a user's file, a name taken by a non-link).
inline bool WritePlainFile(const std::wstring& path, const char* content = "x")
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    ::WriteFile(file, content, static_cast<DWORD>(strlen(content)), &written, nullptr);
    CloseHandle(file);
    return true;
}

// Each case: COM, a fresh program key, no Run value, both desktops empty, no product folder,
// and Pilvandor.exe copied to C:\PlvSetupFx\Pilvandor.exe.
class SetupTest : public testing::Test {
protected:
    void SetUp() override
    {
        com_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        PlvTestSupport::ResetProgramKey();
        DeleteRunValue();
        MakeUserDesktopPlain();
        Clean();
        ASSERT_TRUE(CreateDirectoryW(Root.c_str(), nullptr));
        ASSERT_TRUE(CopyFileW(PlvTestSupport::BuiltProgram(PLV_EXE_NAME).c_str(), Exe().c_str(), FALSE));
    }
    void TearDown() override
    {
        PlvSetup::SetDesktopViewFinder(nullptr);
        Clean();
        DeleteRunValue();
        if (SUCCEEDED(com_))
            CoUninitialize();
    }

    static std::wstring Exe() { return Root + L"\\Pilvandor.exe"; }
    static std::wstring MenuFolder() { return PlvSetup::MenuFolderPath(); }

    // Runs the copy with "-setup" and the arguments; the exit code (99 when it did not start or end).
    static DWORD RunSetup(const std::wstring& arguments, const std::wstring& exe = Exe())
    {
        PlvTestSupport::RunResult run = PlvTestSupport::RunProgram(exe, L"-setup " + arguments, 60000);
        EXPECT_TRUE(run.started && !run.timedOut) << PlvTestSupport::Printable(arguments);
        return run.started && !run.timedOut ? run.exitCode : 99;
    }

    // The lines setup.log gained since the mark (taken with LogMark before the run).
    static size_t LogMark() { return PlvTestSupport::ReadFileBytes(SetupLogPath()).size(); }
    static std::vector<std::string> LogSince(size_t mark)
    {
        std::string bytes = PlvTestSupport::ReadFileBytes(SetupLogPath());
        return bytes.size() > mark ? PlvTestSupport::Lines(bytes.substr(mark)) : std::vector<std::string>();
    }

private:
    static void Clean()
    {
        EmptyFolder(UserDesktop());
        EmptyFolder(PublicDesktop());
        PlvFixture::RemoveTree(MenuFolder());
        PlvFixture::RemoveTree(Root);
    }

    HRESULT com_ = E_FAIL;
};

} // namespace PlvSetupFixture
