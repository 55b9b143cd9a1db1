// The bottom panel's store: how Order reads back, the move rule, every edit with its code, the
// undo snapshot, Current; and the panel's window-free geometry.
#include "panels/Tabs.h"

#include "app/MainLayout.h"
#include "appearance/Sizes.h"
#include "panels/Collections.h"
#include "panels/LeftUser.h"

#include "tests/support/Support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

using PlvLeftUser::DropPlace;

namespace {

// The tests write and read these keys directly, next to the store's own functions, so what is
// really stored gets checked and not only what the store reads back.
const wchar_t TabsKey[] = L"Software\\TAVIK\\Pilvandor\\Tabs";
const wchar_t LeftPanelKey[] = L"Software\\TAVIK\\Pilvandor\\LeftPanel";
const wchar_t GroupsKey[] = L"Software\\TAVIK\\Pilvandor\\Groups";

// Writes a REG_MULTI_SZ: each text with its own NUL, then one more NUL that closes the list. {g1,
// -} becomes g 1 NUL - NUL NUL, 6 characters or 12 bytes. An empty text would end the list early
// for a reader, so callers pass "-" for an empty slot. The ASSERT leaves only this helper; the
// calling test runs on.
void WriteList(const wchar_t* key, const wchar_t* value, const std::vector<std::wstring>& texts)
{
    std::wstring data;
    for (const std::wstring& text : texts)
        data += text + L'\0';
    data += L'\0';
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key, value, REG_MULTI_SZ, data.data(),
                              static_cast<DWORD>(data.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

// The stored list; "<absent>" alone when the value is not there.
std::vector<std::wstring> ReadList(const wchar_t* key, const wchar_t* value)
{
    // The buffer starts as zeros and the size handed over is two characters short, so even a
    // completely filled read is followed by the two NULs the loop below stops at.
    std::vector<wchar_t> buffer(65536);
    DWORD size = static_cast<DWORD>((buffer.size() - 2) * sizeof(wchar_t));
    // The flag admits REG_MULTI_SZ only, and any error lands here: a value of another type or one
    // too long for the buffer also reads as "<absent>".
    if (RegGetValueW(HKEY_CURRENT_USER, key, value, RRF_RT_REG_MULTI_SZ, nullptr, buffer.data(), &size) !=
        ERROR_SUCCESS)
        return {L"<absent>"};
    std::vector<std::wstring> texts;
    // Steps from text to text by length plus NUL; the empty text at the end of the list stops it.
    for (const wchar_t* at = buffer.data(); *at; at += wcslen(at) + 1)
        texts.push_back(at);
    return texts;
}

// A collection exists once its subkey has a Name. RegSetKeyValueW creates the missing subkey
// itself, so no separate create call is needed.
void AddCollection(const std::wstring& id, const std::wstring& name)
{
    std::wstring key = std::wstring(GroupsKey) + L"\\" + id;
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"Name", REG_SZ, name.c_str(),
                              static_cast<DWORD>((name.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

// Slots as ids joined with ",": "-" for an empty slot, a file entry up to its tab.
std::wstring Positions(const std::vector<std::wstring>& slots)
{
    // An id without a tab comes out whole, because find then gives npos and substr takes
    // everything. {g1, empty, FileA} gives "g1,-,@1".
    std::wstring joined;
    for (size_t i = 0; i < slots.size(); i++) {
        if (i)
            joined += L',';
        joined += slots[i].empty() ? std::wstring(L"-") : slots[i].substr(0, slots[i].find(L'\t'));
    }
    return joined;
}

// One letter per slot: "_" an empty slot, any other letter that string.
std::vector<std::wstring> Slots(const std::wstring& letters)
{
    std::vector<std::wstring> slots;
    for (wchar_t c : letters)
        slots.push_back(c == L'_' ? std::wstring() : std::wstring(1, c));
    return slots;
}

// The inverse of Slots, as long as every slot holds one letter: "A_B" goes to {A, empty, B} and
// back.
std::wstring Letters(const std::vector<std::wstring>& slots)
{
    std::wstring letters;
    for (const std::wstring& slot : slots)
        letters += slot.empty() ? std::wstring(L"_") : slot;
    return letters;
}

// The whole string is the entry's id: "@" with its number, the kind, the name and the path, parted
// by tabs.
const std::wstring FileA = L"@1\tfile\tA\tC:\\A.txt";

// The tests share state that outlives a single test: the registry key, the left panel's cache, the
// undo snapshot and the hooks that refuse writes. Each test therefore begins and ends with all of
// that cleared, and begins with the collections g1, g2 and g3.
class TabsStore : public testing::Test {
protected:
    void SetUp() override
    {
        PlvTestSupport::ResetProgramKey();
        // The registry was changed behind the left panel's back, so its cached rows have to go
        // too; otherwise a g2 placed there by an earlier test could still count.
        PlvLeftUser::ForgetCache();
        PlvTabs::ForgetUndo();
        // These three exist in every test of the fixture, so ReadOrder appends those that Order
        // does not name, unless they are in the left panel.
        for (const wchar_t* id : {L"g1", L"g2", L"g3"})
            AddCollection(id, std::wstring(L"Name ") + id);
    }
    void TearDown() override
    {
        // The hook stays set until it is replaced. One left over from a test would make the writes
        // of the next test fail.
        PlvTabs::SetRefuseWrite(nullptr);
        PlvCollections::SetRefuseWrite(nullptr);
        PlvLeftUser::ForgetCache();
        PlvTabs::ForgetUndo();
        PlvTestSupport::ResetProgramKey();
    }
    // Puts collection g2 into the left panel.
    void G2InLeftPanel()
    {
        // The row is written past the left panel's own functions, so its cache must be dropped
        // before the next read can see g2 there.
        WriteList(LeftPanelKey, L"Rows", {L"collection\tName g2\tg2"});
        PlvLeftUser::ForgetCache();
    }
};

} // namespace

TEST_F(TabsStore, OrderReadsByTheFourRules)
{
    // Each case isolates what reading does to the stored list. Trailing empty slots go, unknown
    // and repeated ids go without a gap, a collection held by the left panel leaves an empty slot
    // where it was named, and collections not named are appended. With g2 on the left, {g2, g1}
    // reads as "-,g1,g3": g2's slot stays empty, g1 keeps its place and g3 is added.
    const struct {
        std::vector<std::wstring> order; // empty: Order absent
        bool g2Left;
        const wchar_t* expected;
    } cases[] = {
        // The trailing "-" goes; the separator and the file entry stay in place.
        {{L"g1", L"-", L"-", L"|1", FileA, L"-"}, false, L"g1,-,-,|1,@1,g2,g3"},
        {{L"g2", L"g1"}, true, L"-,g1,g3"},
        {{L"g1"}, true, L"g1,g3"},
        // A missing collection and a repeat leave no slot behind: the later ones move up.
        {{L"g1", L"g9", L"g3", L"g1"}, false, L"g1,g3,g2"},
        {{}, true, L"g1,g3"},
        {{L"|4", L"|4", L"g2"}, false, L"|4,g2,g1,g3"},
        // A file entry without a number parses; one whose row is a collection row does not.
        {{L"@\tfolder\tDocs\tC:\\Docs", L"@5\tcollection\tX\tg1"}, false, L"@,g1,g2,g3"},
    };
    for (const auto& c : cases) {
        // The reset also wipes the collections that SetUp made, so each case creates them again
        // and no Order or left panel row carries over from the case before.
        PlvTestSupport::ResetProgramKey();
        PlvLeftUser::ForgetCache();
        for (const wchar_t* id : {L"g1", L"g2", L"g3"})
            AddCollection(id, std::wstring(L"Name ") + id);
        // For an empty list nothing is written, so that case tests a missing value and not an
        // empty one.
        if (!c.order.empty())
            WriteList(TabsKey, L"Order", c.order);
        if (c.g2Left)
            G2InLeftPanel();
        EXPECT_EQ(Positions(PlvTabs::ReadOrder()), c.expected) << c.expected;
    }
}

TEST_F(TabsStore, EntriesCarryTheirRowsAndNames)
{
    // Five slots come of this with g2 and g3 appended, plus the gap, but only four are entries:
    // the separator and the empty slot are left out. FileA, in slot 3, is therefore entries[1].
    WriteList(TabsKey, L"Order", {L"g1", L"|1", L"-", FileA});
    std::vector<BottomEntry> entries = PlvTabs::ReadEntries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, L"Name g1");
    EXPECT_FALSE(entries[0].isFile);
    // A collection entry has no row of its own, so its kind stays RowSpace; only a file entry
    // fills the row.
    EXPECT_EQ(entries[0].row.kind, PlvLeftUser::RowSpace);
    EXPECT_TRUE(entries[1].isFile);
    EXPECT_EQ(entries[1].name, L"A");
    EXPECT_EQ(entries[1].row.path, L"C:\\A.txt");
    // Paths are compared without regard to case, and an empty path matches nothing.
    EXPECT_TRUE(PlvTabs::HasFileEntryFor(L"c:\\a.TXT"));
    EXPECT_FALSE(PlvTabs::HasFileEntryFor(L""));
    EXPECT_FALSE(PlvTabs::HasFileEntryFor(L"C:\\B.txt"));
}

TEST_F(TabsStore, FileEntriesParseOnlyAsFileOrFolderRows)
{
    // An id parses only with a leading "@", a kind of file or folder, and both name and path. The
    // number may be missing.
    const struct {
        const wchar_t* id;
        bool parses;
        const wchar_t* name;
    } cases[] = {
        {L"@3\tfile\tA\tC:\\A.txt", true, L"A"},
        {L"@\tfolder\tDocs\tC:\\Docs", true, L"Docs"},
        {L"@5\tcollection\tX\tg1", false, L""},
        {L"@5", false, L""},
        {L"@5\tfile\tA", false, L""},
        {L"g1\tfile\tA\tC:\\A", false, L""},
    };
    for (const auto& c : cases) {
        // The row starts with old values so that a failed parse can be seen to clear them: the
        // name must be empty and the kind RowSpace, not what the caller had before.
        PlvLeftUser::Row row{PlvLeftUser::RowFile, L"old", L"old"};
        EXPECT_EQ(PlvTabs::ParseFileEntry(c.id, row), c.parses) << PlvTestSupport::Printable(c.id);
        EXPECT_EQ(row.name, c.name);
        if (!c.parses) {
            EXPECT_EQ(row.kind, PlvLeftUser::RowSpace);
        }
    }
}

// A new number is the highest of its own sort plus one, and gaps are not refilled. Files @4 and @9
// give @10, separators |2 and |7 give |8, and the 12 in g12 counts for neither. An empty list
// starts at 1.
TEST_F(TabsStore, NewNumbersFollowTheHighest)
{
    PlvLeftUser::Row row{PlvLeftUser::RowFile, L"N", L"C:\\N"};
    EXPECT_EQ(PlvTabs::NewFileEntryId({}, row), L"@1\tfile\tN\tC:\\N");
    std::vector<std::wstring> slots = {L"@4\tfile\tA\tC:\\A", L"|2", L"", L"@9\tfile\tB\tC:\\B", L"|7", L"g12"};
    EXPECT_EQ(PlvTabs::NewFileEntryId(slots, row), L"@10\tfile\tN\tC:\\N");
    EXPECT_EQ(PlvTabs::NewSeparatorId(slots), L"|8");
    EXPECT_EQ(PlvTabs::NewSeparatorId({}), L"|1");
}

TEST_F(TabsStore, WritingStoresDashesAndDropsTrailingEmptySlots)
{
    ASSERT_TRUE(PlvTabs::WriteOrder({L"g1", L"", L""}));
    EXPECT_EQ(ReadList(TabsKey, L"Order"), std::vector<std::wstring>({L"g1"}));
    // The snapshot is set only so that the successful write below has one to drop.
    PlvTabs::KeepUndo({L"g2"});
    ASSERT_TRUE(PlvTabs::WriteOrder({L"g1", L"", L"g3"}));
    EXPECT_EQ(ReadList(TabsKey, L"Order"), std::vector<std::wstring>({L"g1", L"-", L"g3"}));
    EXPECT_FALSE(PlvTabs::HasUndo()) << "a successful write drops the snapshot";

    // A refused write changes neither Order nor the snapshot.
    PlvTabs::KeepUndo({L"g2", L"", L""});
    // The hook gets the name of the value about to be written and returns true to refuse it, so a
    // test can fail one value and let others through.
    PlvTabs::SetRefuseWrite([](const wchar_t* value) { return wcscmp(value, L"Order") == 0; });
    EXPECT_FALSE(PlvTabs::WriteOrder({L"g2"}));
    EXPECT_EQ(ReadList(TabsKey, L"Order"), std::vector<std::wstring>({L"g1", L"-", L"g3"}));
    std::vector<std::wstring> undo;
    ASSERT_TRUE(PlvTabs::TakeUndo(undo));
    // The snapshot comes back without its trailing empty slots. g1 and g3 are not merged in,
    // though Order holds them: they were there before the snapshot was kept.
    EXPECT_EQ(undo, std::vector<std::wstring>({L"g2"}));
    ASSERT_TRUE(PlvTabs::TakeUndo(undo)) << "taking leaves the snapshot until the next write";
    PlvTabs::ForgetUndo();
    EXPECT_FALSE(PlvTabs::HasUndo());
    EXPECT_FALSE(PlvTabs::TakeUndo(undo));
}

// MoveEntry works on the list it is given, so this test needs no registry and no fixture.
TEST(TabsMoveRule, Table)
{
    using PlvLeftUser::MarkAfter;
    using PlvLeftUser::MarkBefore;
    using PlvLeftUser::MarkNone;
    // A from of -1 means a new entry; otherwise it must be the slot that holds the id. The results
    // are 0 for refused, 1 for no change and 2 for moved. In the first case A leaves slot 0,
    // giving _BC; B moves up into the gap and A lands before C: BAC, index 1. The limit is 400
    // slots past the stored ones: with two stored, 401 is the last index allowed.
    const struct {
        const wchar_t* slots;
        int32_t from;
        const wchar_t* id;
        DropPlace place;
        int result;
        const wchar_t* after; // the list afterwards
        int32_t finalIndex;   // -1: not set
    } cases[] = {
        // A tie between the vacated slot above and the free area below: the entry from above wins.
        {L"ABC", 0, L"A", {2, MarkBefore}, 2, L"BAC", 1},
        // The empty slot right above the target takes the entry; C's own slot is left empty.
        {L"A_BC", 3, L"C", {2, MarkBefore}, 2, L"ACB_", 1},
        {L"AB", -1, L"X", {1, MarkNone}, 0, L"AB", -1},
        {L"A_B", -1, L"X", {1, MarkNone}, 2, L"AXB", 1},
        {L"A", -1, L"X", {4, MarkNone}, 2, L"A___X", 4},
        {L"A", -1, L"X", {0, MarkAfter}, 2, L"AX", 1},
        // No free slot below: the list grows by one.
        {L"AB", -1, L"X", {0, MarkBefore}, 2, L"XAB", 0},
        {L"A_", 0, L"A", {0, MarkNone}, 1, L"A_", -1},
        {L"AB", 0, L"A", {1, MarkBefore}, 1, L"AB", -1},
        // Refusals: no place, no id, a wrong from, a new id that is already a slot.
        {L"AB", 0, L"A", {-1, MarkNone}, 0, L"AB", -1},
        {L"AB", -1, L"", {3, MarkNone}, 0, L"AB", -1},
        {L"AB", 1, L"A", {3, MarkNone}, 0, L"AB", -1},
        {L"AB", 5, L"A", {3, MarkNone}, 0, L"AB", -1},
        {L"AB", -1, L"B", {3, MarkNone}, 0, L"AB", -1},
        // Slots grow only so far: 400 past the stored ones is refused, however large the number.
        {L"AB", -1, L"X", {401, MarkNone}, 2, nullptr, 401},
        {L"AB", -1, L"X", {402, MarkNone}, 0, L"AB", -1},
        {L"AB", 0, L"A", {401, MarkAfter}, 0, L"AB", -1},
        {L"AB", 0, L"A", {2000000000, MarkNone}, 0, L"AB", -1},
        {L"AB", 0, L"A", {2147483647, MarkAfter}, 0, L"AB", -1},
    };
    for (const auto& c : cases) {
        std::vector<std::wstring> slots = Slots(c.slots);
        // Starts at -1 so that a refusal or a move without change shows that the index was left
        // alone.
        int32_t finalIndex = -1;
        int result = PlvTabs::MoveEntry(slots, c.from, c.id, c.place, &finalIndex);
        std::string label = PlvTestSupport::Printable(c.slots) + " " + PlvTestSupport::Printable(c.id) + " to " +
                            std::to_string(c.place.index) + "/" + std::to_string(c.place.mark);
        EXPECT_EQ(result, c.result) << label;
        // The case at index 401 has no letters to compare, as the list would be 402 long; there
        // only the length is checked.
        if (c.after) {
            EXPECT_EQ(Letters(slots), c.after) << label;
        } else {
            EXPECT_EQ(slots.size(), static_cast<size_t>(c.finalIndex) + 1) << label;
        }
        EXPECT_EQ(finalIndex, c.finalIndex) << label;
    }
}

TEST_F(TabsStore, AddingAFileEntry)
{
    // Without this, g2 would be appended after g3 and be the last used slot, and the new entry
    // would go behind it.
    ASSERT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, (std::wstring(GroupsKey) + L"\\g2").c_str()), ERROR_SUCCESS);
    WriteList(TabsKey, L"Order", {L"g1", L"-", L"g3", L"-"});
    PlvLeftUser::Row row{PlvLeftUser::RowFile, L"Notes", L"C:\\Notes.txt"};
    std::wstring id;
    // Without a place the entry goes right after the last used slot.
    ASSERT_EQ(PlvTabs::AddFileEntry(row, {-1, PlvLeftUser::MarkNone}, &id), PlvTabs::Done);
    EXPECT_EQ(id, L"@1\tfile\tNotes\tC:\\Notes.txt");
    EXPECT_EQ(ReadList(TabsKey, L"Order"), std::vector<std::wstring>({L"g1", L"-", L"g3", id}));

    std::wstring untouched = L"unset";
    // Slot 0 holds g1, and a place without a mark needs an empty slot. The next call aims at slot
    // 1, which is free, so there it is the collection row that is refused.
    EXPECT_EQ(PlvTabs::AddFileEntry(row, {0, PlvLeftUser::MarkNone}, &untouched), PlvTabs::Refused);
    EXPECT_EQ(PlvTabs::AddFileEntry({PlvLeftUser::RowCollection, L"X", L"g1"}, {1, PlvLeftUser::MarkNone},
                                    &untouched),
              PlvTabs::Refused);
    PlvTabs::SetRefuseWrite([](const wchar_t*) { return true; });
    // Row and place are both valid here, so only the write can fail. The id is handed out on
    // success alone, which is why it still reads "unset".
    EXPECT_EQ(PlvTabs::AddFileEntry(row, {1, PlvLeftUser::MarkNone}, &untouched), PlvTabs::WriteFailed);
    EXPECT_EQ(untouched, L"unset");
    EXPECT_EQ(Positions(PlvTabs::ReadOrder()), L"g1,-,g3,@1");
}

// Undo Last Move takes back the move alone: an entry another running copy added since stays.
TEST_F(TabsStore, TheUndoOfAMoveKeepsWhatAnotherCopyAddedSince)
{
    WriteList(TabsKey, L"Order", {L"g1", L"g2", L"g3"});
    const std::vector<std::wstring> kept = PlvTabs::ReadOrder();
    ASSERT_EQ(PlvTabs::MoveEntryToSlot(L"g3", {0, PlvLeftUser::MarkBefore}), PlvTabs::Done);
    // The snapshot is kept after the move, not before it: a successful write drops the snapshot,
    // so one kept earlier would be gone.
    PlvTabs::KeepUndo(kept);
    std::vector<std::wstring> undo;
    ASSERT_TRUE(PlvTabs::TakeUndo(undo));
    EXPECT_EQ(Positions(undo), L"g1,g2,g3") << "nothing changed meanwhile: the snapshot as it is";

    // Stands in for the other copy. Writing the registry directly goes past WriteOrder, so this
    // process still has its snapshot.
    WriteList(TabsKey, L"Order", {L"g3", L"g1", L"g2", FileA});
    ASSERT_TRUE(PlvTabs::TakeUndo(undo));
    // The old order comes first and the entry added since follows it, so the undo loses neither.
    EXPECT_EQ(Positions(undo), L"g1,g2,g3,@1");
    ASSERT_TRUE(PlvTabs::WriteOrder(undo));
    EXPECT_EQ(ReadList(TabsKey, L"Order"), (std::vector<std::wstring>{L"g1", L"g2", L"g3", FileA}));
}

TEST_F(TabsStore, MovingToASlot)
{
    WriteList(TabsKey, L"Order", {L"g1", L"-", L"g3"});
    EXPECT_EQ(PlvTabs::MoveEntryToSlot(L"g3", {1, PlvLeftUser::MarkNone}), PlvTabs::Done);
    // g3's old slot stays as a gap. That the gap survives the read shows g2 was stored behind it,
    // though Order did not name it before: a trailing gap would have been dropped.
    EXPECT_EQ(Positions(PlvTabs::ReadOrder()), L"g1,g3,-,g2");
    EXPECT_EQ(PlvTabs::MoveEntryToSlot(L"g3", {1, PlvLeftUser::MarkNone}), PlvTabs::NoChange);
    // Neither a slot nor a name: refused.
    EXPECT_EQ(PlvTabs::MoveEntryToSlot(L"@5", {3, PlvLeftUser::MarkBefore}), PlvTabs::Refused);
    EXPECT_EQ(PlvTabs::MoveEntryToSlot(L"g1", {2000000000, PlvLeftUser::MarkNone}), PlvTabs::Refused);
    EXPECT_EQ(Positions(PlvTabs::ReadOrder()), L"g1,g3,-,g2");

    // A collection in the left panel is no slot: it is placed like a new entry.
    G2InLeftPanel();
    // g2's slot now reads as empty, which leaves two trailing empty slots after g3, and both go.
    EXPECT_EQ(Positions(PlvTabs::ReadOrder()), L"g1,g3");
    EXPECT_EQ(PlvTabs::MoveEntryToSlot(L"g2", {0, PlvLeftUser::MarkBefore}), PlvTabs::Done);
    // Read raw on purpose: g2 is still in the left panel, so ReadOrder would show its new slot as
    // empty.
    EXPECT_EQ(ReadList(TabsKey, L"Order"), std::vector<std::wstring>({L"g2", L"g1", L"g3"}));

    PlvTabs::SetRefuseWrite([](const wchar_t*) { return true; });
    EXPECT_EQ(PlvTabs::MoveEntryToSlot(L"g3", {5, PlvLeftUser::MarkNone}), PlvTabs::WriteFailed);
    EXPECT_EQ(ReadList(TabsKey, L"Order"), std::vector<std::wstring>({L"g2", L"g1", L"g3"}));
}

TEST_F(TabsStore, SwappingWithANeighbour)
{
    WriteList(TabsKey, L"Order", {L"g1", L"|1", L"g2", L"g3"});
    // True moves towards the start, where g1 already stands. An unknown id is refused instead, so
    // callers can tell the two apart.
    EXPECT_EQ(PlvTabs::SwapWithNeighbour(L"g1", true), PlvTabs::NoChange);
    EXPECT_EQ(PlvTabs::SwapWithNeighbour(L"g9", false), PlvTabs::Refused);
    // A separator counts as a neighbour like any other slot, so g1 trades places with |1.
    EXPECT_EQ(PlvTabs::SwapWithNeighbour(L"g1", false), PlvTabs::Done);
    EXPECT_EQ(Positions(PlvTabs::ReadOrder()), L"|1,g1,g2,g3");
    // The last slot moves down into a new empty slot.
    EXPECT_EQ(PlvTabs::SwapWithNeighbour(L"g3", false), PlvTabs::Done);
    EXPECT_EQ(ReadList(TabsKey, L"Order"), std::vector<std::wstring>({L"|1", L"g1", L"g2", L"-", L"g3"}));
    PlvTabs::SetRefuseWrite([](const wchar_t*) { return true; });
    EXPECT_EQ(PlvTabs::SwapWithNeighbour(L"g3", true), PlvTabs::WriteFailed);
    EXPECT_EQ(Positions(PlvTabs::ReadOrder()), L"|1,g1,g2,-,g3");
}

TEST_F(TabsStore, SeparatorsAndRemovals)
{
    WriteList(TabsKey, L"Order", {L"g1", L"|3", L"g2", L"g3"});
    // A separator is no valid neighbour for a new one, and neither is an id without a slot.
    EXPECT_FALSE(PlvTabs::AddSeparator(L"|3", true));
    EXPECT_FALSE(PlvTabs::AddSeparator(L"g9", true));
    // False puts the separator in front of g3. Its number is 4, one above the highest in use.
    ASSERT_TRUE(PlvTabs::AddSeparator(L"g3", false));
    EXPECT_EQ(Positions(PlvTabs::ReadOrder()), L"g1,|3,g2,|4,g3");
    // Taking out a separator closes the gap and the later slots move up, unlike RemoveEntry below,
    // which leaves an empty slot.
    ASSERT_TRUE(PlvTabs::RemoveSeparator(L"|3"));
    EXPECT_EQ(Positions(PlvTabs::ReadOrder()), L"g1,g2,|4,g3");
    EXPECT_FALSE(PlvTabs::RemoveSeparator(L"g1"));

    // Removing an entry leaves its slot empty.
    ASSERT_TRUE(PlvTabs::RemoveEntry(L"g2"));
    // The raw list is compared because g2 still exists as a collection, and ReadOrder would append
    // it again at the end.
    EXPECT_EQ(ReadList(TabsKey, L"Order"), std::vector<std::wstring>({L"g1", L"-", L"|4", L"g3"}));
    EXPECT_FALSE(PlvTabs::RemoveEntry(L"g9"));
    EXPECT_FALSE(PlvTabs::RemoveEntry(L""));
    // A collection in the left panel has no slot to empty: true, nothing written.
    G2InLeftPanel();
    // With every write refused, the true for g2 proves that no write was tried, while g1 needs one
    // and fails.
    PlvTabs::SetRefuseWrite([](const wchar_t*) { return true; });
    EXPECT_TRUE(PlvTabs::RemoveEntry(L"g2"));
    EXPECT_FALSE(PlvTabs::RemoveEntry(L"g1"));
    EXPECT_EQ(ReadList(TabsKey, L"Order"), std::vector<std::wstring>({L"g1", L"-", L"|4", L"g3"}));
}

TEST_F(TabsStore, AddingAnEntry)
{
    WriteList(TabsKey, L"Order", {L"g1"});
    EXPECT_FALSE(PlvTabs::AddEntry(L"g9"));
    EXPECT_FALSE(PlvTabs::AddEntry(L"@2"));
    // g1 already has a slot, yet the call succeeds and stores the order as it reads, with the
    // appended g2 and g3 now written out.
    ASSERT_TRUE(PlvTabs::AddEntry(L"g1"));
    EXPECT_EQ(ReadList(TabsKey, L"Order"), std::vector<std::wstring>({L"g1", L"g2", L"g3"}));
}

TEST_F(TabsStore, RenamingAFileEntryKeepsItsNumber)
{
    const std::wstring entry = L"@3\tfile\tA\tC:\\A.txt";
    WriteList(TabsKey, L"Order", {L"g1", entry});
    std::wstring id;
    EXPECT_FALSE(PlvTabs::RenameFileEntry(entry, L"", &id));
    // Stored without its tabs it would be a nameless entry that no longer reads back.
    EXPECT_FALSE(PlvTabs::RenameFileEntry(entry, L"\t\t", &id));
    EXPECT_EQ(ReadList(TabsKey, L"Order"), std::vector<std::wstring>({L"g1", entry}));
    EXPECT_FALSE(PlvTabs::RenameFileEntry(L"g1", L"B", &id));
    // Tabs part the fields, so they are taken out of the name. The name is part of the id, so the
    // id changes with it, and callers must go on with the one handed back.
    ASSERT_TRUE(PlvTabs::RenameFileEntry(entry, L"B\tC", &id));
    EXPECT_EQ(id, L"@3\tfile\tBC\tC:\\A.txt");
    EXPECT_EQ(ReadList(TabsKey, L"Order")[1], id);
}

TEST_F(TabsStore, MovingAmongTheEntriesKeepsSeparatorsAndGaps)
{
    WriteList(TabsKey, L"Order", {L"g1", L"|1", L"g2", L"-", L"g3"});
    // The entries change places only among the slots that hold entries, here 0, 2 and 4; the
    // separator in 1 and the gap in 3 stay where they are. Moving g3 before g1 fills those three
    // with g3, g1, g2.
    EXPECT_EQ(PlvTabs::MoveEntryBefore(L"g3", L"g1"), PlvTabs::Done);
    EXPECT_EQ(ReadList(TabsKey, L"Order"), std::vector<std::wstring>({L"g3", L"|1", L"g1", L"-", L"g2"}));
    // An empty target means behind the last entry.
    EXPECT_EQ(PlvTabs::MoveEntryBefore(L"g3", L""), PlvTabs::Done);
    EXPECT_EQ(Positions(PlvTabs::ReadOrder()), L"g1,|1,g2,-,g3");
    EXPECT_EQ(PlvTabs::MoveEntryBefore(L"g1", L"g2"), PlvTabs::NoChange);
    EXPECT_EQ(PlvTabs::MoveEntryBefore(L"g9", L"g2"), PlvTabs::Refused);
    EXPECT_EQ(PlvTabs::MoveEntryBefore(L"g1", L"g9"), PlvTabs::Refused);
    PlvTabs::SetRefuseWrite([](const wchar_t*) { return true; });
    EXPECT_EQ(PlvTabs::MoveEntryBefore(L"g1", L""), PlvTabs::WriteFailed);
}

TEST_F(TabsStore, CurrentAndReset)
{
    EXPECT_TRUE(PlvTabs::Reset()) << "neither value present";
    ASSERT_TRUE(PlvTabs::WriteCurrent(L"g2"));
    EXPECT_EQ(PlvTabs::ReadCurrent(), L"g2");
    // A value of 300 characters does not fit the 512-byte buffer.
    std::wstring longId(300, L'g');
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, TabsKey, L"Current", REG_SZ, longId.c_str(),
                              static_cast<DWORD>((longId.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    // 300 characters and the NUL take 602 bytes, so the read fails and gives an empty id. The 255
    // characters written next take exactly 512 with their NUL, the longest that fits.
    EXPECT_EQ(PlvTabs::ReadCurrent(), L"");
    ASSERT_TRUE(PlvTabs::WriteCurrent(std::wstring(255, L'x')));
    EXPECT_EQ(PlvTabs::ReadCurrent(), std::wstring(255, L'x'));

    WriteList(TabsKey, L"Order", {L"g3"});
    // Only Current is refused, so Reset has to report failure even if Order by itself could be
    // removed.
    PlvTabs::SetRefuseWrite([](const wchar_t* value) { return wcscmp(value, L"Current") == 0; });
    EXPECT_FALSE(PlvTabs::WriteCurrent(L"g1"));
    EXPECT_FALSE(PlvTabs::Reset());
    EXPECT_EQ(PlvTabs::ReadCurrent(), std::wstring(255, L'x'));
    PlvTabs::SetRefuseWrite(nullptr);
    EXPECT_TRUE(PlvTabs::Reset());
    EXPECT_EQ(PlvTabs::ReadCurrent(), L"");
    EXPECT_EQ(ReadList(TabsKey, L"Order"), std::vector<std::wstring>({L"<absent>"}));
}

TEST_F(TabsStore, ShownNamesAndTheLayoutReadTheStoredSlots)
{
    WriteList(TabsKey, L"Order", {L"g1", L"|1", L"-", L"@2\tfile\tA very long file name.txt\tC:\\x.txt"});
    EXPECT_EQ(PlvTabs::ShownName(L""), L"");
    // A separator shows as a lone control character and a file entry starts with another, which
    // sets both apart from the plain name of a collection.
    EXPECT_EQ(PlvTabs::ShownName(L"|1"), L"\x1F");
    EXPECT_EQ(PlvTabs::ShownName(L"g1"), L"Name g1");
    const int chars = PlvAppearance::BottomNameChars();
    // The prefix is a literal of its own because a hex escape takes every hex digit after it:
    // written together, the A of the name would be read as part of the character. The name is cut
    // to the number of characters the appearance allows.
    EXPECT_EQ(PlvTabs::ShownName(L"@2\tfile\tA very long file name.txt\tC:\\x.txt"),
              L"\x1E" + std::wstring(L"A very long file name.txt").substr(0, static_cast<size_t>(chars)));

    MainLayout::Inputs inputs = MainLayout::ReadInputs(96);
    // The texts go by slot: g1, separator, gap, file, then the appended g2 and g3. The rectangles
    // below go by entry, so the separator and the gap get none and four are left.
    ASSERT_EQ(inputs.slotTexts.size(), 6u);
    EXPECT_EQ(inputs.slotTexts[0], L"Name g1");
    EXPECT_EQ(inputs.slotTexts[2], L"");
    EXPECT_EQ(inputs.slotTexts[4], L"Name g2");
    MainLayout layout = MainLayout::Compute(1000, 700, 96, -1, nullptr, -1, -1);
    EXPECT_EQ(layout.EntryRects.size(), 4u) << "g1, the file entry, g2 and g3";
    EXPECT_TRUE(layout.SlotIsSeparator[1]);
}

TEST(TabsGeometry, TileMetrics)
{
    // The icon size is shared by the whole process, so it is put back at the end.
    const int saved = PlvAppearance::BottomIconSize();
    PlvAppearance::SetBottomIconSize(32);
    // A first argument of 0 leaves the sizes unscaled: 32 plus 6 on either side is 44. With 192
    // they double: 48 becomes 96, and with 12 on either side 120. Only there does the label go
    // below, adding its 30 to the height: 150.
    PlvTabs::Tile tile = PlvTabs::TileMetrics(0, 15);
    EXPECT_EQ(tile.iconSize, 32);
    EXPECT_EQ(tile.width, 44);
    EXPECT_FALSE(tile.labelBelow);
    EXPECT_EQ(tile.height, 44);
    EXPECT_EQ(tile.labelTop, 40);
    PlvAppearance::SetBottomIconSize(48);
    tile = PlvTabs::TileMetrics(192, 30);
    EXPECT_EQ(tile.iconSize, 96);
    EXPECT_EQ(tile.padding, 12);
    EXPECT_EQ(tile.width, 120);
    EXPECT_TRUE(tile.labelBelow);
    EXPECT_EQ(tile.height, 150);
    EXPECT_EQ(tile.labelTop, 112);
    // The checks above are EXPECTs, so this line is reached even when one fails. An ASSERT among
    // them could leave the size at 48 for later tests.
    PlvAppearance::SetBottomIconSize(saved);

    HDC dc = GetDC(nullptr);
    EXPECT_GT(PlvTabs::TextHeight(dc), 0);
    ReleaseDC(nullptr, dc);
    EXPECT_EQ(PlvTabs::TextHeight(nullptr), 0);
}

TEST(TabsGeometry, HitTests)
{
    // An entry at 10..110, a separator at 112..121, an empty slot at 123..163; "+" at the right.
    PlvTabs::PanelRects panel;
    panel.band = {0, 100, 400, 140};
    panel.plus = {350, 105, 390, 135};
    panel.entries = {{10, 105, 110, 135}};
    // The last slot has an empty rectangle, so no point can hit it. slotEntry gives each slot's
    // index in entries, or -1 for a separator or an empty slot.
    panel.slots = {{10, 105, 110, 135}, {112, 105, 121, 135}, {123, 105, 163, 135}, {}};
    panel.slotEntry = {0, -1, -1, -1};
    panel.slotIsSeparator = {false, true, false, false};
    // HitTest gives the entry's index, -1 for nothing, -2 for "+", and -102 for the empty slot 2.
    // Over an entry or separator the marker is a bar from 1 before the edge to 2 past it: the left
    // edge 10 gives 9..12, the right edge 110 gives 109..112. The middle of 10..110 is 60, which
    // already counts as after. An empty slot is marked whole.
    const struct {
        POINT point;
        int hit;
        int32_t slot;
        int32_t mark;
        RECT marker;
        int separator;
    } cases[] = {
        {{20, 110}, 0, 0, PlvLeftUser::MarkBefore, {9, 105, 12, 135}, -1},
        {{60, 110}, 0, 0, PlvLeftUser::MarkAfter, {109, 105, 112, 135}, -1},
        {{115, 110}, -1, 1, PlvLeftUser::MarkBefore, {111, 105, 114, 135}, 1},
        {{130, 110}, -102, 2, PlvLeftUser::MarkNone, {123, 105, 163, 135}, -1},
        {{360, 110}, -2, -1, PlvLeftUser::MarkNone, {}, -1},
        {{200, 110}, -1, -1, PlvLeftUser::MarkNone, {}, -1},
        {{20, 90}, -1, -1, PlvLeftUser::MarkNone, {}, -1},
    };
    for (const auto& c : cases) {
        std::string label = std::to_string(c.point.x) + "," + std::to_string(c.point.y);
        EXPECT_EQ(PlvTabs::HitTest(c.point, panel), c.hit) << label;
        PlvTabs::SlotHit slot = PlvTabs::SlotAt(c.point, panel);
        EXPECT_EQ(slot.place.index, c.slot) << label;
        EXPECT_EQ(slot.place.mark, c.mark) << label;
        EXPECT_TRUE(EqualRect(&slot.marker, &c.marker)) << label;
        EXPECT_EQ(PlvTabs::SeparatorAt(c.point, panel), c.separator) << label;
    }
    // A band of no height finds no slot.
    panel.band.bottom = panel.band.top;
    // The same point found slot 0 above, and the slot rectangles are unchanged, so it is the band
    // that decides here.
    EXPECT_EQ(PlvTabs::SlotAt({20, 110}, panel).place.index, -1);
}
