// -test commands of the bottom panel: the collections behind its tabs ("bottom") and its slots with
// their geometry ("tabs"), through the operations the running menu uses.
#include "diagnostics/Commands.h"

#include "app/MainLayout.h"
#include "appearance/Sizes.h"
#include "listview/DragDrop.h"
#include "panels/Collections.h"
#include "panels/LeftUser.h"
#include "panels/Tabs.h"
#include "programs/ProgramsView.h"

#include <objbase.h>

#include <optional>
#include <string>

namespace PlvTest {

namespace {

// Initialises COM for the shell calls and leaves it on every return.
struct ComScope {
    // The result is kept because CoUninitialize may only balance a call that succeeded. S_FALSE,
    // for a thread already initialised the same way, counts as success and needs the balance too;
    // RPC_E_CHANGED_MODE is a failure and must not get one.
    HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    ~ComScope()
    {
        if (SUCCEEDED(result))
            CoUninitialize();
    }
};

// The order of the tests matters: ParseSource sets isFolder as well as asSubmenu for a submenu
// source, so testing isFolder first would print it as "folder".
const char* KindName(const CollectionSource& source)
{
    if (source.asSubmenu)
        return "submenu";
    if (source.isWeb)
        return "web";
    return source.isFolder ? "folder" : "file";
}

// ParseSource leaves withSubfolders true for files and web addresses too, so isFolder has to be
// tested with it; otherwise those would be printed with subfolders=1.
int Subfolders(const CollectionSource& source)
{
    return source.isFolder && source.withSubfolders ? 1 : 0;
}

// The sources from index first on; false at the first that does not parse.
bool ParseSources(const Args& args, size_t first, std::vector<CollectionSource>& sources)
{
    // With first equal to the argument count the loop does not run, and the result is true with no
    // sources. After a failure the vector still holds the sources parsed before it; the callers
    // then return Usage and drop them.
    for (size_t i = first; i < args.size(); i++) {
        CollectionSource source;
        if (!ParseSource(args[i], source))
            return false;
        sources.push_back(std::move(source));
    }
    return true;
}

// Unlike an iterator range, the index loop also accepts a first beyond the end and then returns an
// empty vector.
std::vector<std::wstring> Words(const Args& args, size_t first)
{
    std::vector<std::wstring> words;
    for (size_t i = first; i < args.size(); i++)
        words.emplace_back(args[i]);
    return words;
}

// Counts of a collection read afresh after an edit; -1 when it cannot be read.
struct Counts {
    int sources = -1;
    int hidden = -1;
    int names = -1;
    int order = -1;
};

// Reads the collection from the store again instead of trusting the edit's return value, so the
// printed numbers show what was really saved.
Counts CountsOf(const std::wstring& id)
{
    Counts counts;
    Collection collection;
    if (PlvCollections::Read(id, collection)) {
        counts.sources = static_cast<int>(collection.sources.size());
        counts.hidden = static_cast<int>(collection.hidden.size());
        counts.names = static_cast<int>(collection.names.size());
        counts.order = static_cast<int>(collection.order.size());
    }
    return counts;
}

// Entries are joined by their whole id. File entries are not shortened through EntryId here, as
// they are in SlotPositions.
std::string JoinedIds(const std::vector<BottomEntry>& entries)
{
    std::wstring joined;
    for (const BottomEntry& entry : entries) {
        if (!joined.empty())
            joined += L',';
        joined += entry.id;
    }
    return Ascii(joined);
}

void BottomListing()
{
    std::vector<BottomEntry> entries = PlvTabs::ReadEntries();
    for (const Collection& collection : PlvCollections::ReadAll()) {
        // Stays -1 for a collection that has no tab; otherwise it is the collection's index among
        // the entries, not its slot number.
        int tab = -1;
        for (size_t i = 0; i < entries.size(); i++) {
            if (entries[i].id == collection.id)
                tab = static_cast<int>(i);
        }
        Print("entry id=%s name=%s tab=%d sources=%d original=%s order=%d", Ascii(collection.id).c_str(),
              Ascii(collection.name).c_str(), tab, static_cast<int>(collection.sources.size()),
              Ascii(PlvCollections::OriginalName(collection.id)).c_str(), static_cast<int>(collection.order.size()));
        for (const CollectionSource& source : collection.sources) {
            // Web sources count as found without a check, since there is no file to look for. For
            // the others the attributes query succeeds for files and folders alike.
            bool found = source.isWeb || GetFileAttributesW(source.path.c_str()) != INVALID_FILE_ATTRIBUTES;
            Print("source id=%s kind=%s subfolders=%d found=%d path=%s", Ascii(collection.id).c_str(), KindName(source),
                  Subfolders(source), found ? 1 : 0, Ascii(source.path).c_str());
        }
    }
    Print("tabs=%s current=%s", JoinedIds(entries).c_str(), Ascii(PlvTabs::ReadCurrent()).c_str());
}

// Builds the rows of one collection and prints them down to depth. In the last line, rows is the
// number printed, top the number of direct children, and counted the number BuildSourceTree
// reported, so rows can be smaller than counted when depth cuts the tree.
int BottomContent(const std::wstring& id, int depth)
{
    Collection collection;
    if (!PlvCollections::Read(id, collection)) {
        Print("error=no entry %s", Ascii(id).c_str());
        return 1;
    }
    int counted = 0;
    ListItem root;
    {
        // COM is needed for the build alone. root is declared outside this block so that the rows
        // outlive the scope and can be printed after it.
        ComScope com;
        ProgramsView::BuildSourceTree(collection.sources, root, &counted, collection.hidden, collection.names,
                                      collection.order);
    }
    int rows = 0;
    PrintItemRows(root.children, 1, depth, rows);
    Print("entry=%s rows=%d top=%d counted=%d", Ascii(id).c_str(), rows, static_cast<int>(root.children.size()),
          counted);
    return 0;
}

// The name is checked before anything is written, and a non-empty reason is the refusal. An empty
// source list is passed on to Create like any other.
int BottomSet(const std::wstring& name, const std::vector<CollectionSource>& sources)
{
    std::wstring reason = PlvCollections::CheckNewName(name, {});
    if (!reason.empty()) {
        Print("result=refused reason=%s", Ascii(reason).c_str());
        return 1;
    }
    std::wstring id;
    if (!PlvCollections::Create(name, sources, id)) {
        Print("result=refused reason=the registry refused the write");
        return 1;
    }
    Print("result=created id=%s", Ascii(id).c_str());
    return 0;
}

// Each table is indexed by the return code of its PlvCollections or PlvDragDrop call, so the order
// of the words must follow those codes. The last word also stands for codes outside the table.
const char* const AddWords[] = {"added", "already", "gone", "unreadable", "writefailed"};
const char* const AddToWords[] = {"added", "created", "already", "refused"};
const char* const UnlistWords[] = {"removedsource", "hiddenrow", "gone", "unreadable", "failed"};

// N is deduced from the array, so a longer table needs no change here. With AddWords, 1 gives
// "already", while 7 and -1 both give "writefailed".
template <size_t N>
const char* WordFor(const char* const (&words)[N], int code)
{
    return code >= 0 && static_cast<size_t>(code) < N ? words[code] : words[N - 1];
}

// Reads args[1] at once, so the caller must have made sure that there are at least two arguments.
int BottomEdit(const wchar_t* word, const Args& args)
{
    const std::wstring id = args[1];
    const size_t count = args.size();
    if (IsWord(word, L"add") && count >= 3) {
        std::vector<CollectionSource> sources;
        if (!ParseSources(args, 2, sources))
            return Usage();
        int code = PlvCollections::AddSources(id, sources);
        Print("result=%s sources=%d", WordFor(AddWords, code), CountsOf(id).sources);
        // 0 and 1, "added" and "already", count as success: in both cases the sources are in the
        // collection afterwards.
        return code >= 2 ? 1 : 0;
    }
    if (IsWord(word, L"addto") && count >= 3) {
        std::vector<CollectionSource> sources;
        if (!ParseSources(args, 2, sources))
            return Usage();
        std::wstring found;
        int code = PlvCollections::AddToCollection(id, sources, found);
        Print("result=%s id=%s", WordFor(AddToWords, code), Ascii(found).c_str());
        // Here 2 means "already" and is a success, unlike in the add form, where 2 means "gone".
        // The limits of the two forms can't be exchanged.
        return code == 3 ? 1 : 0;
    }
    if (IsWord(word, L"drop") && count >= 3) {
        std::vector<std::wstring> paths = Words(args, 2);
        // Shows what the paths turn into before the edit. The list is for printing only;
        // AddPathsToCollection gets the paths themselves.
        for (const CollectionSource& source : PlvDragDrop::SourcesFromPaths(paths))
            Print("gives kind=%s subfolders=%d path=%s", source.isFolder ? "folder" : "file", Subfolders(source),
                  Ascii(source.path).c_str());
        int code = PlvDragDrop::AddPathsToCollection(id, paths);
        Print("result=%s sources=%d", WordFor(AddWords, code), CountsOf(id).sources);
        return code >= 2 ? 1 : 0;
    }
    // There is no count test: "order ID" without keys passes an empty order.
    if (IsWord(word, L"order")) {
        bool saved = PlvCollections::SetOrder(id, Words(args, 2));
        Print("result=%s order=%d", saved ? "saved" : "refused", CountsOf(id).order);
        return saved ? 0 : 1;
    }
    // Code 0 means that a source was removed and 1 that a row was hidden, which is why both counts
    // are printed. From 2 on nothing was unlisted and the exit code is 1.
    if (IsWord(word, L"unlist") && count == 3) {
        int code = PlvCollections::RemoveItem(id, args[2]);
        Counts counts = CountsOf(id);
        Print("result=%s sources=%d hidden=%d", WordFor(UnlistWords, code), counts.sources, counts.hidden);
        return code >= 2 ? 1 : 0;
    }
    if (IsWord(word, L"name") && count == 4) {
        // "-" stands for the empty name. The pointer has to be compared with wcscmp, as == would
        // compare addresses.
        std::wstring name = wcscmp(args[3], L"-") == 0 ? std::wstring() : std::wstring(args[3]);
        bool saved = PlvCollections::SetItemName(id, args[2], name);
        Print("result=%s names=%d", saved ? "saved" : "refused", CountsOf(id).names);
        return saved ? 0 : 1;
    }
    // The last three edits return a plain bool, so they share one output line and differ in the
    // word for success.
    bool done = false;
    const char* doneWord = nullptr;
    if (IsWord(word, L"rename") && count == 3) {
        done = PlvCollections::Rename(id, args[2]);
        doneWord = "renamed";
    } else if (IsWord(word, L"restorename") && count == 2) {
        done = PlvCollections::RestoreName(id);
        doneWord = "restored";
    } else if (IsWord(word, L"remove") && count == 2) {
        done = PlvCollections::Delete(id);
        doneWord = "removed";
    } else {
        return Usage();
    }
    Print("result=%s", done ? doneWord : "refused");
    return done ? 0 : 1;
}

// Tabs ---------------------------------------------------------------------------------------

const char* EditWord(int code, bool adding)
{
    // The same code reads "added" or "moved" depending on the command. The default takes
    // WriteFailed and unknown codes together.
    switch (code) {
    case PlvTabs::Done:
        return adding ? "added" : "moved";
    case PlvTabs::NoChange:
        return "nochange";
    case PlvTabs::Refused:
        return "invalid";
    default:
        return "writefailed";
    }
}

// NoChange exits with 0, since the order is already the one asked for.
int EditExit(int code)
{
    return code == PlvTabs::Refused || code == PlvTabs::WriteFailed ? 1 : 0;
}

// There is no error for an unknown word: whatever is neither "before" nor "after" becomes
// MarkNone, which ModeName prints as "onto".
int32_t ModeOf(const wchar_t* word)
{
    if (IsWord(word, L"before"))
        return PlvLeftUser::MarkBefore;
    if (IsWord(word, L"after"))
        return PlvLeftUser::MarkAfter;
    return PlvLeftUser::MarkNone;
}

const char* ModeName(int32_t mode)
{
    return mode == PlvLeftUser::MarkBefore ? "before" : mode == PlvLeftUser::MarkAfter ? "after" : "onto";
}

void TabsListing()
{
    std::vector<BottomEntry> entries = PlvTabs::ReadEntries();
    Print("count=%d current=%s", static_cast<int>(entries.size()), Ascii(PlvTabs::ReadCurrent()).c_str());
    // Read once, so that each file name in the listing is cut and judged by the same limit.
    const int chars = PlvAppearance::BottomNameChars();
    for (const BottomEntry& entry : entries) {
        if (entry.isFile) {
            // The id is shortened to the part before the tab character, which is also the form
            // EntryString accepts back. cut is 1 when the name is longer than the limit: with
            // chars at 8, a name of 9 characters gives 1 and one of 8 gives 0.
            Print("item id=%s kind=%s name=%s path=%s shown=%s cut=%d", Ascii(EntryId(entry.id)).c_str(),
                  entry.row.kind == PlvLeftUser::RowFolder ? "folder" : "file", Ascii(entry.name).c_str(),
                  Ascii(entry.row.path).c_str(), Ascii(PlvAppearance::NameWindow(entry.name, chars, 0)).c_str(),
                  chars < static_cast<int>(entry.name.size()) ? 1 : 0);
        } else {
            Print("tab id=%s name=%s", Ascii(entry.id).c_str(), Ascii(entry.name).c_str());
        }
    }
    Print("positions=%s", Ascii(SlotPositions()).c_str());
    Print("bottomnamechars=%d", chars);
}

std::vector<std::wstring> StripNames(const Args& args, size_t first)
{
    std::vector<std::wstring> names;
    for (size_t i = first; i < args.size(); i++)
        names.push_back(StripName(args[i]));
    return names;
}

// Computes the layout from the arguments alone, without a window: width, height and dpi, then the
// names of the strip, which may be missing altogether.
int TabsStrip(const Args& args)
{
    int width = 0, height = 0, dpi = 0;
    if (args.size() < 4 || !ParseSide(args[1], width) || !ParseSide(args[2], height) || !ParseInt(args[3], dpi) ||
        dpi <= 0)
        return Usage();
    std::vector<std::wstring> names = StripNames(args, 4);
    MainLayout layout = MainLayout::Compute(width, height, dpi, -1, &names, -1, -1);
    Print("size=%dx%d dpi=%d names=%d", width, height, dpi, static_cast<int>(names.size()));
    PrintRect("rule", layout.BottomLine);
    PrintRect("programs", layout.Programs);
    PrintLayout(layout);
    return 0;
}

int TabsDropAt(const Args& args)
{
    int width = 0, height = 0, dpi = 0, x = 0, y = 0;
    if (args.size() < 6 || !ParseSide(args[1], width) || !ParseSide(args[2], height) || !ParseInt(args[3], dpi) ||
        dpi <= 0 || !ParseInt(args[4], x) || !ParseInt(args[5], y))
        return Usage();
    std::vector<std::wstring> names = StripNames(args, 6);
    // The same call as in TabsStrip, so a point can be chosen from the rectangles printed there
    // for equal sizes and names.
    MainLayout layout = MainLayout::Compute(width, height, dpi, -1, &names, -1, -1);
    PlvTabs::PanelRects panel = layout.BottomPanel();
    POINT point = {x, y};
    // Two separate questions about one point: SlotAt gives the place where a drop would land,
    // HitTest the thing under the point.
    PlvTabs::SlotHit slot = PlvTabs::SlotAt(point, panel);
    int hit = PlvTabs::HitTest(point, panel);
    std::string item;
    // Empty slots are coded from -100 downwards, so -100 prints "empty0" and -103 "empty3". This
    // test must come before the general one for negative values, which would turn them into
    // "none".
    if (hit == -2)
        item = "plus";
    else if (hit <= -100)
        item = "empty" + std::to_string(-100 - hit);
    else if (hit < 0)
        item = "none";
    else
        item = std::to_string(hit);
    // A point without a drop place can still have an item, so item is printed in both cases.
    if (slot.place.index < 0) {
        Print("x=%d y=%d pos=none item=%s", x, y, item.c_str());
    } else {
        Print("x=%d y=%d pos=%d mode=%s marker=%ld,%ld,%ld,%ld item=%s", x, y, slot.place.index,
              ModeName(slot.place.mark), slot.marker.left, slot.marker.top, slot.marker.right, slot.marker.bottom,
              item.c_str());
    }
    return 0;
}

// gap counts the spaces between entries in the present order. With three entries it runs from 0 to
// 3, where 3 lies behind the last entry and is passed on as an empty target.
int TabsMove(const Args& args)
{
    int from = 0, gap = 0;
    if (args.size() != 3 || !ParseInt(args[1], from) || !ParseInt(args[2], gap))
        return Usage();
    std::vector<BottomEntry> entries = PlvTabs::ReadEntries();
    const int count = static_cast<int>(entries.size());
    // Numbers out of range never reach the move; the code stays Refused and is printed as
    // "invalid" with exit code 1.
    int code = PlvTabs::Refused;
    if (from >= 0 && from < count && gap >= 0 && gap <= count) {
        std::wstring target = gap < count ? entries[static_cast<size_t>(gap)].id : std::wstring();
        code = PlvTabs::MoveEntryBefore(entries[static_cast<size_t>(from)].id, target);
    }
    // The order is read again after the move, so the line shows the stored state, also after a
    // refusal.
    Print("result=%s order=%s current=%s", EditWord(code, false), JoinedIds(PlvTabs::ReadEntries()).c_str(),
          Ascii(PlvTabs::ReadCurrent()).c_str());
    return EditExit(code);
}

int TabsItem(const Args& args)
{
    const size_t count = args.size();
    // A rename with another count falls to the test below, which accepts nothing but "add", and so
    // ends in Usage.
    if (count >= 2 && IsWord(args[1], L"rename") && count == 4) {
        std::wstring newId;
        bool ok = PlvTabs::RenameFileEntry(EntryString(args[2]), args[3], &newId);
        Print("rename=%s id=%s positions=%s", ok ? "ok" : "no", Ascii(EntryId(newId)).c_str(),
              Ascii(SlotPositions()).c_str());
        return ok ? 0 : 1;
    }
    if (count < 4 || !IsWord(args[1], L"add"))
        return Usage();
    bool folder = IsWord(args[2], L"folder");
    if (!folder && !IsWord(args[2], L"file"))
        return Usage();
    // Index -1 without a mark is the place used when no slot is given. The mark is read only if a
    // slot number comes before it.
    PlvLeftUser::DropPlace place{-1, PlvLeftUser::MarkNone};
    if (count >= 5) {
        if (!ParseInt(args[4], place.index))
            return Usage();
        if (count >= 6)
            place.mark = ModeOf(args[5]);
    }
    std::wstring newId;
    int code = PlvTabs::AddFileEntry(PlvLeftUser::RowForPath(args[3], folder), place, &newId);
    Print("result=%s id=%s positions=%s", EditWord(code, true), Ascii(EntryId(newId)).c_str(),
          Ascii(SlotPositions()).c_str());
    // Stricter than EditExit: for an add, NoChange is a failure as well, because no entry was
    // added.
    return code == PlvTabs::Done ? 0 : 1;
}

int TabsCut(const Args& args)
{
    // Both values are defaults that the optional arguments overwrite; without them the name is cut
    // at the current setting from its start.
    int chars = PlvAppearance::BottomNameChars(), offset = 0;
    if (args.size() < 2 || args.size() > 4 || (args.size() >= 3 && !ParseInt(args[2], chars)) ||
        (args.size() == 4 && !ParseInt(args[3], offset)))
        return Usage();
    std::wstring name = args[1];
    Print("name=%s chars=%d offset=%d shown=%s", Ascii(name).c_str(), chars, offset,
          Ascii(PlvAppearance::NameWindow(name, chars, offset)).c_str());
    return 0;
}

} // namespace

// Tells the kinds apart by prefix and fills source afresh. "folder:0:C:\Tools" gives a folder
// without subfolders and the path C:\Tools; later colons stay in the path. A null argument, an
// unknown prefix or an empty path gives false, and source is then not to be used.
bool ParseSource(const wchar_t* argument, CollectionSource& source)
{
    source = CollectionSource{};
    source.withSubfolders = true;
    std::wstring text = argument ? argument : L"";
    auto rest = [&](const wchar_t* prefix) {
        size_t length = wcslen(prefix);
        // compare stops at the end of a shorter text, which then simply doesn't match, so substr
        // runs only when the whole prefix is there.
        return text.compare(0, length, prefix) == 0 ? std::optional<std::wstring>(text.substr(length)) : std::nullopt;
    };
    if (auto path = rest(L"folder:1:")) {
        source.isFolder = true;
        source.path = *path;
    } else if (auto path0 = rest(L"folder:0:")) {
        source.isFolder = true;
        source.withSubfolders = false;
        source.path = *path0;
    } else if (auto file = rest(L"file:")) {
        source.path = *file;
    } else if (auto submenu = rest(L"submenu:")) {
        source.isFolder = source.asSubmenu = true;
        source.path = *submenu;
    } else if (auto web = rest(L"web:")) {
        source.isWeb = true;
        // An address that is not accepted leaves the path empty, and the last line of the function
        // turns that into false.
        source.path = PlvCollections::IsWebAddress(*web) ? *web : std::wstring();
    } else {
        return false;
    }
    return !source.path.empty();
}

// Prints each row before its children. The counter is shared through the recursion, so it ends as
// the total of printed rows. With depth and deepest both 1, a folder's row is printed but its
// children are neither printed nor counted.
void PrintItemRows(const std::vector<ListItem>& rows, int depth, int deepest, int& counter)
{
    for (const ListItem& row : rows) {
        counter++;
        Print("row depth=%d kind=%s name=%s path=%s", depth, row.isFolder ? "folder" : "item", Ascii(row.name).c_str(),
              Ascii(row.path).c_str());
        if (row.isFolder && depth < deepest)
            PrintItemRows(row.children, depth + 1, deepest, counter);
    }
}

// Entries that begin with "@" may carry more text after a tab character; "@a", a tab and "b" give
// "@a". Without a tab, find returns npos and substr keeps the whole text.
std::wstring EntryId(const std::wstring& entry)
{
    if (!entry.empty() && entry[0] == L'@')
        return entry.substr(0, entry.find(L'\t'));
    return entry;
}

// The way back from EntryId: looks up the stored slot whose short id equals the text. A text
// without "@", one that already has its tab, or one that matches no slot is returned as it is.
std::wstring EntryString(const std::wstring& text)
{
    if (text.empty() || text[0] != L'@' || text.find(L'\t') != std::wstring::npos)
        return text;
    for (const std::wstring& slot : PlvTabs::ReadOrder()) {
        if (EntryId(slot) == text)
            return slot;
    }
    return text;
}

std::wstring SlotPositions()
{
    std::wstring joined;
    bool first = true;
    for (const std::wstring& slot : PlvTabs::ReadOrder()) {
        if (!first)
            joined += L',';
        first = false;
        // An empty slot prints as "-" so that positions can be counted: the slots "a", empty and
        // "b" give "a,-,b", with b at index 2.
        joined += slot.empty() ? std::wstring(L"-") : EntryId(slot);
    }
    return joined;
}

std::wstring StripName(const std::wstring& argument)
{
    if (argument == L"-")
        return {};
    if (argument == L"|")
        return std::wstring(1, PlvTabs::SeparatorMark);
    // At least one character must follow the "@"; a lone "@" is taken as an ordinary name. The
    // name is cut before the layout sees it, with the same limit as in TabsListing.
    if (argument.size() >= 2 && argument[0] == L'@')
        return PlvTabs::IconMark +
               PlvAppearance::NameWindow(argument.substr(1), PlvAppearance::BottomNameChars(), 0);
    return argument;
}

int Bottom(Args& args)
{
    if (args.empty()) {
        BottomListing();
        return 0;
    }
    const wchar_t* word = args[0];
    const size_t count = args.size();
    // "content" and "set" are handled before the edits, since they test their own counts and "set"
    // takes a name, not an id, as its second argument.
    if (IsWord(word, L"content")) {
        int depth = 1;
        if ((count != 2 && count != 3) || (count == 3 && (!ParseInt(args[2], depth) || depth < 1)))
            return Usage();
        return BottomContent(args[1], depth);
    }
    if (IsWord(word, L"set")) {
        std::vector<CollectionSource> sources;
        // The count is tested first. "set NAME" alone is accepted and creates a collection without
        // sources.
        if (count < 2 || !ParseSources(args, 2, sources))
            return Usage();
        return BottomSet(args[1], sources);
    }
    // BottomEdit reads args[1] without a test of its own, so this check has to stay in front of
    // it.
    if (count < 2)
        return Usage();
    return BottomEdit(word, args);
}

int Tabs(Args& args)
{
    if (args.empty()) {
        TabsListing();
        return 0;
    }
    const wchar_t* word = args[0];
    const size_t count = args.size();
    if ((IsWord(word, L"add") || IsWord(word, L"remove")) && count == 2) {
        bool adding = IsWord(word, L"add");
        // Removing takes the short "@" id as shown by the listing, so EntryString has to find the
        // full stored entry first. Adding passes the id as typed.
        bool ok = adding ? PlvTabs::AddEntry(args[1]) : PlvTabs::RemoveEntry(EntryString(args[1]));
        Print("%s=%s count=%d", adding ? "add" : "remove", ok ? "ok" : "no",
              static_cast<int>(PlvTabs::ReadEntries().size()));
        return ok ? 0 : 1;
    }
    if (IsWord(word, L"reset") && count == 1) {
        bool ok = PlvTabs::Reset();
        Print("reset=%s count=%d", ok ? "ok" : "failed", static_cast<int>(PlvTabs::ReadEntries().size()));
        return ok ? 0 : 1;
    }
    if (IsWord(word, L"strip"))
        return TabsStrip(args);
    if (IsWord(word, L"move"))
        return TabsMove(args);
    if (IsWord(word, L"dropat"))
        return TabsDropAt(args);
    if (IsWord(word, L"drop") && count == 4) {
        int slot = 0;
        if (!ParseInt(args[2], slot))
            return Usage();
        int code = PlvTabs::MoveEntryToSlot(EntryString(args[1]), {slot, ModeOf(args[3])});
        Print("result=%s positions=%s", EditWord(code, false), Ascii(SlotPositions()).c_str());
        return EditExit(code);
    }
    if (IsWord(word, L"swap") && count == 3) {
        // The second argument is true for "left"; another word gives false and raises no error.
        int code = PlvTabs::SwapWithNeighbour(EntryString(args[1]), IsWord(args[2], L"left"));
        Print("result=%s positions=%s", EditWord(code, false), Ascii(SlotPositions()).c_str());
        return EditExit(code);
    }
    if (IsWord(word, L"item"))
        return TabsItem(args);
    if (IsWord(word, L"cut"))
        return TabsCut(args);
    return Usage();
}

} // namespace PlvTest
