// The search at each keystroke against the fastest honest scan of the same names. Two menus:
// 10,000 programs in 500 folders with 1,000 Windows settings (11,000 names), and 99,000
// programs in 4,950 folders with the same settings (100,000 names). Each prefix of 20 queries is
// typed one letter at a time, in each of the three modes, and searched as the results list asks
// for it: the programs through their folded names (folded once, when the tree arrives, as the
// list does) and the settings, then the rows of a full list's first screen made from the hits
// (the list makes the others only when they are scrolled to). The baseline is a substring scan over the same names lower-cased
// once in advance, timed at the same keystrokes. Prints, per menu, the time to fold the names,
// each mode's median and worst milliseconds per keystroke and their ratios to the baseline's.
#include "listview/Results.h"
#include "search/Matcher.h"
#include "search/SettingsItems.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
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

void RunMenu(int folders, const std::vector<ListItem>& settings, std::mt19937& random)
{
    auto pick = [&](auto& table) { return std::wstring(table[random() % std::size(table)]); };
    ProgramsTree tree;
    tree.root.name = L"Programs";
    tree.root.isFolder = true;
    std::vector<std::wstring> folded;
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
    for (const ListItem& setting : settings)
        folded.push_back(PlvSearch::Lower(setting.name));

    // What the results list does when a tree arrives and when the settings are kept.
    double started = Now();
    ListItem leftRoot;
    PlvSearch::NameIndex index;
    index.Build(PlvSearch::SearchRoots(leftRoot, &tree, {}));
    PlvSearch::KeptSettingsSearch settingsSearch(settings);
    const double indexMs = Now() - started;

    Times modes[3], baseline;
    size_t keystrokes = 0, hitsSeen = 0;
    PlvList::SearchResultsState state;
    for (int mode = 0; mode < 3; mode++) {
        for (const wchar_t* query : Queries) {
            std::wstring typed;
            for (const wchar_t* c = query; *c; c++) {
                typed += *c;
                started = Now();
                state.query = typed;
                state.mode = mode;
                state.patternValid = true;
                PlvList::BuildHitRows(state, index.Find(mode, typed),
                                      settingsSearch.Match(mode, typed, PlvList::MaxSettingRows), false, -1);
                for (int32_t row = 0; row < std::min(ShownRows, state.Count()); row++)
                    (void)state.At(row);
                modes[mode].ms.push_back(Now() - started);
                hitsSeen += static_cast<size_t>(state.Count()) - 1; // all but the Run row
                keystrokes++;

                started = Now();
                hitsSeen += FoldedScan(folded, typed);
                baseline.ms.push_back(Now() - started);
            }
        }
    }
    const double base = baseline.Median();
    std::printf("names=%zu keystrokes=%zu hits=%zu fold_once_ms=%.1f\n", folded.size(), keystrokes, hitsSeen, indexMs);
    for (int mode = 0; mode < 3; mode++) {
        std::printf("names=%zu mode=%s median_ms=%.3f worst_ms=%.3f ratio_median=%.2f ratio_worst=%.2f\n",
                    folded.size(), ModeNames[mode], modes[mode].Median(), modes[mode].Worst(),
                    Ratio(modes[mode].Median(), base), Ratio(modes[mode].Worst(), baseline.Worst()));
    }
    std::printf("names=%zu folded_baseline median_ms=%.3f worst_ms=%.3f\n", folded.size(), base, baseline.Worst());
}

} // namespace

int wmain()
{
    std::mt19937 random(11);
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
    std::printf("aim: at 11,000 names median under 1 ms, worst under 8 ms, median within 3x of the folded baseline "
                "(wildcards, plain); at 100,000 names worst under 16 ms\n");
    return 0;
}
