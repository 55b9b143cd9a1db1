// The Schedule dialog against a recording Task Scheduler: the attempts and the password's wiping
// as plain logic, the remembered choices, and the dialog itself driven from a second thread
// (controls set, keys posted, message boxes answered).
#include "integration/Schedule.h"

#include "base/Log.h"
#include "base/Registry.h"
#include "DialogSupport.h"
#include "FakeTaskScheduler.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <taskschd.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace PlvTestSupport;
using namespace PlvSchedule;
using PlvDialogTest::TextOf;

namespace {

constexpr wchar_t ChoicesKey[] = L"Software\\TAVIK\\Pilvandor\\Schedule";
// As a number this is 0x800700B7, which the expected error text below shows.
constexpr HRESULT AlreadyExists = HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);

// A password turns the spec into one for another account that runs without a logon. Without it the
// spec keeps its default of running only while the user is logged on.
TaskSpec DailySpec(const std::wstring& password = L"")
{
    TaskSpec spec;
    spec.kind = 2;
    spec.times = {L"08:00"};
    spec.program = L"C:\\Apps\\Tool.exe";
    if (!password.empty()) {
        spec.loggedOnOnly = false;
        spec.account = L"WORK\\ann";
        spec.password = password;
    }
    return spec;
}

// The documentation text marks the task as the earlier one, so a test can tell afterwards whether
// it was replaced.
FakeTaskEntry Existing(const std::wstring& name)
{
    FakeTaskEntry entry;
    entry.name = name;
    entry.definition.documentation = L"the old one";
    return entry;
}

// CreateInAttempts looks the name up, asks if it is taken, and registers with TASK_CREATE for a
// free name or TASK_CREATE_OR_UPDATE after a yes. Only an already-exists failure brings another
// round with a new look-up, and two registrations are the limit.
TEST(ScheduleAttempts, AskBeforeReplacingAndTryASecondTimeOnlyForATaskMadeMeanwhile)
{
    struct Case {
        const char* what;
        bool exists;           // a task of the name is there before the first attempt
        bool appearsMeanwhile; // another program makes it between the look-up and the first registration
        HRESULT registerFails;
        bool answer; // to the replace question
        Attempt outcome;
        int questions;
        std::vector<long> flags; // of each registration
        std::wstring error;
    };
    // In the case with two attempts at most, the look-up finds nothing and registering is refused
    // as already existing. The second look-up finds nothing again, so no question is asked and the
    // second refusal is reported.
    const Case cases[] = {
        {"new task", false, false, S_OK, true, Attempt::Created, 0, {TASK_CREATE}, L""},
        {"existing, replaced", true, false, S_OK, true, Attempt::Created, 1, {TASK_CREATE_OR_UPDATE}, L""},
        {"existing, kept", true, false, S_OK, false, Attempt::Declined, 1, {}, L""},
        {"made meanwhile, then replaced",
         false,
         true,
         S_OK,
         true,
         Attempt::Created,
         1,
         {TASK_CREATE, TASK_CREATE_OR_UPDATE},
         L""},
        {"made meanwhile, then kept", false, true, S_OK, false, Attempt::Declined, 1, {TASK_CREATE}, L""},
        {"always already there: two attempts at most",
         false,
         false,
         AlreadyExists,
         true,
         Attempt::Failed,
         0,
         {TASK_CREATE, TASK_CREATE},
         L"Task creation failed (0x800700B7)"},
        {"refused: no second attempt",
         false,
         false,
         HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED),
         true,
         Attempt::Failed,
         0,
         {TASK_CREATE},
         L"Access denied. A task with highest privileges, or for another user, needs administrator rights."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeTaskScheduler fake;
        fake.folderExists = true;
        if (c.exists)
            fake.tasks.push_back(Existing(L"Job"));
        // The failure is tied to the register step and not to the task list, which is how a name
        // can be refused as taken while no such task is listed.
        if (c.registerFails != S_OK)
            fake.failures["register"] = c.registerFails;
        bool made = false;
        if (c.appearsMeanwhile) {
            fake.onStep = [&](const std::string& step) {
                // The task is added inside the register step, after the look-up has found the name
                // free. The flag keeps a second registration from adding it again.
                if (step == "register" && !made) {
                    made = true;
                    fake.tasks.push_back(Existing(L"Job"));
                }
            };
        }
        TaskSpec spec = DailySpec(L"pa55word");
        int questions = 0;
        // The leftover text shows that success and a declined question both clear the error.
        std::wstring error = L"stale";
        const Attempt outcome = CreateInAttempts(
            L"Job", spec,
            [&](const std::wstring& name) {
                EXPECT_EQ(name, L"Job");
                questions++;
                return c.answer;
            },
            error);
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(questions, c.questions);
        EXPECT_EQ(error, c.error);
        std::vector<long> flags;
        // Refused registrations are recorded too, so the flags of each attempt can be compared in
        // order.
        for (const FakeRegistration& registration : fake.registrations) {
            flags.push_back(registration.flags);
            EXPECT_EQ(registration.password, L"pa55word"); // each attempt still had it
        }
        EXPECT_EQ(flags, c.flags);
        // Whatever the outcome, the spec's copy is zeros of the same length.
        EXPECT_EQ(spec.password, std::wstring(8, L'\0'));
        if (outcome == Attempt::Declined) {
            ASSERT_EQ(fake.tasks.size(), 1u);
            EXPECT_EQ(fake.tasks[0].definition.documentation, L"the old one");
        }
    }
}

TEST(ScheduleAccounts, PickedPathsBecomeRunAsText)
{
    struct Case {
        std::wstring path, name, account;
    };
    // For a WinNT path the last two parts become domain and user: CORP/PC7/ann gives PC7\\ann. A
    // single part is used alone, even before the display name. A path of another provider, or one
    // with nothing after the prefix, falls back to the name.
    const Case cases[] = {
        {L"WinNT://WORK/ann", L"ann", L"WORK\\ann"},
        {L"WinNT://CORP/PC7/ann", L"ann", L"PC7\\ann"},
        {L"WinNT://NT AUTHORITY/LOCAL SERVICE", L"LOCAL SERVICE", L"NT AUTHORITY\\LOCAL SERVICE"},
        {L"WinNT://ann", L"Ann Smith", L"ann"},
        {L"LDAP://CN=Ann,DC=corp", L"Ann", L"Ann"},
        {L"winnt://WORK/ann", L"ann", L"ann"}, // the provider is matched exactly
        {L"WinNT://", L"ann", L"ann"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AccountFromPick(c.path, c.name), c.account) << Printable(c.path);
}

class ScheduleChoices : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramKey(); }
    void TearDown() override { ResetProgramKey(); }

    static void Dword(const wchar_t* name, DWORD value)
    {
        RegSetKeyValueW(HKEY_CURRENT_USER, ChoicesKey, name, REG_DWORD, &value, sizeof value);
    }
    static void Text(const wchar_t* name, const std::wstring& value)
    {
        // The size counts the closing NUL, as a REG_SZ value is stored with it.
        RegSetKeyValueW(HKEY_CURRENT_USER, ChoicesKey, name, REG_SZ, value.c_str(),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }
};

TEST_F(ScheduleChoices, ValuesOutOfRangeOrOfAnotherTypeLeaveTheDefaults)
{
    // Each value is outside the accepted range or of the wrong type: month day 33, day interval
    // 366, 1500 minutes, a text for LoggedOnOnly, numbers where texts or a list belong. None may
    // stop the others from being read.
    Dword(L"Radio", 3);
    Dword(L"Days", 0x80); // no week day in the low seven bits
    Dword(L"MonthDay", 33);
    Dword(L"DayInterval", 366);
    Dword(L"MinuteInterval", 1500);
    Text(L"LoggedOnOnly", L"0");
    Dword(L"RunAs", 5);
    Dword(L"MinuteStart", 9);
    Dword(L"Times", 8);
    ScheduleDialogState state;
    LoadScheduleChoices(state);
    // Comparing with a fresh TaskSpec keeps the check on the days right even if their default
    // changes.
    const TaskSpec defaults;
    EXPECT_EQ(state.kindRadio, 0);
    EXPECT_FALSE(state.runOnce);
    EXPECT_EQ(state.spec.days, defaults.days);
    EXPECT_EQ(state.spec.monthDay, 1);
    EXPECT_EQ(state.spec.dayInterval, 1);
    EXPECT_EQ(state.spec.minuteInterval, 10);
    EXPECT_TRUE(state.spec.loggedOnOnly);
    EXPECT_TRUE(state.spec.account.empty());
    EXPECT_TRUE(state.spec.times.empty());
    EXPECT_TRUE(state.minuteStart.empty());

    Dword(L"Radio", 4);
    // A number other than 1 still counts as yes.
    Dword(L"RunOnce", 7);
    // Bit 0x80 stands for no day and is dropped, which leaves 0x22: 2 for Monday and 32 for
    // Friday.
    Dword(L"Days", 0x80 | 0x22); // Monday and Friday
    // 32 and the 365 below are the highest values accepted, as 33 and 366 were refused above.
    Dword(L"MonthDay", 32);
    Dword(L"DayInterval", 365);
    Dword(L"MinuteInterval", 1440);
    Dword(L"LoggedOnOnly", 0);
    Text(L"RunAs", L"WORK\\ann");
    Text(L"MinuteStart", L"7:05");
    RegSetKeyValueW(HKEY_CURRENT_USER, ChoicesKey, L"Times", REG_MULTI_SZ,
                    L"08:00\0junk\0"
                    L"20:30\0",
                    20 * sizeof(wchar_t));
    // A second state is used, so no value can be left over from the first load.
    ScheduleDialogState remembered;
    LoadScheduleChoices(remembered);
    EXPECT_EQ(remembered.kindRadio, 4);
    EXPECT_TRUE(remembered.runOnce);
    EXPECT_EQ(remembered.spec.days, 0x22);
    EXPECT_EQ(remembered.spec.monthDay, 32);
    EXPECT_EQ(remembered.spec.dayInterval, 365);
    EXPECT_EQ(remembered.spec.minuteInterval, 1440);
    EXPECT_FALSE(remembered.spec.loggedOnOnly);
    EXPECT_EQ(remembered.spec.account, L"WORK\\ann");
    EXPECT_EQ(remembered.minuteStart, L"7:05");
    EXPECT_EQ(remembered.spec.times, (std::vector<std::wstring>{L"08:00", L"20:30"}));
}

TEST(ScheduleTemplate, FiftyThreeControlsInTheirOrder)
{
    const PlvDialogTest::TemplateHeader header = PlvDialogTest::Walk(ScheduleTemplate(L"Schedule Notepad Task"));
    // The checks below reach into the items by index, so an incomplete walk ends the test here.
    ASSERT_TRUE(header.complete);
    EXPECT_EQ(header.count, 53);
    EXPECT_EQ(header.style,
              static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER | DS_MODALFRAME | DS_SETFONT));
    EXPECT_EQ(header.cx, 250);
    EXPECT_EQ(header.cy, 338);
    EXPECT_EQ(header.title, L"Schedule Notepad Task");
    EXPECT_EQ(header.face, L"Segoe UI");
    EXPECT_EQ(header.pointSize, 9);
    // -1 stands for a control without an id of its own, stored as 0xFFFF in the template. The
    // order is more than looks: Tab follows it, and it decides which radios share a group.
    const std::vector<int> ids = {-1,  100, 101, 170, -1,  102, 110, 111, 112, 113, 114, 115, 116, 103,
                                  -1,  120, 104, 121, 122, -1,  123, 124, 105, 125, 126, 127, -1,  128,
                                  -1,  133, 130, 131, 132, 171, -1,  140, 141, -1,  142, 143, 144, 145,
                                  146, 147, 148, 172, -1,  150, 151, -1,  152, 160, 2};
    std::vector<int> seen;
    for (const PlvDialogTest::TemplateItem& item : header.items) {
        seen.push_back(item.id == 0xFFFF ? -1 : item.id);
        // Windows expects each item of a dialog template to start on a 4-byte boundary.
        EXPECT_EQ(item.offset % 4, 0u) << item.id;
        EXPECT_EQ(item.style & (WS_CHILD | WS_VISIBLE), static_cast<DWORD>(WS_CHILD | WS_VISIBLE)) << item.id;
    }
    EXPECT_EQ(seen, ids);
    // The four kind radios each start a group of their own; the second logon radio does not.
    for (size_t i : {5u, 13u, 16u, 22u, 35u})
        EXPECT_TRUE(header.items[i].style & WS_GROUP) << header.items[i].id;
    // Items 35 and 36 are the radios 140 and 141. Without WS_GROUP on the second they form one
    // group, in which choosing one clears the other.
    EXPECT_FALSE(header.items[36].style & WS_GROUP);
    // Each section is a title and a group box at the same height.
    for (size_t i : {3u, 33u, 45u}) {
        // The titles are the controls 170, 171 and 172, each directly followed by its box, so i +
        // 1 is the box of title i.
        EXPECT_EQ(header.items[i].y, header.items[i + 1].y);
        EXPECT_EQ(header.items[i + 1].style & BS_TYPEMASK, static_cast<DWORD>(BS_GROUPBOX));
    }
    // Item 41 is the password box 145, which the dialog tests below fill and unmask.
    EXPECT_TRUE(header.items[41].style & ES_PASSWORD);
    EXPECT_EQ(header.items[51].text, L"Create Task (F5)");
}

// ---------------------------------------------------------------- the dialog

std::wstring Notepad()
{
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    // The returned length leaves out the closing NUL, so it can size the string directly.
    return std::wstring(folder, length) + L"\\notepad.exe";
}

// The visible dialog box owned by the dialog, waited for; null when none came.
HWND WaitForBox(HWND dialog, DWORD timeoutMs = 10000)
{
    // EnumWindows hands its callback a single value, so the owner to look for and the place for
    // the answer travel as one pair.
    std::pair<HWND, HWND> search{dialog, nullptr}; // the owner, the box found
    PlvMainWindowTest::WaitFor(
        [&] {
            search.second = nullptr;
            EnumWindows(
                [](HWND window, LPARAM data) -> BOOL {
                    auto* pair = reinterpret_cast<std::pair<HWND, HWND>*>(data);
                    wchar_t cls[16] = {};
                    GetClassNameW(window, cls, 16);
                    // Message boxes share the class #32770 with other dialogs; being visible and
                    // owned by this dialog is what tells the wanted one apart.
                    if (window != pair->first && lstrcmpW(cls, L"#32770") == 0 && IsWindowVisible(window) &&
                        GetWindow(window, GW_OWNER) == pair->first) {
                        pair->second = window;
                        return FALSE;
                    }
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&search));
            return search.second != nullptr;
        },
        timeoutMs);
    return search.second;
}

// Both texts stay empty when no box came, so it is the comparison with the expected text that
// fails.
struct Box {
    std::wstring title, text;
};

// Reads the message box that the dialog shows next and answers it.
Box Answer(HWND dialog, int answer)
{
    Box box;
    HWND window = WaitForBox(dialog);
    if (!window)
        return box;
    box.title = TextOf(window);
    for (HWND child : PlvDialogTest::ChildrenOf(window, L"Static"))
        box.text += TextOf(child);
    PostMessageW(window, WM_COMMAND, answer, 0);
    // Waiting until the box has gone keeps the next call from finding and answering the same one.
    PlvMainWindowTest::WaitFor([&] { return !IsWindow(window); }, 10000);
    return box;
}

// A click as the dialog sees it: the check state set first for boxes and radios.
void Click(HWND dialog, int id, bool check = true)
{
    HWND control = GetDlgItem(dialog, id);
    const LONG type = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
    // A real click changes an automatic box or radio before the dialog is told. A WM_COMMAND alone
    // does not, and the handler would read the old state.
    if (type == BS_AUTOCHECKBOX || type == BS_AUTORADIOBUTTON)
        SendMessageW(control, BM_SETCHECK, check ? BST_CHECKED : BST_UNCHECKED, 0);
    // SendMessageW returns when the handler has finished, so its effects can be read at once. A
    // command that opens a message box has to be posted instead, or the driver would wait here and
    // could not answer the box.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

void SetText(HWND dialog, int id, const std::wstring& text)
{
    // An edit control reports a new text to its parent as a change, so the dialog reacts as it
    // does to typing.
    SendDlgItemMessageW(dialog, id, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void AddTime(HWND dialog, WORD hour, WORD minute)
{
    SYSTEMTIME time = {};
    // The picker takes a full date and time, so the fields that do not matter get today's values.
    GetLocalTime(&time);
    time.wHour = hour;
    time.wMinute = minute;
    SendDlgItemMessageW(dialog, 130, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
    Click(dialog, 131);
}

HWND FocusOf(HWND dialog)
{
    // GetFocus sees only the calling thread's focus. The dialog runs in another thread, so that
    // thread's state is asked for.
    GUITHREADINFO info = {sizeof info};
    return GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info) ? info.hwndFocus : nullptr;
}

bool Focused(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    HWND focus = FocusOf(dialog);
    // A composite control such as a combo box can give the focus to a child window of its own,
    // which counts as well.
    return focus && (focus == control || IsChild(control, focus));
}

std::vector<std::wstring> ListEntries(HWND dialog)
{
    std::vector<std::wstring> entries;
    const LRESULT count = SendDlgItemMessageW(dialog, 133, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; i++) {
        wchar_t text[32] = {};
        SendDlgItemMessageW(dialog, 133, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        entries.push_back(text);
    }
    return entries;
}

void Focus(HWND dialog, int id)
{
    // With TRUE the message carries a window handle, and the dialog moves the focus in its own
    // thread, where SetFocus called from the driver's thread would not reach.
    SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, id)), TRUE);
}

// The text of the shown balloon tooltip of the Run-as box, empty when none shows.
std::wstring Balloon(HWND dialog)
{
    struct Search {
        HWND dialog;
        std::wstring text;
    } search = {dialog, {}};
    // A tooltip is a top-level window and not a child of the dialog, so it is looked for among the
    // windows of the dialog's thread.
    EnumThreadWindows(
        GetWindowThreadProcessId(dialog, nullptr),
        [](HWND window, LPARAM data) -> BOOL {
            auto* in = reinterpret_cast<Search*>(data);
            wchar_t cls[32] = {};
            GetClassNameW(window, cls, 32);
            if (lstrcmpiW(cls, TOOLTIPS_CLASSW) != 0 || !IsWindowVisible(window))
                return TRUE;
            std::vector<wchar_t> text(1024, L'\0');
            TTTOOLINFOW info = {TTTOOLINFOW_V2_SIZE};
            info.hwnd = in->dialog;
            // The tool asked about is the Run-as box, named by the dialog and the control's
            // handle. A tooltip that has no text for it leaves the buffer empty, and the search
            // goes on to the next window.
            info.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(in->dialog, 142));
            info.lpszText = text.data();
            SendMessageW(window, TTM_GETTEXTW, text.size(), reinterpret_cast<LPARAM>(&info));
            in->text = text.data();
            return in->text.empty();
        },
        reinterpret_cast<LPARAM>(&search));
    return search.text;
}

bool ReadDword(const wchar_t* name, DWORD& value)
{
    DWORD size = sizeof value;
    // A missing value and a value of another type both give false.
    return RegGetValueW(HKEY_CURRENT_USER, ChoicesKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS;
}

// Every value name and datum under the key and its subkeys, as one text.
void Export(HKEY parent, const std::wstring& path, std::wstring& out)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(parent, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    for (DWORD i = 0;; i++) {
        wchar_t name[256];
        DWORD nameSize = 256, type = 0, dataSize = 8192;
        std::vector<BYTE> data(8192);
        if (RegEnumValueW(key, i, name, &nameSize, nullptr, &type, data.data(), &dataSize) != ERROR_SUCCESS)
            break;
        out += std::wstring(name, nameSize) + L"=";
        // The data is added twice, once read as UTF-16 and once with each byte widened to a
        // character, so a search finds a text that was stored either way.
        out.append(reinterpret_cast<const wchar_t*>(data.data()), dataSize / sizeof(wchar_t));
        out.append(reinterpret_cast<const char*>(data.data()), reinterpret_cast<const char*>(data.data()) + dataSize);
        out += L"\n";
    }
    for (DWORD i = 0;; i++) {
        wchar_t name[256];
        DWORD nameSize = 256;
        if (RegEnumKeyExW(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        // The open key is passed as the parent, so the names stay relative at each depth.
        Export(key, name, out);
    }
    RegCloseKey(key);
}

// The program folder, the shell opener, the account picker and the registry key are shared by the
// whole program, so TearDown puts them back, the picker too, although a single test sets it. The
// dialog itself runs for real; the fake scheduler records what would have been registered.
class ScheduleDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramKey();
        SetProgramFolderForTests(folder_.Path());
        SetShellOpenerForTests([this](HWND, const std::wstring& file, const std::wstring&) {
            opened_.push_back(file);
            // ShellExecuteW reports success with a value above 32, and 42 passes for one.
            return INT_PTR(42);
        });
        fake_.folderExists = true;
    }
    void TearDown() override
    {
        SetAccountPickerForTests({});
        SetShellOpenerForTests({});
        SetProgramFolderForTests({});
        ResetProgramKey();
    }

    // Runs the dialog for Notepad while drive works on it; the dialog's result.
    bool Run(const std::function<void(HWND)>& drive, const std::wstring& name = L"Notepad")
    {
        // The dialog is found by its caption, so this has to match the one it builds from the same
        // name.
        const std::wstring caption = L"Schedule " + name + L" Task";
        auto show = [&] { return ScheduleDialog(nullptr, name, Notepad()); };
        return PlvDialogTest::WhileShown<bool>(caption.c_str(), show, [&](HWND dialog) { Drive(dialog, drive); });
    }

    static void Drive(HWND dialog, const std::function<void(HWND)>& drive)
    {
        // ASSERT_NE leaves by a plain return, which needs a function that returns void. Without a
        // dialog there is nothing to drive or close.
        ASSERT_NE(dialog, nullptr);
        drive(dialog);
        // A box the case did not expect would hold the dialog open: it is answered first.
        for (HWND box; (box = WaitForBox(dialog, 0)) != nullptr;) {
            ADD_FAILURE() << "an unexpected box: " << Printable(TextOf(box));
            PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
            PlvMainWindowTest::WaitFor([&] { return !IsWindow(box); }, 3000);
        }
        // A case that leaves the dialog open is ended by Cancel, since Run returns only once the
        // dialog has closed. One that made its task has closed it already.
        if (IsWindow(dialog))
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    }

    TempFolder folder_;
    FakeTaskScheduler fake_;
    std::vector<std::wstring> opened_;
};

TEST_F(ScheduleDialogTest, OpensOnTheDefaultsWithoutRememberedChoices)
{
    SYSTEMTIME now = {}, added = {}, start = {};
    const bool created = Run([&](HWND dialog) {
        // The clock is read while the dialog is open, to be compared with the times that its two
        // pickers start on.
        GetLocalTime(&now);
        EXPECT_TRUE(IsDlgButtonChecked(dialog, 102));
        for (int id : {103, 104, 105, 123})
            EXPECT_FALSE(IsDlgButtonChecked(dialog, id)) << id;
        // The ids 110 to 116 are Monday to Sunday, and only Monday starts checked.
        for (int id = 110; id <= 116; id++)
            EXPECT_EQ(IsDlgButtonChecked(dialog, id), id == 110 ? BST_CHECKED : BST_UNCHECKED) << id;
        EXPECT_EQ(SendDlgItemMessageW(dialog, 120, CB_GETCURSEL, 0, 0), 0);
        // The 32 entries agree with the highest month day that the remembered choices accept.
        EXPECT_EQ(SendDlgItemMessageW(dialog, 120, CB_GETCOUNT, 0, 0), 32);
        EXPECT_EQ(SendDlgItemMessageW(dialog, 122, UDM_GETPOS32, 0, 0), 1);
        EXPECT_EQ(SendDlgItemMessageW(dialog, 126, UDM_GETPOS32, 0, 0), 10);
        EXPECT_EQ(SendDlgItemMessageW(dialog, 127, CB_GETCURSEL, 0, 0), 0);
        EXPECT_TRUE(ListEntries(dialog).empty());
        EXPECT_TRUE(IsDlgButtonChecked(dialog, 140));
        EXPECT_EQ(TextOf(GetDlgItem(dialog, 142)), CurrentAccount());
        EXPECT_EQ(TextOf(GetDlgItem(dialog, 147)), L"Runs while this user is logged on, on the desktop. No password.");
        // The command starts as the program's path in quotes, which keeps a path with spaces in
        // one piece.
        EXPECT_EQ(TextOf(GetDlgItem(dialog, 150)), L"\"" + Notepad() + L"\"");
        EXPECT_EQ(TextOf(GetDlgItem(dialog, 101)), L"Task: \\TAVIK Start Menu\\Notepad");
        SendDlgItemMessageW(dialog, 130, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&added));
        SendDlgItemMessageW(dialog, 128, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&start));
        EXPECT_TRUE(Focused(dialog, 100));
        // Weekly: only the day boxes of the kind rows and the time list's buttons can be used.
        for (int id : {110, 116, 131, 132, 133, 130})
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, id))) << id;
        for (int id : {120, 121, 124, 125, 127, 128, 144, 145, 146})
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, id))) << id;
        // The colon and both quotes each become an underscore, and the item's name follows after a
        // hyphen.
        SetText(dialog, 100, L"Daily: \"notes\"");
        EXPECT_EQ(TextOf(GetDlgItem(dialog, 101)), L"Task: \\TAVIK Start Menu\\Daily_ _notes_-Notepad");
    });
    EXPECT_FALSE(created);
    for (const SYSTEMTIME* picker : {&added, &start}) {
        EXPECT_EQ(picker->wSecond, 0);
        // The times are compared as minutes of the day. One minute of difference is allowed,
        // because the clock can move on between filling the pickers and reading it here.
        EXPECT_LE(std::abs((picker->wHour * 60 + picker->wMinute) - (now.wHour * 60 + now.wMinute)), 1);
    }
    // Cancel remembers nothing and makes nothing.
    HKEY key = nullptr;
    // The key itself must be missing, which is stricter than finding no values in it.
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, ChoicesKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_TRUE(fake_.registrations.empty());
}

TEST_F(ScheduleDialogTest, RememberedIntervalShowsInHoursWhenWhole)
{
    struct Case {
        DWORD remembered;
        int shown;
        int unit; // 0 minutes, 1 hours
    };
    // 120 minutes are 2 whole hours and 1440 are 24, so these show in hours; 90 is no whole number
    // of hours and stays in minutes. 1500 is over the accepted 1440, so the default of 10 minutes
    // shows.
    for (const Case& c : {Case{120, 2, 1}, Case{90, 90, 0}, Case{1440, 24, 1}, Case{1500, 10, 0}}) {
        SCOPED_TRACE(c.remembered);
        RegSetKeyValueW(HKEY_CURRENT_USER, ChoicesKey, L"MinuteInterval", REG_DWORD, &c.remembered, sizeof(DWORD));
        int shown = 0, unit = -1;
        Run([&](HWND dialog) {
            shown = static_cast<int>(SendDlgItemMessageW(dialog, 126, UDM_GETPOS32, 0, 0));
            unit = static_cast<int>(SendDlgItemMessageW(dialog, 127, CB_GETCURSEL, 0, 0));
        });
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(unit, c.unit);
    }
}

TEST_F(ScheduleDialogTest, KindAndRunOnceEnableTheirOwnControls)
{
    struct Case {
        int radio;
        bool once;
        std::vector<int> enabled, disabled;
    };
    // Run once overrides the kind. In its case the radios 102 to 105 and the interval's controls
    // are disabled, while the date 124 and the time list's buttons 131 and 132 are enabled.
    const Case cases[] = {
        {103, false, {102, 103, 104, 105, 120, 131, 132}, {110, 116, 121, 122, 124, 125, 127, 128}},
        {104, false, {121, 122, 131}, {110, 120, 124, 125, 126, 127, 128}},
        {105, false, {125, 126, 127, 128}, {110, 120, 121, 124, 131, 132}},
        {105, true, {124, 131, 132}, {102, 103, 104, 105, 110, 120, 121, 125, 126, 127, 128}},
        {102, false, {102, 110, 116, 131}, {120, 121, 124, 125, 128}},
    };
    Run([&](HWND dialog) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.radio << (c.once ? " once" : ""));
            // Run once is taken off first, because it disables the kind radios, and is set again
            // only after the kind is chosen.
            Click(dialog, 123, false);
            Click(dialog, c.radio);
            Click(dialog, 123, c.once);
            // Each kind radio starts its own group in the template, so Windows does not clear the
            // others; the dialog has to do it when one is clicked.
            for (int id = 102; id <= 105; id++)
                EXPECT_EQ(IsDlgButtonChecked(dialog, id), id == c.radio ? BST_CHECKED : BST_UNCHECKED) << id;
            for (int id : c.enabled)
                EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, id))) << id;
            for (int id : c.disabled)
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, id))) << id;
            // The list of times and its picker stay enabled in all five cases, even for radio 105,
            // where the buttons beside them are disabled.
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 133)));
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 130)));
        }
    });
}

TEST_F(ScheduleDialogTest, CreateWarnsAndFocusesWhatIsMissing)
{
    std::vector<std::string> failures;
    Run([&](HWND dialog) {
        struct Step {
            const char* what;
            std::function<void()> change;
            std::wstring warning;
            int focus;
        };
        // The steps build on each other: each change mends what the step before warned about and
        // leaves one new thing missing. The time added for the second step, for example, still
        // counts in the last. The spaces around the account do not appear in the warning.
        const Step steps[] = {
            {"no time", [] {}, L"Please add at least one execution time.", 130},
            {"no day",
             [&] {
                 AddTime(dialog, 8, 0);
                 Click(dialog, 110, false);
             },
             L"Choose at least one day.", 110},
            {"no command",
             [&] {
                 Click(dialog, 114);
                 SetText(dialog, 150, L"   ");
             },
             L"Enter the command to run.", 150},
            {"no password",
             [&] {
                 SetText(dialog, 150, L"\"C:\\Apps\\Tool.exe\" -x");
                 Click(dialog, 141);
                 SetText(dialog, 142, L"  WORK\\ann ");
             },
             L"Enter the password of WORK\\ann: Task Scheduler needs it to start the program when the user is not "
             L"logged on.",
             145},
        };
        for (const Step& step : steps) {
            step.change();
            // The click is posted, since handling it opens a box that this same thread must
            // answer.
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(160, BN_CLICKED), 0);
            const Box box = Answer(dialog, IDOK);
            // Mismatches are collected and reported after the dialog has closed, so a wrong text
            // does not keep the later steps from being tried.
            if (box.text != step.warning || box.title != L"Schedule Notepad Task")
                failures.push_back(std::string(step.what) + ": " + Printable(box.title) + " / " + Printable(box.text));
            // The focus may move only after the box has gone, so it is waited for before it is
            // judged.
            PlvMainWindowTest::WaitFor([&] { return Focused(dialog, step.focus); }, 3000);
            if (!Focused(dialog, step.focus))
                failures.push_back(std::string(step.what) + ": focus");
        }
        EXPECT_TRUE(IsWindowVisible(dialog));
    });
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
    EXPECT_TRUE(fake_.registrations.empty());
}

TEST_F(ScheduleDialogTest, EnterClosesAnOpenListBeforeAnythingElse)
{
    bool closed = false, answered = false;
    const bool created = Run([&](HWND dialog) {
        // With a time listed the dialog could make the task, so an Enter that went past the open
        // list would show up as a registration or a box.
        AddTime(dialog, 8, 0);
        // The kind has to change first, as the combo box 120 is disabled under the weekly default.
        Click(dialog, 103);
        SendDlgItemMessageW(dialog, 120, CB_SHOWDROPDOWN, TRUE, 0);
        ASSERT_TRUE(SendDlgItemMessageW(dialog, 120, CB_GETDROPPEDSTATE, 0, 0));
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        PlvMainWindowTest::WaitFor([&] { return !SendDlgItemMessageW(dialog, 120, CB_GETDROPPEDSTATE, 0, 0); }, 3000);
        closed = !SendDlgItemMessageW(dialog, 120, CB_GETDROPPEDSTATE, 0, 0);
        // The dialog answers once the Enter's handling has come back: a task it made is made by then.
        answered = PlvMainWindowTest::Answers(dialog);
    });
    EXPECT_TRUE(closed);
    EXPECT_TRUE(answered);
    EXPECT_FALSE(created);
    EXPECT_TRUE(fake_.registrations.empty());
}

TEST_F(ScheduleDialogTest, CopyPutsTheCommandOnTheClipboard)
{
    Run([&](HWND dialog) {
        SetText(dialog, 150, L"\"C:\\Apps\\Tool.exe\" --now");
        Click(dialog, 151);
    });
    // The dialog has closed by now, so this also shows that the text outlives it.
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    // The handle still belongs to the clipboard: it is locked for reading and unlocked afterwards,
    // but not freed.
    const wchar_t* text = data ? static_cast<const wchar_t*>(GlobalLock(data)) : nullptr;
    EXPECT_EQ(std::wstring(text ? text : L""), L"\"C:\\Apps\\Tool.exe\" --now");
    if (text)
        GlobalUnlock(data);
    CloseClipboard();
}

TEST_F(ScheduleDialogTest, EmptyLabelAndItemNameAskForALabel)
{
    std::wstring warning;
    Run(
        [&](HWND dialog) {
            // With a time given, only the name is missing. An empty label normally falls back to
            // the item's name, and here that is empty too.
            AddTime(dialog, 8, 0);
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(160, BN_CLICKED), 0);
            warning = Answer(dialog, IDOK).text;
            EXPECT_TRUE(Focused(dialog, 100));
        },
        L"");
    EXPECT_EQ(warning, L"Enter a task label.");
    EXPECT_TRUE(fake_.registrations.empty());
}

TEST_F(ScheduleDialogTest, F5MakesTheWeeklyTaskAndTheChoicesAreRemembered)
{
    Box done;
    std::vector<std::wstring> listed;
    const bool created = Run([&](HWND dialog) {
        SetText(dialog, 100, L"My/Label");
        // The times are added out of order and one of them twice; the list sorts them and keeps a
        // single 08:00.
        AddTime(dialog, 20, 30);
        AddTime(dialog, 8, 0);
        AddTime(dialog, 8, 0); // already listed
        listed = ListEntries(dialog);
        // Monday is still checked from the defaults, so the days become Monday 2, Friday 32 and
        // Sunday 1, together the 35 that is remembered below.
        Click(dialog, 114); // Fri
        Click(dialog, 116); // Sun
        SetText(dialog, 152, L"  C:\\Work  ");
        // The key goes to the edit control that has the focus, as a real press would, so the
        // dialog has to catch F5 before that control handles it.
        PostMessageW(GetDlgItem(dialog, 100), WM_KEYDOWN, VK_F5, 1);
        done = Answer(dialog, IDNO);
    });
    EXPECT_TRUE(created);
    EXPECT_EQ(listed, (std::vector<std::wstring>{L"08:00", L"20:30"}));
    EXPECT_EQ(done.title, L"TAVIK Start Menu");
    EXPECT_EQ(done.text, L"Task 'My_Label-Notepad' created successfully.\n\nDo you want to open Task Scheduler for "
                         L"manual tweaking?");
    EXPECT_TRUE(opened_.empty()); // No opens nothing

    // The task was new, so no replace question came and one registration with TASK_CREATE was
    // enough.
    ASSERT_EQ(fake_.registrations.size(), 1u);
    const FakeRegistration& registration = fake_.registrations[0];
    EXPECT_EQ(registration.name, L"My_Label-Notepad");
    EXPECT_EQ(registration.flags, TASK_CREATE);
    EXPECT_EQ(registration.logonType, TASK_LOGON_INTERACTIVE_TOKEN);
    EXPECT_FALSE(registration.hasPassword);
    EXPECT_EQ(registration.user, CurrentAccount());
    const FakeTaskEntry* task = fake_.Find(L"My_Label-Notepad");
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->definition.documentation, Notepad());
    EXPECT_EQ(task->definition.path, L"\"" + Notepad() + L"\"");
    EXPECT_EQ(task->definition.folder, L"C:\\Work");
    // Each listed time becomes a trigger of its own, in the order of the list.
    ASSERT_EQ(task->definition.triggers.size(), 2u);
    for (const FakeTrigger& trigger : task->definition.triggers) {
        EXPECT_EQ(trigger.type, TASK_TRIGGER_WEEKLY);
        EXPECT_EQ(trigger.days, 2 | 32 | 1);
    }
    // The date depends on the day the test runs. Leaving out its ten characters, as in 2031-03-04,
    // keeps only the time.
    EXPECT_EQ(task->definition.triggers[0].start.substr(10), L"T08:00:00");
    EXPECT_EQ(task->definition.triggers[1].start.substr(10), L"T20:30:00");

    DWORD value = 0;
    // Choices that the weekly kind does not use are stored as well, here with their defaults, such
    // as MonthDay 1.
    const std::pair<const wchar_t*, DWORD> dwords[] = {
        {L"Radio", 0},       {L"RunOnce", 0},         {L"Days", 35},       {L"MonthDay", 1},
        {L"DayInterval", 1}, {L"MinuteInterval", 10}, {L"LoggedOnOnly", 1}};
    for (const auto& [name, expected] : dwords) {
        EXPECT_TRUE(ReadDword(name, value)) << Printable(name);
        EXPECT_EQ(value, expected) << Printable(name);
    }
    std::vector<std::wstring> times;
    EXPECT_TRUE(PlvRegistry::ReadMultiString(ChoicesKey, L"Times", times));
    EXPECT_EQ(times, (std::vector<std::wstring>{L"08:00", L"20:30"}));
    std::wstring text;
    EXPECT_TRUE(PlvRegistry::ReadString(ChoicesKey, L"RunAs", text));
    EXPECT_EQ(text, CurrentAccount());
    EXPECT_TRUE(PlvRegistry::ReadString(ChoicesKey, L"MinuteStart", text));
    // The start picker was left at the time the dialog opened, so only the length of a text like
    // 09:15 can be checked.
    EXPECT_EQ(text.size(), 5u);

    // Opened again, the dialog shows what was chosen.
    Run([&](HWND dialog) {
        EXPECT_EQ(ListEntries(dialog), (std::vector<std::wstring>{L"08:00", L"20:30"}));
        for (int id = 110; id <= 116; id++)
            EXPECT_EQ(IsDlgButtonChecked(dialog, id), id == 110 || id == 114 || id == 116 ? BST_CHECKED : BST_UNCHECKED)
                << id;
    });
}

TEST_F(ScheduleDialogTest, EveryThirtyHoursIsOneDayAndRunOnceKeepsTheKindRadio)
{
    const bool created = Run([&](HWND dialog) {
        Click(dialog, 105);
        // Thirty with the unit hours would be 1800 minutes. That is over the 1440 of one day, so
        // the repetition comes out as PT24H.
        SendDlgItemMessageW(dialog, 126, UDM_SETPOS32, 0, 30);
        SendDlgItemMessageW(dialog, 127, CB_SETCURSEL, 1, 0);
        SYSTEMTIME start = {};
        GetLocalTime(&start);
        start.wHour = 9;
        start.wMinute = 15;
        SendDlgItemMessageW(dialog, 128, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&start));
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(160, BN_CLICKED), 0);
        Answer(dialog, IDNO);
    });
    EXPECT_TRUE(created);
    const FakeTaskEntry* task = fake_.Find(L"Notepad");
    ASSERT_NE(task, nullptr);
    ASSERT_EQ(task->definition.triggers.size(), 1u);
    // An interval is a time trigger with a repetition; the run-once task further down has the same
    // type and an empty repetition.
    EXPECT_EQ(task->definition.triggers[0].type, TASK_TRIGGER_TIME);
    EXPECT_EQ(task->definition.triggers[0].repetition, L"PT24H");
    EXPECT_EQ(task->definition.triggers[0].start.substr(10), L"T09:15:00");
    std::wstring start;
    EXPECT_TRUE(PlvRegistry::ReadString(ChoicesKey, L"MinuteStart", start));
    EXPECT_EQ(start, L"09:15");

    // Run once with the same radio: a one-off task at the date and each listed time.
    const bool again = Run([&](HWND dialog) {
        // The remembered number 4 brings back radio 105.
        EXPECT_TRUE(IsDlgButtonChecked(dialog, 105));
        Click(dialog, 123);
        SYSTEMTIME date = {};
        // Only the date is taken from this picker. The time of day comes from the list, which
        // gives 2031-03-04T07:00:00.
        date.wYear = 2031;
        date.wMonth = 3;
        date.wDay = 4;
        SendDlgItemMessageW(dialog, 124, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&date));
        AddTime(dialog, 7, 0);
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(160, BN_CLICKED), 0);
        // The first run left a task named Notepad in the fake, so the replace question comes
        // before the success box.
        const Box question = Answer(dialog, IDYES);
        EXPECT_EQ(question.text, L"A task named 'Notepad' already exists. Replace it?");
        Answer(dialog, IDNO);
    });
    EXPECT_TRUE(again);
    task = fake_.Find(L"Notepad");
    ASSERT_NE(task, nullptr);
    ASSERT_EQ(task->definition.triggers.size(), 1u);
    EXPECT_EQ(task->definition.triggers[0].type, TASK_TRIGGER_TIME);
    EXPECT_EQ(task->definition.triggers[0].start, L"2031-03-04T07:00:00");
    EXPECT_TRUE(task->definition.triggers[0].repetition.empty());
    DWORD value = 0;
    // The kind is remembered beside the run-once flag and not lost to it, so taking Run once off
    // later still has a kind to go back to.
    EXPECT_TRUE(ReadDword(L"Radio", value));
    EXPECT_EQ(value, 4u);
    EXPECT_TRUE(ReadDword(L"RunOnce", value));
    EXPECT_EQ(value, 1u);
}

TEST_F(ScheduleDialogTest, ThePasswordIsAskedForGivenToTaskSchedulerAndKeptNowhere)
{
    const std::wstring password = L"Zq7!secret-word";
    LocalAppDataRedirect logs;
    // The log must exist with a known line in it; otherwise not finding the password there would
    // prove nothing.
    PlvLog::Print("test", "the log exists");
    bool enterFocusedPassword = false;
    std::wstring line, warning;
    const bool created = Run([&](HWND dialog) {
        AddTime(dialog, 6, 45);
        Click(dialog, 141);
        line = TextOf(GetDlgItem(dialog, 147));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 145)));
        // Enter with no password goes to the password box first, then creating warns.
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        PlvMainWindowTest::WaitFor([&] { return Focused(dialog, 145); }, 3000);
        enterFocusedPassword = Focused(dialog, 145);
        // The focus is in the empty password box now, so this second Enter goes on to creating,
        // which is where the warning comes from.
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        warning = Answer(dialog, IDOK).text;
        // Show password takes the mask away and puts it back.
        Click(dialog, 146);
        // Zero means that the box has no mask character and shows its text.
        EXPECT_EQ(SendDlgItemMessageW(dialog, 145, EM_GETPASSWORDCHAR, 0, 0), 0);
        Click(dialog, 146, false);
        EXPECT_NE(SendDlgItemMessageW(dialog, 145, EM_GETPASSWORDCHAR, 0, 0), 0);
        SetText(dialog, 145, password);
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        Answer(dialog, IDNO);
    });
    EXPECT_TRUE(created);
    EXPECT_EQ(line, L"Runs logged on or not, unseen; Task Scheduler keeps the password.");
    EXPECT_TRUE(enterFocusedPassword);
    EXPECT_EQ(warning, L"Enter the password of " + CurrentAccount() +
                           L": Task Scheduler needs it to start the program when the user is not logged on.");
    ASSERT_EQ(fake_.registrations.size(), 1u);
    EXPECT_EQ(fake_.registrations[0].logonType, TASK_LOGON_PASSWORD);
    EXPECT_TRUE(fake_.registrations[0].hasPassword);
    EXPECT_EQ(fake_.registrations[0].password, password);
    // The start value differs from the expected 0, so a read that left it alone could not pass for
    // the stored choice.
    DWORD value = 1;
    EXPECT_TRUE(ReadDword(L"LoggedOnOnly", value));
    EXPECT_EQ(value, 0u);

    std::wstring exported;
    Export(HKEY_CURRENT_USER, L"Software\\TAVIK", exported);
    // A known value name has to be found first, as proof that the export read the key at all. Only
    // then does the missing password say something.
    EXPECT_NE(exported.find(L"LoggedOnOnly"), std::wstring::npos);
    EXPECT_EQ(exported.find(password), std::wstring::npos);
    const std::string log = ReadFileBytes(logs.MenuLog());
    EXPECT_NE(log.find("the log exists"), std::string::npos);
    // Searching for a part of the password also catches a line that holds only its end.
    EXPECT_EQ(log.find("secret-word"), std::string::npos);
}

TEST_F(ScheduleDialogTest, AServiceAccountNeedsNoPassword)
{
    std::wstring line, password;
    bool passwordEnabled = true;
    const bool created = Run([&](HWND dialog) {
        AddTime(dialog, 3, 0);
        Click(dialog, 141);
        // The password is typed before the account changes, to show that choosing a service
        // account empties the box as well as disabling it.
        SetText(dialog, 145, L"typed before");
        SetText(dialog, 142, L"nt authority\\Local Service");
        line = TextOf(GetDlgItem(dialog, 147));
        password = TextOf(GetDlgItem(dialog, 145));
        passwordEnabled = IsWindowEnabled(GetDlgItem(dialog, 145));
        PostMessageW(dialog, WM_COMMAND, IDOK, 0); // Enter creates at once
        Answer(dialog, IDNO);
    });
    EXPECT_TRUE(created);
    EXPECT_EQ(line, L"Built-in service account -- no password required.");
    EXPECT_TRUE(password.empty());
    EXPECT_FALSE(passwordEnabled);
    ASSERT_EQ(fake_.registrations.size(), 1u);
    EXPECT_EQ(fake_.registrations[0].logonType, TASK_LOGON_SERVICE_ACCOUNT);
    EXPECT_FALSE(fake_.registrations[0].hasPassword);
    // The account is recognised whatever its case, but handed on as it was typed.
    EXPECT_EQ(fake_.registrations[0].user, L"nt authority\\Local Service");
}

TEST_F(ScheduleDialogTest, NoToReplacingKeepsTheDialogAndTheTask)
{
    // The earlier task has the name that the dialog will use, since an empty label leaves the
    // item's own name.
    fake_.tasks.push_back(Existing(L"Notepad"));
    bool stillOpen = false;
    std::wstring question;
    const bool created = Run([&](HWND dialog) {
        AddTime(dialog, 8, 0);
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(160, BN_CLICKED), 0);
        question = Answer(dialog, IDNO).text;
        stillOpen = PlvDialogTest::StaysAfterBox(dialog);
    });
    // The false result comes from the Cancel that Drive posts at the end, as the dialog was still
    // open after the No.
    EXPECT_FALSE(created);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(question, L"A task named 'Notepad' already exists. Replace it?");
    EXPECT_TRUE(fake_.registrations.empty());
    ASSERT_EQ(fake_.tasks.size(), 1u);
    EXPECT_EQ(fake_.tasks[0].definition.documentation, L"the old one");
    DWORD value = 0;
    EXPECT_FALSE(ReadDword(L"Radio", value)); // nothing remembered without a task
}

TEST_F(ScheduleDialogTest, AFailureIsShownAndTheDialogStays)
{
    // Only the registration is refused, so the input passes the dialog's own checks and the box
    // reports the scheduler's answer.
    fake_.failures["register"] = HRESULT_FROM_WIN32(ERROR_LOGON_FAILURE);
    Box failure;
    bool stillOpen = false;
    const bool created = Run([&](HWND dialog) {
        AddTime(dialog, 8, 0);
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(160, BN_CLICKED), 0);
        failure = Answer(dialog, IDOK);
        stillOpen = PlvDialogTest::StaysAfterBox(dialog);
    });
    EXPECT_FALSE(created);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(failure.title, L"Task Creation Failed");
    EXPECT_EQ(failure.text, L"Logon failure. Check username and password.");
    DWORD value = 0;
    // A refused registration leaves the choices unwritten, just as a declined replacement does.
    EXPECT_FALSE(ReadDword(L"Radio", value));
}

TEST_F(ScheduleDialogTest, AnUnknownAccountRaisesABalloonAndStaysAsTyped)
{
    const std::wstring warning =
        L"Windows does not recognise this account.\nUse the [...] button to pick a valid user.";
    struct Case {
        std::wstring account;
        std::wstring balloon;
    };
    // The current account is the counter-case: the same steps must bring no balloon for a name
    // that Windows can resolve.
    for (const Case& c : {Case{L"NoSuchPlace\\nobody-here", warning}, Case{CurrentAccount(), L""}}) {
        SCOPED_TRACE(Printable(c.account));
        std::wstring shown, afterReturn;
        std::wstring kept;
        Run([&](HWND dialog) {
            Focus(dialog, 142);
            // The leading space shows that the check leaves the text as typed, whether or not the
            // account is known.
            SetText(dialog, 142, L" " + c.account);
            Focus(dialog, 100);
            // For the known account this wait is meant to run out: half a second passes to see
            // that no balloon comes.
            PlvMainWindowTest::WaitFor([&] { return !Balloon(dialog).empty(); }, c.balloon.empty() ? 500 : 3000);
            shown = Balloon(dialog);
            kept = TextOf(GetDlgItem(dialog, 142));
            // Going back into the box takes the warning away.
            Focus(dialog, 142);
            PlvMainWindowTest::WaitFor([&] { return Balloon(dialog).empty(); }, 3000);
            afterReturn = Balloon(dialog);
        });
        EXPECT_EQ(shown, c.balloon);
        EXPECT_EQ(kept, L" " + c.account);
        EXPECT_EQ(afterReturn, L"");
    }
}

TEST_F(ScheduleDialogTest, PickedAccountFillsRunAsAndFocusesThePassword)
{
    // The replacement answers at once. The click on 143 is sent and not posted, so a picker
    // waiting for a person would hold up the driver.
    SetAccountPickerForTests([](HWND, std::wstring& account) {
        account = L"WORK\\ann";
        return true;
    });
    std::wstring runAs;
    bool passwordFocused = false;
    Run([&](HWND dialog) {
        // The password box is disabled while the task runs only when logged on, so the other
        // choice is made before an account is picked.
        Click(dialog, 141);
        Click(dialog, 143);
        runAs = TextOf(GetDlgItem(dialog, 142));
        PlvMainWindowTest::WaitFor([&] { return Focused(dialog, 145); }, 3000);
        passwordFocused = Focused(dialog, 145);
    });
    EXPECT_EQ(runAs, L"WORK\\ann");
    EXPECT_TRUE(passwordFocused);
}

} // namespace
