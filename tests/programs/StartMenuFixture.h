#pragma once
// A small Start menu laid into the prefix's user and all-users Programs folders: every name
// begins with "PlvFx" so the fixture can be found among what the prefix holds and removed.
#include "appearance/Backgrounds.h"
#include "base/Settings.h"
#include "programs/ProgramsView.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <string>
#include <vector>

namespace PlvFixture {

inline std::wstring UserRoot()
{
    std::wstring user, common;
    ProgramsView::ProgramsRoots(user, common);
    return user;
}

inline std::wstring CommonRoot()
{
    std::wstring user, common;
    ProgramsView::ProgramsRoots(user, common);
    return common;
}

// Wine's own name of a Windows path in the Linux file system; empty when it has none.
inline std::wstring UnixPath(const std::wstring& path)
{
    using UnixName = char*(CDECL*)(const wchar_t*);
    auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName)
        return {};
    char* name = unixName(path.c_str());
    std::wstring wide;
    for (const char* c = name; c && *c; c++)
        wide += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    HeapFree(GetProcessHeap(), 0, name);
    return wide;
}

// Starts a Linux tool (ln, rm) through Wine with a command line; false when it could not start.
// Wine gives no handle that waits for it: callers look for its result.
inline bool RunLinuxTool(const wchar_t* tool, std::wstring command)
{
    for (const wchar_t* folder : {L"Z:\\usr\\bin\\", L"Z:\\bin\\"}) {
        if (PlvTestSupport::StartLinux((std::wstring(folder) + tool).c_str(), command))
            return true;
    }
    return false;
}

// Removes a folder with its content without ever reading through a junction or link.
inline void RemoveTree(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        if (RemoveDirectoryW(path.c_str()) || DeleteFileW(path.c_str()))
            return;
        // Wine removes neither a Linux symbolic link to a folder: unlink it from Linux, or it
        // stays in the prefix for the tests that run after this one.
        std::wstring unixPath = UnixPath(path);
        if (!unixPath.empty() && RunLinuxTool(L"rm", L"rm -f \"" + unixPath + L"\"")) {
            // Wine gives no handle that waits for a Linux process: look for its result instead.
            for (int i = 0; i < 100 && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; i++)
                Sleep(50);
        }
        return;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
        return;
    }
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            if (name != L"." && name != L"..")
                RemoveTree(path + L"\\" + name);
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    RemoveDirectoryW(path.c_str());
}

// Removes every "PlvFx..." entry at the top of both roots.
inline void Clear()
{
    for (const std::wstring& root : {UserRoot(), CommonRoot()}) {
        if (root.empty())
            continue;
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW((root + L"\\PlvFx*").c_str(), &found);
        std::vector<std::wstring> names;
        if (find != INVALID_HANDLE_VALUE) {
            do
                names.push_back(found.cFileName);
            while (FindNextFileW(find, &found));
            FindClose(find);
        }
        for (const std::wstring& name : names)
            RemoveTree(root + L"\\" + name);
    }
}

inline bool MakeFolder(const std::wstring& path)
{
    int result = SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
    return result == ERROR_SUCCESS || result == ERROR_ALREADY_EXISTS || result == ERROR_FILE_EXISTS;
}

// A real shortcut to notepad, its folder made when missing. Needs COM.
inline bool MakeShortcut(const std::wstring& path, const std::wstring& target = L"C:\\windows\\notepad.exe")
{
    MakeFolder(path.substr(0, path.find_last_of(L'\\')));
    return PlvTestSupport::WriteShortcut(path, target);
}

// A directory symbolic link. Made as a Linux symbolic link inside the prefix (what a junction
// looks like to Wine); true when the scan will see it as a reparse point.
inline bool MakeFolderLink(const std::wstring& link, const std::wstring& target)
{
    auto isReparse = [&] {
        DWORD attributes = GetFileAttributesW(link.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
               (attributes & FILE_ATTRIBUTE_DIRECTORY);
    };
    // The link does not exist yet: name its folder and append the last part.
    std::wstring unixTarget = UnixPath(target);
    std::wstring unixParent = UnixPath(link.substr(0, link.find_last_of(L'\\')));
    std::wstring leaf = link.substr(link.find_last_of(L'\\') + 1);
    if (!unixTarget.empty() && !unixParent.empty() &&
        RunLinuxTool(L"ln", L"ln -s \"" + unixTarget + L"\" \"" + unixParent + L"/" + leaf + L"\"")) {
        // Wine gives no handle that waits for a Linux process: look for its result instead.
        for (int i = 0; i < 100 && !isReparse(); i++)
            Sleep(50);
        if (isReparse())
            return true;
    }
    CreateSymbolicLinkW(link.c_str(), target.c_str(),
                        SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    return isReparse();
}

// "PlvFx Program 1" to "PlvFx Program <count>" in the user's root, COM entered for the writing only (the
// caller's thread may keep windows that want no drop targets). False when one could not be written.
inline bool MakeNumberedPrograms(int count)
{
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const std::wstring user = UserRoot();
    bool made = !user.empty();
    for (int i = 1; i <= count && made; i++)
        made = MakeShortcut(user + L"\\PlvFx Program " + std::to_wstring(i) + L".lnk");
    if (SUCCEEDED(com))
        CoUninitialize();
    return made;
}

// Lays the fixture Start menu: a shortcut and a folder in both roots, hidden and system files,
// names that sort naturally ("a2" before "a10") and a nested folder. Needs COM.
inline bool LayStartMenu()
{
    const std::wstring user = UserRoot(), common = CommonRoot();
    if (user.empty() || common.empty())
        return false;
    bool ok = MakeShortcut(user + L"\\PlvFx Both.lnk") && MakeShortcut(common + L"\\PlvFx Both.lnk") &&
              MakeShortcut(user + L"\\PlvFx Folder\\a10.lnk") && MakeShortcut(user + L"\\PlvFx Folder\\Same.lnk") &&
              MakeShortcut(user + L"\\PlvFx Folder\\secret.lnk") && MakeShortcut(common + L"\\PlvFx Folder\\a2.lnk") &&
              MakeShortcut(common + L"\\PlvFx Folder\\Same.lnk") &&
              MakeShortcut(common + L"\\PlvFx Folder\\system.lnk") &&
              MakeShortcut(common + L"\\PlvFx Folder\\Sub\\deep.lnk") && MakeShortcut(common + L"\\PlvFx Common.lnk");
    ok = ok && SetFileAttributesW((user + L"\\PlvFx Folder\\secret.lnk").c_str(), FILE_ATTRIBUTE_HIDDEN) &&
         SetFileAttributesW((common + L"\\PlvFx Folder\\system.lnk").c_str(), FILE_ATTRIBUTE_SYSTEM);
    return ok;
}

// The child of a folder item with that shown name, or null.
inline const ListItem* Child(const ListItem& folder, const std::wstring& name)
{
    for (const ListItem& child : folder.children) {
        if (child.name == name)
            return &child;
    }
    return nullptr;
}

// The key of a window case: fresh, with no fixture left from an earlier case, the plain dark theme
// without a picture, and no row highlighted as new (so pixels and rows do not depend on the clock).
[[nodiscard]] inline bool PrepareWindowKey()
{
    PlvTestSupport::ResetProgramKey();
    Clear();
    return PlvSettings::WriteDword(PlvSettings::AppearanceKey, L"Theme", 1) &&
           PlvSettings::WriteDword(PlvSettings::SettingsKey, L"HighlightNew", 0) &&
           PlvBackgrounds::SaveWindowSource(L"none");
}

// A case that lays shortcuts: COM on the test's thread, and a fresh program key with no fixture
// left from an earlier case; the fixture is removed again afterwards.
class StartMenuTest : public testing::Test {
protected:
    void SetUp() override
    {
        com_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        PlvTestSupport::ResetProgramKey();
        Clear();
    }
    void TearDown() override
    {
        Clear();
        if (SUCCEEDED(com_))
            CoUninitialize();
    }

private:
    HRESULT com_ = E_FAIL;
};

} // namespace PlvFixture
