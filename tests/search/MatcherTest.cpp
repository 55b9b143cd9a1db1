#include "search/Matcher.h"

#include "Support.h"
#include "TreeFixture.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>

namespace {

using PlvSearch::Match;
using PlvSearch::SearchRoot;
using PlvSearchFixture::Entry;
using PlvSearchFixture::Folder;

ListItem Programs(std::vector<ListItem> children)
{
    ListItem root;
    root.name = L"Programs";
    root.isFolder = true;
    root.children = std::move(children);
    return root;
}

std::vector<std::wstring> Names(const std::vector<SearchHit>& hits)
{
    std::vector<std::wstring> names;
    for (const SearchHit& hit : hits)
        names.push_back(hit.name);
    return names;
}

// What the regular expression of a wildcard pattern finds: the matches the iterator steps
// through, the empty ones left out.
std::vector<std::pair<size_t, size_t>> RegexMatches(const std::wstring& pattern, const std::wstring& text)
{
    std::wregex regex(PlvSearch::WildcardToRegex(pattern), std::regex_constants::ECMAScript | std::regex_constants::icase);
    std::vector<std::pair<size_t, size_t>> matches;
    for (std::wsregex_iterator it(text.begin(), text.end(), regex), last; it != last; ++it) {
        if (it->length(0) > 0)
            matches.emplace_back(static_cast<size_t>(it->position(0)),
                                 static_cast<size_t>(it->position(0) + it->length(0)));
    }
    return matches;
}

TEST(Matcher, WildcardsFindTheSameMatchesAsTheirRegularExpression)
{
    // Random names and patterns over a small alphabet that holds what makes the difference:
    // letters in both cases (also beyond A-Z), line terminators that "." does not cross,
    // characters that the regular expression escapes, and both wildcards.
    const std::wstring wideText = L"aAbB .+\n\r\x2028\x00E9\x00C9(", widePattern = L"aAbB .+\n\x00E9(**??";
    const std::wstring narrowText = L"aAb\n", narrowPattern = L"aAb**??";
    std::mt19937 random(20240611);
    int compared = 0;
    for (int round = 0; round < 30000; round++) {
        const std::wstring& textUnits = round % 2 ? wideText : narrowText;
        const std::wstring& patternUnits = round % 2 ? widePattern : narrowPattern;
        std::wstring text, pattern;
        size_t textLength = random() % 14, patternLength = 1 + random() % 7;
        for (size_t i = 0; i < textLength; i++)
            text += textUnits[random() % textUnits.size()];
        for (size_t i = 0; i < patternLength; i++)
            pattern += patternUnits[random() % patternUnits.size()];
        std::vector<std::pair<size_t, size_t>> ours;
        ASSERT_TRUE(PlvSearch::WildcardMatches(pattern, text, ours));
        ASSERT_EQ(ours, RegexMatches(pattern, text)) << "pattern " << testing::PrintToString(pattern) << " text "
                                                      << testing::PrintToString(text);
        compared += ours.empty() ? 0 : 1;
    }
    EXPECT_GT(compared, 8000); // enough of the cases matched at all
}

TEST(Matcher, WildcardMatchesOfHandPickedCases)
{
    struct Case {
        const wchar_t* pattern;
        const wchar_t* text;
        std::vector<std::pair<size_t, size_t>> matches;
    };
    const Case cases[] = {
        {L"*", L"ab\ncd", {{0, 2}, {3, 5}}},          // a star does not cross a line break
        {L"a*b", L"xaxbxab", {{1, 7}}},               // the star is greedy: one long match
        {L"a?", L"aaaaa", {{0, 2}, {2, 4}}},          // successive, not overlapping
        {L"*b", L"ab\nab", {{0, 2}, {3, 5}}},
        {L"A*", L"xa", {{1, 2}}},                     // case-insensitive
        {L"a+b", L"aab a+b", {{4, 7}}},              // "+" is literal
        {L"?", L"\r", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<size_t, size_t>> ours;
        ASSERT_TRUE(PlvSearch::WildcardMatches(c.pattern, c.text, ours));
        EXPECT_EQ(ours, c.matches) << testing::PrintToString(std::wstring(c.pattern));
        EXPECT_EQ(ours, RegexMatches(c.pattern, c.text)) << testing::PrintToString(std::wstring(c.pattern));
    }
}

TEST(Matcher, ManyStarsStayWithinOneFrame)
{
    std::wstring pattern;
    for (int i = 0; i < 40; i++)
        pattern += L"a*";
    // Names full of a's that come just short of forty: the worst for a backtracking engine.
    ListItem root = Programs({});
    for (int i = 0; i < 2000; i++) {
        std::wstring name = L"Banana Aardvark Catalogue Alabama Panorama Savanna " + std::to_wstring(i);
        root.children.push_back(Entry(name));
    }
    root.children[1234].name = std::wstring(40, L'a') + L" Forty";
    std::vector<SearchHit> hits;
    const double starred = PlvTestSupport::LeastMs([&] { hits = PlvSearch::MatchTree(&root, PlvSearch::ModeWildcards, pattern); });
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].name, std::wstring(40, L'a') + L" Forty");
    // Beside a pattern as long without a star, timed the same way: stars a match tries every split of
    // cost that many times more names' worth of steps, far past any frame, where a match that walks
    // each name once spends a few times as much.
    const std::wstring starless(pattern.size(), L'a');
    const double plain = PlvTestSupport::LeastMs([&] { hits = PlvSearch::MatchTree(&root, PlvSearch::ModeWildcards, starless); });
    EXPECT_TRUE(hits.empty());
    EXPECT_LT(starred, 20.0 * plain) << starred << " ms with the stars, " << plain << " ms without";
}

TEST(Matcher, PatternsAboveTheCapAreInvalid)
{
    ListItem root = Programs({Entry(std::wstring(300, L'a'))});
    bool invalid = false;
    EXPECT_EQ(PlvSearch::MatchTree(&root, PlvSearch::ModeWildcards, std::wstring(256, L'a'), &invalid).size(), 1u);
    EXPECT_FALSE(invalid);
    for (int mode : {PlvSearch::ModeWildcards, PlvSearch::ModeRegex}) {
        EXPECT_TRUE(PlvSearch::MatchTree(&root, mode, std::wstring(257, L'a'), &invalid).empty());
        EXPECT_TRUE(invalid) << mode;
        EXPECT_EQ(PlvSearch::FindInList({root.children[0].name}, mode, std::wstring(257, L'a'), 0, &invalid), -1);
        EXPECT_TRUE(invalid) << mode;
    }
    // Plain text costs no more for a long text: it is searched as it is.
    EXPECT_EQ(PlvSearch::MatchTree(&root, PlvSearch::ModePlainText, std::wstring(300, L'a'), &invalid).size(), 1u);
    EXPECT_FALSE(invalid);
}

TEST(Matcher, ModesAndTheirEdges)
{
    ListItem root = Programs({Entry(L"Notepad"), Entry(L"Nose"), Entry(L"Notepad++"), Entry(L"a+b"), Entry(L"aab"),
                              Entry(L"Zebra"), Entry(L"\x00C9t\x00E9"), Entry(L"Paint (")});
    struct Case {
        int mode;
        const wchar_t* pattern;
        std::vector<std::wstring> names; // in the matcher's order
        bool invalid;
    };
    const Case cases[] = {
        {0, L"no?e", {L"Nose", L"Notepad", L"Notepad++"}, false},
        {0, L"note", {L"Notepad", L"Notepad++"}, false},
        {0, L"a+b", {L"a+b"}, false},
        {0, L"(", {L"Paint ("}, false},
        {1, L"(", {L"Paint ("}, false},
        {2, L"(", {}, true},
        {2, L"x*", {}, false},               // only ever the empty match
        {2, L"^no.e$", {L"Nose"}, false},
        {1, L"\x00E9t\x00E9", {}, false},    // lower-casing folds A to Z only
        {1, L"\x00C9t\x00E9", {L"\x00C9t\x00E9"}, false},
        {1, L" note", {}, false},            // the pattern is not trimmed
        {0, L"", {}, false},
        {1, L"", {}, false},
        {2, L"", {}, false},
        {7, L"no?e", {L"Nose", L"Notepad", L"Notepad++"}, false}, // another mode counts as wildcards
    };
    for (const Case& c : cases) {
        bool invalid = !c.invalid;
        std::vector<SearchHit> hits = PlvSearch::MatchTree(&root, c.mode, c.pattern, &invalid);
        EXPECT_EQ(Names(hits), c.names) << c.mode << " " << testing::PrintToString(std::wstring(c.pattern));
        EXPECT_EQ(invalid, c.invalid) << c.mode << " " << testing::PrintToString(std::wstring(c.pattern));
    }
}

TEST(Matcher, OneStarMatchesEveryEntry)
{
    ListItem root = Programs({Entry(L"Notepad"), Entry(L"a+b"), Entry(L"\x00C9t\x00E9"), Entry(L"x")});
    EXPECT_EQ(PlvSearch::MatchTree(&root, PlvSearch::ModeWildcards, L"*").size(), 4u);
}

TEST(Matcher, WordStartHitsComeFirst)
{
    ListItem root = Programs({Entry(L"Password"), Entry(L"Wordpad"), Entry(L"Office Word"), Entry(L"Swords")});
    for (int mode : {PlvSearch::ModeWildcards, PlvSearch::ModePlainText, PlvSearch::ModeRegex}) {
        std::vector<SearchHit> hits = PlvSearch::MatchTree(&root, mode, L"WORD");
        ASSERT_EQ(hits.size(), 4u) << mode;
        EXPECT_EQ(Names(hits), (std::vector<std::wstring>{L"Office Word", L"Wordpad", L"Password", L"Swords"})) << mode;
        EXPECT_TRUE(hits[0].atWordStart);
        EXPECT_TRUE(hits[1].atWordStart);
        EXPECT_FALSE(hits[2].atWordStart);
    }
    // A later occurrence at a word start counts: "so" and "So" in "Sosso So".
    ListItem later = Programs({Entry(L"Xso So")});
    EXPECT_TRUE(PlvSearch::MatchTree(&later, PlvSearch::ModePlainText, L"so")[0].atWordStart);
    EXPECT_TRUE(PlvSearch::MatchTree(&later, PlvSearch::ModeWildcards, L"s?")[0].atWordStart);
}

TEST(Matcher, EqualNamesAreToldApartByTheirFolders)
{
    ListItem root = Programs({Folder(L"Alpha", {Entry(L"Help", L"C:\\A\\Help.lnk")}),
                              Folder(L"Beta", {Entry(L"Help", L"C:\\B\\Help.lnk")}), Entry(L"Help", L"C:\\Help.lnk")});
    std::vector<SearchHit> hits = PlvSearch::MatchTree(&root, PlvSearch::ModePlainText, L"help");
    EXPECT_EQ(Names(hits), (std::vector<std::wstring>{L"Help (Alpha)", L"Help (Beta)", L"Help (Programs)"}));
}

TEST(Matcher, RootsDropSecondAppearancesAndKeepTheirOrder)
{
    ListItem programs = Programs({Folder(L"Utilities", {Entry(L"Tool", L"C:\\U\\Tool.lnk")}),
                                  Entry(L"Editor", L"C:\\Apps\\Editor.lnk")});
    ListItem collection = Folder(L"Kit", {Entry(L"Tool", L"C:\\K\\Tool.lnk")});
    std::vector<ListItem> left = {Entry(L"Tool", L"C:\\L\\Tool.lnk"), Entry(L"My Editor", L"C:\\APPS\\EDITOR.LNK"),
                                  Entry(L"No path", L"")};
    left[2].path.clear();
    ProgramsTree tree;
    tree.root = programs;
    tree.hidden.isFolder = true;
    tree.hidden.children.push_back(Entry(L"Hidden Editor", L"c:\\apps\\editor.lnk"));
    tree.collectionTrees.push_back(collection);
    ListItem leftRoot;
    std::vector<SearchRoot> roots = PlvSearch::SearchRoots(leftRoot, &tree, left);
    ASSERT_EQ(roots.size(), 4u);
    EXPECT_EQ(roots[2].name, L"Kit");
    EXPECT_EQ(roots[2].kind, 1);
    EXPECT_EQ(roots[3].kind, 2);
    EXPECT_EQ(leftRoot.children.size(), 2u); // the row without a path is left out

    // The same file reached from the programs tree, the hidden entries and the left panel in
    // other letter cases: the programs tree's entry only.
    std::vector<SearchHit> editor = Match(roots, PlvSearch::ModePlainText, L"editor");
    ASSERT_EQ(editor.size(), 1u);
    EXPECT_EQ(editor[0].name, L"Editor");
    EXPECT_EQ(editor[0].rootKind, 0);

    // Tops of a collection and of the left panel have no folder: bare names, in root order,
    // after the hit told apart by its folder's name sorted before them.
    std::vector<SearchHit> tool = Match(roots, PlvSearch::ModePlainText, L"tool");
    EXPECT_EQ(Names(tool), (std::vector<std::wstring>{L"Tool", L"Tool", L"Tool (Utilities)"}));
    EXPECT_EQ(tool[0].rootName, L"Kit");
    EXPECT_EQ(tool[1].rootKind, 2);

    std::vector<std::wstring> names;
    PlvSearch::AllNames(roots, names);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Utilities", L"Tool", L"Editor", L"Hidden Editor", L"Tool", L"Tool",
                                                L"My Editor"}));
    ListItem untouched = Entry(L"kept");
    EXPECT_TRUE(PlvSearch::SearchRoots(untouched, nullptr, left).empty());
    EXPECT_EQ(untouched.name, L"kept");
}

TEST(Matcher, GroupRowsAndLinesAreNeverHits)
{
    ListItem group = Folder(L"Office group", {Entry(L"Office Writer")});
    group.groupId = L"1";
    ListItem line = Entry(L"Office line");
    line.kind = KindLine;
    ListItem root = Programs({group, line});
    // The group's member is found; the group row and the line are not.
    EXPECT_EQ(Names(PlvSearch::MatchTree(&root, PlvSearch::ModePlainText, L"office")),
              std::vector<std::wstring>{L"Office Writer"});
}

TEST(Matcher, FindInListWrapsFromTheStart)
{
    const std::vector<std::wstring> list = {L"alpha", L"beta", L"alpine"};
    EXPECT_EQ(PlvSearch::FindInList(list, PlvSearch::ModePlainText, L"al", 5), 0);  // start beyond: 0
    EXPECT_EQ(PlvSearch::FindInList(list, PlvSearch::ModePlainText, L"al", 2), 2);
    EXPECT_EQ(PlvSearch::FindInList(list, PlvSearch::ModePlainText, L"al", 1), 2);
    EXPECT_EQ(PlvSearch::FindInList(list, PlvSearch::ModeWildcards, L"b*a", 2), 1); // 2, 0, 1
    EXPECT_EQ(PlvSearch::FindInList(list, PlvSearch::ModeWildcards, L"b*a", -3), 1);
    EXPECT_EQ(PlvSearch::FindInList(list, PlvSearch::ModeRegex, L"x*", 0), -1);
    EXPECT_EQ(PlvSearch::FindInList({}, PlvSearch::ModeRegex, L"a", 0), -1);
    bool invalid = false;
    EXPECT_EQ(PlvSearch::FindInList(list, PlvSearch::ModeRegex, L"(", 0, &invalid), -1);
    EXPECT_TRUE(invalid);
    EXPECT_EQ(PlvSearch::FindInList(list, PlvSearch::ModeWildcards, L"(", 0, &invalid), -1);
    EXPECT_FALSE(invalid);
}

TEST(Matcher, TypedCommandsSplitIntoProgramAndArguments)
{
    PlvTestSupport::TempFolder folder;
    const std::wstring withBlanks = folder.Path() + L"\\my tool.exe";
    HANDLE file = CreateFileW(withBlanks.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);

    struct Case {
        std::wstring text, program, arguments;
        bool ok;
    };
    const Case cases[] = {
        {L"  notepad   readme.txt  ", L"notepad", L"readme.txt", true},
        {L"\"C:\\Program Files\\x.exe\" -a  -b", L"C:\\Program Files\\x.exe", L"-a  -b", true},
        {L"\"C:\\open", L"C:\\open", L"", true},
        {L"\"\"", L"", L"", false},
        {L"\"\" -a", L"", L"", false},
        {L" \t ", L"", L"", false},
        {L"", L"", L"", false},
        {L"https://example.org/a b", L"https://example.org/a b", L"", true},
        {L"calc", L"calc", L"", true},
        {L"\tcalc\t-x", L"calc", L"-x", true},
        {withBlanks, withBlanks, L"", true},
    };
    for (const Case& c : cases) {
        std::wstring program = L"old", arguments = L"old";
        EXPECT_EQ(PlvSearch::SplitCommandLine(c.text, program, arguments), c.ok) << testing::PrintToString(c.text);
        EXPECT_EQ(program, c.program) << testing::PrintToString(c.text);
        EXPECT_EQ(arguments, c.arguments) << testing::PrintToString(c.text);
    }
}

TEST(Matcher, SmallStringHelpers)
{
    EXPECT_EQ(PlvSearch::RunRowLabel(L"  calc \t"), L"Run \"calc\"");
    EXPECT_EQ(PlvSearch::TrimBlanks(L"\t a b \t"), L"a b");
    EXPECT_EQ(PlvSearch::TrimBlanks(L"\na\x00A0"), L"\na\x00A0"); // other white space is kept
    EXPECT_EQ(PlvSearch::Lower(L"ABC\x00C9z"), L"abc\x00C9z");
    EXPECT_EQ(PlvSearch::WildcardToRegex(L"a*b?.\\+()[]{}^$|c"), L"a.*b.\\.\\\\\\+\\(\\)\\[\\]\\{\\}\\^\\$\\|c");
    ListItem item = Entry(L"x", L"C:\\X.lnk");
    item.sourcePaths = {L"C:\\Src", L"D:\\SRC2"};
    EXPECT_EQ(PlvSearch::ItemKeys(item), (std::vector<std::wstring>{L"c:\\x.lnk", L"c:\\src", L"d:\\src2"}));
}

} // namespace
