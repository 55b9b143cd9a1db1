// The search at each keystroke against a plain scan of the same names: 10,000 programs in 500
// folders and 1,000 Windows settings; each prefix of 20 queries typed one letter at a time, in
// each of the three modes. Prints the median and the worst time per keystroke of the search
// (programs and settings, as the results list asks for them) beside those of a plain
// case-insensitive substring scan over the same names in the same run.
#include "search/Matcher.h"
#include "search/SettingsItems.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>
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

double Now()
{
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

struct Times {
    std::vector<double> ms;
    double Median()
    {
        std::sort(ms.begin(), ms.end());
        return ms.empty() ? 0 : ms[ms.size() / 2];
    }
    double Worst() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

// What a naive search box would do: lower-case every name and look for the lower-cased text.
size_t PlainScan(const std::vector<std::wstring>& names, const std::wstring& text)
{
    std::wstring lowerText = text;
    for (wchar_t& c : lowerText)
        c = static_cast<wchar_t>(std::towlower(c));
    size_t found = 0;
    std::wstring lower;
    for (const std::wstring& name : names) {
        lower = name;
        for (wchar_t& c : lower)
            c = static_cast<wchar_t>(std::towlower(c));
        if (lower.find(lowerText) != std::wstring::npos)
            found++;
    }
    return found;
}

} // namespace

int wmain()
{
    std::mt19937 random(11);
    auto pick = [&](auto& table) { return std::wstring(table[random() % std::size(table)]); };

    ProgramsTree tree;
    tree.root.name = L"Programs";
    tree.root.isFolder = true;
    std::vector<std::wstring> names;
    for (int f = 0; f < 500; f++) {
        ListItem folder;
        folder.name = pick(Vendors) + L" " + std::to_wstring(f);
        folder.path = L"C:\\Start\\Programs\\" + folder.name;
        folder.isFolder = true;
        for (int i = 0; i < 20; i++) {
            ListItem entry;
            entry.name = pick(Vendors) + L" " + pick(Products) + pick(Suffixes);
            entry.path = folder.path + L"\\" + entry.name + L" " + std::to_wstring(i) + L".lnk";
            names.push_back(entry.name);
            folder.children.push_back(std::move(entry));
        }
        tree.root.children.push_back(std::move(folder));
    }
    std::vector<ListItem> settings;
    for (int i = 0; i < 1000; i++) {
        ListItem setting;
        int words = 2 + static_cast<int>(random() % 4);
        for (int w = 0; w < words; w++)
            setting.name += (w ? L" " : L"") + pick(SettingWords);
        setting.path = PlvSearch::SettingPathPrefix + std::to_wstring(i);
        names.push_back(setting.name);
        settings.push_back(std::move(setting));
    }
    std::vector<ListItem> leftEntries;

    const char* modeNames[] = {"wildcards", "plain", "regex"};
    Times all, plain;
    size_t keystrokes = 0, hitsSeen = 0;
    for (int mode = 0; mode < 3; mode++) {
        Times times;
        for (const wchar_t* query : Queries) {
            std::wstring typed;
            for (const wchar_t* c = query; *c; c++) {
                typed += *c;
                double started = Now();
                ListItem leftRoot;
                std::vector<PlvSearch::SearchRoot> roots = PlvSearch::SearchRoots(leftRoot, &tree, leftEntries);
                std::vector<SearchHit> hits = PlvSearch::Match(roots, mode, typed);
                std::vector<ListItem> found = PlvSearch::MatchSettingsIn(settings, mode, typed, 8);
                double elapsed = Now() - started;
                times.ms.push_back(elapsed);
                all.ms.push_back(elapsed);
                hitsSeen += hits.size() + found.size();
                keystrokes++;

                started = Now();
                hitsSeen += PlainScan(names, typed);
                plain.ms.push_back(Now() - started);
            }
        }
        std::printf("mode=%s keystrokes=%zu median_ms=%.3f worst_ms=%.3f\n", modeNames[mode], times.ms.size(),
                    times.Median(), times.Worst());
    }
    double median = all.Median(), plainMedian = plain.Median();
    std::printf("names=%zu keystrokes=%zu hits=%zu\n", names.size(), keystrokes, hitsSeen);
    std::printf("search median_ms=%.3f worst_ms=%.3f\n", median, all.Worst());
    std::printf("plain_scan median_ms=%.3f worst_ms=%.3f\n", plainMedian, plain.Worst());
    std::printf("ratio_median=%.2f aim: median under 2 ms, worst under 16 ms, within 5x of the plain scan\n",
                plainMedian > 0 ? median / plainMedian : 0.0);
    return 0;
}
