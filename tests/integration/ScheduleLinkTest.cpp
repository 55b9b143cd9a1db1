// The program's task operations against a recording Task Scheduler: validation before any call,
// the definition as written, accounts, replacing, the folder, deleting and reading back.
#include "integration/Schedule.h"

#include "FakeTaskScheduler.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <oleauto.h>
#include <windows.h>

#include <string>
#include <vector>

using namespace PlvTestSupport;
using namespace PlvSchedule;

namespace {

// A task that passes validation, with TaskSpec's defaults for the rest. Tests change one or two
// fields of it, so a refusal can be traced to that change.
TaskSpec Daily(const std::wstring& time = L"08:00")
{
    TaskSpec spec;
    spec.kind = 2;
    spec.times = {time};
    spec.program = L"C:\\Apps\\Tool.exe";
    return spec;
}

// Builds the start text expected for a task without a date of its own. The date comes from the
// real local clock, and the time has to be passed with its seconds, as in Today(L"08:00:00").
std::wstring Today(const std::wstring& time)
{
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    wchar_t date[16];
    swprintf(date, 16, L"%04u-%02u-%02u", now.wYear, now.wMonth, now.wDay);
    return std::wstring(date) + L"T" + time;
}

std::wstring ComputerName()
{
    // A NetBIOS computer name has at most 15 characters, plus the terminator. On success size
    // holds the length without the terminator, which is what the string is built from.
    wchar_t name[16];
    DWORD size = 16;
    return GetComputerNameW(name, &size) ? std::wstring(name, size) : std::wstring();
}

// Each case must give its exact message and make no scheduler call. Cases with two faults also fix
// the order of the checks, since the first fault is the one reported.
TEST(ScheduleLink, InvalidTasksAreRefusedBeforeAnyCall)
{
    struct Case {
        const char* what;
        std::wstring name;
        TaskSpec spec;
        std::wstring error;
    };
    std::vector<Case> cases;
    // Starts from a valid spec each time, so changes do not add up from case to case.
    auto add = [&](const char* what, std::wstring name, auto change, std::wstring error) {
        TaskSpec spec = Daily();
        change(spec);
        cases.push_back({what, std::move(name), spec, std::move(error)});
    };
    // Two faults: the name is checked before the kind.
    add("blank name and bad kind", L"  ", [](TaskSpec& s) { s.kind = 7; }, L"The task has no name.");
    add("no program", L"T", [](TaskSpec& s) { s.program = L" \t"; }, L"The task has no program to start.");
    // Two faults again: the kind is checked before the times.
    add("bad kind and no times", L"T", [](TaskSpec& s) { s.kind = 7; s.times.clear(); }, L"Unknown schedule type 7.");
    add("negative kind", L"T", [](TaskSpec& s) { s.kind = -1; }, L"Unknown schedule type -1.");
    add("no times", L"T", [](TaskSpec& s) { s.times.clear(); }, L"The task has no execution time.");
    // 0x80 lies above the seven day bits (0x01 to 0x40), so it counts as no day even though the
    // value is not 0.
    add("no day", L"T", [](TaskSpec& s) { s.kind = 0; s.days = 0x80; }, L"Choose at least one day.");
    add("day 0", L"T", [](TaskSpec& s) { s.kind = 1; s.monthDay = 0; },
        L"The day of the month must be 1 to 31 or Last.");
    // 32 stands for the last day of the month, which makes 33 the first value past the range.
    add("day 33", L"T", [](TaskSpec& s) { s.kind = 1; s.monthDay = 33; },
        L"The day of the month must be 1 to 31 or Last.");
    add("366 days", L"T", [](TaskSpec& s) { s.dayInterval = 366; }, L"Every N days must be 1 to 365.");
    // The form YYYY-MM-DD is right and the day exists, so it is the year that is refused, with the
    // same message as a malformed date.
    add("year 1900", L"T", [](TaskSpec& s) { s.kind = 3; s.runOnceDate = L"1900-12-01"; },
        L"The run-once date \"1900-12-01\" is not a date (YYYY-MM-DD).");
    add("month 13", L"T", [](TaskSpec& s) { s.kind = 3; s.runOnceDate = L"2025-13-01"; },
        L"The run-once date \"2025-13-01\" is not a date (YYYY-MM-DD).");
    add("short date", L"T", [](TaskSpec& s) { s.kind = 3; s.runOnceDate = L"2025-1-01"; },
        L"The run-once date \"2025-1-01\" is not a date (YYYY-MM-DD).");
    // One more than the 1440 minutes of a day.
    add("1441 minutes", L"T", [](TaskSpec& s) { s.kind = 4; s.minuteInterval = 1441; },
        L"Every N minutes must be 1 to 1440.");
    // The second and the third time are both wrong; the message names the first wrong one.
    add("second time bad", L"T", [](TaskSpec& s) { s.times = {L"08:00", L"12:60", L"7:30"}; },
        L"\"12:60\" is not a time (HH:MM).");
    add("password needed", L"T", [](TaskSpec& s) { s.loggedOnOnly = false; s.account = L"HOST\\ann"; },
        L"A password is needed to run whether the user is logged on or not.");
    for (const Case& c : cases) {
        // A new fake for each case, so the call list checked below belongs to this case alone.
        FakeTaskScheduler fake;
        // Old text has to be replaced, not kept or added to.
        std::wstring error = L"old";
        EXPECT_FALSE(CreateTask(c.name, c.spec, error, true)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_TRUE(fake.calls.empty()) << c.what;
    }
}

// Hours and minutes need two digits each, and seconds are optional but need two digits when
// present. The refused texts miss one of these rules each or go one past a limit, such as 24:00 or
// 12:60.
TEST(ScheduleLink, TimeTexts)
{
    for (const wchar_t* good : {L"00:00", L"23:59", L"12:00:59", L"09:05"})
        EXPECT_TRUE(IsTimeText(good)) << Printable(good);
    for (const wchar_t* bad : {L"7:30", L"24:00", L"12:60", L"12:00:60", L"12-00", L"12:0a", L"", L"12:00:5", L"1a:00"})
        EXPECT_FALSE(IsTimeText(bad)) << Printable(bad);
    // A start boundary carries seconds, so a missing part becomes :00 and one that is given stays
    // as it is.
    EXPECT_EQ(WithSeconds(L"12:30"), L"12:30:00");
    EXPECT_EQ(WithSeconds(L"12:30:15"), L"12:30:15");
    EXPECT_EQ(TodayAt(L"12:30"), Today(L"12:30:00"));
}

// Creates one task with most fields set and reads back each value that reached the definition,
// including what was trimmed, quoted or left at its default.
TEST(ScheduleLink, DefinitionAsWritten)
{
    FakeTaskScheduler fake;
    TaskSpec spec = Daily();
    // The spaces must go before the quotes are added, or they would end up inside the quoted path.
    spec.program = L"  C:\\Apps\\Tool.exe ";
    spec.arguments = L" -a ";
    // Kept in the task's documentation field, where ListTaskMarkers reads it back later.
    spec.marker = L"C:\\Apps\\Tool.lnk";
    spec.highest = true;
    spec.account = L"HOST\\ann";
    std::wstring error;
    ASSERT_TRUE(CreateTask(L"Daily-Tool", spec, error, true)) << Printable(error);
    EXPECT_TRUE(fake.folderExists); // made on the first task that needs it
    ASSERT_EQ(fake.tasks.size(), 1u);
    const FakeDefinitionRecord& written = fake.tasks[0].definition;
    EXPECT_EQ(written.description, L"TAVIK Start Menu: Daily-Tool");
    EXPECT_EQ(written.documentation, L"C:\\Apps\\Tool.lnk");
    EXPECT_EQ(written.userId, L"HOST\\ann");
    EXPECT_EQ(written.logonType, 3);
    EXPECT_EQ(written.runLevel, 1);
    EXPECT_TRUE(written.settings);
    EXPECT_EQ(written.path, L"\"C:\\Apps\\Tool.exe\"");
    EXPECT_EQ(written.arguments, L"-a");
    // The spec names no start folder, and none is derived from the program's path here.
    EXPECT_EQ(written.folder, L"");
    ASSERT_EQ(written.triggers.size(), 1u);
    EXPECT_EQ(written.triggers[0].type, 2);
    EXPECT_EQ(written.triggers[0].dayInterval, 1);
    EXPECT_EQ(written.triggers[0].start, Today(L"08:00:00"));
    ASSERT_EQ(fake.registrations.size(), 1u);
    // Creation with replacing allowed registers with 6, without it with 2, as the test on
    // replacing shows.
    EXPECT_EQ(fake.registrations[0].flags, 6);
    EXPECT_FALSE(fake.registrations[0].hasPassword);
}

// Covers the kinds whose triggers need a conversion: repeating (4), weekly (0), monthly (1) and
// run once (3). Each block has its own fake, so tasks.at(0) is the task just made.
TEST(ScheduleLink, TriggersByKind)
{
    struct Repeat {
        int minutes;
        const wchar_t* interval;
    };
    // Whole hours are written in hours and the rest in minutes: 120 gives PT2H, while 90 is not a
    // multiple of 60 and stays PT90M. A full day stays in hours, as PT24H.
    for (const Repeat& r : {Repeat{120, L"PT2H"}, Repeat{90, L"PT90M"}, Repeat{30, L"PT30M"}, Repeat{1440, L"PT24H"}}) {
        FakeTaskScheduler fake;
        TaskSpec spec = Daily(L"09:00");
        spec.kind = 4;
        spec.minuteInterval = r.minutes;
        // A repeating task uses the first time as its start and ignores the others, so one trigger
        // is expected for three times.
        spec.times = {L"09:00", L"10:00", L"11:00"};
        std::wstring error;
        ASSERT_TRUE(CreateTask(L"T", spec, error, true)) << Printable(error);
        const std::vector<FakeTrigger>& triggers = fake.tasks.at(0).definition.triggers;
        ASSERT_EQ(triggers.size(), 1u) << r.minutes;
        EXPECT_EQ(triggers[0].type, 1);
        EXPECT_EQ(triggers[0].repetition, r.interval);
        EXPECT_EQ(triggers[0].start, Today(L"09:00:00"));
    }
    {
        FakeTaskScheduler fake;
        TaskSpec spec = Daily();
        spec.kind = 0;
        // Bit 0 is Sunday, so 0x3E (bits 1 to 5) means Monday to Friday.
        spec.days = 0x3E;
        spec.times = {L"08:00", L"12:30:15"};
        std::wstring error;
        ASSERT_TRUE(CreateTask(L"T", spec, error, true)) << Printable(error);
        const std::vector<FakeTrigger>& triggers = fake.tasks.at(0).definition.triggers;
        // Other than a repeating task, a weekly one gets a trigger of its own for each time, in
        // the order given.
        ASSERT_EQ(triggers.size(), 2u);
        for (const FakeTrigger& trigger : triggers) {
            EXPECT_EQ(trigger.type, 3);
            EXPECT_EQ(trigger.days, 0x3E);
            EXPECT_EQ(trigger.weeks, 1);
        }
        EXPECT_EQ(triggers[0].start, Today(L"08:00:00"));
        EXPECT_EQ(triggers[1].start, Today(L"12:30:15"));
    }
    struct Month {
        int day;
        long bits;
        bool last;
    };
    // Day n sets bit n-1: 1 gives 0x1 and 31 gives 0x40000000. The value 32 means the last day,
    // which is a flag of its own and sets no day bit.
    for (const Month& m : {Month{32, 0, true}, Month{31, 0x40000000, false}, Month{1, 1, false}}) {
        FakeTaskScheduler fake;
        TaskSpec spec = Daily();
        spec.kind = 1;
        spec.monthDay = m.day;
        std::wstring error;
        ASSERT_TRUE(CreateTask(L"T", spec, error, true)) << Printable(error);
        const FakeTrigger& trigger = fake.tasks.at(0).definition.triggers.at(0);
        EXPECT_EQ(trigger.type, 4);
        // Twelve bits, one for each month.
        EXPECT_EQ(trigger.months, 0xFFF);
        EXPECT_EQ(trigger.daysOfMonth, m.bits) << m.day;
        EXPECT_EQ(trigger.lastDay, m.last) << m.day;
    }
    {
        FakeTaskScheduler fake;
        TaskSpec spec = Daily(L"07:00");
        spec.kind = 3;
        spec.runOnceDate = L"2030-05-04";
        std::wstring error;
        ASSERT_TRUE(CreateTask(L"T", spec, error, true)) << Printable(error);
        // The start takes its date from the spec, not from today.
        EXPECT_EQ(fake.tasks.at(0).definition.triggers.at(0).start, L"2030-05-04T07:00:00");
    }
}

// Makes one scheduler step fail at a time and checks its message. Whatever step fails, CreateTask
// must return false and leave no task behind.
TEST(ScheduleLink, FailuresOfTheStepsAreReportedAndRegisterNothing)
{
    struct Case {
        const char* step;
        HRESULT code;
        TaskSpec spec;
        std::wstring error;
    };
    // Passes the program's own date check, which lets day 31 through for February, so the refusal
    // has to come from the scheduler when the start is set.
    TaskSpec february = Daily(L"07:00");
    february.kind = 3;
    february.runOnceDate = L"2025-02-31";
    // Relies on TaskSpec's default days holding at least one day; with none, validation would
    // refuse the task before the failing step.
    TaskSpec weekly = Daily();
    weekly.kind = 0;
    // A failure code is put at the end as eight hex digits. At registration, denied access, a
    // failed logon and an unknown account get a text of their own, and other codes fall back to
    // the general one: ERROR_ALREADY_EXISTS is 183, or 0xB7, hence 0x800700B7.
    const std::vector<Case> cases = {
        {"create", REGDB_E_CLASSNOTREG, Daily(), L"Cannot create Task Scheduler instance (0x80040154)"},
        {"connect", E_ACCESSDENIED, Daily(),
         L"Cannot connect to Task Scheduler service (0x80070005). Is the service running?"},
        {"folder", E_ACCESSDENIED, Daily(), L"Cannot open the Task Scheduler folder \"\\TAVIK Start Menu\" (0x80070005)"},
        {"root", E_ACCESSDENIED, Daily(), L"Cannot access Task Scheduler root folder (0x80070005)"},
        {"createfolder", E_ACCESSDENIED, Daily(),
         L"Cannot make the Task Scheduler folder \"\\TAVIK Start Menu\" (0x80070005)"},
        {"newtask", E_OUTOFMEMORY, Daily(), L"Cannot create task definition (0x8007000E)"},
        {"triggers", E_FAIL, Daily(), L"Cannot access trigger collection (0x80004005)"},
        {"trigger", E_NOTIMPL, weekly, L"Cannot create a trigger (0x80004001)"},
        {"start", E_INVALIDARG, february, L"Task Scheduler refused the start \"2025-02-31T07:00:00\" (0x80070057)"},
        {"weekly", E_NOINTERFACE, weekly, L"Cannot set the trigger (0x80004002)"},
        {"action", E_FAIL, Daily(), L"Cannot create the task's action (0x80004005)"},
        {"register", HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), Daily(),
         L"Access denied. A task with highest privileges, or for another user, needs administrator rights."},
        {"register", HRESULT_FROM_WIN32(ERROR_LOGON_FAILURE), Daily(), L"Logon failure. Check username and password."},
        {"register", HRESULT_FROM_WIN32(ERROR_NONE_MAPPED), Daily(), L"Unknown user account. Check the 'Run as' field."},
        {"register", HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS), Daily(), L"Task creation failed (0x800700B7)"},
        {"register", E_FAIL, Daily(), L"Task creation failed (0x80004005)"},
    };
    for (const Case& c : cases) {
        FakeTaskScheduler fake;
        fake.failures[c.step] = c.code;
        std::wstring error;
        // Starts as true, so CreateTask itself has to set it to false.
        bool existed = true;
        EXPECT_FALSE(CreateTask(L"T", c.spec, error, true, &existed)) << c.step;
        EXPECT_EQ(error, c.error) << c.step;
        EXPECT_FALSE(existed) << c.step; // only a refused creation without replacing tells it
        EXPECT_TRUE(fake.tasks.empty()) << c.step;
    }
}

// Another process can make the folder between the failed lookup and the attempt to create it.
// "Already exists" is then no error, and the folder is opened again.
TEST(ScheduleLink, FolderThatAppearedMeanwhileIsUsed)
{
    FakeTaskScheduler fake;
    fake.failures["createfolder"] = HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
    std::wstring error;
    EXPECT_TRUE(CreateTask(L"T", Daily(), error, true)) << Printable(error);
    EXPECT_EQ(fake.tasks.size(), 1u);
    // One lookup that finds nothing, and a second one after the creation was refused.
    EXPECT_EQ(std::count(fake.calls.begin(), fake.calls.end(), std::string("folder")), 2);
}

// Checks how the account, the logged-on flag and the password together decide the logon type, the
// user name and whether a password is handed over.
TEST(ScheduleLink, AccountsAndPasswords)
{
    struct Case {
        std::wstring account;
        bool loggedOnOnly;
        std::wstring password;
        int logon;
        std::wstring user;
        bool hasPassword;
    };
    // Service accounts get 5 and no password, whatever the flag says, in upper or lower case and
    // with or without the authority prefix. Other accounts get 3 when logged on only and 1 with a
    // password. The prefix ".\" becomes the computer name, and an empty account becomes the
    // current one.
    const std::vector<Case> cases = {
        {L"nt authority\\network service", false, L"", 5, L"nt authority\\network service", false},
        {L"LOCALSERVICE", false, L"", 5, L"LOCALSERVICE", false},
        {L"SYSTEM", true, L"", 5, L"SYSTEM", false},
        {L"HOST\\ann", true, L"", 3, L"HOST\\ann", false},
        {L"HOST\\ann", false, L"s3cret", 1, L"HOST\\ann", true},
        {L".\\ann", true, L"", 3, ComputerName() + L"\\ann", false},
        {L"", true, L"", 3, CurrentAccount(), false},
    };
    for (const Case& c : cases) {
        FakeTaskScheduler fake;
        TaskSpec spec = Daily();
        spec.account = c.account;
        spec.loggedOnOnly = c.loggedOnOnly;
        spec.password = c.password;
        std::wstring error;
        ASSERT_TRUE(CreateTask(L"T", spec, error, true)) << Printable(c.account) << " " << Printable(error);
        ASSERT_EQ(fake.registrations.size(), 1u);
        const FakeRegistration& made = fake.registrations[0];
        EXPECT_EQ(made.logonType, c.logon) << Printable(c.account);
        EXPECT_EQ(made.user, c.user) << Printable(c.account);
        EXPECT_EQ(made.hasPassword, c.hasPassword) << Printable(c.account);
        EXPECT_EQ(made.password, c.password) << Printable(c.account);
        // The logon type is stored in the definition and passed again at registration, and the two
        // have to agree.
        EXPECT_EQ(fake.tasks.at(0).definition.logonType, c.logon);
    }
    EXPECT_FALSE(CurrentAccount().empty());
    EXPECT_TRUE(IsServiceAccount(L"NT AUTHORITY\\LocalService"));
    // The authority prefix alone is not enough; the name after it must be a service account too.
    EXPECT_FALSE(IsServiceAccount(L"NT AUTHORITY\\ann"));
    // Nor is the name alone enough when it belongs to some other machine or domain.
    EXPECT_FALSE(IsServiceAccount(L"HOST\\SYSTEM"));
}

// Without permission to replace, a second creation must fail, say that the task existed and leave
// the first one as it was. With permission, the new definition takes its place.
TEST(ScheduleLink, ReplacingOnlyWhenAsked)
{
    FakeTaskScheduler fake;
    std::wstring error;
    ASSERT_TRUE(CreateTask(L"T", Daily(L"08:00"), error, false));
    bool existed = false;
    EXPECT_FALSE(CreateTask(L"T", Daily(L"09:00"), error, false, &existed));
    EXPECT_EQ(error, L"Task creation failed (0x800700B7)");
    EXPECT_TRUE(existed);
    // The refused task asked for 09:00, so 08:00 proves that the first definition is untouched.
    EXPECT_EQ(fake.tasks.at(0).definition.triggers.at(0).start, Today(L"08:00:00"));
    EXPECT_EQ(fake.registrations.back().flags, 2);

    // existed and error still hold the values of the refused attempt, so the checks below prove
    // that a successful creation resets both.
    ASSERT_TRUE(CreateTask(L"T", Daily(L"09:00"), error, true, &existed));
    EXPECT_FALSE(existed);
    EXPECT_TRUE(error.empty());
    ASSERT_EQ(fake.tasks.size(), 1u);
    EXPECT_EQ(fake.tasks[0].definition.triggers.at(0).start, Today(L"09:00:00"));
}

// The caller wants the task gone, so a missing task or a missing folder is success without an
// error text. Other failures must still be reported.
TEST(ScheduleLink, DeletingWhatIsNotThereSucceeds)
{
    FakeTaskScheduler fake;
    std::wstring error;
    EXPECT_TRUE(DeleteTask(L"T", error)); // no folder yet
    EXPECT_TRUE(error.empty());
    EXPECT_FALSE(fake.folderExists);       // deleting never makes the folder

    ASSERT_TRUE(CreateTask(L"T", Daily(), error, true));
    EXPECT_TRUE(DeleteTask(L"T", error));
    EXPECT_TRUE(fake.tasks.empty());
    EXPECT_TRUE(DeleteTask(L"T", error));
    EXPECT_TRUE(error.empty());

    // The task is already gone, so the result depends on the injected code: access denied is not
    // taken for "not there".
    fake.failures["delete"] = E_ACCESSDENIED;
    EXPECT_FALSE(DeleteTask(L"T", error));
    EXPECT_EQ(error, L"Failed to delete task (0x80070005)");

    fake.failures.clear();
    // Likewise for the folder: just a missing one counts as success, not one that cannot be
    // opened.
    fake.failures["folder"] = E_ACCESSDENIED;
    error.clear();
    EXPECT_FALSE(DeleteTask(L"T", error));
    EXPECT_EQ(error, L"Cannot open the Task Scheduler folder \"\\TAVIK Start Menu\" (0x80070005)");
}

// A slash or backslash in a name would act as a path and could lead to a task outside the
// program's folder. The four lookups and the creation must therefore refuse it with the same
// message, before any call.
TEST(ScheduleLink, NamesHoldingAPathAreRefusedByEveryLookupAndByCreation)
{
    FakeTaskScheduler fake;
    // A path that goes up and back down, one from the root, and a forward slash, which is refused
    // like a backslash.
    for (const wchar_t* name : {L"..\\TAVIK Start Menu\\T", L"\\TAVIK\\TAVIK Start Menu", L"a/b"}) {
        const std::wstring expected = std::wstring(L"The task name \"") + name + L"\" is not valid.";
        std::wstring error, text;
        EXPECT_FALSE(DeleteTask(name, error));
        EXPECT_EQ(error, expected);
        // Cleared between the calls, so each function has to write the message itself.
        error.clear();
        EXPECT_FALSE(ReadTask(name, error));
        EXPECT_EQ(error, expected);
        error.clear();
        EXPECT_FALSE(ReadTaskXml(name, text, error));
        EXPECT_EQ(error, expected);
        error.clear();
        EXPECT_FALSE(NextRunText(name, text, error));
        EXPECT_EQ(error, expected);
        // Nor is a task of such a name made, which no reader could find again.
        error.clear();
        EXPECT_FALSE(CreateTask(name, Daily(), error, true));
        EXPECT_EQ(error, expected);
    }
    // Checked after the loop, so it covers the five functions for all three names.
    EXPECT_TRUE(fake.calls.empty());
}

// Keeps three results apart: a missing folder or task gives false without an error, an existing
// task gives true, and a failed lookup gives false with an error.
TEST(ScheduleLink, ReadingTasks)
{
    FakeTaskScheduler fake;
    std::wstring error, text;
    EXPECT_FALSE(ReadTask(L"T", error)); // no folder: no error
    EXPECT_TRUE(error.empty());
    fake.folderExists = true;

    FakeTaskEntry due;
    due.name = L"Due";
    // The third field of a SYSTEMTIME is the weekday and the fourth the day, so this is Monday, 4
    // May 2026, 21:30:00.
    SYSTEMTIME when = {2026, 5, 1, 4, 21, 30, 0, 0};
    ASSERT_TRUE(SystemTimeToVariantTime(&when, &due.nextRun));
    due.xml = L"<Task/>";
    FakeTaskEntry dueSeconds = due;
    dueSeconds.name = L"DueSeconds";
    when.wSecond = 15;
    ASSERT_TRUE(SystemTimeToVariantTime(&when, &dueSeconds.nextRun));
    // Copies the next run from the first entry as well, so being disabled is the only reason
    // NextRunText has to refuse it.
    FakeTaskEntry broken = due;
    broken.name = L"Broken";
    broken.xmlResult = E_FAIL;
    broken.enabled = false;
    fake.tasks = {due, dueSeconds, broken};

    EXPECT_TRUE(ReadTask(L"Due", error));
    EXPECT_FALSE(ReadTask(L"Other", error));
    EXPECT_TRUE(error.empty());
    EXPECT_TRUE(NextRunText(L"Due", text, error));
    // Zero seconds are left out; the entry with 15 seconds shows them.
    EXPECT_EQ(text, L"2026-05-04 21:30");
    EXPECT_TRUE(NextRunText(L"DueSeconds", text, error));
    EXPECT_EQ(text, L"2026-05-04 21:30:15");
    EXPECT_FALSE(NextRunText(L"Broken", text, error)); // disabled
    EXPECT_TRUE(ReadTaskXml(L"Due", text, error));
    EXPECT_EQ(text, L"<Task/>");
    // True says that the task exists. That its XML could not be read shows in the empty text and
    // the error, so callers have to look at these too.
    EXPECT_TRUE(ReadTaskXml(L"Broken", text, error));
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(error, L"Cannot read the task \"Broken\" (0x80004005)");

    // ReadTaskXml left its message in error; clearing it proves that ReadTask writes its own.
    error.clear();
    fake.failures["gettask"] = E_ACCESSDENIED;
    EXPECT_FALSE(ReadTask(L"Due", error));
    EXPECT_EQ(error, L"Cannot read the task \"Due\" (0x80070005)");
}

// Lists the markers of tasks that still have a run ahead. The entries differ in one property each,
// so a wrong result points to the rule that failed.
TEST(ScheduleLink, MarkersOfActiveTasks)
{
    FakeTaskScheduler fake;
    std::wstring error = L"old";
    EXPECT_TRUE(ListTaskMarkers(error).empty()); // a missing folder is no failure
    EXPECT_TRUE(error.empty());
    fake.folderExists = true;

    auto task = [](const wchar_t* marker, bool enabled, long state, double next) {
        FakeTaskEntry entry;
        entry.definition.documentation = marker;
        entry.enabled = enabled;
        entry.state = state;
        entry.nextRun = next;
        return entry;
    };
    // The next run is 0 but reading it fails, so nothing proves that the task is over and its
    // marker stays in the list.
    FakeTaskEntry unreadable = task(L"unreadable", true, 4, 0);
    unreadable.nextRunResult = E_NOTIMPL;
    // The task is active, but without a readable documentation field there is no marker to return.
    FakeTaskEntry noDocumentation = task(L"x", true, 3, 50000);
    noDocumentation.documentationResult = E_FAIL;
    fake.tasks = {task(L"a", true, 3, 50000),      task(L"disabled", false, 3, 50000),
                  task(L"statedisabled", true, 1, 50000), task(L"passed", true, 3, 0),
                  task(L"", true, 3, 50000),       unreadable,
                  noDocumentation,                 task(L"a", true, 3, 50000)};
    // Five of the eight entries drop out: the disabled one, the one in state 1, the one with next
    // run 0, the one with an empty marker and the one without documentation. Order is kept, and
    // two tasks with the same marker give it twice.
    EXPECT_EQ(ListTaskMarkers(error), (std::vector<std::wstring>{L"a", L"unreadable", L"a"}));
    EXPECT_TRUE(error.empty());

    // A listing that fails must report an error, unlike the missing folder at the start, which
    // also gives an empty list.
    fake.failures["tasks"] = E_FAIL;
    EXPECT_TRUE(ListTaskMarkers(error).empty());
    EXPECT_EQ(error, L"Cannot list the tasks (0x80004005)");
}

TEST(ScheduleLink, DescribingSchedules)
{
    // The change runs last, so it can set the fields that matter for the kind on top of the
    // defaults.
    auto spec = [](int kind, std::vector<std::wstring> times, auto change) {
        TaskSpec s;
        s.kind = kind;
        s.times = std::move(times);
        change(s);
        return s;
    };
    auto none = [](TaskSpec&) {};
    struct Case {
        TaskSpec spec;
        const wchar_t* text;
    };
    // Five or seven days in a row become a range, two are listed one by one, and 0x43 (Sunday,
    // Monday, Saturday) is not joined across the end of the week. Minutes divisible by 60 are told
    // in hours, a count of 1 takes the singular, and a repeating task names its first time only.
    // An unknown kind gives no text of its own, just the times.
    const std::vector<Case> cases = {
        {spec(0, {L"08:00"}, [](TaskSpec& s) { s.days = 0x3E; }), L"Weekly Mon-Fri at 08:00"},
        {spec(0, {}, [](TaskSpec& s) { s.days = 0x06; }), L"Weekly Mon Tue"},
        {spec(0, {}, [](TaskSpec& s) { s.days = 0x2A; }), L"Weekly Mon Wed Fri"},
        {spec(0, {}, [](TaskSpec& s) { s.days = 0x7F; }), L"Weekly Sun-Sat"},
        {spec(0, {}, [](TaskSpec& s) { s.days = 0x43; }), L"Weekly Sun Mon Sat"},
        {spec(4, {L"09:00"}, [](TaskSpec& s) { s.minuteInterval = 120; }), L"Every 2 hours starting at 09:00"},
        {spec(4, {L"09:00"}, [](TaskSpec& s) { s.minuteInterval = 60; }), L"Every 1 hour starting at 09:00"},
        {spec(4, {L"09:00"}, [](TaskSpec& s) { s.minuteInterval = 90; }), L"Every 90 minutes starting at 09:00"},
        {spec(4, {L"09:00", L"10:00"}, [](TaskSpec& s) { s.minuteInterval = 1; }), L"Every 1 minute starting at 09:00"},
        {spec(1, {L"08:00", L"20:00"}, [](TaskSpec& s) { s.monthDay = 32; }), L"Monthly last day at 08:00, 20:00"},
        {spec(1, {}, [](TaskSpec& s) { s.monthDay = 5; }), L"Monthly day 5"},
        {spec(2, {L"08:00"}, none), L"Every 1 day at 08:00"},
        {spec(2, {}, [](TaskSpec& s) { s.dayInterval = 3; }), L"Every 3 days"},
        {spec(3, {L"07:00"}, none), L"Run once at 07:00"},
        {spec(3, {L"07:00"}, [](TaskSpec& s) { s.runOnceDate = L"2030-01-02"; }), L"Run once 2030-01-02 at 07:00"},
        {spec(9, {L"07:00"}, none), L" at 07:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DescribeTriggers(c.spec), c.text);
}

// Checks the small text helpers that names, command lines and start folders are built from, mostly
// at their edges: blank parts, a drive root, a network share and misleading extensions.
TEST(ScheduleLink, NamesPathsAndCommandLines)
{
    struct Name {
        const wchar_t* label;
        const wchar_t* item;
        const wchar_t* name;
    };
    // Both parts are trimmed, each character a file name cannot hold becomes one underscore, and
    // the hyphen appears only between two parts that are not blank. " My/La:bel " with "Tool"
    // gives My_La_bel-Tool.
    for (const Name& n : {Name{L" My/La:bel ", L"Tool", L"My_La_bel-Tool"}, Name{L"  ", L"Tool", L"Tool"},
                          Name{L"Label", L" ", L"Label"}, Name{L" ", L"\t", L""},
                          Name{L"a*b?c\"d<e>f|g\\h", L"x", L"a_b_c_d_e_f_g_h-x"}})
        EXPECT_EQ(SafeTaskName(n.label, n.item), n.name);
    std::wstring error;
    {
        FakeTaskScheduler fake;
        // Two blank parts give an empty name, which SafeTaskName does not report; the refusal
        // comes from CreateTask.
        EXPECT_FALSE(CreateTask(SafeTaskName(L" ", L" "), Daily(), error, true));
        EXPECT_EQ(error, L"The task has no name.");
    }

    EXPECT_EQ(CommandLineText(L"C:\\A\\b.exe", L""), L"\"C:\\A\\b.exe\"");
    EXPECT_EQ(CommandLineText(L"C:\\A\\b.exe", L"-x"), L"\"C:\\A\\b.exe\" -x");
    // Without a program no empty pair of quotes is put in front, and quotes inside the arguments
    // stay as they are.
    EXPECT_EQ(CommandLineText(L"", L"-x \"y\""), L"-x \"y\"");

    // The root keeps its backslash, because "C:" alone would mean the current folder of that
    // drive. Deeper folders lose it.
    EXPECT_EQ(FolderOf(L"C:\\Tool.exe"), L"C:\\");
    EXPECT_EQ(FolderOf(L"C:\\Apps\\Tool.exe"), L"C:\\Apps");
    EXPECT_EQ(FolderOf(L"Tool.exe"), L"");
    EXPECT_EQ(FolderOf(L"\\\\srv\\share\\Tool.exe"), L"\\\\srv\\share");

    for (const wchar_t* runnable : {L"a.exe", L"C:\\x\\A.COM", L"b.Bat", L"c.cmd"})
        EXPECT_TRUE(IsRunnableFile(runnable)) << Printable(runnable);
    // Only the last extension of the file name counts, so a dot in a folder name, a bare "exe"
    // without a dot and a link to a program are all refused.
    for (const wchar_t* other : {L"a.vbs", L"C:\\x.exe\\readme", L"exe", L"a.exe.lnk", L"a.msc"})
        EXPECT_FALSE(IsRunnableFile(other)) << Printable(other);

    // The constant does not fit a signed 32-bit value, hence the cast; the text must still show
    // the same eight hex digits.
    EXPECT_EQ(HresultText(static_cast<HRESULT>(0x800700B7)), L"0x800700B7");
    EXPECT_EQ(HresultText(S_OK), L"0x00000000");
    EXPECT_STREQ(TaskFolderName(), L"\\TAVIK Start Menu");
}

// Checks how an item turns into a task command: a program starts directly, and other things go to
// Explorer as a quoted argument. The files are real because CommandOf refuses a path that does not
// exist.
TEST(ScheduleLink, CommandsOfFiles)
{
    // Shortcuts are written through COM objects, so COM has to be ready on this thread. The result
    // is kept to decide at the end whether to release it.
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    TempFolder folder;
    auto touch = [&](const wchar_t* name) {
        const std::wstring path = folder.Path() + L"\\" + name;
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        // The file may stay empty, as its existence and extension are enough here. It was opened
        // without sharing, so it must be closed before anything else reads it.
        CloseHandle(file);
        return path;
    };
    wchar_t windows[MAX_PATH];
    GetWindowsDirectoryW(windows, MAX_PATH);
    const std::wstring explorer = std::wstring(windows) + L"\\explorer.exe";

    const std::wstring program = touch(L"Tool.exe");
    TaskCommand command = CommandOf(program);
    EXPECT_TRUE(command.ok);
    EXPECT_EQ(command.program, program);
    // A program given without a shortcut starts in its own folder.
    EXPECT_EQ(command.startIn, folder.Path());

    const std::wstring console = touch(L"disk.msc");
    command = CommandOf(console);
    EXPECT_TRUE(command.ok);
    EXPECT_EQ(command.program, explorer);
    EXPECT_EQ(command.arguments, L"\"" + console + L"\"");
    // The start folder belongs to a program that runs directly; for a file opened through Explorer
    // it stays empty unless a shortcut names one.
    EXPECT_TRUE(command.startIn.empty());

    command = CommandOf(folder.Path());
    EXPECT_EQ(command.program, explorer);
    EXPECT_EQ(command.arguments, L"\"" + folder.Path() + L"\"");

    // A shell item named by its class id has no file on disk, so it must not be refused as missing
    // the way an ordinary path is.
    command = CommandOf(L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}");
    EXPECT_TRUE(command.ok);
    EXPECT_EQ(command.arguments, L"\"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\"");

    // A script runs through Explorer in the shortcut's working folder.
    const std::wstring script = touch(L"job.vbs");
    const std::wstring scriptLink = folder.Path() + L"\\Job.lnk";
    // The working folder differs from the script's own folder, so the check on startIn shows which
    // of the two was used.
    ASSERT_TRUE(WriteShortcut(scriptLink, script, L"", L"C:\\Work"));
    command = CommandOf(scriptLink);
    EXPECT_EQ(command.program, explorer);
    // The argument is the script the shortcut points to, not the shortcut itself.
    EXPECT_EQ(command.arguments, L"\"" + script + L"\"");
    EXPECT_EQ(command.startIn, L"C:\\Work");
    EXPECT_FALSE(command.needsAdmin);

    EXPECT_FALSE(CommandOf(folder.Path() + L"\\missing.exe").ok);
    EXPECT_FALSE(CommandOf(L"").ok);
    // Each successful CoInitializeEx, even one that found COM already initialized, needs its
    // CoUninitialize; a failed one must not have it.
    if (SUCCEEDED(com))
        CoUninitialize();
}

} // namespace
