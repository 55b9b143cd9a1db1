// The search with its names folded once gives, at every keystroke, exactly the hits of a search
// from scratch: same items, names, flags and order, whether the text grows, shrinks or changes in
// the middle, and whatever tree arrived in between.
#include "search/Matcher.h"
#include "search/SettingsItems.h"

#include "Support.h"
#include "TreeFixture.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <functional>
#include <memory>
#include <random>
#include <utility>

namespace {

using PlvSearch::NameIndex;
using PlvSearch::SearchRoot;
using PlvTestSupport::Printable;
using PlvSearchFixture::Entry;
using PlvSearchFixture::Folder;

// A menu with what makes matching hard: names shared across folders, one file reached under two
// names and two letter cases, letters outside A to Z, wildcard characters inside names, group
// rows, a collection and the left panel.
ProgramsTree FixtureTree()
{
    ProgramsTree tree;
    tree.root.name = L"Programs";
    tree.root.isFolder = true;
    ListItem group = Folder(L"Office group", {Entry(L"Office Writer")});
    group.groupId = L"1";
    tree.root.children = {
        Folder(L"Alpha", {Entry(L"Help", L"C:\\A\\Help.lnk"), Entry(L"Notepad++", L"C:\\A\\np.lnk"),
                          Entry(L"Foo", L"C:\\Same.lnk"), Entry(L"Ärger Éditeur", L"C:\\A\\e.lnk")}),
        Folder(L"Beta", {Entry(L"Help", L"C:\\B\\Help.lnk"), Entry(L"Foobar", L"C:\\SAME.LNK"),
                         Entry(L"éditeur ärger", L"C:\\B\\e.lnk"), Entry(L"Password", L"C:\\B\\pw.lnk"),
                         Folder(L"", {Entry(L"Help", L"C:\\B\\X\\Help.lnk")})}),
        Entry(L"Help", L"C:\\Help.lnk"),
        Entry(L"Office Word", L"C:\\w.lnk"),
        Entry(L"Wordpad", L"C:\\wp.lnk"),
        Entry(L"a*z and a?z", L"C:\\az.lnk"),
        Entry(L"Nose (x64)", L"C:\\nose.lnk"),
        Entry(L"STRASSE straße", L"C:\\s.lnk"),
        group,
    };
    tree.hidden.isFolder = true;
    tree.hidden.children.push_back(Entry(L"Hidden Editor", L"c:\\apps\\editor.lnk"));
    tree.collectionTrees.push_back(Folder(L"Kit", {Entry(L"Tool", L"C:\\K\\Tool.lnk"), Entry(L"Help")}));
    return tree;
}

std::vector<ListItem> FixtureLeft()
{
    return {Entry(L"Tool", L"C:\\L\\Tool.lnk"), Entry(L"My Editor", L"C:\\APPS\\EDITOR.LNK"),
            Entry(L"Foo left", L"c:\\same.lnk")};
}

// Every field of every hit, so that a difference shows which hit and what.
std::vector<std::wstring> Described(const std::vector<SearchHit>& hits)
{
    std::vector<std::wstring> lines;
    for (const SearchHit& hit : hits) {
        lines.push_back(hit.name + L" | " + (hit.item ? hit.item->path : L"-") + L" | " +
                        (hit.atWordStart ? L"word" : L"inside") + L" | " + hit.rootName + L" | " +
                        std::to_wstring(hit.rootKind));
    }
    return lines;
}

// One keystroke: the index against a search from scratch over the same roots.
void ExpectSame(NameIndex& index, const std::vector<SearchRoot>& roots, int32_t mode, const std::wstring& text)
{
    bool invalid = true, invalidScratch = true;
    std::vector<SearchHit> fast = index.Match(mode, text, &invalid);
    std::vector<SearchHit> scratch = PlvSearch::Match(roots, mode, text, &invalidScratch);
    EXPECT_EQ(Described(fast), Described(scratch)) << "mode " << mode << " text " << Printable(text);
    EXPECT_EQ(invalid, invalidScratch) << "mode " << mode << " text " << Printable(text);
    for (size_t i = 0; i < fast.size() && i < scratch.size(); i++)
        EXPECT_EQ(fast[i].item, scratch[i].item) << "the same item, not an equal one";
}

TEST(NameIndex, EveryPrefixOfEveryQueryGivesTheHitsOfASearchFromScratch)
{
    ProgramsTree tree = FixtureTree();
    ListItem leftRoot;
    std::vector<SearchRoot> roots = PlvSearch::SearchRoots(leftRoot, &tree, FixtureLeft());
    const wchar_t* const queries[] = {L"help",        L"notepad++", L"foobar",    L"word",  L"a*z",     L"a?z",
                                      L"no?e",        L"*",         L"**e",       L"*e*p",  L"ÄRGER",   L"éditeur",
                                      L"ÉDITEUR",     L"straße",    L"(x64)",     L"(x",    L"office",  L"tool",
                                      L"editor",      L"o",         L"?",         L"??",    L" ",       L"e r"};
    for (int32_t mode : {PlvSearch::ModeWildcards, PlvSearch::ModePlainText, PlvSearch::ModeRegex, 7}) {
        // One index for the whole run: each query starts where the last one ended, so the text
        // also shrinks and changes whole between them.
        NameIndex index;
        index.Build(roots);
        for (const wchar_t* query : queries) {
            std::wstring typed;
            for (const wchar_t* c = query; *c; c++) {
                typed += *c;
                ExpectSame(index, roots, mode, typed);
            }
        }
    }
}

TEST(NameIndex, OnlyAGrowingTextInPlainTextOrWildcardsTriesTheLastMatchesAlone)
{
    ProgramsTree tree = FixtureTree();
    ListItem leftRoot;
    std::vector<SearchRoot> roots = PlvSearch::SearchRoots(leftRoot, &tree, FixtureLeft());
    struct Step {
        int32_t mode;
        const wchar_t* text;
        bool narrowed;
    };
    const Step steps[] = {
        {1, L"e", false},        // the first text tries everything
        {1, L"ed", true},        // one letter more
        {1, L"edi", true},
        {1, L"ed", false},       // shrinks
        {1, L"éd", false},       // changed in the middle
        {1, L"xéd", true},       // grows at the front: the last text still lies inside it
        {1, L"xéd", true},       // the same text again
        {1, L"", false},         // empty: nothing, and nothing to narrow from
        {1, L"o", false},
        {0, L"o", false},        // another mode
        {0, L"o*", true},
        {0, L"o*d", true},
        {0, L"o?d", false},      // a star replaced
        {0, L"*", false},
        {0, L"*a", false},       // stars alone may match nothing where the new text matches
        {0, L"*ab", true},
        {2, L"a", false},        // an expression may match more as it grows
        {2, L"a|b", false},
        {2, L"a|b(", false},     // invalid
        {1, L"a|b(", false},
        {1, L"a|b(c", true},
    };
    NameIndex index;
    index.Build(roots);
    for (const Step& step : steps) {
        ExpectSame(index, roots, step.mode, step.text);
        EXPECT_EQ(index.LastNarrowed(), step.narrowed) << "mode " << step.mode << " text " << Printable(step.text);
    }
    // A pattern over the length cap is invalid, after a valid one and before a shorter one.
    std::wstring longText(PlvSearch::MaxPatternLength, L'e');
    ExpectSame(index, roots, PlvSearch::ModeWildcards, longText);
    ExpectSame(index, roots, PlvSearch::ModeWildcards, longText + L"e");
    ExpectSame(index, roots, PlvSearch::ModeWildcards, L"e");
}

// The search box completes to the first name from a place on: the index finds the one a walk over the
// names as they stand finds, from every place, before and after the keystroke's search narrowed to the
// last text's matches, with texts that grow, shrink, change and are invalid; and it leaves the last text
// to the next search.
TEST(NameIndex, TheFirstMatchFromAPlaceIsTheOneAWalkOverTheNamesFinds)
{
    ProgramsTree tree = FixtureTree();
    ListItem leftRoot;
    std::vector<SearchRoot> roots = PlvSearch::SearchRoots(leftRoot, &tree, FixtureLeft());
    std::vector<const ListItem*> names;
    PlvSearch::AllNameItems(roots, names);
    const int32_t count = static_cast<int32_t>(names.size());
    const wchar_t* const queries[] = {L"help", L"foo", L"ed", L"éd", L"xyz", L"a?z", L"*e*p", L"ÄRGER", L"(x",
                                      L"tool", L"o", L"e r", L"zzz", L"a|b(", L"straße"};
    for (int32_t mode : {PlvSearch::ModeWildcards, PlvSearch::ModePlainText, PlvSearch::ModeRegex}) {
        for (bool searchedFirst : {false, true}) {
            NameIndex index;
            index.Build(roots);
            for (const wchar_t* query : queries) {
                std::wstring typed;
                for (const wchar_t* c = query; *c; c++) {
                    typed += *c;
                    if (searchedFirst)
                        (void)index.Find(mode, typed);
                    for (int32_t start : {-1, 0, 1, count / 2, count - 1, count}) {
                        bool invalid = false, invalidWalk = false;
                        EXPECT_EQ(index.FirstMatch(mode, typed, start, &invalid),
                                  PlvSearch::FindInItems(names, mode, typed, start, &invalidWalk))
                            << "mode " << mode << " text " << Printable(typed) << " from " << start;
                        EXPECT_EQ(invalid, invalidWalk) << "mode " << mode << " text " << Printable(typed);
                    }
                    if (!searchedFirst)
                        (void)index.Find(mode, typed);
                }
            }
        }
    }
    NameIndex index;
    index.Build(roots);
    (void)index.Find(PlvSearch::ModePlainText, L"e");
    EXPECT_EQ(index.FirstMatch(PlvSearch::ModePlainText, L"q", 0), -1);
    EXPECT_EQ(index.FirstMatch(PlvSearch::ModePlainText, L"", 0), -1);
    ExpectSame(index, roots, PlvSearch::ModePlainText, L"ed");
    EXPECT_TRUE(index.LastNarrowed());
    EXPECT_EQ(NameIndex().FirstMatch(PlvSearch::ModePlainText, L"e", 0), -1);
}

TEST(NameIndex, AnEntryKeptOutByTheSameFileComesBackWhenThatOneStopsMatching)
{
    // "Foo" and "Foobar" are one file: "foo" shows the first only, "foob" must show the second,
    // which was never a hit of "foo".
    ProgramsTree tree = FixtureTree();
    ListItem leftRoot;
    std::vector<SearchRoot> roots = PlvSearch::SearchRoots(leftRoot, &tree, FixtureLeft());
    NameIndex index;
    index.Build(roots);
    std::vector<SearchHit> foo = index.Match(PlvSearch::ModePlainText, L"foo");
    std::vector<SearchHit> foob = index.Match(PlvSearch::ModePlainText, L"foob");
    EXPECT_TRUE(index.LastNarrowed());
    ASSERT_EQ(foo.size(), 1u);
    EXPECT_EQ(foo[0].name, L"Foo");
    ASSERT_EQ(foob.size(), 1u);
    EXPECT_EQ(foob[0].name, L"Foobar");
    // The left panel's copy of the same file, in other letter cases, is found only when both
    // programs tree entries stop matching.
    std::vector<SearchHit> left = index.Match(PlvSearch::ModePlainText, L"foo l");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rootKind, 2);
}

TEST(NameIndex, ANewTreeBetweenKeystrokesIsSearchedWhole)
{
    ProgramsTree first = FixtureTree();
    ListItem leftRoot;
    std::vector<SearchRoot> roots = PlvSearch::SearchRoots(leftRoot, &first, {});
    NameIndex index;
    index.Build(roots);
    ExpectSame(index, roots, PlvSearch::ModePlainText, L"no");

    // The new tree has a name that matches "not" and none that matched "no" before.
    ProgramsTree second;
    second.root.name = L"Programs";
    second.root.isFolder = true;
    second.root.children = {Entry(L"Nothing new", L"C:\\N.lnk"), Folder(L"Gamma", {Entry(L"Notes", L"C:\\G.lnk")})};
    ListItem secondLeft;
    std::vector<SearchRoot> secondRoots = PlvSearch::SearchRoots(secondLeft, &second, {});
    index.Build(secondRoots);
    EXPECT_EQ(index.Size(), 3u);
    ExpectSame(index, secondRoots, PlvSearch::ModePlainText, L"not");
    EXPECT_FALSE(index.LastNarrowed());
    EXPECT_EQ(index.Match(PlvSearch::ModePlainText, L"not").size(), 2u);

    index.Clear();
    EXPECT_EQ(index.Size(), 0u);
    EXPECT_TRUE(index.Match(PlvSearch::ModePlainText, L"not").empty());
}

TEST(NameIndex, RandomMenusAndEditsMatchASearchFromScratch)
{
    // Names made of fragments that share letters, cases, accents and wildcard characters, in
    // folders with shared names and shared files; texts typed, deleted and edited at random.
    const wchar_t* const fragments[] = {L"ab", L"Ab", L"ba", L"é", L"É", L"ß", L" ", L"-", L"x", L"?", L"*",
                                     L"no", L"No", L"te", L"pad", L"ä", L"Ä", L"1", L".", L"("};
    const wchar_t* const typed[] = {L"a", L"b", L"é", L"É", L"*", L"?", L" ", L"n", L"o", L"x", L"ä", L"("};
    std::mt19937 random(20);
    auto pick = [&](auto& table) { return std::wstring(table[random() % std::size(table)]); };
    for (int menu = 0; menu < 6; menu++) {
        ProgramsTree tree;
        tree.root.name = L"Programs";
        tree.root.isFolder = true;
        for (int f = 0; f < 12; f++) {
            ListItem folder = Folder(f % 4 == 0 ? std::wstring() : pick(fragments) + pick(fragments), {});
            folder.path = L"C:\\F" + std::to_wstring(f);
            for (int i = 0; i < 15; i++) {
                std::wstring name = pick(fragments) + pick(fragments) + pick(fragments);
                // Some files are reached twice.
                folder.children.push_back(Entry(name, L"C:\\P" + std::to_wstring(random() % 120) + L".lnk"));
            }
            tree.root.children.push_back(std::move(folder));
        }
        tree.collectionTrees.push_back(Folder(L"Set", {Entry(L"ab no", L"C:\\P1.lnk"), Entry(L"Ab")}));
        ListItem leftRoot;
        std::vector<SearchRoot> roots = PlvSearch::SearchRoots(leftRoot, &tree, {Entry(L"abba", L"c:\\p2.LNK")});
        for (int32_t mode : {PlvSearch::ModeWildcards, PlvSearch::ModePlainText}) {
            NameIndex index;
            index.Build(roots);
            std::wstring text;
            for (int step = 0; step < 60; step++) {
                const unsigned action = random() % 10;
                if (action < 6 || text.empty())
                    text += pick(typed);
                else if (action < 8)
                    text.pop_back();
                else
                    text.insert(random() % (text.size() + 1), pick(typed));
                ExpectSame(index, roots, mode, text);
            }
        }
    }
}

TEST(NameIndex, AWordStartFollowsWhatTheLibraryCallsNeitherLetterNorDigit)
{
    // Every unit below 0x80, and a few above, before the match: the word-start flag is what
    // iswalnum says of it.
    std::vector<wchar_t> before;
    for (wchar_t c = 1; c < 0x80; c++)
        before.push_back(c);
    for (wchar_t c : {L'\u00AA', L'\u00B2', L'\u00C9', L'\u00D7', L'\u00E9', L'\u0416', L'\u3000'})
        before.push_back(c);
    ListItem root;
    root.isFolder = true;
    for (size_t i = 0; i < before.size(); i++)
        root.children.push_back(Entry(std::wstring(1, before[i]) + L"qz", L"C:\\W" + std::to_wstring(i)));
    NameIndex index;
    index.Build({SearchRoot{&root, std::wstring(), 0}});
    std::vector<SearchHit> hits = index.Match(PlvSearch::ModePlainText, L"qz");
    ASSERT_EQ(hits.size(), before.size());
    for (const SearchHit& hit : hits) {
        const wchar_t c = hit.item->name[0];
        EXPECT_EQ(hit.atWordStart, !std::iswalnum(c)) << "unit " << static_cast<int>(c);
    }
}

TEST(NameIndex, AWordStartFarIntoALongNameIsReadFromTheNameItself)
{
    // The first places of a name answer from a mask made with the folded name; the places past it
    // read the name: a match on either side of that edge has the flag of a search from scratch.
    ListItem root;
    root.isFolder = true;
    std::vector<std::pair<size_t, wchar_t>> placed;
    for (size_t place : {1u, 62u, 63u, 64u, 65u, 130u}) {
        for (wchar_t before : {L' ', L'a', L'-', L'7', L'\u00C9', L'\u3000'}) {
            std::wstring name = std::wstring(place - 1, L'x') + before + L"qz tail";
            root.children.push_back(Entry(name, L"C:\\Long" + std::to_wstring(placed.size())));
            placed.emplace_back(place, before);
        }
    }
    std::vector<SearchRoot> roots = {SearchRoot{&root, std::wstring(), 0}};
    NameIndex index;
    index.Build(roots);
    for (int32_t mode : {PlvSearch::ModeWildcards, PlvSearch::ModePlainText}) {
        for (const wchar_t* text : {L"qz", L"q?", L"qz*l", L"QZ T"})
            ExpectSame(index, roots, mode, text);
    }
    std::vector<SearchHit> hits = index.Match(PlvSearch::ModePlainText, L"qz");
    ASSERT_EQ(hits.size(), placed.size());
    for (const SearchHit& hit : hits) {
        const size_t at = hit.item->name.find(L"qz");
        EXPECT_EQ(hit.atWordStart, !std::iswalnum(hit.item->name[at - 1]))
            << "place " << at << " after unit " << static_cast<int>(hit.item->name[at - 1]);
    }
}

TEST(NameIndex, AHitListReadInAnyOrderGivesTheHitsOfAFullMatch)
{
    ProgramsTree tree = FixtureTree();
    ListItem leftRoot;
    std::vector<SearchRoot> roots = PlvSearch::SearchRoots(leftRoot, &tree, FixtureLeft());
    NameIndex index;
    index.Build(roots);
    for (int32_t mode : {PlvSearch::ModeWildcards, PlvSearch::ModePlainText, PlvSearch::ModeRegex}) {
        for (const wchar_t* text : {L"help", L"e", L"foo", L"*r", L"zzz"}) {
            std::vector<SearchHit> scratch = PlvSearch::Match(roots, mode, text);
            PlvSearch::HitList list = index.Find(mode, text);
            ASSERT_EQ(list.Size(), scratch.size()) << "mode " << mode << " text " << Printable(text);
            // From the last to the first: a hit is named from its place, not from the one read before.
            std::vector<SearchHit> read(list.Size());
            for (size_t i = list.Size(); i-- > 0;) {
                read[i] = list.Hit(i);
                EXPECT_EQ(list.Item(i), scratch[i].item);
                EXPECT_EQ(list.Name(i), scratch[i].name);
            }
            EXPECT_EQ(Described(read), Described(scratch)) << "mode " << mode << " text " << Printable(text);
        }
    }
}

// The index a worker builds over copies of the tree and of the left panel's entries, taken by the
// index of the real ones: the hits of a search from scratch over the real roots, the items theirs;
// roots that walk to another name, path or telling folder are refused and change nothing.
TEST(NameIndex, AnIndexBuiltOverCopiesIsTakenForTheRootsItWasCopiedFrom)
{
    ProgramsTree tree = FixtureTree();
    ListItem leftRoot;
    const std::vector<SearchRoot> roots = PlvSearch::SearchRoots(leftRoot, &tree, FixtureLeft());
    struct Copies {
        ProgramsTree tree;
        ListItem leftRoot;
    };
    auto builtOverCopies = [&] {
        auto copy = std::make_unique<Copies>(Copies{tree, ListItem()});
        NameIndex built;
        built.Build(PlvSearch::SearchRoots(copy->leftRoot, &copy->tree, FixtureLeft()));
        // The copies go before the taking is over: taken, the index reads no copy (a search below
        // compares the items themselves).
        return std::make_pair(std::move(copy), std::move(built));
    };

    NameIndex index;
    index.Build(roots);
    PlvSearch::HitList before = index.Find(PlvSearch::ModePlainText, L"help");
    ASSERT_GT(before.Size(), 0u);
    auto [copy, built] = builtOverCopies();
    ASSERT_TRUE(index.TakeFrom(built, roots));
    copy.reset();
    EXPECT_EQ(built.Size(), 0u);
    EXPECT_FALSE(before.Valid()) << "hit lists of before go stale";
    for (int32_t mode : {PlvSearch::ModeWildcards, PlvSearch::ModePlainText, PlvSearch::ModeRegex}) {
        for (const wchar_t* text : {L"help", L"editor", L"tool", L"a*z", L"ärger", L"foo", L"o"})
            ExpectSame(index, roots, mode, text);
    }

    struct Change {
        const char* what;
        std::function<void(ProgramsTree&, std::vector<ListItem>&)> make;
    };
    const Change changes[] = {
        {"a name", [](ProgramsTree& t, std::vector<ListItem>&) { t.root.children[2].name = L"Help me"; }},
        {"a path", [](ProgramsTree& t, std::vector<ListItem>&) { t.root.children[2].path = L"C:\\Other.lnk"; }},
        {"a source", [](ProgramsTree& t, std::vector<ListItem>&) { t.root.children[2].sourcePaths = {L"C:\\S"}; }},
        {"a folder's name", [](ProgramsTree& t, std::vector<ListItem>&) { t.root.children[0].name = L"Alpha 2"; }},
        {"an entry more", [](ProgramsTree& t, std::vector<ListItem>&) { t.hidden.children.push_back(Entry(L"X")); }},
        {"an entry less", [](ProgramsTree&, std::vector<ListItem>& left) { left.pop_back(); }},
        {"a collection less", [](ProgramsTree& t, std::vector<ListItem>&) { t.collectionTrees.clear(); }},
    };
    for (const Change& change : changes) {
        ProgramsTree other = FixtureTree();
        std::vector<ListItem> otherLeftEntries = FixtureLeft();
        change.make(other, otherLeftEntries);
        ListItem otherLeft;
        const std::vector<SearchRoot> otherRoots = PlvSearch::SearchRoots(otherLeft, &other, otherLeftEntries);
        auto [otherCopy, otherBuilt] = builtOverCopies();
        PlvSearch::HitList kept = index.Find(PlvSearch::ModePlainText, L"help");
        EXPECT_FALSE(index.TakeFrom(otherBuilt, otherRoots)) << change.what;
        EXPECT_TRUE(kept.Valid()) << change.what;
        EXPECT_EQ(otherBuilt.Size(), index.Size()) << change.what << ": the refused index keeps its entries";
        ExpectSame(index, roots, PlvSearch::ModePlainText, L"help");
    }
}

// The left panel's rows are shared with the worker that builds the index, the last root: taken, its rows'
// entries and the search box's names stay as built and the tree's are pointed at the shown tree, the hits
// those of a search from scratch. A panel of 200,000 rows is taken in the time one of 200 is: the window's
// thread took a tenth of a second over a hundred thousand rows, walking and comparing each. A left root
// that is not the one built is refused.
TEST(NameIndex, TheLeftPanelsRowsSharedWithTheBuildAreTakenAsTheyAre)
{
    ProgramsTree tree = FixtureTree();
    for (int i = 0; i < 2000; i++)
        tree.hidden.children.push_back(
            Entry(L"Hidden " + std::to_wstring(i), L"C:\\H\\" + std::to_wstring(i) + L".lnk"));
    auto leftRows = [](int count) {
        auto left = std::make_shared<ListItem>();
        left->isFolder = true;
        for (int i = 0; i < count; i++)
            left->children.push_back(
                Entry(L"Row " + std::to_wstring(i % 997), L"C:\\R\\" + std::to_wstring(i) + L".exe"));
        return left;
    };
    // What a worker hands over: the index and the names over its copy of the tree and the shared rows.
    struct Built {
        std::unique_ptr<ProgramsTree> copy;
        NameIndex index;
        std::vector<const ListItem*> names;
    };
    auto build = [&](const ListItem* left) {
        Built built{std::make_unique<ProgramsTree>(tree), NameIndex(), {}};
        const std::vector<SearchRoot> roots = PlvSearch::SearchRoots(built.copy.get(), left);
        built.index.Build(roots);
        PlvSearch::AllNameItems(roots, built.names);
        return built;
    };

    const std::shared_ptr<ListItem> few = leftRows(3);
    const std::vector<SearchRoot> roots = PlvSearch::SearchRoots(&tree, few.get());
    NameIndex index;
    Built built = build(few.get());
    ASSERT_TRUE(index.TakeFrom(built.index, roots, 1, &built.names));
    built.copy.reset();
    std::vector<const ListItem*> walked;
    PlvSearch::AllNameItems(roots, walked);
    EXPECT_EQ(built.names, walked) << "the names point at the shown tree and the shared rows";
    for (int32_t mode : {PlvSearch::ModeWildcards, PlvSearch::ModePlainText, PlvSearch::ModeRegex}) {
        for (const wchar_t* text : {L"help", L"row 1", L"tool", L"a*z", L"hidden 19", L"o"})
            ExpectSame(index, roots, mode, text);
    }

    // Other rows than those built, though the same: refused, and the index kept.
    const std::shared_ptr<ListItem> same = leftRows(3);
    Built other = build(few.get());
    EXPECT_FALSE(index.TakeFrom(other.index, PlvSearch::SearchRoots(&tree, same.get()), 1, &other.names));
    ExpectSame(index, roots, PlvSearch::ModePlainText, L"help");

    auto taking = [&](int rows) {
        const std::shared_ptr<ListItem> left = leftRows(rows);
        const std::vector<SearchRoot> shown = PlvSearch::SearchRoots(&tree, left.get());
        double least = 0;
        for (int run = 0; run < 5; run++) {
            Built made = build(left.get());
            NameIndex taker;
            const double ms =
                PlvTestSupport::ElapsedMs([&] { EXPECT_TRUE(taker.TakeFrom(made.index, shown, 1, &made.names)); });
            least = run == 0 ? ms : std::min(least, ms);
        }
        return least;
    };
    const double small = taking(200);
    const double large = taking(200000);
    EXPECT_LT(large, 4 * small) << "200 rows: " << small << " ms, 200,000 rows: " << large << " ms";
}

TEST(NameIndex, AHitListOfAnIndexBuiltAgainOrClearedGivesNothing)
{
    ProgramsTree tree = FixtureTree();
    ListItem leftRoot;
    std::vector<SearchRoot> roots = PlvSearch::SearchRoots(leftRoot, &tree, {});
    NameIndex index;
    index.Build(roots);
    PlvSearch::HitList before = index.Find(PlvSearch::ModePlainText, L"help");
    ASSERT_GT(before.Size(), 0u);
    EXPECT_TRUE(before.Valid());
    index.Build(roots);
    PlvSearch::HitList after = index.Find(PlvSearch::ModePlainText, L"help");
    EXPECT_TRUE(after.Valid());
    EXPECT_FALSE(before.Valid()) << "its entries may be gone with the old tree";
    EXPECT_EQ(before.Item(0), nullptr);
    EXPECT_EQ(before.Name(0), L"");
    EXPECT_EQ(before.Hit(0).item, nullptr);
    index.Clear();
    EXPECT_FALSE(after.Valid());
    EXPECT_EQ(after.Item(0), nullptr);
    EXPECT_FALSE(PlvSearch::HitList().Valid());
}

TEST(NameIndex, TheKeptSettingsMatchAsTheirListDid)
{
    // The settings' search before its names were folded once: the matcher over an unnamed
    // folder holding the kept entries.
    std::vector<ListItem> kept;
    const wchar_t* const names[] = {L"Change display settings", L"Display", L"Adjust screen resolution",
                                    L"Display",                 L"Ändern",  L"Uninstall a program",
                                    L"Sound",                   L"Mouse",   L"View devices and printers"};
    for (size_t i = 0; i < std::size(names); i++) {
        ListItem item = Entry(names[i], PlvSearch::SettingPathPrefix + std::to_wstring(i));
        item.note = L"Settings";
        kept.push_back(item);
    }
    ListItem group = Entry(L"Display group");
    group.groupId = L"g";
    kept.push_back(group);
    ListItem folder;
    folder.isFolder = true;
    folder.children = kept;
    PlvSearch::KeptSettingsSearch search(kept);
    for (int32_t mode : {PlvSearch::ModeWildcards, PlvSearch::ModePlainText, PlvSearch::ModeRegex}) {
        for (const wchar_t* query : {L"display", L"dis*s", L"änd", L"s", L"?o", L"so"}) {
            std::wstring text;
            for (const wchar_t* c = query; *c; c++) {
                text += *c;
                std::vector<SearchHit> scratch = PlvSearch::MatchTree(&folder, mode, text);
                std::vector<ListItem> fast = search.Match(mode, text, 4);
                ASSERT_EQ(fast.size(), std::min<size_t>(scratch.size(), 4)) << Printable(text);
                for (size_t i = 0; i < fast.size(); i++) {
                    EXPECT_EQ(fast[i].name, scratch[i].name) << Printable(text);
                    EXPECT_EQ(fast[i].path, scratch[i].item->path) << Printable(text);
                    EXPECT_EQ(fast[i].note, L"Settings");
                }
            }
        }
    }
    EXPECT_TRUE(search.Match(PlvSearch::ModePlainText, L"", 8).empty());
    EXPECT_TRUE(search.Match(PlvSearch::ModePlainText, L"display", 0).empty());
}

} // namespace
