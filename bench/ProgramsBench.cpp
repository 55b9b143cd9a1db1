// The programs scan against the raw read of the same shortcut files: a generated Start menu of
// 2,000 shortcuts in 200 folders of the user's Programs folder and 50 in the all-users one; the
// median of five full scans beside the median of five raw reads of every .lnk file, and their ratio.
#include "programs/ProgramsView.h"

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const wchar_t* const BenchFolder = L"PlvBench";

bool MakeShortcut(IShellLinkW* link, IPersistFile* file, const std::wstring& path)
{
    return SUCCEEDED(file->Save(path.c_str(), TRUE)) && link;
}

void RemoveTree(const std::wstring& path)
{
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            std::wstring full = path + L"\\" + name;
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                RemoveTree(full);
            else
                DeleteFileW(full.c_str());
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    RemoveDirectoryW(path.c_str());
}

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int wmain()
{
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    std::wstring user, common;
    ProgramsView::ProgramsRoots(user, common);
    if (user.empty() || common.empty()) {
        std::printf("error=no Programs folders\n");
        return 1;
    }
    const std::wstring userBench = user + L"\\" + BenchFolder, commonBench = common + L"\\" + BenchFolder;
    RemoveTree(userBench);
    RemoveTree(commonBench);

    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link))) ||
        FAILED(link->QueryInterface(IID_PPV_ARGS(&file)))) {
        std::printf("error=no shell link object\n");
        return 1;
    }
    link->SetPath(L"C:\\windows\\notepad.exe");
    std::vector<std::wstring> shortcuts;
    CreateDirectoryW(userBench.c_str(), nullptr);
    CreateDirectoryW(commonBench.c_str(), nullptr);
    for (int folder = 0; folder < 200; folder++) {
        std::wstring dir = userBench + L"\\Folder " + std::to_wstring(folder);
        CreateDirectoryW(dir.c_str(), nullptr);
        for (int item = 0; item < 10; item++)
            shortcuts.push_back(dir + L"\\Program " + std::to_wstring(item) + L".lnk");
    }
    for (int item = 0; item < 50; item++)
        shortcuts.push_back(commonBench + L"\\Shared " + std::to_wstring(item) + L".lnk");
    for (const std::wstring& path : shortcuts) {
        if (!MakeShortcut(link, file, path)) {
            std::printf("error=a shortcut could not be saved\n");
            return 1;
        }
    }
    file->Release();
    link->Release();

    std::vector<double> scans, reads;
    int items = 0;
    for (int run = 0; run < 5; run++) {
        LARGE_INTEGER from, to;
        QueryPerformanceCounter(&from);
        ProgramsTree tree;
        ProgramsView::BuildProgramsTree(tree);
        QueryPerformanceCounter(&to);
        scans.push_back(Seconds(from, to));
        items = tree.itemCount;

        QueryPerformanceCounter(&from);
        std::vector<char> buffer(65536);
        for (const std::wstring& path : shortcuts) {
            HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            if (handle == INVALID_HANDLE_VALUE)
                continue;
            DWORD got = 0;
            while (ReadFile(handle, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got > 0) {
            }
            CloseHandle(handle);
        }
        QueryPerformanceCounter(&to);
        reads.push_back(Seconds(from, to));
    }
    RemoveTree(userBench);
    RemoveTree(commonBench);

    double scan = Median(scans), read = Median(reads);
    std::printf("shortcuts=%zu items=%d\n", shortcuts.size(), items);
    std::printf("scan_ms=%.1f raw_read_ms=%.1f ratio=%.2f\n", scan * 1000, read * 1000, read > 0 ? scan / read : 0.0);
    if (SUCCEEDED(com))
        CoUninitialize();
    return 0;
}
