/*
 * Tests the list and highlight settings kept in the registry: their defaults, their handling of
 * odd values, and the keeping of values between reads. A value once read is answered from memory
 * until a watch on the parent key makes the next read ask again. KeptAsks counts the reads that
 * went to the registry, so the tests compare it before and after, and ParentKeyHandles shows
 * whether a watch holds the key open. The fixture resets the program's key around each test, since
 * the registry and the kept values outlive a single one.
 */
#include "programs/Highlight.h"
#include "programs/ListSettings.h"

#include "base/Settings.h"
#include "base/Text.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <winternl.h>

#include <functional>
#include <string>
#include <vector>

namespace {

const wchar_t ParentKey[] = L"Software\\TAVIK";

// The handles this process holds open to HKCU\Software\TAVIK, by the names the system gives them.
int ParentKeyHandles()
{
    // Must match the system's own handle entry field for field, since the returned buffer is read
    // directly through this type.
    struct Entry {
        ULONG process;
        BYTE type;
        BYTE flags;
        USHORT handle;
        void* object;
        ACCESS_MASK access;
    };
    // The one element stands for the count entries that follow it in the buffer, so it is indexed
    // up to count.
    struct Table {
        ULONG count;
        Entry entries[1];
    };
    constexpr auto SystemHandleInformation = static_cast<SYSTEM_INFORMATION_CLASS>(16);
    constexpr auto ObjectNameInformation = static_cast<OBJECT_INFORMATION_CLASS>(1);
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto querySystem = reinterpret_cast<decltype(&NtQuerySystemInformation)>(
        GetProcAddress(ntdll, "NtQuerySystemInformation"));
    const auto queryObject = reinterpret_cast<decltype(&NtQueryObject)>(GetProcAddress(ntdll, "NtQueryObject"));
    // Here and below, -1 means the handles could not be counted. It equals neither 0 nor 1, so a
    // test expecting either fails instead of passing by accident.
    if (!querySystem || !queryObject)
        return -1;
    // The number that marks a registry key in the handle table differs between systems. This
    // handle is known to be a key, so its entry tells the number; it must stay open until the
    // table has been taken.
    HKEY known = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &known) != ERROR_SUCCESS)
        return -1;
    std::vector<char> buffer(1 << 20);
    ULONG got = 0;
    NTSTATUS status;
    // Handles come and go between calls, so the buffer is simply doubled, from 1 MiB to 2 and then
    // 4, until the table fits.
    while ((status = querySystem(SystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &got)) ==
           static_cast<NTSTATUS>(0xC0000004L)) // the table is longer than the buffer
        buffer.resize(buffer.size() * 2);
    const auto* table = reinterpret_cast<const Table*>(buffer.data());
    const ULONG self = GetCurrentProcessId();
    int keyType = -1;
    // Handle values repeat from process to process, so the process is compared as well. If the
    // query failed, the loop is skipped, keyType stays -1 and the function returns before the
    // table is read again.
    for (ULONG i = 0; status == 0 && i < table->count; i++) {
        if (table->entries[i].process == self && table->entries[i].handle == reinterpret_cast<ULONG_PTR>(known))
            keyType = table->entries[i].type;
    }
    RegCloseKey(known);
    if (keyType < 0)
        return -1;
    // The leading backslash makes the match start at a whole key name. A key further down, such as
    // Software\TAVIK\Pilvandor, does not end this way and is not counted.
    const std::wstring tail = std::wstring(L"\\") + ParentKey;
    int count = 0;
    for (ULONG i = 0; i < table->count; i++) {
        const Entry& entry = table->entries[i];
        if (entry.process != self || entry.type != keyType)
            continue; // only keys are asked their names: a pipe's may not answer
        // The system writes a UNICODE_STRING at the start and its characters behind it, so the
        // buffer needs the alignment of a pointer.
        alignas(8) char name[4096];
        if (queryObject(reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(entry.handle)), ObjectNameInformation, name,
                        sizeof(name), nullptr) != 0)
            continue;
        const auto* text = reinterpret_cast<const UNICODE_STRING*>(name);
        // Length counts bytes, not characters. An object without a name has no buffer and becomes
        // an empty string.
        const std::wstring full(text->Buffer ? text->Buffer : L"", text->Length / sizeof(wchar_t));
        // The size is compared first because the subtraction would wrap around for a name shorter
        // than the tail. The result adds 0 or 1.
        count += full.size() >= tail.size() &&
                 PlvText::EqualsNoCase(std::wstring_view(full).substr(full.size() - tail.size()), tail);
    }
    return count;
}

bool ParentKeyExists()
{
    HKEY key = nullptr;
    // Opens and never creates, so that asking does not change the answer.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, ParentKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

class ListSettings : public testing::Test {
protected:
    void SetUp() override { PlvTestSupport::ResetProgramKey(); }
    // A case that put its own event maker in place, or deleted the program's parent key, leaves the
    // real maker and a key to watch behind it.
    void TearDown() override
    {
        // The real maker has to be back before the read at the end, which can then open its watch.
        PlvSettings::SetEventMakerForTests(nullptr);
        PlvTestSupport::ResetProgramKey();
        (void)PlvSettings::ColumnLines();
    }
    static void SetDword(const wchar_t* name, DWORD value)
    {
        // Writes past the settings' own setters, so a test can store what they would refuse, such
        // as 1000 days.
        ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::SettingsKey, name, value));
    }
    static void SetText(const wchar_t* name)
    {
        // The text is "1" and its size 4 bytes, the digit and the closing null, so a reader that
        // ignored the type would not simply find the value missing.
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, PlvSettings::SettingsKey, name, REG_SZ, L"1", 4), ERROR_SUCCESS);
    }
};

TEST_F(ListSettings, DefaultsOnAResetKey)
{
    EXPECT_TRUE(PlvSettings::ColumnLines());
    EXPECT_FALSE(PlvSettings::DistinctHighlights());
    EXPECT_TRUE(PlvSettings::GroupsFirst());
    EXPECT_FALSE(PlvSettings::LeftIconView());
    EXPECT_TRUE(PlvSettings::LockWidthValue());
    EXPECT_FALSE(PlvSettings::ScrollVertically());
    EXPECT_FALSE(PlvSettings::WidthLocked());
    // Starts as true so that a false stored by the failed read would show.
    bool wide = true;
    EXPECT_FALSE(PlvSettings::ReadSettingsWide(wide));
    EXPECT_TRUE(wide) << "untouched";
    EXPECT_TRUE(PlvHighlight::Enabled());
    EXPECT_EQ(PlvHighlight::NewDays(), 7);
}

TEST_F(ListSettings, AnyNonZeroIsOnAndAnotherTypeReadsTheDefault)
{
    SetDword(L"DistinctHighlights", 7);
    SetDword(L"ColumnLines", 0);
    // One of these two is off by default and the other on, so a fixed answer for a value of the
    // wrong type could not pass both checks.
    SetText(L"ScrollVertically");
    SetText(L"GroupsFirst");
    EXPECT_TRUE(PlvSettings::DistinctHighlights());
    EXPECT_FALSE(PlvSettings::ColumnLines());
    EXPECT_FALSE(PlvSettings::ScrollVertically());
    EXPECT_TRUE(PlvSettings::GroupsFirst());
}

TEST_F(ListSettings, LockWidthNeedsScrollVertically)
{
    // ScrollVertically is off after the reset, and the setter refuses while it is.
    EXPECT_FALSE(PlvSettings::SetLockWidth(false));
    DWORD stored = 0;
    EXPECT_FALSE(PlvSettings::ReadDword(PlvSettings::SettingsKey, L"LockWidth", stored)) << "nothing written";
    ASSERT_TRUE(PlvSettings::SetScrollVertically(true));
    EXPECT_TRUE(PlvSettings::WidthLocked()) << "LockWidth absent counts as on";
    ASSERT_TRUE(PlvSettings::SetLockWidth(false));
    EXPECT_FALSE(PlvSettings::WidthLocked());
    EXPECT_FALSE(PlvSettings::LockWidthValue());
}

TEST_F(ListSettings, SettingsWideReadsWritesAndClears)
{
    ASSERT_TRUE(PlvSettings::SetSettingsWide(true));
    bool wide = false;
    ASSERT_TRUE(PlvSettings::ReadSettingsWide(wide));
    EXPECT_TRUE(wide);
    EXPECT_TRUE(PlvSettings::ClearSettingsWide());
    EXPECT_TRUE(PlvSettings::ClearSettingsWide()) << "absent counts as cleared";
    EXPECT_FALSE(PlvSettings::ReadSettingsWide(wide));
}

TEST_F(ListSettings, HighlightDaysClampOnReadAndAreCheckedOnWrite)
{
    // The range is 1 to 365: reading brings 0 up to 1 and 1000 down to 365, while the setter
    // refuses 0 and 366 outright.
    SetDword(L"HighlightNewDays", 0);
    EXPECT_EQ(PlvHighlight::NewDays(), 1);
    SetDword(L"HighlightNewDays", 1000);
    EXPECT_EQ(PlvHighlight::NewDays(), 365);
    EXPECT_FALSE(PlvHighlight::SetNewDays(0));
    EXPECT_FALSE(PlvHighlight::SetNewDays(366));
    EXPECT_EQ(PlvHighlight::NewDays(), 365) << "a refused write leaves the value";
    ASSERT_TRUE(PlvHighlight::SetNewDays(365));
    ASSERT_TRUE(PlvHighlight::SetNewDays(1));
    EXPECT_EQ(PlvHighlight::NewDays(), 1);
}

TEST_F(ListSettings, CutoffFollowsTheHighlightSettings)
{
    // The clock moves on during the test, so the cutoff is held between two readings of it, each
    // less the default 7 days.
    uint64_t before = PlvHighlight::Now();
    uint64_t cutoff = PlvHighlight::NewCutoff();
    EXPECT_GE(cutoff, before - 7 * PlvHighlight::OneDay);
    EXPECT_LE(cutoff, PlvHighlight::Now() - 7 * PlvHighlight::OneDay);
    ASSERT_TRUE(PlvHighlight::SetEnabled(false));
    EXPECT_EQ(PlvHighlight::NewCutoff(), 0u);
}

// The lists read their settings at every paint and are given them as last read: whichever way a
// value changes after a read, the next read has the change.
TEST_F(ListSettings, AChangeByAnyWayShowsAtTheNextRead)
{
    const std::wstring settings = L"HKCU\\Software\\TAVIK\\Pilvandor\\Settings";
    // The change is made by reg.exe in its own process, so it can reach this one only through the
    // registry. A failed or hanging run fails the case instead of passing for a change that was
    // missed.
    auto reg = [&](const std::wstring& arguments) {
        const auto run = PlvTestSupport::RunProgram(L"C:\\windows\\system32\\reg.exe", arguments);
        return run.started && !run.timedOut && run.exitCode == 0;
    };
    const struct {
        const char* how;
        std::function<bool()> change;
        bool columnLines; // as read after the change
    } cases[] = {
        {"the setter", [] { return PlvSettings::SetColumnLines(false); }, false},
        {"a plain registry write",
         [] { return PlvSettings::WriteDword(PlvSettings::SettingsKey, L"ColumnLines", 0); }, false},
        {"another process",
         [&] { return reg(L"add " + settings + L" /v ColumnLines /t REG_DWORD /d 0 /f"); }, false},
        {"the value deleted",
         [] {
             // Writes 0 and reads it first, so that false is the kept value; only a noticed
             // deletion brings back the default, true.
             return PlvSettings::WriteDword(PlvSettings::SettingsKey, L"ColumnLines", 0) &&
                    !PlvSettings::ColumnLines() &&
                    RegDeleteKeyValueW(HKEY_CURRENT_USER, PlvSettings::SettingsKey, L"ColumnLines") == ERROR_SUCCESS;
         },
         true},
        {"the program's key deleted",
         [] {
             return PlvSettings::SetColumnLines(false) && !PlvSettings::ColumnLines() &&
                    RegDeleteTreeW(HKEY_CURRENT_USER, PlvSettings::ProgramKey) == ERROR_SUCCESS;
         },
         true},
        {"the key deleted by another process",
         [&] {
             return PlvSettings::SetColumnLines(false) && !PlvSettings::ColumnLines() &&
                    reg(L"delete HKCU\\Software\\TAVIK\\Pilvandor /f");
         },
         true},
        // The watched key itself goes: it is watched again once another process has made it anew.
        {"the parent key deleted, made again and changed by another process",
         [&] {
             // Each read between the steps checks one stage: true by default with the key gone,
             // false once it is made anew with 0, and true at the end from the stored 1.
             return PlvSettings::SetColumnLines(false) && !PlvSettings::ColumnLines() &&
                    reg(L"delete HKCU\\Software\\TAVIK /f") && PlvSettings::ColumnLines() &&
                    reg(L"add " + settings + L" /v ColumnLines /t REG_DWORD /d 0 /f") && !PlvSettings::ColumnLines() &&
                    reg(L"add " + settings + L" /v ColumnLines /t REG_DWORD /d 1 /f");
         },
         true},
    };
    for (const auto& c : cases) {
        // The reset and the read put the default in memory before the change. Without that read
        // the next one would be the first, and would find the change without any watch.
        PlvTestSupport::ResetProgramKey();
        ASSERT_TRUE(PlvSettings::ColumnLines()) << c.how << ": the default, read and kept";
        ASSERT_TRUE(c.change()) << c.how;
        EXPECT_EQ(PlvSettings::ColumnLines(), c.columnLines) << c.how;
        // Kept again after the change: a second read agrees without asking the registry, and another
        // value of the same key is seen too.
        const unsigned long long asks = PlvSettings::KeptAsks();
        EXPECT_EQ(PlvSettings::ColumnLines(), c.columnLines) << c.how;
        EXPECT_EQ(PlvSettings::KeptAsks(), asks) << c.how << ": the value is not kept";
        ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::SettingsKey, L"HighlightNewDays", 30)) << c.how;
        EXPECT_EQ(PlvHighlight::NewDays(), 30) << c.how;
    }
}

// A read where the program's parent key does not exist leaves it so, and asks the registry each time:
// there is no key to watch.
TEST_F(ListSettings, AReadOfAMissingKeyMakesNoKey)
{
    ASSERT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, ParentKey), ERROR_SUCCESS);
    PlvSettings::SetEventMakerForTests(nullptr); // the first read opens its watch now
    const unsigned long long asks = PlvSettings::KeptAsks();
    EXPECT_TRUE(PlvSettings::ColumnLines());
    EXPECT_EQ(PlvHighlight::NewDays(), 7);
    EXPECT_TRUE(PlvSettings::ColumnLines());
    EXPECT_FALSE(ParentKeyExists());
    // The three reads above, of two different values, each asked once.
    EXPECT_EQ(PlvSettings::KeptAsks(), asks + 3);
    // The key made by a write is watched from the next read on.
    ASSERT_TRUE(PlvSettings::SetColumnLines(false));
    EXPECT_FALSE(PlvSettings::ColumnLines());
    EXPECT_FALSE(PlvSettings::ColumnLines());
    // Of the two reads after the write, the first asks and opens the watch and the second is
    // answered from memory, which makes 3 + 1.
    EXPECT_EQ(PlvSettings::KeptAsks(), asks + 4);
}

// Without an event for the watch every read asks the registry, sees every change, and holds no key
// open; once an event can be had, the values are kept again.
TEST_F(ListSettings, WithoutAnEventForTheWatchEveryReadAsks)
{
    // Fails the way event creation does when memory is short, so no watch can be set up.
    PlvSettings::SetEventMakerForTests([]() -> HANDLE {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    });
    // Starting from zero, a handle found after the reads must have been opened by one of them.
    ASSERT_EQ(ParentKeyHandles(), 0);
    const unsigned long long asks = PlvSettings::KeptAsks();
    // Twenty reads make a handle lost at each one add up, and each must raise the count by one.
    for (int i = 0; i < 20; i++)
        ASSERT_TRUE(PlvSettings::ColumnLines()) << i;
    EXPECT_EQ(PlvSettings::KeptAsks(), asks + 20);
    EXPECT_EQ(ParentKeyHandles(), 0) << "a key left open by a read";
    const auto run = PlvTestSupport::RunProgram(
        L"C:\\windows\\system32\\reg.exe",
        L"add HKCU\\Software\\TAVIK\\Pilvandor\\Settings /v ColumnLines /t REG_DWORD /d 0 /f");
    ASSERT_TRUE(run.started && !run.timedOut && run.exitCode == 0);
    EXPECT_FALSE(PlvSettings::ColumnLines());
    PlvSettings::SetEventMakerForTests(nullptr);
    // The first read with the real maker back still asks, and sets up the watch. The count is
    // taken after it, so the following read has to leave it unchanged.
    EXPECT_FALSE(PlvSettings::ColumnLines());
    const unsigned long long kept = PlvSettings::KeptAsks();
    EXPECT_FALSE(PlvSettings::ColumnLines());
    EXPECT_EQ(PlvSettings::KeptAsks(), kept);
    EXPECT_EQ(ParentKeyHandles(), 1) << "the watch's own";
}

} // namespace
