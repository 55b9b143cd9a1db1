// The programs scan against the raw read of the same shortcut files: a generated Start menu of
// 2,000 shortcuts in 200 folders of the user's Programs folder and 50 in the all-users one, each
// pointing at the next program of system32 in turn. Printed, as medians of five runs that start
// from nothing the process learned before: the raw read of every .lnk file, the time to a tree with
// names, the time until every icon is known, and a rescan after one shortcut was added; each with
// its ratio to the raw read.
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

// Builds its shortcuts through one reused shell link object, then runs five rounds over them. A
// round forgets earlier scans, times a full scan, adds one shortcut, times a second scan, times
// the plain reading of the files and deletes the added shortcut, so that every round starts with
// the same set. The timings gather in one list per measure, and their medians are printed after
// the generated folders are removed.
const wchar_t* const BenchFolder = L"PlvBench";

// Both pointers are interfaces of one object, so Save writes the target last given to SetPath; set
// that first.
bool MakeShortcut(IShellLinkW* link, IPersistFile* file, const std::wstring& path)
{
    return SUCCEEDED(file->Save(path.c_str(), TRUE)) && link;
}

// Empties the folder from the bottom up, since RemoveDirectoryW takes only an empty one. A path
// that doesn't exist passes through without effect.
void RemoveTree(const std::wstring& path)
{
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            // Following these would recurse into the same folder or climb into its parent.
            if (name == L"." || name == L"..")
                continue;
            std::wstring full = path + L"\\" + name;
            // A directory that is a link is not entered, so files it points to elsewhere are not
            // deleted.
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                RemoveTree(full);
            else
                DeleteFileW(full.c_str());
        } while (FindNextFileW(find, &found));
        // Closed before the removal, because a directory stays while a handle to it is open.
        FindClose(find);
    }
    RemoveDirectoryW(path.c_str());
}

// Ticks divided by ticks per second: 25,000 ticks at 10,000,000 a second give 0.0025.
double Seconds(LARGE_INTEGER from, LARGE_INTEGER to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Takes a copy, so sorting leaves the caller's order alone. Five values give the one at index 2,
// an even count the upper of the middle two; the list must not be empty.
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
    // Shortcuts left by an earlier run would be scanned too and distort the times.
    RemoveTree(userBench);
    RemoveTree(commonBench);

    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link))) ||
        FAILED(link->QueryInterface(IID_PPV_ARGS(&file)))) {
        std::printf("error=no shell link object\n");
        return 1;
    }
    std::vector<std::wstring> programs;
    {
        wchar_t system[MAX_PATH] = {};
        GetSystemDirectoryW(system, MAX_PATH);
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW((std::wstring(system) + L"\\*.exe").c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do
                programs.push_back(std::wstring(system) + L"\\" + found.cFileName);
            while (FindNextFileW(find, &found));
            FindClose(find);
        }
    }
    // Keeps the list from being empty, as the remainder by its size below would then divide by
    // zero.
    if (programs.empty())
        programs.push_back(L"C:\\windows\\notepad.exe");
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
    for (size_t i = 0; i < shortcuts.size(); i++) {
        // Goes round the list again when it runs out: with 300 programs, shortcut 300 points at
        // program 0.
        link->SetPath(programs[i % programs.size()].c_str());
        if (!MakeShortcut(link, file, shortcuts[i])) {
            std::printf("error=a shortcut could not be saved\n");
            return 1;
        }
    }


    auto now = [] {
        LARGE_INTEGER at;
        QueryPerformanceCounter(&at);
        return at;
    };
    // A scan as the watcher runs it: the tree with names first, then every icon.
    auto scan = [&](double& treeSeconds, double& iconSeconds, int& items) {
        LARGE_INTEGER from = now();
        ProgramsTree tree;
        std::vector<ProgramsView::IconJob> later;
        ProgramsView::BuildProgramsTree(tree, &later);
        treeSeconds = Seconds(from, now());
        size_t icons = 0;
        ProgramsView::FetchIcons(later, [&](ProgramsView::ProgramIcons&& lot) {
            icons += lot.paths.size();
            ProgramsView::ApplyIcons(tree.root, lot);
        });
        // Measured from the same start as the tree time, so it includes it; the icons alone are
        // the difference of the two.
        iconSeconds = Seconds(from, now());
        items = tree.itemCount;
    };
    std::vector<double> trees, icons, rescans, reads;
    int items = 0;
    for (int run = 0; run < 5; run++) {
        // Not repeated before the second scan below, which may therefore use whatever the first
        // one left behind.
        ProgramsView::ForgetScans();
        double treeSeconds = 0, iconSeconds = 0;
        scan(treeSeconds, iconSeconds, items);
        trees.push_back(treeSeconds);
        icons.push_back(iconSeconds);

        std::wstring added = userBench + L"\\Added " + std::to_wstring(run) + L".lnk";
        link->SetPath(programs[static_cast<size_t>(run) % programs.size()].c_str());
        if (!MakeShortcut(link, file, added)) {
            std::printf("error=a shortcut could not be saved\n");
            return 1;
        }
        double rescanTree = 0, rescanIcons = 0;
        scan(rescanTree, rescanIcons, items);
        // Only the time up to the last icon is kept for the rescan; its tree time is dropped.
        rescans.push_back(rescanIcons);

        // Reads the 2,050 generated shortcuts without the added one: 200 * 10 + 50.
        LARGE_INTEGER from = now();
        std::vector<char> buffer(65536);
        for (const std::wstring& path : shortcuts) {
            HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            if (handle == INVALID_HANDLE_VALUE)
                continue;
            DWORD got = 0;
            // The bytes are thrown away; a successful read of zero bytes marks the end of the
            // file.
            while (ReadFile(handle, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got > 0) {
            }
            CloseHandle(handle);
        }
        reads.push_back(Seconds(from, now()));
        DeleteFileW(added.c_str());
    }
    // Both interfaces must be released before COM is shut down below.
    file->Release();
    link->Release();
    RemoveTree(userBench);
    RemoveTree(commonBench);

    const double read = Median(reads) * 1000;
    // A median of 125 ms against a raw read of 50 ms prints a ratio of 2.50; a raw read of zero
    // prints 0.00 instead of dividing.
    auto line = [&](const char* name, const std::vector<double>& values) {
        double ms = Median(values) * 1000;
        std::printf("%s=%.1f ratio=%.2f\n", name, ms, read > 0 ? ms / read : 0.0);
    };
    // Each scan overwrites items, so this is the count from the last rescan, made while that
    // round's added shortcut was there.
    std::printf("shortcuts=%zu items=%d programs=%zu\n", shortcuts.size(), items, programs.size());
    std::printf("raw_read_ms=%.1f\n", read);
    line("tree_ms", trees);
    line("icons_ms", icons);
    line("rescan_ms", rescans);
    // Only a successful CoInitializeEx may be paired with this call.
    if (SUCCEEDED(com))
        CoUninitialize();
    return 0;
}
