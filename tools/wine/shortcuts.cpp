// Lays shortcuts in the user's Start menu of a Wine prefix, so that the menu started by
// tools/start.sh has programs to show, search and start.
//   plv_wine_shortcuts.exe "Folder\Name.lnk=C:\path\program.exe" ...
// Each name is relative to the user's Programs folder; missing folders are made. Exit code 0
// when every shortcut was written, 1 otherwise (each failure is printed).
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <string>

static bool MakeFolder(const std::wstring& folder)
{
    int made = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    return made == ERROR_SUCCESS || made == ERROR_ALREADY_EXISTS || made == ERROR_FILE_EXISTS;
}

static bool WriteShortcut(const std::wstring& path, const std::wstring& target)
{
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
        return false;
    IPersistFile* file = nullptr;
    bool written = SUCCEEDED(link->SetPath(target.c_str())) &&
                   SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
                   SUCCEEDED(file->Save(path.c_str(), TRUE));
    if (file)
        file->Release();
    link->Release();
    return written;
}

int wmain(int argc, wchar_t** argv)
{
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return 1;
    wchar_t* programs = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_Programs, 0, nullptr, &programs)))
        return 1;
    const std::wstring root = programs;
    CoTaskMemFree(programs);

    int failed = 0;
    for (int i = 1; i < argc; i++) {
        const std::wstring argument = argv[i];
        const size_t equals = argument.find(L'=');
        const std::wstring path = root + L"\\" + argument.substr(0, equals);
        const size_t folderEnd = path.rfind(L'\\');
        bool written = equals != std::wstring::npos && MakeFolder(path.substr(0, folderEnd)) &&
                       WriteShortcut(path, argument.substr(equals + 1));
        if (!written) {
            fwprintf(stderr, L"shortcut not written: %ls\n", argument.c_str());
            failed = 1;
        }
    }
    CoUninitialize();
    return failed;
}
