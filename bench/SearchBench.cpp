// The search at each keystroke against the fastest honest scan of the same names. Two menus:
// 10,000 programs in 500 folders with 1,000 Windows settings (11,000 names), and 99,000
// programs in 4,950 folders with the same settings (100,000 names). Each prefix of 20 queries is
// typed one letter at a time, in each of the three modes, and searched as the results list asks
// for it: the programs through their folded names (folded once, when the tree arrives, as the
// list does) and the settings, then the rows of a full list's first screen made from the hits
// (the list makes the others only when they are scrolled to). The baseline is a substring scan over the same names lower-cased
// once in advance, timed at the same keystrokes. Prints, per menu, the time to fold the names,
// each mode's median and worst milliseconds per keystroke and their ratios to the baseline's.
// A third menu adds 100,000 rows of the user's own to the left panel of the first, and types the same
// keys as the menu's window takes them: the search box's own look for the first name it completes to,
// then the results list's search of the menu's index (the left panel's rows among its names).
#include "app/FirstRun.h"
#include "app/MainWindow.h"
#include "base/Settings.h"
#include "bench/MenuProcess.h"
#include "listview/LeftPanelList.h"
#include "listview/ListWindow.h"
#include "listview/Results.h"
#include "panels/LeftUser.h"
#include "programs/ListSettings.h"
#include "search/Matcher.h"
#include "search/SettingsItems.h"

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

const wchar_t* const Vendors[] = {L"Microsoft", L"Adobe", L"Mozilla", L"Google", L"JetBrains", L"Oracle", L"Corel",
                                  L"Autodesk", L"VideoLAN", L"Python", L"Git", L"Zoom", L"Steam", L"Epic", L"Nvidia",
                                  L"Intel", L"Logitech", L"Dell", L"HP", L"Canon"};
const wchar_t* const Products[] = {
    L"Word", L"Excel", L"Outlook", L"PowerPoint", L"Teams", L"Photoshop", L"Illustrator", L"Acrobat Reader",
    L"Firefox", L"Thunderbird", L"Chrome", L"Drive", L"IntelliJ IDEA", L"PyCharm", L"VirtualBox", L"CorelDRAW",
    L"AutoCAD", L"VLC media player", L"IDLE", L"Git Bash", L"Zoom Workplace", L"Steam", L"Launcher", L"Control Panel",
    L"Graphics Command Center", L"Options", L"SupportAssist", L"Smart", L"Printer Utility", L"Notepad", L"Paint",
    L"Calculator", L"Terminal", L"Visual Studio", L"Studio Code", L"Database Manager", L"Network Monitor"};
const wchar_t* const Suffixes[] = {L"", L"", L"", L" 2021", L" 2024", L" (x64)", L" Help", L" Uninstall",
                                   L" Readme", L" Release Notes", L" Settings", L" Tools", L" Documentation"};
const wchar_t* const SettingWords[] = {L"Change", L"display", L"settings", L"Adjust", L"screen", L"resolution",
                                       L"network", L"connections", L"View", L"devices", L"and", L"printers",
                                       L"Uninstall", L"a", L"program", L"power", L"options", L"mouse", L"keyboard",
                                       L"sound", L"Date", L"time", L"firewall", L"user", L"accounts", L"Backup"};
const wchar_t* const Queries[] = {L"notepad", L"word", L"excel", L"chrome", L"visual studio", L"settings",
                                  L"display", L"control panel", L"paint", L"calculator", L"firefox", L"python",
                                  L"terminal", L"uninstall", L"readme", L"photoshop", L"zoom", L"teams",
                                  L"outlook", L"network"};
const char* const ModeNames[] = {"wildcards", "plain", "regex"};
// More rows than the results list shows on a tall screen.
constexpr int32_t ShownRows = 40;

double Now()
{
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

struct Times {
    std::vector<double> ms;
    double Median() const
    {
        if (ms.empty())
            return 0;
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    double Worst() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

// The honest fast baseline: the names lower-cased once in advance, the lower-cased text looked
// for in each of them.
size_t FoldedScan(const std::vector<std::wstring>& folded, const std::wstring& text)
{
    const std::wstring lowerText = PlvSearch::Lower(text);
    size_t found = 0;
    for (const std::wstring& name : folded) {
        if (name.find(lowerText) != std::wstring::npos)
            found++;
    }
    return found;
}

double Ratio(double value, double baseline)
{
    return baseline > 0 ? value / baseline : 0.0;
}

ProgramsTree MakeTree(int folders, std::mt19937& random, std::vector<std::wstring>& folded)
{
    auto pick = [&](auto& table) { return std::wstring(table[random() % std::size(table)]); };
    ProgramsTree tree;
    tree.root.name = L"Programs";
    tree.root.isFolder = true;
    for (int f = 0; f < folders; f++) {
        ListItem folder;
        folder.name = pick(Vendors) + L" " + std::to_wstring(f);
        folder.path = L"C:\\Start\\Programs\\" + folder.name;
        folder.isFolder = true;
        for (int i = 0; i < 20; i++) {
            ListItem entry;
            entry.name = pick(Vendors) + L" " + pick(Products) + pick(Suffixes);
            entry.path = folder.path + L"\\" + entry.name + L" " + std::to_wstring(i) + L".lnk";
            folded.push_back(PlvSearch::Lower(entry.name));
            folder.children.push_back(std::move(entry));
        }
        tree.root.children.push_back(std::move(folder));
    }
    return tree;
}

// Types every prefix of the queries in each mode: search(mode, typed) is one keystroke.
template <typename Search>
void TypeQueries(const char* menu, const std::vector<std::wstring>& folded, double foldMs, Search search)
{
    Times modes[3], baseline;
    size_t keystrokes = 0, hitsSeen = 0;
    for (int mode = 0; mode < 3; mode++) {
        for (const wchar_t* query : Queries) {
            std::wstring typed;
            for (const wchar_t* c = query; *c; c++) {
                typed += *c;
                double started = Now();
                hitsSeen += search(mode, typed);
                modes[mode].ms.push_back(Now() - started);
                keystrokes++;

                started = Now();
                hitsSeen += FoldedScan(folded, typed);
                baseline.ms.push_back(Now() - started);
            }
        }
    }
    const double base = baseline.Median();
    std::printf("%snames=%zu keystrokes=%zu hits=%zu fold_once_ms=%.1f\n", menu, folded.size(), keystrokes, hitsSeen,
                foldMs);
    for (int mode = 0; mode < 3; mode++) {
        std::printf("%snames=%zu mode=%s median_ms=%.3f worst_ms=%.3f ratio_median=%.2f ratio_worst=%.2f\n", menu,
                    folded.size(), ModeNames[mode], modes[mode].Median(), modes[mode].Worst(),
                    Ratio(modes[mode].Median(), base), Ratio(modes[mode].Worst(), baseline.Worst()));
    }
    std::printf("%snames=%zu folded_baseline median_ms=%.3f worst_ms=%.3f\n", menu, folded.size(), base,
                baseline.Worst());
}

// The hits of a keystroke as the results list takes them, with the rows of its first screen made.
size_t ShowHits(PlvList::SearchResultsState& state, int mode, const std::wstring& typed, PlvSearch::HitList hits,
                PlvSearch::KeptSettingsSearch& settingsSearch)
{
    state.query = typed;
    state.mode = mode;
    state.patternValid = true;
    PlvList::BuildHitRows(state, std::move(hits), settingsSearch.Match(mode, typed, PlvList::MaxSettingRows), false,
                          -1);
    for (int32_t row = 0; row < std::min(ShownRows, state.Count()); row++)
        (void)state.At(row);
    return static_cast<size_t>(state.Count()) - 1; // all but the Run row
}

void RunMenu(int folders, const std::vector<ListItem>& settings, std::mt19937& random)
{
    std::vector<std::wstring> folded;
    ProgramsTree tree = MakeTree(folders, random, folded);
    for (const ListItem& setting : settings)
        folded.push_back(PlvSearch::Lower(setting.name));

    // What the results list does when a tree arrives and when the settings are kept.
    const double started = Now();
    ListItem leftRoot;
    PlvSearch::NameIndex index;
    index.Build(PlvSearch::SearchRoots(leftRoot, &tree, {}));
    PlvSearch::KeptSettingsSearch settingsSearch(settings);
    const double indexMs = Now() - started;

    PlvList::SearchResultsState state;
    TypeQueries("", folded, indexMs, [&](int mode, const std::wstring& typed) {
        return ShowHits(state, mode, typed, index.Find(mode, typed), settingsSearch);
    });
}

// Rows of the user's own for the left panel, nine files to a folder, named as programs are; their names
// folded are added to folded. Their folder is absent from a drive that is there: the menu's looks find
// every one missing, as they would a panel of files removed since.
std::vector<PlvLeftUser::Row> MakeRows(int count, std::mt19937& random, std::vector<std::wstring>& folded)
{
    auto pick = [&](auto& table) { return std::wstring(table[random() % std::size(table)]); };
    std::vector<PlvLeftUser::Row> rows;
    rows.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; i++) {
        PlvLeftUser::Row row;
        row.kind = i % 10 ? PlvLeftUser::RowFile : PlvLeftUser::RowFolder;
        row.name = pick(Vendors) + L" " + pick(Products) + pick(Suffixes) + L" " + std::to_wstring(i);
        row.path = L"C:\\Tools\\" + row.name + (row.kind == PlvLeftUser::RowFile ? L".exe" : L"");
        folded.push_back(PlvSearch::Lower(row.name));
        rows.push_back(std::move(row));
    }
    return rows;
}

// The rows stored and shown in the left panel, and the menu's index made for them and the shown tree.
bool ShowRows(const std::vector<PlvLeftUser::Row>& rows)
{
    if (!PlvLeftUser::WriteRows(rows)) {
        std::printf("left panel rows could not be written\n");
        return false;
    }
    PlvLeftPanel::Rebuild();
    PlvList::StartProgramIndex();
    if (!PlvList::WaitForProgramIndex(600000)) {
        std::printf("the menu's index was not made\n");
        return false;
    }
    return true;
}

void HideRows(ProgramsTree* tree)
{
    PlvList::ForgetProgramIndex();
    PlvList::CurrentTree = nullptr;
    delete tree;
    (void)PlvLeftUser::WriteRows({});
    PlvLeftPanel::Forget();
}

// The menu's own keystroke path over the programs and a left panel of the user's rows: the index the
// menu keeps for the shown tree and the panel's rows, and the search box's completion.
void RunMenuWithLeftPanel(int folders, int leftRows, const std::vector<ListItem>& settings, std::mt19937& random)
{
    std::vector<std::wstring> folded;
    auto* tree = new ProgramsTree(MakeTree(folders, random, folded));
    for (const ListItem& setting : settings)
        folded.push_back(PlvSearch::Lower(setting.name));
    const std::vector<PlvLeftUser::Row> rows = MakeRows(leftRows, random, folded);

    const double started = Now();
    PlvList::CurrentTree = tree;
    if (!ShowRows(rows))
        return;
    PlvSearch::KeptSettingsSearch settingsSearch(settings);
    const double indexMs = Now() - started;

    PlvList::SearchResultsState state;
    char menu[64];
    std::snprintf(menu, sizeof(menu), "left_rows=%d ", leftRows);
    TypeQueries(menu, folded, indexMs, [&](int mode, const std::wstring& typed) {
        // The search box first tries the text against its completions as the user types (not a regular
        // expression: that one waits for Enter), then the results list searches.
        size_t hits = 0;
        if (mode != PlvSearch::ModeRegex)
            hits += PlvList::FindProgramName(mode, typed, 0) >= 0 ? 1 : 0;
        return hits + ShowHits(state, mode, typed, PlvList::ProgramHitsFor(mode, typed), settingsSearch);
    });
    PlvList::ForgetSearch(state);
    HideRows(tree);
}

// The bytes the process has committed for itself (Wine leaves PrivateUsage at 0; on Windows the two
// are the same).
size_t PrivateBytes()
{
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof(counters);
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                                 sizeof(counters)))
        return 0;
    return counters.PagefileUsage;
}

// What the menu keeps for each row of the left panel once it is shown and searchable, against the rows'
// own text (name and path): the process's private bytes before the rows are written and after they are
// shown, the rows made for the write kept meanwhile so that no memory they free is counted as the menu's.
// Run alone in a process, so that no memory freed by an earlier run hides the growth.
void MeasureRows(int leftRows, bool keep, std::mt19937& random)
{
    std::vector<std::wstring> folded;
    auto* tree = new ProgramsTree(MakeTree(500, random, folded));
    PlvList::CurrentTree = tree;
    if (!ShowRows({}))
        return;
    const std::vector<PlvLeftUser::Row> rows = MakeRows(leftRows, random, folded);
    size_t text = 0;
    for (const PlvLeftUser::Row& row : rows)
        text += (row.name.size() + row.path.size()) * sizeof(wchar_t);
    const size_t before = PrivateBytes();
    const double started = Now();
    // The bytes per row after each step: the rows stored, made the panel's, folded for the search.
    double steps[3] = {};
    auto step = [&](int at) { steps[at] = (static_cast<double>(PrivateBytes()) - static_cast<double>(before)) / leftRows; };
    if (!PlvLeftUser::WriteRows(rows)) {
        std::printf("left panel rows could not be written\n");
        return;
    }
    step(0);
    PlvLeftPanel::Rebuild();
    step(1);
    PlvList::StartProgramIndex();
    if (!PlvList::WaitForProgramIndex(600000)) {
        std::printf("the menu's index was not made\n");
        return;
    }
    (void)PlvList::ProgramNames();
    step(2);
    std::printf("left_rows=%d shown_ms=%.0f private_bytes_per_row=%.0f (stored %.0f, the panel's %.0f, the search's %.0f) "
                "text_bytes_per_row=%.0f\n",
                leftRows, Now() - started, steps[2], steps[0], steps[1] - steps[0], steps[2] - steps[1],
                static_cast<double>(text) / leftRows);
    if (keep) {
        // Left stored for the menu to be started on and looked at.
        PlvList::ForgetProgramIndex();
        PlvList::CurrentTree = nullptr;
        delete tree;
        return;
    }
    HideRows(tree);
}

using PlvBench::MenuWindow;

// The edit field of the menu's search box: the edit inside a combo box.
HWND SearchEdit(HWND main)
{
    HWND found = nullptr;
    EnumChildWindows(
        main,
        [](HWND window, LPARAM parameter) -> BOOL {
            wchar_t name[32] = {}, parent[32] = {};
            if (!GetClassNameW(window, name, 32) || _wcsicmp(name, L"Edit") ||
                !GetClassNameW(GetParent(window), parent, 32) || _wcsicmp(parent, L"ComboBox"))
                return TRUE;
            *reinterpret_cast<HWND*>(parameter) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// How long the menu's window took to answer: a WM_NULL sent to it every 250 ms from here, as a user's
// click would wait, from its window's showing until the menu is ready.
struct Answers {
    double worstMs = 0;
    double worstAtMs = 0; // when the slowest was sent, from the window's showing
    int probes = 0;
};

// Waits for the condition while it probes the window; false when it did not hold within the time.
bool WaitProbing(HWND window, double shownAt, Answers& answers, const std::function<bool()>& condition,
                 DWORD timeoutMs)
{
    const double started = Now();
    double next = started;
    while (!condition()) {
        const double now = Now();
        if (now - started > timeoutMs)
            return false;
        if (now < next) {
            Sleep(10);
            continue;
        }
        next = now + 250;
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result))
            return false;
        const double took = Now() - now;
        answers.probes++;
        if (took > answers.worstMs) {
            answers.worstMs = took;
            answers.worstAtMs = now - shownAt;
        }
    }
    return true;
}

// The bytes the menu's own process has committed with the rows stored: started floating as a new user's
// first start (the first run's settings, the rows, no place kept, the left panel in icon view when asked),
// shown, fitted, its looks at the rows' files all in and its search's index made for the rows, then one
// letter typed into its search box, which shows the results. 0 (with the step that did not come) when the
// menu never got there. Its window is probed meanwhile (answers).
size_t MenuBytes(const std::vector<PlvLeftUser::Row>& rows, bool iconView, double& readyMs, Answers& answers)
{
    // An absent key is deleted already; one that stays leaves a place, and the wait for the fit says so.
    (void)RegDeleteTreeW(HKEY_CURRENT_USER, PlvSettings::ProgramKey);
    PlvLeftUser::ForgetCache();
    if (PlvApp::WriteFirstRunDefaults() != PlvApp::FirstRunMade || (iconView && !PlvSettings::SetLeftIconView(true))) {
        std::printf("the first run's settings could not be written\n");
        return 0;
    }
    if (!PlvLeftUser::WriteRows(rows)) {
        std::printf("left panel rows could not be written\n");
        return 0;
    }
    PlvBench::LogTail log;
    const double started = Now();
    PlvBench::Process menu(PlvBench::Beside(L"Pilvandor.exe"), L"-float -deelevated");
    HWND main = nullptr;
    const std::string count = std::to_string(rows.size());
    const std::string indexLine = ", " + count + " left panel rows";
    const std::string looksLine = "every look asked for is in (" + count + " rows)";
    const char* missing = nullptr;
    if (!menu.Started())
        missing = "the menu's start";
    else if (!PlvBench::WaitFor([&] { return (main = MenuWindow(menu.Id())) != nullptr; }, 60000))
        missing = "the menu's window";
    const double shownAt = Now();
    auto probeUntil = [&](const std::string& line) {
        return WaitProbing(main, shownAt, answers, [&] { return log.Has(line); }, 900000);
    };
    if (!missing && !probeUntil(indexLine))
        missing = "the search's index of the rows";
    if (!missing && !rows.empty() && !probeUntil(looksLine))
        missing = "the rows' looks";
    if (!missing && !probeUntil("first start: "))
        missing = "the first start's fit";
    readyMs = Now() - started;
    HWND edit = missing ? nullptr : SearchEdit(main);
    wchar_t typed[8] = {};
    DWORD_PTR result = 0;
    // Asked of the edit itself: GetWindowText reads another process's window's title only.
    if (!missing && (!edit || !SendMessageTimeoutW(edit, WM_CHAR, L'a', 1, SMTO_NORMAL, 600000, &result) ||
                     !SendMessageTimeoutW(edit, WM_GETTEXT, 8, reinterpret_cast<LPARAM>(typed), SMTO_NORMAL, 60000,
                                          &result) ||
                     std::wstring(typed) != L"a"))
        missing = edit ? "the letter in the search box" : "the search box";
    if (missing) {
        std::printf("left_rows=%zu: %s did not come\n", rows.size(), missing);
        return 0;
    }
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof(counters);
    if (!K32GetProcessMemoryInfo(menu.Handle(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                                 sizeof(counters))) {
        std::printf("the menu's memory could not be read (Windows error %lu)\n", GetLastError());
        return 0;
    }
    return counters.PagefileUsage;
}

// What the running menu keeps for each of N rows of the left panel: its bytes with the rows against the
// same menu with none, each in a process of its own, beside the rows' own text.
void MeasureMenu(int leftRows, bool iconView, std::mt19937& random)
{
    std::vector<std::wstring> folded;
    const std::vector<PlvLeftUser::Row> rows = MakeRows(leftRows, random, folded);
    size_t text = 0;
    for (const PlvLeftUser::Row& row : rows)
        text += (row.name.size() + row.path.size()) * sizeof(wchar_t);
    double noneMs = 0, rowsMs = 0;
    Answers noneAnswers, rowsAnswers;
    const size_t none = MenuBytes({}, iconView, noneMs, noneAnswers);
    const size_t with = none ? MenuBytes(rows, iconView, rowsMs, rowsAnswers) : 0;
    (void)PlvLeftUser::WriteRows({});
    if (!with)
        return;
    std::printf("menu left_rows=%d private_bytes_per_row=%.0f (none %.1f MB, ready in %.0f ms; with the rows %.1f MB, "
                "ready in %.0f ms) text_bytes_per_row=%.0f\n",
                leftRows, (static_cast<double>(with) - static_cast<double>(none)) / leftRows,
                static_cast<double>(none) / 1048576.0, noneMs, static_cast<double>(with) / 1048576.0, rowsMs,
                static_cast<double>(text) / leftRows);
    std::printf("menu left_rows=%d view=%s answer_worst_ms=%.0f at_ms=%.0f probes=%d (none: worst %.0f ms at %.0f "
                "ms, %d probes)\n",
                leftRows, iconView ? "icons" : "list", rowsAnswers.worstMs, rowsAnswers.worstAtMs, rowsAnswers.probes,
                noneAnswers.worstMs,
                noneAnswers.worstAtMs, noneAnswers.probes);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    std::mt19937 random(11);
    // "menu N [icons]": the memory the menu's own process, with its window, keeps for N rows of the left
    // panel, and how long its window took to answer while it started; icons shows the panel as tiles.
    if ((argc == 3 || argc == 4) && std::wstring(argv[1]) == L"menu") {
        MeasureMenu(std::max(1, _wtoi(argv[2])), argc == 4 && std::wstring(argv[3]) == L"icons", random);
        return 0;
    }
    // "rows N [keep]": the same for the lists and the index made here, without a window; with keep, the
    // rows stay stored for a menu started after.
    if ((argc == 3 || argc == 4) && std::wstring(argv[1]) == L"rows") {
        MeasureRows(std::max(1, _wtoi(argv[2])), argc == 4 && std::wstring(argv[3]) == L"keep", random);
        return 0;
    }
    auto pick = [&](auto& table) { return std::wstring(table[random() % std::size(table)]); };
    std::vector<ListItem> settings;
    for (int i = 0; i < 1000; i++) {
        ListItem setting;
        int words = 2 + static_cast<int>(random() % 4);
        for (int w = 0; w < words; w++)
            setting.name += (w ? L" " : L"") + pick(SettingWords);
        setting.path = PlvSearch::SettingPathPrefix + std::to_wstring(i);
        settings.push_back(std::move(setting));
    }
    RunMenu(500, settings, random);
    RunMenu(4950, settings, random);
    RunMenuWithLeftPanel(500, 100000, settings, random);
    std::printf("aim: at 11,000 names median under 1 ms, worst under 8 ms, median within 3x of the folded baseline "
                "(wildcards, plain); at 100,000 names, and with 100,000 left panel rows, worst under 16 ms\n");
    return 0;
}
