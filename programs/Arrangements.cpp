// Saved arrangements: every value goes through the arranging stores' writers, so a write the
// registry refuses (or a test refuses) is seen and the half-written key removed.
#include "programs/Arrangements.h"

#include "base/App.h"
#include "base/Lang.h"
#include "base/Registry.h"
#include "base/Text.h"
#include "programs/Arrange.h"
#include "programs/ArrangeStore.h"
#include "programs/Custom.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace PlvArrangements {

namespace {

constexpr const wchar_t* ArrangementsKey = L"Software\\TAVIK\\Pilvandor\\Programs\\Arrangements";
constexpr const wchar_t* ValueOrder = L"Order";
constexpr const wchar_t* ValueGroups = L"Groups";
constexpr const wchar_t* ValueExtras = L"Extras";
constexpr const wchar_t* ValueFoldersFirst = L"FoldersFirst";
constexpr const wchar_t* ValueGroupOrder = L"GroupOrder";
constexpr const wchar_t* ValueSaved = L"Saved";
constexpr size_t MaxDigits = 10; // 2147483647

// Null stands for the real message box; a function set here answers the questions and receives the
// warnings instead.
ShowBox showBox = nullptr;

int Ask(HWND owner, const std::wstring& text, UINT flags)
{
    if (showBox)
        return showBox(owner, text, flags);
    return MessageBoxW(owner, text.c_str(), PlvApp::ProductName, flags);
}

// The value of an arrangement's key name, or 0 when the name is not one: only plain digits
// count, so every name that is listed is also the exact name to open and delete.
int64_t NameValue(const std::wstring& name)
{
    // The length is checked before the sum: ten digits reach at most 9999999999, which int64_t
    // holds, so the loop cannot overflow.
    if (name.empty() || name.size() > MaxDigits)
        return 0;
    int64_t value = 0;
    for (wchar_t c : name) {
        if (c < L'0' || c > L'9')
            return 0;
        value = value * 10 + (c - L'0');
    }
    // Ten digits can still be too large: 2147483648 gives 0 here, while 007 gives 7. The name 0
    // also gives 0, and so fails every test for a value above 0.
    return value <= INT_MAX ? value : 0;
}

std::vector<std::wstring> ReadLines(const std::wstring& subKey, const wchar_t* valueName)
{
    std::vector<std::wstring> lines;
    if (!PlvRegistry::ReadMultiString(subKey, valueName, lines))
        lines.clear();
    return lines;
}

struct Snapshot {
    std::vector<std::wstring> order;
    std::vector<std::wstring> groups;
    std::vector<std::wstring> extras;
    bool foldersFirst = false;
    std::vector<std::wstring> groupOrder;
};

// Only rows with an empty list key, those of the top list, are taken. The stored lines therefore
// carry no list key, and Restore fills in the empty one again.
Snapshot TakeSnapshot()
{
    Snapshot snapshot;
    for (const PlvArrange::OrderLine& line : PlvArrange::ReadOrder()) {
        if (line.list.empty())
            snapshot.order.push_back(Line(line.key, line.prev, line.next, line.index));
    }
    for (const PlvArrange::Group& group : PlvArrange::ReadGroups()) {
        if (group.list.empty())
            snapshot.groups.push_back(Line(group.id, group.prev, group.next, group.index));
    }
    for (const PlvArrange::Extra& extra : PlvArrange::ReadExtras()) {
        if (extra.list.empty())
            snapshot.extras.push_back(Line(extra.id, extra.prev, extra.next, extra.index));
    }
    // SortedByName answers the opposite question, so the answer is turned round here, and Restore
    // turns the flag back for SetFoldersFirst.
    snapshot.foldersFirst = !PlvCustom::SortedByName(L"");
    snapshot.groupOrder = PlvArrange::ReadGroupOrder(L"");
    return snapshot;
}

// SavedText reads this text back, so the order of the six numbers and the marks between them must
// match its pattern.
std::wstring LocalTimeText()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t text[32];
    swprintf(text, 32, L"%04u-%02u-%02u %02u:%02u:%02u", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
             now.wSecond);
    return text;
}

bool WriteSnapshot(const std::wstring& path, const Snapshot& snapshot)
{
    return PlvArrange::SetList(path, ValueOrder, snapshot.order) &&
           PlvArrange::SetList(path, ValueGroups, snapshot.groups) &&
           PlvArrange::SetList(path, ValueExtras, snapshot.extras) &&
           PlvArrange::SetIndex(path, ValueFoldersFirst, snapshot.foldersFirst ? 1 : 0) &&
           PlvArrange::SetList(path, ValueGroupOrder, snapshot.groupOrder) &&
           PlvArrange::SetText(path, ValueSaved, LocalTimeText()); // last: a key with Saved is whole
}

void Warn(HWND owner, const wchar_t* english)
{
    Ask(owner, PlvLang::Translate(english), MB_OK | MB_ICONWARNING);
}

} // namespace

void SetShowBox(ShowBox show)
{
    showBox = show;
}

std::vector<std::wstring> Numbers()
{
    std::vector<std::wstring> names;
    for (const std::wstring& name : PlvArrange::SubkeyNames(ArrangementsKey)) {
        if (NameValue(name) > 0)
            names.push_back(name);
    }
    // Names of equal value, such as 007 and 7, are ordered by their text, so 007 comes first
    // whatever order the registry lists them in. Save and List both rely on the ascending result.
    std::stable_sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        int64_t left = NameValue(a), right = NameValue(b);
        return left != right ? left < right : a < b;
    });
    return names;
}

std::wstring KeyPath(const std::wstring& number)
{
    return std::wstring(ArrangementsKey) + L"\\" + number;
}

std::vector<Saved> List()
{
    std::vector<std::wstring> numbers = Numbers();
    std::vector<Saved> list;
    for (auto at = numbers.rbegin(); at != numbers.rend(); ++at)
        list.push_back(Saved{*at, PlvArrange::ReadText(KeyPath(*at), ValueSaved)});
    return list;
}

std::wstring SavedText(const Saved& entry)
{
    unsigned short year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (swscanf(entry.saved.c_str(), L"%hu-%hu-%hu %hu:%hu:%hu", &year, &month, &day, &hour, &minute, &second) != 6)
        return entry.saved;
    SYSTEMTIME time = {};
    time.wYear = year;
    time.wMonth = month;
    time.wDay = day;
    time.wHour = hour;
    time.wMinute = minute;
    time.wSecond = second;
    wchar_t date[96], clock[64];
    // A time Windows cannot format (a hand-edited month 13) is shown as it was stored.
    if (!GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, date, 96, nullptr) ||
        !GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, TIME_NOSECONDS, &time, nullptr, clock, 64))
        return entry.saved;
    return std::wstring(date) + L" " + clock;
}

// For key 5 at its natural place the line holds 5, two empty fields and -2. The empty fields keep
// their tabs, since ParseLine counts four fields.
std::wstring Line(const std::wstring& key, const std::wstring& prev, const std::wstring& next, int32_t index)
{
    return key + L"\t" + prev + L"\t" + next + L"\t" + std::to_wstring(index);
}

// The outputs are set only after the check. A refused line leaves the caller's variables with the
// values of an earlier line, so the result must be tested before they are used.
bool ParseLine(const std::wstring& line, std::wstring& key, std::wstring& prev, std::wstring& next, int32_t& index)
{
    std::vector<std::wstring> fields = PlvText::SplitAtTabs(line);
    if (fields.size() != 4 || fields[0].empty())
        return false;
    key = fields[0];
    prev = fields[1];
    next = fields[2];
    index = PlvArrange::ReadNumber(fields[3]);
    return true;
}

// The new number is one above the highest present: with 3 and 7 stored, the new key is 8. Gaps are
// not filled, because List and the pruning below take a higher number for a later save.
bool Save(std::wstring* number)
{
    Snapshot snapshot = TakeSnapshot();
    std::vector<std::wstring> numbers = Numbers();
    const int64_t highest = numbers.empty() ? 0 : NameValue(numbers.back());
    // The next number would pass the 32-bit range and never be listed: no arrangement that
    // could not be restored is reported as saved.
    if (highest >= INT_MAX)
        return false;
    const std::wstring name = std::to_wstring(highest + 1);
    const std::wstring path = KeyPath(name);
    if (!PlvArrange::CreateKey(path))
        return false;
    if (!WriteSnapshot(path, snapshot)) {
        // Nothing partial stays; should even this delete fail, the key lacks Saved and is
        // refused by a restore.
        (void)PlvArrange::DeleteKeyTree(path);
        return false;
    }
    // The new name joins the end, which keeps the list ascending and counts the new key. With ten
    // older keys the size is 11, so the loop deletes numbers[0] and stops at 11 - 1 = 10.
    numbers.push_back(name);
    // The oldest go first; a delete that fails stops the pruning instead of trying it forever.
    for (size_t at = 0; numbers.size() - at > MaxKept; at++) {
        // A failed delete does not fail the save, as the new key is already whole. More than
        // MaxKept keys can then remain until a later save prunes them.
        if (!PlvArrange::DeleteKeyTree(KeyPath(numbers[at])))
            break;
    }
    if (number)
        *number = name;
    return true;
}

bool SortNaturalOrder()
{
    if (!Save())
        return false;
    bool ok = PlvArrange::ClearListOrder(L"");
    // Each call from here on stands to the left of the && ok, so it runs even after an earlier
    // step has failed. With the two sides exchanged, the first refused write would leave all later
    // rows unsorted.
    ok = PlvArrange::WriteGroupOrder(L"", {}) && ok;
    for (const PlvArrange::Group& group : PlvArrange::ReadGroups()) {
        // Index -2 without neighbours asks for the natural place. Rows of a sub-list are left
        // alone.
        if (group.list.empty())
            ok = PlvArrange::MoveGroup(group.id, L"", L"", -2) && ok;
    }
    for (const PlvArrange::Extra& extra : PlvArrange::ReadExtras()) {
        if (extra.list.empty())
            ok = PlvArrange::MoveExtra(extra.id, L"", L"", -2) && ok;
    }
    // True means sorted by name, so this takes the top list out of the folders-first list.
    ok = PlvCustom::SetFoldersFirst(L"", true) && ok;
    return ok;
}

bool Restore(const std::wstring& number)
{
    // The name is checked before a path is made from it: an empty one would lead to the parent of
    // all arrangements, and one with a backslash to some other key.
    if (NameValue(number) <= 0)
        return false;
    const std::wstring path = KeyPath(number);
    std::wstring saved;
    if (!PlvRegistry::ReadString(path, ValueSaved, saved))
        return false;
    // Everything is read before the save below, which may prune this very key.
    const std::vector<std::wstring> orderLines = ReadLines(path, ValueOrder);
    const std::vector<std::wstring> groupLines = ReadLines(path, ValueGroups);
    const std::vector<std::wstring> extraLines = ReadLines(path, ValueExtras);
    const std::vector<std::wstring> groupOrder = ReadLines(path, ValueGroupOrder);
    // An absent flag reads as -1 and so counts as not folders first.
    const bool foldersFirst = PlvArrange::ReadIndex(path, ValueFoldersFirst) == 1;
    if (!Save())
        return false;

    std::wstring key, prev, next;
    int32_t index = 0;
    std::vector<PlvArrange::OrderLine> order;
    for (const std::wstring& line : orderLines) {
        if (ParseLine(line, key, prev, next, index))
            order.push_back(PlvArrange::OrderLine{key, L"", prev, next, index});
    }
    bool ok = PlvArrange::ReplaceListOrder(L"", order);

    // Only groups named in the saved lines are moved; for a group made since then, no place is
    // written.
    for (const std::wstring& line : groupLines) {
        PlvArrange::Group group;
        if (!ParseLine(line, key, prev, next, index) || !PlvArrange::ReadGroup(key, group) || !group.list.empty())
            continue; // gone, or moved into a sub-list since: not a failure
        ok = PlvArrange::MoveGroup(key, prev, next, index) && ok;
    }

    const std::vector<PlvArrange::Extra> extras = PlvArrange::ReadExtras();
    for (const std::wstring& line : extraLines) {
        if (!ParseLine(line, key, prev, next, index))
            continue;
        // A line whose extra is gone, or now stands in a sub-list, matches nothing here and does
        // not count as a failure, as with the groups above.
        for (const PlvArrange::Extra& extra : extras) {
            if (extra.id == key && extra.list.empty())
                ok = PlvArrange::MoveExtra(extra.id, prev, next, index) && ok;
        }
    }

    ok = PlvArrange::WriteGroupOrder(L"", groupOrder) && ok;
    ok = PlvCustom::SetFoldersFirst(L"", !foldersFirst) && ok;
    return ok;
}

void AddMenu(HMENU menu)
{
    std::vector<Saved> list = List();
    if (list.empty()) {
        AppendMenuW(menu, MF_STRING, CmdSortNatural, PlvLang::Translate(L"&Sort in Natural Order..."));
        return;
    }
    HMENU sub = CreatePopupMenu();
    if (!sub)
        return;
    AppendMenuW(sub, MF_STRING, CmdSortNatural, PlvLang::Translate(L"&Sort and Save Arrangement..."));
    AppendMenuW(sub, MF_SEPARATOR, 0, nullptr);
    // More than MaxKept arrangements can be present after a failed pruning. The limit keeps the
    // last id at 481 + 9 = 490, the end of the range RunCommand accepts.
    for (size_t at = 0; at < list.size() && at < MaxKept; at++) {
        std::wstring label = PlvLang::Format(L"Restore Arrangement %1...", SavedText(list[at]));
        AppendMenuW(sub, MF_STRING, CmdRestoreFirst + at, label.c_str());
    }
    if (!AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), PlvLang::Translate(L"&Sort in Natural Order")))
        DestroyMenu(sub); // not owned by the menu yet
}

bool RunCommand(HWND owner, UINT id)
{
    // The second button is No, so pressing Enter at once changes nothing.
    constexpr UINT Question = MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2;
    if (id == CmdSortNatural) {
        if (Ask(owner,
                PlvLang::Translate(
                    L"Sort the main panel in natural order?\n\nEvery entry moved there goes back to its sorted place, "
                    L"the groups first. A submenu keeps its own order.\n\nThe current order is saved first: Restore "
                    L"Arrangement, in this menu, puts it back (the last 10 are kept)."),
                Question) != IDYES)
            return true;
        if (!SortNaturalOrder())
            Warn(owner, L"The new order could not be saved completely in the registry.");
        // The kept undo belongs to the order before the sort. It is dropped even after a failure,
        // when some of the rows may already have moved.
        PlvArrange::ForgetOrderUndo();
        return true;
    }
    if (id < CmdRestoreFirst || id > CmdRestoreLast)
        return false;
    // The list is read again because it may have changed since the menu was built. The question
    // and the restore use this one copy, so the number restored is the one whose time the user
    // saw, even when positions have shifted.
    std::vector<Saved> list = List();
    const size_t at = id - CmdRestoreFirst;
    if (at >= list.size())
        return true; // deleted since the menu was built
    std::wstring question = PlvLang::Format(
        L"Restore the order of the main panel saved on %1?\n\nThe current order is saved first.", SavedText(list[at]));
    if (Ask(owner, question, Question) != IDYES)
        return true;
    if (!Restore(list[at].number))
        Warn(owner, L"The saved order could not be restored completely in the registry.");
    PlvArrange::ForgetOrderUndo();
    return true;
}

} // namespace PlvArrangements
