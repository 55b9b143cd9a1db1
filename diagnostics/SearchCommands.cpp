// The search commands of -test: the search box's matching over the real programs tree, the
// Windows settings search and the web search engines.
#include "diagnostics/Commands.h"

#include "listview/ResultsHead.h"
#include "panels/Collections.h"
#include "panels/LeftUser.h"
#include "programs/ProgramsView.h"
#include "search/FileSearch.h"
#include "search/History.h"
#include "search/Matcher.h"
#include "search/SettingsItems.h"
#include "search/ui/SearchBox.h"
#include "search/WebSearch.h"

#include <objbase.h>
#include <shlobj.h>

#include <unordered_map>

namespace PlvTest {

namespace {

// Ties COM to a block: the destructor calls CoUninitialize only if the start succeeded, S_FALSE
// included, as COM requires the calls to balance. The threading model is a parameter because
// FilesSearch runs multithreaded and the other commands apartment threaded. Copying is deleted
// since a copy would uninitialize a second time. Declare it before anything that uses COM in the
// same block.
class ComScope {
public:
    explicit ComScope(DWORD model) : result_(CoInitializeEx(nullptr, model)) {}
    ~ComScope()
    {
        if (SUCCEEDED(result_))
            CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT result_;
};

// Indexed by the search mode, so the order must match the values of ModeWildcards, ModePlainText
// and ModeRegex.
const char ModeLetters[] = {'W', 'P', 'R'};

// "w", "p" or "r"; -1 for any other word.
int ModeOfWord(const wchar_t* word)
{
    if (IsWord(word, L"w"))
        return PlvSearch::ModeWildcards;
    if (IsWord(word, L"p"))
        return PlvSearch::ModePlainText;
    if (IsWord(word, L"r"))
        return PlvSearch::ModeRegex;
    return -1;
}

void PrintEngineListing()
{
    // Engines count from 0 inside the program and from 1 in the output, so the current engine with
    // index 0 prints saved=1.
    Print("engines=%d", PlvWebSearch::EngineCount());
    for (int i = 0; i < PlvWebSearch::EngineCount(); i++)
        Print("engine=%d %s %s", i + 1, Ascii(PlvWebSearch::EngineUrl(i)).c_str(),
              Ascii(PlvWebSearch::EngineName(i)).c_str());
    bool wasSet = false;
    int current = PlvWebSearch::CurrentEngine(&wasSet);
    Print("saved_set=%d saved=%d", wasSet ? 1 : 0, current + 1);
    Print("name=%s", Ascii(PlvWebSearch::EngineName(current)).c_str());
}

} // namespace

// Puts words split by the command line back together with single spaces: for "w", "note", "pad"
// and from = 1 it gives "note pad". Several spaces between unquoted words are therefore not kept.
// When from is past the end, the result is empty.
std::wstring JoinArguments(const Args& args, size_t from)
{
    std::wstring joined;
    for (size_t i = from; i < args.size(); i++) {
        if (i > from)
            joined += L' ';
        joined += args[i];
    }
    return joined;
}

// Collects the same kinds of roots the search box covers (programs, hidden programs, collections
// and left panel rows), matches the text over them and traces each hit back to its root. It then
// prints how the text would run as a command, and the stored mode and history.
int Search(Args& args)
{
    if (args.size() < 2)
        return Usage();
    const int mode = ModeOfWord(args[0]);
    if (mode < 0)
        return Usage();
    const std::wstring text = JoinArguments(args, 1);
    ComScope com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);

    // The roots and hits below point into this tree and into leftRoot, so both must outlive them
    // and stay unchanged once the first root is added. BuildItemTrees adds the collections to the
    // same tree, so it has to run before collectionTrees is walked.
    ProgramsTree tree;
    ProgramsView::BuildProgramsTree(tree);
    PlvCollections::BuildItemTrees(PlvCollections::ReadAll(), tree);

    // The left panel's entries are a flat list. A folder made up here gives them a common parent,
    // so they can be searched as one more root.
    ListItem leftRoot;
    leftRoot.isFolder = true;
    leftRoot.children = PlvLeftUser::SearchEntries(PlvLeftUser::ReadRows());
    std::vector<PlvSearch::SearchRoot> roots;
    // Runs parallel to roots: every root added needs an origin added right after it, because the
    // hits look their origin up by the root's index.
    std::vector<const char*> origins;
    roots.push_back({&tree.root, std::wstring(), 0});
    origins.push_back("programs");
    roots.push_back({&tree.hidden, std::wstring(), 0});
    origins.push_back("programs");
    for (const ListItem& collection : tree.collectionTrees) {
        roots.push_back({&collection, collection.name, 1});
        origins.push_back("group");
    }
    roots.push_back({&leftRoot, std::wstring(), 2});
    origins.push_back("left");

    std::vector<std::wstring> names;
    PlvSearch::AllNames(roots, names);
    bool invalid = false;
    // Only the match itself is timed, not building the trees or collecting the names.
    ULONGLONG started = GetTickCount64();
    std::vector<SearchHit> hits = PlvSearch::Match(roots, mode, text, &invalid);
    ULONGLONG elapsed = GetTickCount64() - started;
    // A second, separate lookup over the plain names. The red= value comes from this one being
    // negative, not from the number of hits.
    int found = PlvSearch::FindInList(names, mode, text, 0);
    std::vector<PlvSearch::FlatEntry> entries;
    // Passes the root's index along with each flattened entry; the third tuple field read below
    // gives it back.
    for (size_t r = 0; r < roots.size(); r++)
        PlvSearch::FlattenTree(*roots[r].item, entries, r);
    std::unordered_map<const ListItem*, size_t> rootOf;
    // emplace keeps the first entry for an item, so one met again under a later root still belongs
    // to the earlier one.
    for (const PlvSearch::FlatEntry& entry : entries)
        rootOf.emplace(std::get<0>(entry), static_cast<size_t>(std::get<2>(entry)));

    Print("mode=%c text=%s names=%d hits=%d invalid=%d red=%d ms=%llu", ModeLetters[mode], Ascii(text).c_str(),
          static_cast<int>(names.size()), static_cast<int>(hits.size()), invalid ? 1 : 0, found < 0 ? 1 : 0,
          static_cast<unsigned long long>(elapsed));
    for (size_t i = 0; i < hits.size(); i++) {
        const SearchHit& hit = hits[i];
        auto root = rootOf.find(hit.item);
        // An item that is not in the map is reported as programs.
        const char* origin = root == rootOf.end() ? "programs" : origins[root->second];
        Print("hit%d=%s%s %s origin=%s note=%s", static_cast<int>(i + 1), hit.item->isFolder ? "F" : "I",
              hit.atWordStart ? "w" : "-", Ascii(hit.name).c_str(), origin, Ascii(hit.rootName).c_str());
    }

    std::wstring program, arguments;
    // The text is also split as a command line, whatever the mode and the hits were.
    bool split = PlvSearch::SplitCommandLine(text, program, arguments);
    Print("run=%s file=%s args=%s ok=%d", Ascii(PlvSearch::RunRowLabel(text)).c_str(), Ascii(program).c_str(),
          Ascii(arguments).c_str(), split ? 1 : 0);
    Print("head=%s", Ascii(PlvList::ResultsHeadText(text)).c_str());

    std::vector<std::wstring> history;
    PlvSearch::ReadHistory(L"SearchHistory", history);
    // This is the mode stored by the program, which can differ from the one given for this search.
    Print("saved_mode=%c history=%d", ModeLetters[PlvSearch::ReadSearchMode(L"SearchMode")], static_cast<int>(history.size()));
    for (size_t i = 0; i < history.size(); i++)
        Print("history%d=%s", static_cast<int>(i + 1), Ascii(history[i]).c_str());
    return 0;
}

namespace {

// Whether the shell can open the path: a kept settings item, or a name it parses.
bool Opens(const std::wstring& path)
{
    if (PlvSearch::SettingItemFor(path))
        return true;
    // Must start as null: CoTaskMemFree is called on every path and accepts null, so a failed
    // parse needs no branch of its own. Parsing only builds an ID list; nothing is opened.
    PIDLIST_ABSOLUTE idList = nullptr;
    bool parsed = SUCCEEDED(SHParseDisplayName(path.c_str(), nullptr, &idList, 0, nullptr)) && idList;
    CoTaskMemFree(idList);
    return parsed;
}

// Shared by the file and settings searches. Opens calls the shell, so the caller's ComScope has to
// be alive here. Hits count from 0, unlike the hit lines of Search.
void PrintResultItems(const std::vector<ListItem>& results)
{
    for (size_t i = 0; i < results.size(); i++) {
        const ListItem& item = results[i];
        Print("hit %d icon=%d opens=%d name=%s note=%s path=%s", static_cast<int>(i), item.iconIndex >= 0 ? 1 : 0,
              Opens(item.path) ? 1 : 0, Ascii(item.name).c_str(), Ascii(item.note).c_str(), Ascii(item.path).c_str());
    }
}

// The optional mode word of files and settingsearch: w, r, anything else plain text.
int32_t ResultsMode(const Args& args)
{
    // Looks at the second argument only; both callers have already refused more than two.
    if (args.size() == 2) {
        if (IsWord(args[1], L"w"))
            return PlvSearch::ModeWildcards;
        if (IsWord(args[1], L"r"))
            return PlvSearch::ModeRegex;
    }
    return PlvSearch::ModePlainText;
}

} // namespace

int FilesSearch(Args& args)
{
    int value = 0;
    // The switch is recognised only as "on" followed by 0 or 1. Any other second word makes "on"
    // the text to search for, so "on w" is a wildcard search.
    if (args.size() == 2 && IsWord(args[0], L"on") && ParseInt(args[1], value) && (value == 0 || value == 1)) {
        bool written = PlvSearch::SetSearchFiles(value == 1);
        // The setting is read back instead of echoing the argument, so a refused write shows the
        // value still in force.
        Print("on=%d result=%s", PlvSearch::SearchFilesOn() ? 1 : 0, written ? "ok" : "refused");
        return written ? 0 : 1;
    }
    if (args.empty() || args.size() > 2)
        return Usage();
    const std::wstring text = args[0];
    const int32_t mode = ResultsMode(args);
    // Set up before the search and kept to the end, because PrintResultItems needs COM too.
    ComScope com(COINIT_MULTITHREADED);

    std::wstring error;
    ULONGLONG started = GetTickCount64();
    std::vector<ListItem> results = PlvSearch::FileSearch(mode, text, PlvSearch::MaxFileResults, &error);
    ULONGLONG elapsed = GetTickCount64() - started;
    PrintResultItems(results);
    // A search error is reported in the text only; the exit code stays 0.
    Print("hits=%d ms=%d on=%d error=%s", static_cast<int>(results.size()), static_cast<int>(elapsed),
          PlvSearch::SearchFilesOn() ? 1 : 0, Ascii(error).c_str());
    return 0;
}

// Follows the same steps as FilesSearch, including the "on" switch, but over the Windows settings
// and in a single-threaded apartment.
int SettingsSearch(Args& args)
{
    int value = 0;
    if (args.size() == 2 && IsWord(args[0], L"on") && ParseInt(args[1], value) && (value == 0 || value == 1)) {
        bool written = PlvSearch::SetSearchSettings(value == 1);
        Print("on=%d result=%s", PlvSearch::SearchSettingsOn() ? 1 : 0, written ? "ok" : "refused");
        return written ? 0 : 1;
    }
    if (args.empty() || args.size() > 2)
        return Usage();
    const std::wstring text = args[0];
    const int32_t mode = ResultsMode(args);
    ComScope com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);

    ULONGLONG started = GetTickCount64();
    // At most 8 results are asked for, so hits= does not tell how many settings would match in
    // all.
    std::vector<ListItem> results = PlvSearch::MatchSettings(mode, text, 8);
    ULONGLONG elapsed = GetTickCount64() - started;
    PrintResultItems(results);
    // The error field is always blank here and keeps the line in the same form as that of
    // FilesSearch.
    Print("hits=%d ms=%d on=%d error=%s", static_cast<int>(results.size()), static_cast<int>(elapsed),
          PlvSearch::SearchSettingsOn() ? 1 : 0, "");
    // Counts all known settings items, whatever the search found.
    Print("tasks=%d", static_cast<int>(PlvSearch::SettingsItems().size()));
    return 0;
}

// Set and reset print the engine list after they succeed, so the new choice shows at once, and no
// arguments give the list alone. The url form returns on its own without it. Exit code 2 means an
// unknown engine name and 1 a failed write.
int SearchEngine(Args& args)
{
    if (args.size() >= 2 && IsWord(args[0], L"set")) {
        // Joining the words allows engine names with spaces to be typed without quotes.
        const std::wstring name = JoinArguments(args, 1);
        int index = PlvWebSearch::EngineIndex(name);
        if (index < 0) {
            Print("set=unknown name=%s", Ascii(name).c_str());
            return 2;
        }
        bool saved = PlvWebSearch::SaveEngine(index);
        Print("set=%s", saved ? "ok" : "failed");
        if (!saved)
            return 1;
    } else if (args.size() == 1 && IsWord(args[0], L"reset")) {
        bool forgotten = PlvWebSearch::ForgetEngine();
        Print("reset=%s", forgotten ? "ok" : "failed");
        if (!forgotten)
            return 1;
    } else if (args.size() >= 2 && IsWord(args[0], L"url")) {
        const std::wstring text = JoinArguments(args, 1);
        Print("text=%s encoded=%s", Ascii(text).c_str(), Ascii(PlvWebSearch::EncodeQuery(text)).c_str());
        for (int i = 0; i < PlvWebSearch::EngineCount(); i++)
            Print("url%d=%s", i + 1, Ascii(PlvWebSearch::QueryUrl(i, text)).c_str());
        // The per-engine addresses come first, numbered from 1; this last line is the one for the
        // engine now in use.
        Print("url=%s", Ascii(PlvWebSearch::QueryUrl(PlvWebSearch::CurrentEngine(), text)).c_str());
        return 0;
    } else if (!args.empty()) {
        return Usage();
    }
    PrintEngineListing();
    return 0;
}

} // namespace PlvTest
