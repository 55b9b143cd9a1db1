/*
 * Exercises saved arrangements of the main panel through the registry under HKEY_CURRENT_USER: the
 * line format, which key names count, saving and pruning, the menu and its commands, and
 * restoring. A test lays keys by hand or saves through PlvArrangements, then reads the registry
 * back. Two hooks steer what cannot be had for real: a refusal callback makes chosen writes or
 * deletes fail, and a replaced message box records each text and gives the answer. Both work on
 * the file-level variables below, so the fixture resets those before each test and takes the hooks
 * out after it.
 */
#include "base/Registry.h"
#include "programs/Arrange.h"
#include "programs/Arrangements.h"
#include "programs/ArrangeStore.h"
#include "programs/Custom.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::wstring>;

// Compared as a whole with what the box was given, so a changed word, line break or count in the
// program has to be changed here too.
const wchar_t* const OrderQuestion =
    L"Sort the main panel in natural order?\n\nEvery entry moved there goes back to its sorted place, the groups "
    L"first. A submenu keeps its own order.\n\nThe current order is saved first: Restore Arrangement, in this menu, "
    L"puts it back (the last 10 are kept).";

// Any failure to open the key counts as absent, a denied access included.
bool KeyExists(const std::wstring& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// An arrangement key laid by hand, as a settings file or a user's edit leaves one.
void LayKey(const std::wstring& name, const wchar_t* saved = L"2026-01-02 03:04:05")
{
    // A failed ASSERT leaves only this helper; the calling test goes on and fails at its own
    // checks.
    ASSERT_TRUE(PlvArrange::CreateKey(PlvArrangements::KeyPath(name)));
    // A null leaves the key without a Saved value, which is how RestoreNeedsASavedTime gets an
    // incomplete arrangement.
    if (saved) {
        ASSERT_TRUE(PlvArrange::SetText(PlvArrangements::KeyPath(name), L"Saved", saved));
    }
}

// What the message boxes were shown, and the answer every question gets.
struct Boxes {
    // FakeBox adds to both lists in one call, so the same index in texts and flags is the same
    // box.
    std::vector<std::wstring> texts;
    std::vector<UINT> flags;
    // No until a test says otherwise, so a fresh Boxes lets no question go through by accident.
    int answer = IDNO;
};
Boxes boxes;

int FakeBox(HWND, const std::wstring& text, UINT flags)
{
    boxes.texts.push_back(text);
    boxes.flags.push_back(flags);
    // MB_YESNO is 0x4, while MB_ICONWARNING is 0x30 and MB_OK is 0: a plain warning fails the test
    // of that bit and gets IDOK whatever the answer is set to.
    return (flags & MB_YESNO) ? boxes.answer : IDOK;
}

std::wstring refusedValue; // the one value name the seam refuses; "*" every write

// The key is ignored, so a value name is refused wherever it is written: with Order refused, a
// write of Groups still passes.
bool RefuseValue(const std::wstring&, const std::wstring& valueName)
{
    return refusedValue == L"*" || valueName == refusedValue;
}

// An empty value name stands for the key itself, so only the delete of arrangement 1 is refused;
// named values under it and the writes of a new arrangement pass.
bool RefuseDeleteOfFirst(const std::wstring& subKey, const std::wstring& valueName)
{
    return valueName.empty() && subKey == PlvArrangements::KeyPath(L"1");
}

struct MenuEntry {
    UINT id;
    std::wstring text; // empty for a separator
    HMENU sub;
};

// Reads the menu by position rather than by id, since a separator has no id worth asking for and
// the tests check the order of the entries too.
std::vector<MenuEntry> Entries(HMENU menu)
{
    std::vector<MenuEntry> entries;
    for (int at = 0; at < GetMenuItemCount(menu); at++) {
        wchar_t text[256] = {};
        // Built anew for each entry: GetMenuItemInfoW overwrites cch with the length it copied,
        // and the next call needs the full 256 again.
        MENUITEMINFOW info = {sizeof(info)};
        info.fMask = MIIM_ID | MIIM_STRING | MIIM_SUBMENU | MIIM_FTYPE;
        info.dwTypeData = text;
        info.cch = 256;
        EXPECT_TRUE(GetMenuItemInfoW(menu, at, TRUE, &info));
        entries.push_back(MenuEntry{info.wID, (info.fType & MFT_SEPARATOR) ? L"" : text, info.hSubMenu});
    }
    return entries;
}

class Arrangements : public testing::Test {
protected:
    void SetUp() override
    {
        PlvTestSupport::ResetProgramKey();
        boxes = Boxes();
        refusedValue.clear();
        PlvArrangements::SetShowBox(FakeBox);
    }
    void TearDown() override
    {
        // The hooks and the kept undo live in the program, not in the fixture object, so they
        // would carry over into the next test of the same process.
        PlvArrange::SetRefuseWrite(nullptr);
        PlvArrangements::SetShowBox(nullptr);
        PlvArrange::ForgetOrderUndo();
    }
};

TEST_F(Arrangements, LinesHoldExactlyFourFields)
{
    // The empty second field still gets its tab, so the two tabs stand together and the count of
    // fields stays at four.
    EXPECT_EQ(PlvArrangements::Line(L"A.lnk", L"", L"group:2", -1), L"A.lnk\t\tgroup:2\t-1");
    // Only the shape decides: three or five fields or an empty key are refused, while an index
    // that is no number, as in the third case, is accepted and read as 0.
    struct Case {
        const wchar_t* line;
        bool accepted;
        const wchar_t* key;
        const wchar_t* prev;
        const wchar_t* next;
        int32_t index;
    } cases[] = {
        {L"k\t\t\t-1", true, L"k", L"", L"", -1},
        {L"A.lnk\tB.lnk\tC.lnk\t7", true, L"A.lnk", L"B.lnk", L"C.lnk", 7},
        {L"k\tp\tn\tx", true, L"k", L"p", L"n", 0},
        {L"k\tp\tn", false},
        {L"k\tp\tn\t1\t2", false},
        {L"\tp\tn\t1", false},
        {L"", false},
    };
    for (const Case& c : cases) {
        // Start values that no case expects, so a result ParseLine never wrote cannot pass for a
        // parsed one.
        std::wstring key = L"?", prev = L"?", next = L"?";
        int32_t index = 99;
        EXPECT_EQ(PlvArrangements::ParseLine(c.line, key, prev, next, index), c.accepted)
            << PlvTestSupport::Printable(c.line);
        // The refused cases leave key, prev and next null, and comparing a wstring with a null
        // pointer is undefined, so they must stop here.
        if (!c.accepted)
            continue;
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(prev, c.prev);
        EXPECT_EQ(next, c.next);
        EXPECT_EQ(index, c.index);
    }
}

TEST_F(Arrangements, OnlyPlainPositiveNumbersAreArrangements)
{
    for (const wchar_t* name : {L"3", L"007", L"12", L"0", L"x", L"-4", L"+5", L" 6", L"2147483647", L"2147483648",
                                L"00000000001", L"1a"})
        LayKey(name);
    // Sorted by value, not as text: 007 counts as 7 and comes after 3. The eleven-digit name is
    // refused although its value is 1, and 2147483648 is one more than a signed 32-bit number
    // holds.
    EXPECT_EQ(PlvArrangements::Numbers(), (Strings{L"3", L"007", L"12", L"2147483647"}));
    std::vector<PlvArrangements::Saved> list = PlvArrangements::List();
    ASSERT_EQ(list.size(), 4u);
    // List runs the other way, highest number first, so index 2 of the four is 007.
    EXPECT_EQ(list[0].number, L"2147483647");
    EXPECT_EQ(list[2].number, L"007") << "kept under its own name";
    EXPECT_EQ(list[2].saved, L"2026-01-02 03:04:05");
    EXPECT_EQ(PlvArrangements::KeyPath(L"7"), L"Software\\TAVIK\\Pilvandor\\Programs\\Arrangements\\7");
}

TEST_F(Arrangements, SaveWritesEveryValueOfTheTopListOnly)
{
    // One entry in the top list and one in Tools; only the first may turn up in the saved lines.
    ASSERT_TRUE(PlvArrange::WriteOrder({{L"A.lnk", L"", L"B.lnk", L"", 1}, {L"T1.lnk", L"Tools", L"", L"", 0}}));
    ASSERT_TRUE(PlvArrange::WriteGroup({L"1", L"Top", L"", {L"C.lnk"}, L"A.lnk", L"", 2, L""}));
    ASSERT_TRUE(PlvArrange::WriteGroup({L"2", L"Sub", L"Tools", {L"T2.lnk"}, L"", L"", 0, L""}));
    ASSERT_TRUE(PlvArrange::WriteExtra({L"4", L"C:\\windows", L"", L"", L"D.lnk", 3}));
    ASSERT_TRUE(PlvArrange::WriteGroupOrder(L"", {L"group:1", L"line"}));
    ASSERT_TRUE(PlvCustom::SetFoldersFirst(L"", false));

    std::wstring number;
    ASSERT_TRUE(PlvArrangements::Save(&number));
    EXPECT_EQ(number, L"1");
    const std::wstring path = PlvArrangements::KeyPath(L"1");
    Strings lines;
    ASSERT_TRUE(PlvRegistry::ReadMultiString(path, L"Order", lines));
    EXPECT_EQ(lines, (Strings{L"A.lnk\tB.lnk\t\t1"}));
    ASSERT_TRUE(PlvRegistry::ReadMultiString(path, L"Groups", lines));
    // A group is saved as its id, neighbours and index. The name Top and the member C.lnk are not
    // in the line.
    EXPECT_EQ(lines, (Strings{L"1\tA.lnk\t\t2"}));
    ASSERT_TRUE(PlvRegistry::ReadMultiString(path, L"Extras", lines));
    EXPECT_EQ(lines, (Strings{L"4\t\tD.lnk\t3"}));
    ASSERT_TRUE(PlvRegistry::ReadMultiString(path, L"GroupOrder", lines));
    EXPECT_EQ(lines, (Strings{L"group:1", L"line"}));
    EXPECT_EQ(PlvArrange::ReadIndex(path, L"FoldersFirst"), 1);
    std::wstring saved = PlvArrange::ReadText(path, L"Saved");
    unsigned values[6] = {};
    EXPECT_EQ(swscanf(saved.c_str(), L"%4u-%2u-%2u %2u:%2u:%2u", &values[0], &values[1], &values[2], &values[3],
                      &values[4], &values[5]),
              6)
        << PlvTestSupport::Printable(saved);
    // The scan above would also take 2026-1-2 3:4:5 as six numbers; only the length of 19 proves
    // that the fields are padded with zeros.
    EXPECT_EQ(saved.size(), 19u);
}

TEST_F(Arrangements, ARefusedWriteLeavesNoNewKey)
{
    // With 1 taken, a save would create 2, the key each round looks for.
    LayKey(L"1");
    PlvArrange::SetRefuseWrite(RefuseValue);
    // Each round refuses another value, so the save fails at different points, and whatever was
    // written by then has to go again with its key.
    for (const wchar_t* refused : {L"Order", L"Extras", L"FoldersFirst", L"Saved", L"*"}) {
        refusedValue = refused;
        std::wstring number = L"none";
        EXPECT_FALSE(PlvArrangements::Save(&number)) << PlvTestSupport::Printable(refused);
        EXPECT_EQ(number, L"none");
        EXPECT_FALSE(KeyExists(PlvArrangements::KeyPath(L"2"))) << PlvTestSupport::Printable(refused);
        EXPECT_EQ(PlvArrangements::Numbers(), (Strings{L"1"}));
    }
}

TEST_F(Arrangements, TheTenNewestAreKeptAndPruningEnds)
{
    for (const wchar_t* name : {L"001", L"002", L"003", L"004", L"005", L"006", L"007", L"008", L"009", L"010"})
        LayKey(name);
    std::wstring number;
    ASSERT_TRUE(PlvArrangements::Save(&number));
    // The highest value plus one, written without padding: 010 is followed by 11. That makes
    // eleven, so 001, the lowest, is deleted.
    EXPECT_EQ(number, L"11");
    EXPECT_EQ(PlvArrangements::Numbers(),
              (Strings{L"002", L"003", L"004", L"005", L"006", L"007", L"008", L"009", L"010", L"11"}));

    // A delete the registry refuses stops the pruning; the save itself stands.
    PlvTestSupport::ResetProgramKey();
    for (int n = 1; n <= 10; n++)
        LayKey(std::to_wstring(n));
    PlvArrange::SetRefuseWrite(RefuseDeleteOfFirst);
    ASSERT_TRUE(PlvArrangements::Save(&number));
    EXPECT_EQ(number, L"11");
    // Arrangement 1 cannot be deleted and pruning does not go on to 2, so eleven stay. A loop that
    // simply repeated until ten were left would never end here.
    EXPECT_EQ(PlvArrangements::Numbers().size(), 11u);
    EXPECT_TRUE(KeyExists(PlvArrangements::KeyPath(L"2")));

    // No number is left above the highest: nothing is written rather than a key never listed.
    PlvArrange::SetRefuseWrite(nullptr);
    PlvTestSupport::ResetProgramKey();
    LayKey(L"2147483647");
    EXPECT_FALSE(PlvArrangements::Save(&number));
    EXPECT_EQ(PlvArrangements::Numbers(), (Strings{L"2147483647"}));
    // Adding one to 2147483647 in 32 bits would wrap to this name. Numbers does not list negative
    // names, so the key has to be looked for directly.
    EXPECT_FALSE(KeyExists(PlvArrangements::KeyPath(L"-2147483648")));
}

TEST_F(Arrangements, SavedTimesAreShownInTheUsersFormat)
{
    // The user's format is not fixed, so only parts of it are checked. 57 occurs nowhere else in
    // this date and time, so finding it could only mean the seconds.
    const std::wstring shown = PlvArrangements::SavedText({L"1", L"2026-12-14 22:07:57"});
    EXPECT_NE(shown, L"2026-12-14 22:07:57");
    EXPECT_NE(shown.find(L"2026"), std::wstring::npos) << PlvTestSupport::Printable(shown);
    EXPECT_EQ(shown.find(L"57"), std::wstring::npos) << "no seconds: " << PlvTestSupport::Printable(shown);
    // Text that is no full, valid date and time comes back unchanged, month 13 and a date without
    // a time included.
    for (const wchar_t* kept : {L"soon", L"", L"2026-12-14", L"2026-13-40 99:00:00"})
        EXPECT_EQ(PlvArrangements::SavedText({L"1", kept}), kept) << PlvTestSupport::Printable(kept);
}

TEST_F(Arrangements, TheMenuOffersTheSortOrTheSubmenu)
{
    HMENU menu = CreatePopupMenu();
    PlvArrangements::AddMenu(menu);
    std::vector<MenuEntry> entries = Entries(menu);
    // With nothing saved there is nothing to restore, so the sort is a plain command without a
    // submenu.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].id, 480u);
    EXPECT_EQ(entries[0].text, L"&Sort in Natural Order...");
    EXPECT_EQ(entries[0].sub, nullptr);
    DestroyMenu(menu);

    // Saved texts that are no dates are shown as they stand, which keeps the expected menu text
    // the same under every locale.
    LayKey(L"1", L"early");
    LayKey(L"2", L"late");
    menu = CreatePopupMenu();
    PlvArrangements::AddMenu(menu);
    entries = Entries(menu);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].text, L"&Sort in Natural Order");
    ASSERT_NE(entries[0].sub, nullptr);
    std::vector<MenuEntry> sub = Entries(entries[0].sub);
    ASSERT_EQ(sub.size(), 4u);
    EXPECT_EQ(sub[0].id, 480u);
    EXPECT_EQ(sub[0].text, L"&Sort and Save Arrangement...");
    EXPECT_EQ(sub[1].text, L"");
    // Restore ids count from 481 down the list, newest first: 481 is key 2 and 482 is key 1.
    EXPECT_EQ(sub[2].id, 481u);
    EXPECT_EQ(sub[2].text, L"Restore Arrangement late...");
    EXPECT_EQ(sub[3].id, 482u);
    EXPECT_EQ(sub[3].text, L"Restore Arrangement early...");
    // DestroyMenu also destroys the submenu, so sub needs no call of its own.
    DestroyMenu(menu);
}

TEST_F(Arrangements, CommandsAskFirstAndNoChangesNothing)
{
    ASSERT_TRUE(PlvArrange::WriteOrder({{L"A.lnk", L"", L"B.lnk", L"", 1}}));
    const HWND owner = reinterpret_cast<HWND>(0x1234);

    boxes.answer = IDNO;
    EXPECT_TRUE(PlvArrangements::RunCommand(owner, 480));
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], OrderQuestion);
    // MB_DEFBUTTON2 puts the default on No, so a hasty Enter changes nothing.
    EXPECT_EQ(boxes.flags[0], static_cast<UINT>(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
    EXPECT_TRUE(PlvArrangements::Numbers().empty());
    EXPECT_EQ(PlvArrange::ReadOrder().size(), 1u);

    // Puts an undo in place for the sort to drop, which the CanUndoOrderMove check below looks at.
    PlvArrange::KeepOrderForUndo({});
    boxes.answer = IDYES;
    EXPECT_TRUE(PlvArrangements::RunCommand(owner, 480));
    // One question from the No round and one from this round; a warning would have been the third
    // box.
    EXPECT_EQ(boxes.texts.size(), 2u) << "no warning after a sort that worked";
    EXPECT_TRUE(PlvArrange::ReadOrder().empty());
    EXPECT_EQ(PlvArrangements::Numbers(), (Strings{L"1"}));
    EXPECT_FALSE(PlvArrange::CanUndoOrderMove()) << "the undo of the last move is dropped";

    // The restore question names the entry; No leaves the sorted order and saves nothing.
    boxes = Boxes();
    // Overwrites just the Saved value of the arrangement the sort made. Its saved order stays, and
    // the question below gets a text that no locale changes.
    LayKey(L"1", L"soon");
    EXPECT_TRUE(PlvArrangements::RunCommand(owner, 481));
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], L"Restore the order of the main panel saved on soon?\n\nThe current order is saved first.");
    EXPECT_EQ(boxes.flags[0], static_cast<UINT>(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
    EXPECT_EQ(PlvArrangements::Numbers(), (Strings{L"1"}));
    EXPECT_TRUE(PlvArrange::ReadOrder().empty());

    boxes.answer = IDYES;
    EXPECT_TRUE(PlvArrangements::RunCommand(owner, 481));
    EXPECT_EQ(PlvArrange::ReadOrder().size(), 1u) << "the order saved before the sort is back";
    // The restore saved the current order first, which is the new arrangement 2.
    EXPECT_EQ(PlvArrangements::Numbers(), (Strings{L"1", L"2"}));

    // An entry deleted since the menu was built asks nothing; ids of other entries are not ours.
    boxes = Boxes();
    // Two arrangements use 481 and 482, so 483 has none behind it. The range still runs to 490,
    // the sort plus ten restores, and a true tells the caller the id was handled.
    EXPECT_TRUE(PlvArrangements::RunCommand(owner, 483));
    EXPECT_TRUE(PlvArrangements::RunCommand(owner, 490));
    EXPECT_FALSE(PlvArrangements::RunCommand(owner, 479));
    EXPECT_FALSE(PlvArrangements::RunCommand(owner, 491));
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(PlvArrangements::Numbers().size(), 2u);
}

TEST_F(Arrangements, FailuresAreReportedOnceAfterTheQuestion)
{
    LayKey(L"1");
    boxes.answer = IDYES;
    PlvArrange::SetRefuseWrite(RefuseValue);
    refusedValue = L"*";
    EXPECT_TRUE(PlvArrangements::RunCommand(nullptr, 480));
    EXPECT_TRUE(PlvArrangements::RunCommand(nullptr, 481));
    // Each command gives a question and then one warning: 0 and 1 belong to the sort, 2 and 3 to
    // the restore.
    ASSERT_EQ(boxes.texts.size(), 4u);
    EXPECT_EQ(boxes.texts[1], L"The new order could not be saved completely in the registry.");
    // MB_ICONWARNING is 0x30 and shares a bit with MB_ICONQUESTION, 0x20, so the masked flags are
    // compared with the whole value instead of with zero.
    EXPECT_EQ(boxes.flags[1] & MB_ICONWARNING, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_EQ(boxes.texts[3], L"The saved order could not be restored completely in the registry.");
    EXPECT_EQ(PlvArrangements::Numbers(), (Strings{L"1"}));
}

TEST_F(Arrangements, RestoreNeedsASavedTime)
{
    LayKey(L"1", nullptr);
    ASSERT_TRUE(PlvArrange::WriteOrder({{L"A.lnk", L"", L"B.lnk", L"", 1}}));
    // Key 1 exists but has no Saved value, 9 does not exist, and the others are no plain numbers.
    for (const wchar_t* number : {L"1", L"9", L"", L"1\\x", L"-1"})
        EXPECT_FALSE(PlvArrangements::Restore(number)) << PlvTestSupport::Printable(number);
    // A restore normally saves the current order first; a refused one has to stop before that
    // step.
    EXPECT_EQ(PlvArrangements::Numbers(), (Strings{L"1"})) << "nothing saved";
    EXPECT_EQ(PlvArrange::ReadOrder().size(), 1u);
}

} // namespace
