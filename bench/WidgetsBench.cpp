// The widgets bench: a settings file whose widget list holds many clocks in the left panel, and the
// menu started on such a list.
//   plv_widgets_bench.exe N [N ...]
// For each N, in the private prefix: times the settings file's check and its restore (each a run of
// Pilvandor.exe -test settingsfile), lays the list into the registry itself where the restore refused
// it (as an older version or a hand would have left it), times -test widgets list, then starts the
// menu floating and times its window's coming, and probes the window with WM_NULL every 250 ms for
// ten seconds from then: the longest wait for an answer is what a user's click would have waited.
// Prints one line per N. Not run by CI.
#include "appearance/file/SettingsFile.h"
#include "base/Registry.h"
#include "bench/MenuProcess.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

const wchar_t WidgetsKey[] = L"Software\\TAVIK\\Pilvandor\\Widgets";
constexpr DWORD CommandTimeoutMs = 900000;
constexpr int Probes = 40;
constexpr DWORD ProbeEveryMs = 250;

double Now()
{
    LARGE_INTEGER frequency{}, counter{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

std::vector<std::wstring> ClockLines(int count)
{
    std::vector<std::wstring> lines;
    for (int i = 0; i < count; i++)
        lines.push_back(L"w" + std::to_wstring(i) + L"\tclock\tleft");
    return lines;
}

// One run of the program with the arguments, its lines written to a file: its milliseconds and exit
// code (-1 when it did not end).
double Run(const std::wstring& arguments, const std::wstring& out, long& code)
{
    const double start = Now();
    PlvBench::Process run(PlvBench::Beside(L"Pilvandor.exe"), arguments + L" -out \"" + out + L"\"");
    code = -1;
    if (!run.Started() || !run.Wait(CommandTimeoutMs))
        return Now() - start;
    const double took = Now() - start;
    DWORD exit = 0;
    if (GetExitCodeProcess(run.Handle(), &exit))
        code = static_cast<long>(exit);
    return took;
}

void Measure(int count, const std::wstring& folder)
{
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\TAVIK\\Pilvandor");
    PlvSettingsFile::SettingValue list;
    list.key = L"Widgets";
    list.name = L"List";
    list.type = REG_MULTI_SZ;
    list.list = ClockLines(count);
    const std::wstring file = folder + L"\\widgets-" + std::to_wstring(count) + L".plvset";
    std::wstring error;
    if (!PlvSettingsFile::WriteUtf8File(PlvSettingsFile::Format({list}), file, error)) {
        std::printf("widgets=%d: the file could not be written\n", count);
        return;
    }
    long checkCode = 0, restoreCode = 0, listCode = 0;
    const std::wstring out = folder + L"\\widgets-bench-out.txt";
    const double checkMs = Run(L"-test settingsfile check \"" + file + L"\"", out, checkCode);
    const double restoreMs = Run(L"-test settingsfile restore overwrite \"" + file + L"\" anyway", out, restoreCode);
    // Refused: the registry holds such a list only as an older version or a hand left it.
    if (restoreCode != 0 && !PlvRegistry::WriteMultiString(WidgetsKey, L"List", list.list)) {
        std::printf("widgets=%d: the list could not be laid into the registry\n", count);
        return;
    }
    const double listMs = Run(L"-test widgets list", out, listCode);

    const double start = Now();
    PlvBench::Process menu(PlvBench::Beside(L"Pilvandor.exe"), L"-float -deelevated");
    HWND window = nullptr;
    const bool shown =
        menu.Started() && PlvBench::WaitFor([&] { return (window = PlvBench::MenuWindow(menu.Id())) != nullptr; }, 600000);
    const double windowMs = Now() - start;
    double longest = 0;
    int unanswered = 0;
    for (int i = 0; shown && i < Probes; i++) {
        const double asked = Now();
        DWORD_PTR answer = 0;
        if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer))
            unanswered++;
        const double waited = Now() - asked;
        longest = std::max(longest, waited);
        if (waited < ProbeEveryMs)
            Sleep(static_cast<DWORD>(ProbeEveryMs - waited));
    }
    if (shown)
        PostMessageW(window, WM_CLOSE, 0, 0);
    const bool ended = menu.Wait(60000);
    std::printf("widgets=%d check_ms=%.0f check_exit=%ld restore_ms=%.0f restore_exit=%ld list_ms=%.0f list_exit=%ld "
                "window_ms=%.0f shown=%d probe_max_ms=%.0f unanswered=%d closed=%d\n",
                count, checkMs, checkCode, restoreMs, restoreCode, listMs, listCode, windowMs, shown ? 1 : 0, longest,
                unanswered, ended ? 1 : 0);
    std::fflush(stdout);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    wchar_t temp[MAX_PATH] = {};
    const DWORD length = GetTempPathW(MAX_PATH, temp);
    std::wstring folder(temp, length);
    while (!folder.empty() && folder.back() == L'\\')
        folder.pop_back();
    for (int i = 1; i < argc; i++) {
        const int count = _wtoi(argv[i]);
        if (count > 0)
            Measure(count, folder);
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\TAVIK\\Pilvandor");
    return 0;
}
