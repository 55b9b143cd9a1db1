// The user's rows of the left panel: their stored form, the slot edits and the move rule, the
// hit test and fitting, the rows made for paths and the undo of the last move.
#include "panels/LeftUser.h"

#include "tests/support/Support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

using PlvLeftUser::DropPlace;
using PlvLeftUser::Row;

namespace {

// WriteRaw and ReadRaw reach the stored rows through this key without the module in between, so it
// must name the key the module itself uses; otherwise ReadRows would never see what a test stored.
const wchar_t LeftPanelKey[] = L"Software\\TAVIK\\Pilvandor\\LeftPanel";

// One letter per row: _ empty slot, s small space, - line, any other letter a file of that name.
std::vector<Row> Rows(const std::wstring& letters)
{
    std::vector<Row> rows;
    for (wchar_t c : letters) {
        // These three letters are taken, so no file row can carry them as its name. Any other
        // letter X becomes a file named X at C:\X, which lets two calls with the same letters
        // build equal rows.
        if (c == L'_')
            rows.push_back({PlvLeftUser::RowSpace, L"", L""});
        else if (c == L's')
            rows.push_back({PlvLeftUser::RowSmallSpace, L"", L""});
        else if (c == L'-')
            rows.push_back({PlvLeftUser::RowLine, L"", L""});
        else
            rows.push_back({PlvLeftUser::RowFile, std::wstring(1, c), L"C:\\" + std::wstring(1, c)});
    }
    return rows;
}

// Turns rows back into the notation of Rows so that a whole layout can be compared as one string.
// Files, folders and collections all print their full name, so a row named Docs adds four letters,
// and neither its kind nor its path is checked by such a comparison.
std::wstring Letters(const std::vector<Row>& rows)
{
    std::wstring letters;
    for (const Row& row : rows) {
        switch (row.kind) {
        case PlvLeftUser::RowSpace: letters += L'_'; break;
        case PlvLeftUser::RowSmallSpace: letters += L's'; break;
        case PlvLeftUser::RowLine: letters += L'-'; break;
        default: letters += row.name;
        }
    }
    return letters;
}

// Stores texts as they are, which lets a test plant malformed rows or rows the module's cache
// knows nothing of. A test that has already read or written rows must call ForgetCache before
// ReadRows will show them. A failed assertion here ends only this helper, not the test that called
// it.
void WriteRaw(const std::vector<std::wstring>& texts)
{
    std::wstring data;
    for (const std::wstring& text : texts)
        data += text + L'\0';
    // A multi-string needs one more null after the null of its last text: A and B are stored as A,
    // null, B, null, null. With no texts at all, this null is the whole value.
    data += L'\0';
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, LeftPanelKey, L"Rows", REG_MULTI_SZ, data.data(),
                              static_cast<DWORD>(data.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

// Returns what is really stored, whatever the cache holds. A missing value, an unreadable one and
// one without texts all come back as an empty list.
std::vector<std::wstring> ReadRaw()
{
    wchar_t buffer[4096] = {};
    // The call is offered two characters less than the zeroed buffer holds, so the loop below
    // meets an empty text and stops even when the data fills all the offered room.
    DWORD size = sizeof(buffer) - 2 * sizeof(wchar_t);
    DWORD type = 0;
    std::vector<std::wstring> texts;
    if (RegGetValueW(HKEY_CURRENT_USER, LeftPanelKey, L"Rows", RRF_RT_REG_MULTI_SZ, &type, buffer, &size) !=
        ERROR_SUCCESS)
        return texts;
    // Each step passes one text and its null; the empty text at the end of the list stops the
    // loop.
    for (const wchar_t* at = buffer; *at; at += wcslen(at) + 1)
        texts.push_back(at);
    return texts;
}

// The row cache, the undo snapshot and the write hook belong to the process and outlive a single
// test, so the fixture clears them around each one. Tests that only work on row lists in memory
// use plain TEST instead.
class LeftUserStore : public testing::Test {
protected:
    void SetUp() override
    {
        PlvTestSupport::ResetProgramKey();
        PlvLeftUser::ForgetCache();
        PlvLeftUser::ForgetUndo();
    }
    void TearDown() override
    {
        // A refusal hook left in place would make WriteRows fail in the tests that follow.
        PlvLeftUser::SetRefuseWrite(nullptr);
        PlvLeftUser::ForgetCache();
        PlvLeftUser::ForgetUndo();
    }
};

} // namespace

TEST_F(LeftUserStore, ReadingKeepsSlotsAndDropsTrailingSpaces)
{
    // The unknown word in the third place turns into an empty slot instead of vanishing, so the
    // line keeps index 3. The space and small space behind the line are trailing and are cut,
    // which leaves four rows.
    WriteRaw({L"file\tDocs\tC:\\Docs", L"small", L"bogus", L"line", L"space", L"small"});
    EXPECT_EQ(Letters(PlvLeftUser::ReadRows()), L"Docss_-");
    // Unparsable texts become empty slots in their place.
    PlvLeftUser::ForgetCache();
    // The first text has a field too many, the second has no path and the third has an empty name.
    // Each still takes up a slot, so the line again stays at index 3.
    WriteRaw({L"space\tx", L"file\tname", L"file\t\tC:\\x", L"line"});
    EXPECT_EQ(Letters(PlvLeftUser::ReadRows()), L"___-");
}

// The word of the kind must match exactly, with case, and a space or line takes no further field.
// Only the first two tabs divide a text: "file", n, a, b separated by tabs gives the name n and a
// path that still contains the tab between a and b.
TEST_F(LeftUserStore, ParsingTable)
{
    const struct {
        const wchar_t* text;
        bool valid;
        // The kinds are written as plain numbers here, so renumbering the row kinds makes this
        // table fail.
        int32_t kind;
        const wchar_t* name;
        const wchar_t* path;
    } cases[] = {
        {L"space", true, 0, L"", L""},
        {L"small", true, 1, L"", L""},
        {L"line", true, 2, L"", L""},
        {L"Line", false, 0, L"", L""},
        {L"line\t", false, 0, L"", L""},
        {L"folder\tN\tC:\\n", true, 4, L"N", L"C:\\n"},
        {L"collection\tGroup\tg3", true, 5, L"Group", L"g3"},
        {L"file\tn\ta\tb", true, 3, L"n", L"a\tb"},
        {L"file\tn\t", false, 0, L"", L""},
        {L"", false, 0, L"", L""},
    };
    for (const auto& c : cases) {
        Row row;
        ASSERT_EQ(PlvLeftUser::ParseRow(c.text, row), c.valid) << c.text;
        // After a refusal the contents of the row are not checked, so callers have no promise
        // about what it holds.
        if (!c.valid)
            continue;
        EXPECT_EQ(row.kind, c.kind) << c.text;
        EXPECT_EQ(row.name, c.name) << c.text;
        EXPECT_EQ(row.path, c.path) << c.text;
    }
}

TEST_F(LeftUserStore, WritingDropsTabsAndTrailingSpacesAndFillsTheCache)
{
    std::vector<Row> rows = {{PlvLeftUser::RowFile, L"a\tb", L"C:\\x\ty"}, {PlvLeftUser::RowSpace, L"", L""}};
    ASSERT_TRUE(PlvLeftUser::WriteRows(rows));
    // Tabs divide the fields of a stored text, so those inside a name or path are dropped on
    // writing: a, tab, b is stored as ab. The empty slot after the file is trailing and gets no
    // text.
    EXPECT_EQ(ReadRaw(), std::vector<std::wstring>{L"file\tab\tC:\\xy"});
    ASSERT_EQ(PlvLeftUser::ReadRows().size(), 1u);
    EXPECT_EQ(PlvLeftUser::ReadRows()[0].name, L"a\tb"); // the cache holds what was given, trimmed

    ASSERT_TRUE(PlvLeftUser::WriteRows({}));
    EXPECT_TRUE(ReadRaw().empty());
    // Without this the next read could be answered from the cache and would not show that the
    // stored value is empty too.
    PlvLeftUser::ForgetCache();
    EXPECT_TRUE(PlvLeftUser::ReadRows().empty());
}

// A failed write must leave both copies as they were. If the cache took the refused row C, the
// panel would show a row that is gone after the next start.
TEST_F(LeftUserStore, RefusedWriteKeepsCacheAndRegistry)
{
    ASSERT_TRUE(PlvLeftUser::WriteRows(Rows(L"AB")));
    PlvLeftUser::SetRefuseWrite([] { return true; });
    EXPECT_FALSE(PlvLeftUser::WriteRows(Rows(L"C")));
    EXPECT_EQ(Letters(PlvLeftUser::ReadRows()), L"AB");
    EXPECT_EQ(ReadRaw().size(), 2u);
}

// Another running copy stores rows behind this copy's cache; an edit here is made on them.
TEST_F(LeftUserStore, AnEditKeepsTheRowsAnotherCopyStored)
{
    // Each case starts from a_b in the cache, puts other rows into the registry and then edits by
    // index. The stored column is the result of applying just that edit to the other copy's rows.
    struct Case {
        const wchar_t* theirs; // the stored rows the other copy left; here "a_b" was read
        std::function<bool(std::vector<Row>&)> edit;
        const wchar_t* stored;
    };
    // In the first case x goes into slot 1 while the c added by the other copy survives, giving
    // axbc. In the second the other copy replaced a by c, and clearing slot 2 leaves two trailing
    // spaces that are cut, so only c remains. In the last case the other copy changed nothing.
    const Case cases[] = {
        {L"a_bc", [](std::vector<Row>& rows) { return PlvLeftUser::PutRow(rows, 1, Rows(L"x")[0]); }, L"axbc"},
        {L"c_b", [](std::vector<Row>& rows) { return PlvLeftUser::ClearRow(rows, 2); }, L"c"},
        {L"a_bc", [](std::vector<Row>& rows) { return PlvLeftUser::SwapRows(rows, 0, 2); }, L"b_ac"},
        {L"a_b", [](std::vector<Row>& rows) { return PlvLeftUser::PutRow(rows, 1, Rows(L"x")[0]); }, L"axb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(PlvTestSupport::Printable(c.theirs));
        PlvLeftUser::ForgetCache();
        // This write also fills the cache with a_b, the state against which the later edit is
        // compared.
        ASSERT_TRUE(PlvLeftUser::WriteRows(Rows(L"a_b")));
        std::vector<std::wstring> texts;
        for (const Row& row : Rows(c.theirs))
            texts.push_back(PlvLeftUser::RowText(row));
        // Going around the module leaves its cache untouched, just as a write from another process
        // would.
        WriteRaw(texts);
        std::vector<Row> rows = PlvLeftUser::ReadRows();
        ASSERT_EQ(Letters(rows), L"a_b") << "the cache is what this copy read";
        ASSERT_TRUE(c.edit(rows));
        ASSERT_TRUE(PlvLeftUser::WriteRows(rows));
        EXPECT_EQ(Letters(PlvLeftUser::ReadRows()), c.stored);
        // The check before this one may be served by the cache; after forgetting it, the same rows
        // must come from the registry.
        PlvLeftUser::ForgetCache();
        EXPECT_EQ(Letters(PlvLeftUser::ReadRows()), c.stored);
    }
}

TEST_F(LeftUserStore, LockFlag)
{
    EXPECT_FALSE(PlvLeftUser::IsLocked());
    ASSERT_TRUE(PlvLeftUser::SetLocked(true));
    EXPECT_TRUE(PlvLeftUser::IsLocked());
    ASSERT_TRUE(PlvLeftUser::SetLocked(false));
    EXPECT_FALSE(PlvLeftUser::IsLocked());
}

TEST(LeftUserEdits, SlotEdits)
{
    std::vector<Row> rows = Rows(L"A_s-");
    EXPECT_FALSE(PlvLeftUser::ClearRow(rows, 1));
    EXPECT_FALSE(PlvLeftUser::ClearRow(rows, 2));
    EXPECT_FALSE(PlvLeftUser::ClearRow(rows, 4));
    EXPECT_FALSE(PlvLeftUser::InsertRow(rows, 4, PlvLeftUser::RowSpace));
    EXPECT_FALSE(PlvLeftUser::RemoveSpace(rows, 3));
    EXPECT_FALSE(PlvLeftUser::PutRow(rows, 2, Rows(L"B")[0])); // a small space is occupied
    EXPECT_FALSE(PlvLeftUser::PutRow(rows, 1, Rows(L"_")[0]));
    // Tabs are removed from a new name, so this one would end up empty and is refused.
    EXPECT_FALSE(PlvLeftUser::RenameRow(rows, 0, L"\t\t"));
    EXPECT_EQ(Letters(rows), L"A_s-");

    EXPECT_TRUE(PlvLeftUser::PutRow(rows, 1, Rows(L"B")[0]));
    // After the edit before it there are four rows, so putting C at 6 first fills slots 4 and 5
    // with empty spaces.
    EXPECT_TRUE(PlvLeftUser::PutRow(rows, 6, Rows(L"C")[0]));
    EXPECT_EQ(Letters(rows), L"ABs-__C");
    // Inserting at 0 shifts everything by one, which gives sABs-__C. Index 3 is then the old small
    // space and is taken out, the line moves into index 3 and is cleared, and sAB___C is left.
    EXPECT_TRUE(PlvLeftUser::InsertRow(rows, 0, PlvLeftUser::RowSmallSpace));
    EXPECT_TRUE(PlvLeftUser::RemoveSpace(rows, 3));
    EXPECT_TRUE(PlvLeftUser::ClearRow(rows, 3));
    // Index 8 lies past the seven rows, so the rows grow to nine: A lands at 8 and an empty slot
    // takes its place at 1.
    EXPECT_TRUE(PlvLeftUser::SwapRows(rows, 1, 8));
    EXPECT_EQ(Letters(rows), L"s_B___C_A");
    EXPECT_TRUE(PlvLeftUser::RenameRow(rows, 2, L"X\tY"));
    EXPECT_EQ(rows[2].name, L"XY");

    std::vector<Row> withCollection = {{PlvLeftUser::RowCollection, L"G", L"g1"}};
    // The name of a collection row cannot be changed through this call.
    EXPECT_FALSE(PlvLeftUser::RenameRow(withCollection, 0, L"New"));
}

TEST(LeftUserEdits, NoEditReachesFarPastTheRows)
{
    // Every edit that grows the rows stops short of the slots the fitting could ever show.
    std::vector<Row> rows = Rows(L"AB");
    // With two rows the highest slot an edit may reach is 2 + 399 = 401, so 402 is already refused
    // and 401 is accepted further down. This matches the last slot that ShownRows can add.
    EXPECT_FALSE(PlvLeftUser::PutRow(rows, 2000000000, Rows(L"C")[0]));
    EXPECT_FALSE(PlvLeftUser::PutRow(rows, 402, Rows(L"C")[0]));
    EXPECT_FALSE(PlvLeftUser::SwapRows(rows, 0, 2000000000));
    EXPECT_EQ(PlvLeftUser::MoveRow(rows, 0, {}, {2000000000, PlvLeftUser::MarkNone}, nullptr), 0);
    // Slot 401 itself is allowed, but a place after it means 402, so the mark has to be counted in
    // before the limit is checked.
    EXPECT_EQ(PlvLeftUser::MoveRow(rows, 0, {}, {401, PlvLeftUser::MarkAfter}, nullptr), 0);
    // The index is the largest 32-bit value, so adding one for the mark must not wrap round to a
    // small or negative slot.
    EXPECT_EQ(PlvLeftUser::MoveRow(rows, -1, Rows(L"C")[0], {INT32_MAX, PlvLeftUser::MarkAfter}, nullptr), 0);
    EXPECT_EQ(Letters(rows), L"AB");
    EXPECT_TRUE(PlvLeftUser::PutRow(rows, 401, Rows(L"C")[0]));
    EXPECT_EQ(rows.size(), 402u);
}

TEST(LeftUserEdits, MoveRule)
{
    // Moving A before D in ABCD leaves slot 0 empty and pushes D on to index 4, giving _BCAD. In
    // A_BC_ the slot before B is already empty, so C drops into it and nothing is pushed. In SAB_
    // moving S before B lets A step into the slot S left, so S ends at 1.
    const struct {
        const wchar_t* rows;
        int32_t from; // -1: a new row N
        DropPlace place;
        // 0 means the move was refused, 1 that the row is already in that place, and 2 that the
        // rows changed.
        int result;
        const wchar_t* after;
        // The slot where the moved row ends up, or -1 when nothing moved. It can differ from the
        // index of the drop, as in the second case, where a drop at 2 ends at 1.
        int32_t final;
    } cases[] = {
        {L"ABCD", 0, {3, PlvLeftUser::MarkBefore}, 2, L"_BCAD", 3},
        {L"A_BC_", 3, {2, PlvLeftUser::MarkBefore}, 2, L"ACB__", 1},
        {L"SAB_", 0, {2, PlvLeftUser::MarkBefore}, 2, L"ASB_", 1},
        {L"_ABS", 3, {2, PlvLeftUser::MarkBefore}, 2, L"_ASB", 2},
        {L"AB", 0, {0, PlvLeftUser::MarkNone}, 1, L"AB", -1},      // onto its own slot
        {L"AB", 0, {0, PlvLeftUser::MarkBefore}, 1, L"AB", -1},    // before itself
        {L"AB", 0, {0, PlvLeftUser::MarkAfter}, 1, L"AB", -1},     // after itself
        {L"A_B", 0, {1, PlvLeftUser::MarkNone}, 2, L"_AB", 1},
        {L"AsB", 0, {1, PlvLeftUser::MarkNone}, 0, L"AsB", -1},    // a small space is not empty
        {L"AsB_", -1, {1, PlvLeftUser::MarkBefore}, 2, L"ANsB", 1}, // and is pushed like a row
        {L"AB", 0, {1, PlvLeftUser::MarkAfter}, 2, L"_BA", 2},
        {L"AB", -1, {5, PlvLeftUser::MarkNone}, 2, L"AB___N", 5},
        {L"A_", 1, {0, PlvLeftUser::MarkNone}, 0, L"A_", -1},      // a space does not move
        {L"AB", 0, {-1, PlvLeftUser::MarkNone}, 0, L"AB", -1},
        {L"AB", -1, {0, PlvLeftUser::MarkBefore}, 2, L"NAB", 0},
    };
    for (const auto& c : cases) {
        std::vector<Row> rows = Rows(c.rows);
        // Starting from -1 lets the cases with result 0 or 1 expect exactly -1.
        int32_t final = -1;
        EXPECT_EQ(PlvLeftUser::MoveRow(rows, c.from, Rows(L"N")[0], c.place, &final), c.result) << c.rows;
        EXPECT_EQ(Letters(rows), c.after) << c.rows << " " << c.place.index;
        EXPECT_EQ(final, c.final) << c.rows;
    }
}

TEST(LeftUserQueries, HitTest)
{
    std::vector<Row> rows = Rows(L"A_s-");
    // Index 4 has no row behind it; it stands for an empty slot the panel shows below the rows.
    std::vector<int32_t> shown = {0, 1, 2, 3, 4};
    // At a row height of 10 the small space takes only 5 pixels, from 20 to 24, so the line starts
    // at 25 and the last slot ends at 44. Occupied rows answer before or after by their upper and
    // lower half, while an empty slot answers with no mark at any height.
    const struct {
        int y;
        DropPlace place;
    } cases[] = {
        {-1, {-1, 0}}, {0, {0, PlvLeftUser::MarkBefore}}, {9, {0, PlvLeftUser::MarkAfter}},
        {15, {1, PlvLeftUser::MarkNone}}, {20, {2, PlvLeftUser::MarkBefore}}, {24, {2, PlvLeftUser::MarkAfter}},
        {25, {3, PlvLeftUser::MarkBefore}}, {34, {3, PlvLeftUser::MarkAfter}}, {40, {4, PlvLeftUser::MarkNone}},
        {45, {-1, 0}},
    };
    for (const auto& c : cases) {
        DropPlace place = PlvLeftUser::RowAt(rows, shown, c.y, 10);
        EXPECT_EQ(place.index, c.place.index) << c.y;
        EXPECT_EQ(place.mark, c.place.mark) << c.y;
    }
    // A row height of zero gives no hit instead of a slot.
    EXPECT_EQ(PlvLeftUser::RowAt(rows, shown, 5, 0).index, -1);
}

TEST(LeftUserQueries, FreeSlotsNeighboursAndSameness)
{
    std::vector<Row> rows = Rows(L"A_B-");
    // The lowest empty slot on show wins, and slots past the rows count as empty, hence 5. When
    // nothing on show is free, as in the last two calls, the answer is 4, the first slot behind
    // the rows.
    EXPECT_EQ(PlvLeftUser::LastFreeSlot(rows, {0, 1, 2, 3, 4, 5}), 5);
    EXPECT_EQ(PlvLeftUser::LastFreeSlot(rows, {0, 1, 2, 3}), 1);
    EXPECT_EQ(PlvLeftUser::LastFreeSlot(rows, {0, 2, 3}), 4);
    EXPECT_EQ(PlvLeftUser::LastFreeSlot(rows, {}), 4);

    std::vector<int32_t> shown = {2, 3, 5};
    // True asks for the shown index before, false for the one after. Hidden indexes are skipped,
    // so 5 follows 3. Both ends, and an index that is not on show, give -1.
    EXPECT_EQ(PlvLeftUser::NeighbourIndex(shown, 3, true), 2);
    EXPECT_EQ(PlvLeftUser::NeighbourIndex(shown, 3, false), 5);
    EXPECT_EQ(PlvLeftUser::NeighbourIndex(shown, 2, true), -1);
    EXPECT_EQ(PlvLeftUser::NeighbourIndex(shown, 5, false), -1);
    EXPECT_EQ(PlvLeftUser::NeighbourIndex(shown, 4, true), -1);

    EXPECT_FALSE(PlvLeftUser::SameRows(Rows(L"A_B"), Rows(L"AsB")));
    // Trailing spaces of either size do not count as a difference, but paths that differ only in
    // case do.
    EXPECT_TRUE(PlvLeftUser::SameRows(Rows(L"A_s"), Rows(L"A")));
    std::vector<Row> other = Rows(L"A");
    other[0].path = L"c:\\A";
    EXPECT_FALSE(PlvLeftUser::SameRows(Rows(L"A"), other));
}

TEST(LeftUserQueries, FittingHidesSpacesAndAddsAtMost400Slots)
{
    // space space file space file line space file file file
    std::vector<Row> rows = Rows(L"__A_B-_CDE");
    auto heightOf = [&](const std::vector<int32_t>& shown) { return PlvLeftUser::RowsHeight(rows, shown, 10); };
    // Ten rows of 10 need 100 pixels. For 80 the two leading spaces give way; for 70 the one at
    // index 6 goes as well, while the one at 3 stays. Files and the line are never among the
    // hidden ones here.
    EXPECT_EQ(PlvLeftUser::ShownRows(rows, 80, heightOf), (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(PlvLeftUser::ShownRows(rows, 70, heightOf), (std::vector<int32_t>{2, 3, 4, 5, 7, 8, 9}));
    std::vector<int32_t> roomy = PlvLeftUser::ShownRows(rows, 100000, heightOf);
    // The height would hold far more slots, but only 400 are added to the ten rows, so the last
    // index is 409.
    ASSERT_EQ(roomy.size(), rows.size() + 400);
    EXPECT_EQ(roomy.back(), static_cast<int32_t>(rows.size()) + 399);
}

TEST(LeftUserQueries, RowsForPaths)
{
    // Only files lose a .lnk or .url ending, whatever its case; a folder called App.LNK keeps its
    // full name. A closing slash or backslash is left out of the name, yet the path is kept
    // exactly as given.
    const struct {
        const wchar_t* path;
        bool folder;
        const wchar_t* name;
    } cases[] = {
        {L"C:\\Tools\\App.LNK", false, L"App"},
        {L"C:\\Tools\\App.LNK", true, L"App.LNK"},
        {L"C:\\Tools\\site.url", false, L"site"},
        {L"C:\\Data\\", true, L"Data"},
        {L"C:\\Data/", true, L"Data"},
        {L"shell:AppsFolder\\No.Such.App!Id", false, L"No.Such.App!Id"},
    };
    for (const auto& c : cases) {
        Row row = PlvLeftUser::RowForPath(c.path, c.folder);
        EXPECT_EQ(row.name, c.name) << c.path;
        EXPECT_EQ(row.path, c.path) << c.path;
        EXPECT_EQ(row.kind, c.folder ? PlvLeftUser::RowFolder : PlvLeftUser::RowFile);
    }
    Row root = PlvLeftUser::RowForPath(L"C:\\", true);
    // A drive root has no last path part to take a name from, so the test asks only that some name
    // is found.
    EXPECT_FALSE(root.name.empty());
}

TEST(LeftUserQueries, OnlySurelyMissingPathsAreMissing)
{
    PlvTestSupport::TempFolder temp;
    EXPECT_TRUE(PlvLeftUser::PathIsMissing(temp.Path() + L"\\gone.txt"));
    // A path counts as missing too when the folder that should contain it is gone.
    EXPECT_TRUE(PlvLeftUser::PathIsMissing(temp.Path() + L"\\gone\\deeper.txt"));
    EXPECT_FALSE(PlvLeftUser::PathIsMissing(temp.Path()));
    // A bare drive, a network path and a relative path are never reported missing, even though
    // nothing need exist there.
    EXPECT_FALSE(PlvLeftUser::PathIsMissing(L"C:"));
    EXPECT_FALSE(PlvLeftUser::PathIsMissing(L"\\\\server\\share\\gone.txt"));
    EXPECT_FALSE(PlvLeftUser::PathIsMissing(L"relative\\gone.txt"));
    // A drive letter that names no drive.
    wchar_t letter = 0;
    // Bit 0 stands for drive A, bit 1 for B and so on; a clear bit means the letter is free.
    DWORD drives = GetLogicalDrives();
    // The search runs from Z down to D and leaves out A to C.
    for (int i = 25; i >= 3 && !letter; i--) {
        if (!(drives & (1u << i)))
            letter = static_cast<wchar_t>(L'A' + i);
    }
    // When all letters from D to Z are in use the test stops here, since there would be no path to
    // try.
    ASSERT_NE(letter, 0);
    EXPECT_FALSE(PlvLeftUser::PathIsMissing(std::wstring(1, letter) + L":\\gone.txt"));

    // With the drive's type asked once for many paths: only a drive that can be asked finds a path gone.
    struct Case {
        UINT type;
        bool missing;
    } cases[] = {{DRIVE_FIXED, true},        {DRIVE_RAMDISK, true}, {DRIVE_REMOVABLE, true}, {DRIVE_CDROM, true},
                 {DRIVE_REMOTE, false},      {DRIVE_UNKNOWN, false}, {DRIVE_NO_ROOT_DIR, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(PlvLeftUser::PathIsMissingOn(temp.Path() + L"\\gone.txt", c.type), c.missing) << c.type;
        // Set to false before each call, so a true value afterwards must have come from the call
        // itself. Drive types that never report a path missing count as answered too.
        bool answered = false;
        EXPECT_EQ(PlvLeftUser::PathIsMissingWithin(temp.Path() + L"\\gone.txt", c.type, &answered), c.missing)
            << c.type;
        EXPECT_TRUE(answered);
        EXPECT_FALSE(PlvLeftUser::PathIsMissingOn(temp.Path(), c.type)) << c.type;
    }
    // A network path stays not missing even when the caller passes the type of a fixed drive.
    EXPECT_FALSE(PlvLeftUser::PathIsMissingOn(L"\\\\server\\share\\gone.txt", DRIVE_FIXED));
}

TEST_F(LeftUserStore, UndoSnapshot)
{
    EXPECT_FALSE(PlvLeftUser::HasUndo());
    std::vector<Row> taken;
    EXPECT_FALSE(PlvLeftUser::TakeUndo(taken));
    PlvLeftUser::KeepUndo(Rows(L"AB__"));
    ASSERT_TRUE(PlvLeftUser::TakeUndo(taken));
    // The snapshot is cut like stored rows, so the two trailing spaces are gone.
    EXPECT_EQ(Letters(taken), L"AB");
    // Taking the snapshot does not use it up; it stays until ForgetUndo is called.
    EXPECT_TRUE(PlvLeftUser::HasUndo());
    PlvLeftUser::ForgetUndo();
    EXPECT_FALSE(PlvLeftUser::HasUndo());
}
