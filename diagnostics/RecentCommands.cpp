// -test command of the recently used programs: their settings, the list as the left panel and
// the full pane would show it, the hidden programs, time texts and the edits the menu makes.
#include "diagnostics/Commands.h"

#include "panels/Recent.h"
#include "programs/ProgramsView.h"

#include <algorithm>

namespace PlvTest {

namespace {

// Number of entries asked for when the whole list is wanted. It also bounds the hide command,
// which can only match a path that is among these entries.
constexpr int FullListCount = 100;

// Accepts 0 and 1 only. A word that is not a number, or a number such as 2, returns false and
// leaves on untouched, so the caller can go on to print the usage.
bool ParseFlag(const wchar_t* text, bool& on)
{
    int value = 0;
    if (!ParseInt(text, value) || (value != 0 && value != 1))
        return false;
    on = value == 1;
    return true;
}

uint64_t SystemNow()
{
    // FILETIME splits one 64-bit count of 100-nanosecond steps into two 32-bit halves. Joining
    // them allows plain subtraction, which the note command relies on to go back by a number of
    // minutes.
    FILETIME now = {};
    GetSystemTimeAsFileTime(&now);
    return (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

// Reads every setting afresh, so when it runs after an edit it shows what the edit left behind. It
// needs COM to be up already, since Recent starts it before any list is built.
void PrintListing()
{
    int rows = PlvRecent::RowCount();
    int most = PlvRecent::MaxCount();
    Print("show=%d rows=%d min=%d max=%d iconview=%d right=%d pane=%d", PlvRecent::IsShown() ? 1 : 0, rows, 1, 20,
          PlvRecent::IsIconView() ? 1 : 0, PlvRecent::RightSide() ? 1 : 0, PlvRecent::ShownOnRight() ? 1 : 0);
    Print("usedprograms=%d started=%d startedmax=%d", 1, PlvRecent::StartedCount(), 50);
    Print("maxitems=%d (%d..%d) leftshown=%d", most, 1, 50, std::min(most, rows));
    // The first build asks for just the configured rows and its result is dropped; it exists to be
    // timed against the full build below. The tick counter moves in steps of roughly 10 to 16 ms,
    // so a quick build can print 0.
    ULONGLONG start = GetTickCount64();
    (void)PlvRecent::BuildList(rows, 0, &ProgramsView::EntryIcon);
    ULONGLONG first = GetTickCount64() - start;
    start = GetTickCount64();
    std::vector<PlvRecent::RecentItem> all = PlvRecent::BuildList(FullListCount, 0, &ProgramsView::EntryIcon);
    ULONGLONG whole = GetTickCount64() - start;
    Print("ms_first=%d ms_all=%d", static_cast<int>(first), static_cast<int>(whole));
    int count = static_cast<int>(all.size());
    int shown = PlvRecent::ShownCount(count, rows, false);
    bool allRow = PlvRecent::NeedsAllEntry(count, rows, false);
    // Bounded by count as well as shown, so a short list can never be indexed past its end.
    for (int i = 0; i < shown && i < count; i++) {
        const PlvRecent::RecentItem& item = all[static_cast<size_t>(i)];
        Print("item %d added=%d icon=%d name=%s note=%s path=%s", i, item.added ? 1 : 0, item.iconIndex >= 0 ? 1 : 0,
              Ascii(item.name).c_str(), Ascii(item.whenText).c_str(), Ascii(item.path).c_str());
    }
    Print("items=%d allrow=%d allitems=%d allname=%s", shown, allRow ? 1 : 0, count, "All Recently Used Programs");
    // The pane uses the smaller of the two limits: a maximum of 5 with 8 rows gives 5.
    int paneRows = std::min(most, rows);
    Print("paneitems=%d paneall=%d panescrolls=%d", PlvRecent::ShownCount(count, paneRows, true),
          PlvRecent::NeedsAllEntry(count, paneRows, true) ? 1 : 0, 1);
}

} // namespace

int Recent(Args& args)
{
    size_t count = args.size();
    int minutes = 0;
    // Negative minutes must be turned away here, because the cast to an unsigned type below would
    // make them a huge number.
    if (count == 2 && IsWord(args[0], L"note") && ParseInt(args[1], minutes) && minutes >= 0) {
        uint64_t now = SystemNow();
        // One minute is 60 x 10,000,000 = 600,000,000 steps, so "note 90" asks for the text of a
        // time 54,000,000,000 steps before now.
        Print("note=%s", Ascii(PlvRecent::WhenText(now - static_cast<uint64_t>(minutes) * 600000000ULL, now)).c_str());
        return 0;
    }
    if (count == 1 && IsWord(args[0], L"hidden")) {
        std::vector<PlvRecent::RecentHiddenEntry> hidden = PlvRecent::ReadHidden();
        for (size_t i = 0; i < hidden.size(); i++)
            Print("hidden %zu path=%s", i, Ascii(hidden[i].path).c_str());
        Print("hidden=%zu max=%d", hidden.size(), PlvRecent::MaxHidden);
        return 0;
    }
    bool done = true;
    bool flag = false;
    int number = 0;
    const wchar_t* word = count ? args[0] : L"";
    // The empty branches are the check of the whole command line, and ParseFlag and ParseInt fill
    // flag and number on the way. A bad word or value ends in the usage before COM starts or any
    // setting is written. The count test stands first in each condition so that args[1] is read
    // only when it exists.
    if (count == 0) {
    } else if (count == 2 && IsWord(word, L"show") && ParseFlag(args[1], flag)) {
    } else if (count == 2 && IsWord(word, L"icons") && ParseFlag(args[1], flag)) {
    } else if (count == 2 && IsWord(word, L"right") && ParseFlag(args[1], flag)) {
    } else if (count == 2 && (IsWord(word, L"rows") || IsWord(word, L"max")) && ParseInt(args[1], number)) {
    } else if (count == 2 && (IsWord(word, L"hide") || IsWord(word, L"unhide") || IsWord(word, L"recordpath"))) {
    } else if ((count == 2 || count == 3) && IsWord(word, L"started")) {
    } else {
        return Usage();
    }

    // Each success, S_FALSE included, must be paired with one CoUninitialize, while a failure must
    // not be. That is why both exits test com first.
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    if (IsWord(word, L"recordpath")) {
        Print("recordpath=%s", Ascii(PlvRecent::StartKey(args[1])).c_str());
        if (SUCCEEDED(com))
            CoUninitialize();
        return 0;
    }
    if (IsWord(word, L"show")) {
        done = PlvRecent::SetShown(flag);
    } else if (IsWord(word, L"icons")) {
        done = PlvRecent::SetIconView(flag);
    } else if (IsWord(word, L"right")) {
        done = PlvRecent::SetRightSide(flag);
    } else if (IsWord(word, L"rows")) {
        done = PlvRecent::SetRowCount(number);
    } else if (IsWord(word, L"max")) {
        done = PlvRecent::SetMaxCount(number);
    } else if (IsWord(word, L"hide")) {
        // Stays refused unless a listed item matches. The comparison ignores case, so
        // c:\tools\a.exe finds C:\Tools\A.exe, and HideItem then gets the item's own path and
        // time, not the typed text.
        done = false;
        std::wstring path = args[1];
        for (const PlvRecent::RecentItem& item :
             PlvRecent::BuildList(FullListCount, 0, &ProgramsView::EntryIcon)) {
            if (CompareStringOrdinal(item.path.c_str(), -1, path.c_str(), -1, TRUE) == CSTR_EQUAL) {
                done = PlvRecent::HideItem(item.path, item.time);
                break;
            }
        }
    } else if (IsWord(word, L"unhide")) {
        // The word "all" is turned into an empty path; anything else is passed on as typed.
        done = PlvRecent::Unhide(IsWord(args[1], L"all") ? std::wstring() : std::wstring(args[1]));
    } else if (IsWord(word, L"started")) {
        done = PlvRecent::RecordStart(args[1], count == 3 ? args[2] : L"");
    }
    // Printed after a refused edit too, and before CoUninitialize because it builds the lists
    // again.
    PrintListing();
    if (SUCCEEDED(com))
        CoUninitialize();
    Print("result=%s", done ? "ok" : "refused");
    return done ? 0 : 1;
}

} // namespace PlvTest
