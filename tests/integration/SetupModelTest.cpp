// The setup actions' parts in this process: paths, the Run value, judging links, the desktop
// link with Wine's view and with a fake one, the free cell beside a link, the settings window's
// operations.
#include "tests/integration/SetupFixture.h"

#include "base/Lang.h"
#include "base/Sync.h"

#include <atomic>

using namespace PlvSetupFixture;
using PlvTestSupport::Joined;
using PlvTestSupport::Printable;

namespace {

// Turns a message list into UTF-8 so that the tests can compare it whole with narrow literals.
// Such a comparison fixes the number and order of the lines as well as their text, so one extra
// message from a setup action fails the test.
std::vector<std::string> Narrowed(const std::vector<std::wstring>& messages)
{
    std::vector<std::string> lines;
    for (const std::wstring& message : messages)
        lines.push_back(PlvSetup::ToUtf8(message));
    return lines;
}

} // namespace

TEST(SetupPaths, FullPathSamePathAndFileName)
{
    EXPECT_EQ(PlvSetup::FullPath(L""), L"");
    // A trailing separator goes, whether it is a backslash or a slash, but a drive's root keeps
    // its own: "C:\" without it would be a bare drive.
    EXPECT_EQ(PlvSetup::FullPath(L"C:\\A\\B\\"), L"C:\\A\\B");
    EXPECT_EQ(PlvSetup::FullPath(L"C:\\A\\.\\B/"), L"C:\\A\\B");
    EXPECT_EQ(PlvSetup::FullPath(L"C:\\"), L"C:\\");
    // A bare drive is its root, whatever the current folder on it is.
    EXPECT_EQ(PlvSetup::FullPath(L"C:"), L"C:\\");
    // The comparison ignores case and resolves dots first: "C:\Old\x\..\Pilvandor.exe" becomes
    // "C:\Old\Pilvandor.exe". The pair after it shows that a folder name that merely starts alike
    // does not match.
    EXPECT_TRUE(PlvSetup::SamePath(L"c:\\old\\PILVANDOR.exe", L"C:\\Old\\x\\..\\Pilvandor.exe"));
    EXPECT_FALSE(PlvSetup::SamePath(L"C:\\Old\\Pilvandor.exe", L"C:\\Older\\Pilvandor.exe"));
    EXPECT_EQ(PlvSetup::FileNameOf(L"C:\\A\\b.exe"), L"b.exe");
    EXPECT_EQ(PlvSetup::FileNameOf(L"b.exe"), L"b.exe");
    EXPECT_EQ(PlvSetup::FormatText(L"%ls=%d", L"a", 5), L"a=5");
    // A message holds at most 2047 characters.
    EXPECT_EQ(PlvSetup::FormatText(L"x%ls", std::wstring(3000, L'y').c_str()).size(), 2047u);
}

// Swaps the old folder at the front of a path for the new one, and gives an empty string when the
// path does not lie in the old folder.
TEST(SetupPaths, MapIntoFolder)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* oldFolder;
        const wchar_t* newFolder;
        const wchar_t* expected;
    };
    // The part behind the old folder keeps its own spelling, so "c:\old\pilvandor.exe" gives
    // "D:\New\pilvandor.exe" with a small p. The match must end at a separator: "C:\Older\x.exe"
    // starts with the letters of "C:\Old" but is no part of it. A new folder given as "D:" still
    // gets exactly one backslash before the rest.
    const Case cases[] = {
        {L"c:\\old\\pilvandor.exe", L"C:\\Old", L"D:\\New", L"D:\\New\\pilvandor.exe"},
        {L"C:\\Old", L"C:\\Old", L"D:\\New", L"D:\\New"},
        {L"c:\\OLD\\", L"C:\\Old", L"D:\\New\\", L"D:\\New"},
        {L"C:\\Older\\x.exe", L"C:\\Old", L"D:\\New", L""},
        {L"C:\\Ol", L"C:\\Old", L"D:\\New", L""},
        {L"", L"C:\\Old", L"D:\\New", L""},
        {L"C:\\Old\\Sub\\a.exe", L"C:\\Old", L"D:", L"D:\\Sub\\a.exe"},
        // An old folder at a drive's root would take every link on that drive along.
        {L"C:\\Tools\\x.exe", L"C:", L"D:\\New", L""},
        {L"C:\\Tools\\x.exe", L"C:\\", L"D:\\New", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlvSetup::MapIntoFolder(c.path, c.oldFolder, c.newFolder), c.expected)
            << Printable(c.path) << " from " << Printable(c.oldFolder) << " to " << Printable(c.newFolder);
    }
}

// Writes each form of the Run value straight into the registry, past SetAutostart, so that values
// the program would not write itself are judged too.
TEST_F(SetupTest, IsAutostartForComparesTheUnquotedPath)
{
    struct Case {
        std::wstring value;
        bool expected;
    };
    std::wstring upper = Exe();
    CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
    // Quotes around the path are optional and case does not count. A lone quote and an empty text
    // have no path in them and must give false.
    const Case cases[] = {
        {L"\"" + Exe() + L"\"", true}, {upper, true}, {L"\"" + Root + L"\\Other\\Pilvandor.exe\"", false},
        {L"\"", false},                {L"", false},
    };
    for (const Case& c : cases) {
        // The size is in bytes and includes the closing null, hence the plus one before the
        // multiplication.
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, PlvSetup::RunKey, PlvSetup::RunValue, REG_SZ, c.value.c_str(),
                                  static_cast<DWORD>((c.value.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
        EXPECT_EQ(PlvSetup::IsAutostartFor(Exe()), c.expected) << Printable(c.value);
    }
    // The same name now holds a number instead of a text. That must read as "not this program",
    // just like the missing value checked last.
    DWORD number = 1;
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, PlvSetup::RunKey, PlvSetup::RunValue, REG_DWORD, &number,
                              sizeof(number)),
              ERROR_SUCCESS);
    EXPECT_FALSE(PlvSetup::IsAutostartFor(Exe()));
    DeleteRunValue();
    EXPECT_FALSE(PlvSetup::IsAutostartFor(Exe()));
}

TEST(SetupLinks, ClassifyLink)
{
    const std::wstring exe = L"C:\\Prog\\Pilvandor.exe";
    struct Case {
        const char* name;
        PlvSetup::LinkFields fields;
        const wchar_t* differences;
    };
    // Builds a link that counts as standard and then applies one change to it, so each row of the
    // table shows only how it departs from the standard.
    auto fields = [&](auto change) {
        PlvSetup::LinkFields f;
        f.target = exe;
        f.workFolder = L"C:\\Prog";
        change(f);
        return f;
    };
    // The differences come as one comma-separated text in a fixed order, compared exactly: a link
    // to another copy with "-float" gives "target,args". An empty work folder or icon is no
    // difference, and neither is the program's own icon at index 0, whatever the case of its path.
    const Case cases[] = {
        {"standard", fields([](auto&) {}), L""},
        {"empty work folder and icon", fields([](auto& f) { f.workFolder.clear(); }), L""},
        {"its own icon at 0", fields([&](auto& f) { f.iconPath = L"c:\\prog\\PILVANDOR.EXE"; }), L""},
        {"float", fields([](auto& f) { f.arguments = L"-float"; }), L"args"},
        {"other icon index", fields([&](auto& f) { f.iconPath = exe, f.iconIndex = 1; }), L"icon"},
        {"other icon file", fields([](auto& f) { f.iconPath = L"C:\\icons.dll"; }), L"icon"},
        {"other work folder", fields([](auto& f) { f.workFolder = L"C:\\"; }), L"workdir"},
        {"show 7 with keys", fields([](auto& f) { f.showCommand = SW_SHOWMINNOACTIVE, f.hotkey = 0x0641; }),
         L"show,hotkey"},
        {"as administrator", fields([](auto& f) { f.runAsAdmin = true; }), L"runas"},
        {"another copy", fields([](auto& f) { f.target = L"C:\\Copy\\Pilvandor.exe", f.arguments = L"-float"; }),
         L"target,args"},
    };
    for (const Case& c : cases) {
        PlvSetup::LinkFields f = c.fields;
        // Both results start out wrong on purpose: ClassifyLink has to set them anew, not add to
        // what an earlier call left there.
        f.standard = false;
        f.differences = L"stale";
        PlvSetup::ClassifyLink(f, exe);
        EXPECT_EQ(f.differences, c.differences) << c.name;
        EXPECT_EQ(f.standard, f.differences.empty()) << c.name;
    }
}

TEST_F(SetupTest, ScanDesktopFindsLinksToTheProgramOnBothDesktops)
{
    // Wine keeps neither a link's show command nor its run-as flag: those are judged above only.
    const std::wstring copy = Root + L"\\Copy\\Pilvandor.exe";
    ASSERT_TRUE(WriteLink(UserDesktop() + L"\\b keys.lnk", {Exe(), L"", L"", L"", 0, SW_SHOWNORMAL, 0x0641}));
    ASSERT_TRUE(WriteLink(PublicDesktop() + L"\\A other copy.lnk", {copy}));
    ASSERT_TRUE(WriteLink(UserDesktop() + L"\\C icon.lnk", {Exe(), L"", L"", Exe(), 1}));
    ASSERT_TRUE(WriteLink(UserDesktop() + L"\\renamed.lnk", {Root + L"\\Menu.exe"}));
    ASSERT_TRUE(WriteLink(UserDesktop() + L"\\notepad.lnk", {L"C:\\windows\\notepad.exe"}));

    PlvSetup::DesktopScan scan = PlvSetup::ScanDesktop(Exe(), false);
    ASSERT_EQ(scan.links.size(), 3u);
    // The links of both desktops come in one list ordered by name without regard to case: A, b, C.
    // An order by character code would put "C icon" before "b keys".
    EXPECT_EQ(PlvSetup::FileNameOf(scan.links[0].path), L"A other copy.lnk");
    // Finding the text at position 0 means "starts with": only the first difference is fixed here,
    // more may follow it.
    EXPECT_EQ(scan.links[0].differences.rfind(L"target", 0), 0u) << Printable(scan.links[0].differences);
    EXPECT_EQ(PlvSetup::FileNameOf(scan.links[1].path), L"b keys.lnk");
    EXPECT_EQ(scan.links[1].differences, L"hotkey");
    EXPECT_EQ(PlvSetup::FileNameOf(scan.links[2].path), L"C icon.lnk");
    EXPECT_EQ(scan.links[2].differences, L"icon");
    EXPECT_FALSE(scan.standardExists);
    EXPECT_EQ(scan.anchor, 0);
    EXPECT_EQ(scan.newLinkPath, UserDesktop() + L"\\TAVIK Start Menu.lnk");
    EXPECT_FALSE(scan.viewFound);

    // A standard one among them: nothing new is to be made.
    ASSERT_TRUE(PlvSetup::CreateLink(PublicDesktop() + L"\\Menu.lnk", Exe(), L"", L"TAVIK Start Menu"));
    // The fourth link is standard, so the scan offers no path for a new one. DesktopLink relies on
    // this to leave the desktop as it is.
    scan = PlvSetup::ScanDesktop(Exe(), false);
    ASSERT_EQ(scan.links.size(), 4u);
    EXPECT_TRUE(scan.standardExists);
    EXPECT_EQ(scan.anchor, 0);
    EXPECT_EQ(scan.newLinkPath, L"");
}

// Calls DesktopLink three times: on empty desktops, with its own link there, and with a standard
// link on the public desktop only. Only the first call may create something.
TEST_F(SetupTest, DesktopLinkMakesOneStandardLink)
{
    std::vector<std::wstring> messages;
    const std::wstring made = UserDesktop() + L"\\TAVIK Start Menu.lnk";
    EXPECT_TRUE(PlvSetup::DesktopLink(Exe(), messages));
    EXPECT_EQ(Narrowed(messages), std::vector<std::string>{"desktop: created " + PlvSetup::ToUtf8(made)});
    PlvSetup::LinkFields fields;
    // The new link is read back from disk and judged by the same rules as any other. If it were
    // judged custom, the next call would not recognise it and would make another one.
    ASSERT_TRUE(PlvSetup::ReadLinkFields(made, fields));
    PlvSetup::ClassifyLink(fields, Exe());
    EXPECT_TRUE(fields.standard) << Printable(fields.differences);
    EXPECT_EQ(LinkDescription(made), L"TAVIK Start Menu");

    // Emptied before each further call, so that the exact comparison sees the lines of that call
    // alone.
    messages.clear();
    EXPECT_TRUE(PlvSetup::DesktopLink(Exe(), messages));
    EXPECT_EQ(Narrowed(messages), (std::vector<std::string>{"link " + PlvSetup::ToUtf8(made) + " kind=standard",
                                                            "desktop: a standard link is there, nothing created"}));

    // A standard link on the public desktop only is enough.
    ASSERT_TRUE(DeleteFileW(made.c_str()));
    const std::wstring shared = PublicDesktop() + L"\\Start menu.lnk";
    ASSERT_TRUE(PlvSetup::CreateLink(shared, Exe(), L"", L"TAVIK Start Menu"));
    messages.clear();
    EXPECT_TRUE(PlvSetup::DesktopLink(Exe(), messages));
    EXPECT_EQ(Narrowed(messages), (std::vector<std::string>{"link " + PlvSetup::ToUtf8(shared) + " kind=standard",
                                                            "desktop: a standard link is there, nothing created"}));
    EXPECT_FALSE(PlvTestSupport::FileExists(made));
}

// A name on the desktop can be taken by a file that is no link. DesktopLink then goes on to " (2)"
// and so on, and the file keeps its content.
TEST_F(SetupTest, DesktopLinkNeverReplacesAFile)
{
    ASSERT_TRUE(WritePlainFile(UserDesktop() + L"\\TAVIK Start Menu.lnk"));
    std::vector<std::wstring> messages;
    EXPECT_TRUE(PlvSetup::DesktopLink(Exe(), messages));
    const std::wstring second = UserDesktop() + L"\\TAVIK Start Menu (2).lnk";
    EXPECT_EQ(Narrowed(messages), std::vector<std::string>{"desktop: created " + PlvSetup::ToUtf8(second)});
    EXPECT_EQ(PlvTestSupport::ReadFileBytes(UserDesktop() + L"\\TAVIK Start Menu.lnk"), "x");
    ASSERT_TRUE(DeleteFileW(second.c_str()));

    // Together with the file without a number, these 98 files take all 99 names up to "(99)".
    // After that DesktopLink gives up and returns false, and its message ends where the path would
    // stand.
    for (int n = 2; n <= 99; n++)
        ASSERT_TRUE(WritePlainFile(UserDesktop() + L"\\TAVIK Start Menu (" + std::to_wstring(n) + L").lnk"));
    messages.clear();
    EXPECT_FALSE(PlvSetup::DesktopLink(Exe(), messages));
    EXPECT_EQ(Narrowed(messages), std::vector<std::string>{"desktop: FAILED to create "});
}

TEST_F(SetupTest, DesktopLinkWithWinesViewIsNotPlaced)
{
    // Wine's desktop view exists but has no window, items nor spacing: the link stays where it is.
    const std::wstring custom = UserDesktop() + L"\\Menu.lnk";
    ASSERT_TRUE(WriteLink(custom, {Exe(), L"-float"}));
    std::vector<std::wstring> messages;
    // The call succeeds although the icon was not placed: the result tells whether a standard link
    // is there, not where it stands.
    EXPECT_TRUE(PlvSetup::DesktopLink(Exe(), messages));
    const std::string made = PlvSetup::ToUtf8(UserDesktop() + L"\\TAVIK Start Menu.lnk");
    EXPECT_EQ(Narrowed(messages),
              (std::vector<std::string>{"link " + PlvSetup::ToUtf8(custom) + " kind=custom diff=args",
                                        "desktop: created " + made,
                                        "desktop: not placed (view=1 autoarrange=0 cell=0)"}));
}

namespace {

// A desktop view with fixed items; it counts what the setup asked of it.
struct FakeViewState {
    bool autoArrange = false;
    // The width and height of one grid cell; the free cell beside an icon is one such step away
    // from it.
    SIZE spacing = {75, 100};
    RECT bounds = {0, 0, 1280, 780};
    std::vector<PlvSetup::ViewItem> items;
    // When false, each PlaceItem call reports that the new icon is not there yet, which makes the
    // setup try again.
    bool showsNewItem = true;
    int finds = 0;
    // How many finder calls get a view before the finder returns null. With 1, the first call gets
    // one and the second does not; 1000 is more than these cases reach.
    int findsBeforeGone = 1000;
    int placeCalls = 0;
    POINT asked = {};
};

// Answers from a state it does not own. The finder makes a new view for each call, so the counters
// have to live outside the view to add up over a whole DesktopLink run.
class FakeView : public PlvSetup::DesktopView {
public:
    explicit FakeView(FakeViewState& state) : state_(state) {}
    bool AutoArrange() override { return state_.autoArrange; }
    SIZE Spacing() override { return state_.spacing; }
    RECT Bounds() override { return state_.bounds; }
    std::vector<PlvSetup::ViewItem> Items() override { return state_.items; }
    bool PlaceItem(const std::wstring&, POINT cell, HRESULT& placed, POINT& at) override
    {
        // Counted before the early return, so that attempts that fail are counted too; the "never
        // shows" case depends on it.
        state_.placeCalls++;
        if (!state_.showsNewItem)
            return false;
        state_.asked = cell;
        // Reports success at exactly the cell asked for, so the position in the message can be
        // foretold.
        placed = S_OK;
        at = cell;
        return true;
    }

private:
    FakeViewState& state_;
};

// Installs a finder that hands out fake views. It keeps a reference to the state, so no desktop
// action may run once that state is gone, until another finder is set; TearDown puts back the
// default with nullptr.
void UseFake(FakeViewState& state)
{
    PlvSetup::SetDesktopViewFinder([&state]() -> std::unique_ptr<PlvSetup::DesktopView> {
        if (++state.finds > state.findsBeforeGone)
            return nullptr;
        return std::make_unique<FakeView>(state);
    });
}

} // namespace

TEST_F(SetupTest, DesktopLinkPlacesTheNewLinkBesideTheCustomOne)
{
    const std::wstring custom = UserDesktop() + L"\\Menu.lnk";
    ASSERT_TRUE(WriteLink(custom, {Exe(), L"-float"}));
    const std::string made = PlvSetup::ToUtf8(UserDesktop() + L"\\TAVIK Start Menu.lnk");
    struct Case {
        const char* name;
        bool autoArrange;
        int findsBeforeGone;
        bool shows;
        const char* last;
    };
    // The custom link stands at 150,200 and the spacing is 75 by 100, so the cell below is
    // 150,300. The other file at 150,100 is above and not in the way. In the "view gone" case the
    // first look still finds a view and only the later one, for placing, gets null.
    const Case cases[] = {
        {"placed below", false, 1000, true, "desktop: placed at 150,300 (hr=0x00000000, asked 150,300 next to "},
        {"auto-arranged", true, 1000, true, "desktop: not placed (view=1 autoarrange=1 cell=1)"},
        {"view gone", false, 1, true, "desktop: not placed (the view went away)"},
        {"never shows", false, 1000, false, "desktop: not placed (the new icon did not show in 5 s)"},
    };
    for (const Case& c : cases) {
        // Removes the link made by the case before; with a standard link present, DesktopLink
        // would create nothing and place nothing. In the first case there is none, so the result
        // is not checked.
        DeleteFileW((UserDesktop() + L"\\TAVIK Start Menu.lnk").c_str());
        FakeViewState state;
        state.autoArrange = c.autoArrange;
        state.findsBeforeGone = c.findsBeforeGone;
        state.showsNewItem = c.shows;
        state.items = {{custom, {150, 200}}, {UserDesktop() + L"\\other.txt", {150, 100}}};
        UseFake(state);
        std::vector<std::wstring> messages;
        EXPECT_TRUE(PlvSetup::DesktopLink(Exe(), messages)) << c.name;
        std::vector<std::string> lines = Narrowed(messages);
        // Has to stop the test on failure, since the lines are read by index below.
        ASSERT_EQ(lines.size(), 3u) << c.name << "\n" << Joined(lines);
        EXPECT_EQ(lines[0], "link " + PlvSetup::ToUtf8(custom) + " kind=custom diff=args");
        EXPECT_EQ(lines[1], "desktop: created " + made);
        EXPECT_EQ(lines[2].rfind(c.last, 0), 0u) << c.name << ": " << lines[2];
        if (std::string(c.name) == "placed below") {
            EXPECT_EQ(lines[2], std::string(c.last) + PlvSetup::ToUtf8(custom) + ")");
            EXPECT_EQ(state.placeCalls, 1);
        }
        if (std::string(c.name) == "never shows") {
            // 50 attempts within the 5 seconds named in the message come to one about every 100
            // ms.
            EXPECT_EQ(state.placeCalls, 50);
        }
    }
}

// Fixes the order in which the eight cells around an icon are tried: first below, above, right and
// left, then the corners below-right, below-left, above-right and above-left.
TEST(SetupDesktop, FindFreeCell)
{
    const SIZE spacing = {75, 100};
    const RECT screen = {0, 0, 1280, 780};
    const POINT anchor = {300, 300};
    auto at = [](long x, long y) { return PlvSetup::ViewItem{L"item", {x, y}}; };
    struct Case {
        const char* name;
        std::vector<PlvSetup::ViewItem> items;
        RECT rect;
        POINT expected;
    };
    // Each of the first rows blocks one cell more than the row before, so the next in order must
    // win. The last two rows block by the view's edge: a cell below would end at 400 + 100 = 500,
    // past 499. With a view of 374 by 399, the icon's own column ends at 375 and its own row at
    // 400, which leaves only above-left.
    const Case cases[] = {
        {"below", {at(300, 300)}, screen, {300, 400}},
        {"above", {at(300, 400)}, screen, {300, 200}},
        {"right", {at(300, 400), at(300, 200)}, screen, {375, 300}},
        {"left", {at(300, 400), at(300, 200), at(375, 300)}, screen, {225, 300}},
        {"below-right", {at(300, 400), at(300, 200), at(375, 300), at(225, 300)}, screen, {375, 400}},
        {"below-left", {at(300, 400), at(300, 200), at(375, 300), at(225, 300), at(375, 400)}, screen, {225, 400}},
        {"above-right",
         {at(300, 400), at(300, 200), at(375, 300), at(225, 300), at(375, 400), at(225, 400)},
         screen,
         {375, 200}},
        {"above-left",
         {at(300, 400), at(300, 200), at(375, 300), at(225, 300), at(375, 400), at(225, 400), at(375, 200)},
         screen,
         {225, 200}},
        // Half the spacing away (37 of 75) does not block; one pixel nearer does.
        {"half away", {at(337, 400)}, screen, {300, 400}},
        {"nearer than half", {at(336, 400)}, screen, {300, 200}},
        {"below is off the view", {}, {0, 0, 1280, 499}, {300, 200}},
        {"only above-left fits", {}, {0, 0, 374, 399}, {225, 200}},
    };
    for (const Case& c : cases) {
        // Starts at a position no row expects, so a cell that was never written cannot pass.
        POINT cell = {-1, -1};
        ASSERT_TRUE(PlvSetup::FindFreeCell(c.items, anchor, spacing, c.rect, cell)) << c.name;
        EXPECT_EQ(cell.x, c.expected.x) << c.name;
        EXPECT_EQ(cell.y, c.expected.y) << c.name;
    }
    POINT cell = {};
    // Without a spacing in both directions there is no neighbouring cell to compute, and the
    // answer is false. The last call has a view just as large as the icon's own cell, so all eight
    // neighbours lie outside.
    EXPECT_FALSE(PlvSetup::FindFreeCell({}, anchor, {0, 0}, screen, cell));
    EXPECT_FALSE(PlvSetup::FindFreeCell({}, anchor, {75, 0}, screen, cell));
    EXPECT_FALSE(PlvSetup::FindFreeCell({}, anchor, spacing, {300, 300, 375, 400}, cell));
}

TEST_F(SetupTest, SettingsWindowTurnsAutostartOnAndOffWithoutALog)
{
    size_t mark = LogMark();
    EXPECT_FALSE(PlvSetup::IsAutostartOn());
    EXPECT_TRUE(PlvSetup::SetAutostartFromSettings(true));
    EXPECT_TRUE(PlvSetup::IsAutostartOn());
    std::wstring value;
    ASSERT_TRUE(ReadRunValue(value));
    wchar_t own[520] = {};
    // The settings window registers the program it runs in, which here is the test program. That
    // is why the copy from the fixture does not count as started at log-on.
    GetModuleFileNameW(nullptr, own, 520);
    EXPECT_EQ(value, L"\"" + std::wstring(own) + L"\"");
    EXPECT_FALSE(PlvSetup::IsAutostartFor(Exe()));
    EXPECT_TRUE(PlvSetup::SetAutostartFromSettings(false));
    EXPECT_FALSE(PlvSetup::IsAutostartOn());
    EXPECT_FALSE(ReadRunValue(value));
    // The log must not have grown since the mark; the mark is its size in bytes before the first
    // switch.
    EXPECT_TRUE(LogSince(mark).empty());
}

namespace {

// Answers the first "TAVIK Start Menu" box that shows with the button, and keeps its text.
class BoxAnswerer {
public:
    // Watches from a thread of its own, because the call that shows the box does not return until
    // the box is answered. It looks every 25 ms for at most 400 rounds, about 10 seconds.
    explicit BoxAnswerer(int button)
        : thread_([this, button] {
              for (int i = 0; i < 400 && !stop_; i++) {
                  HWND box = FindWindowW(L"#32770", L"TAVIK Start Menu");
                  if (box) {
                      wchar_t text[512] = {};
                      // The text is read before the button is pressed, since the box and its text
                      // are gone afterwards.
                      GetDlgItemTextW(box, 0xFFFF, text, 512);
                      text_ = text;
                      PostMessageW(box, WM_COMMAND, button, 0);
                      return;
                  }
                  Sleep(25);
              }
          })
    {
    }
    // Ends the thread even when a test leaves early without asking for the text; the thread uses
    // this object's members and must not outlive them.
    ~BoxAnswerer() { Text(); }
    // Stops the watch, waits for the thread and returns the text, empty when no box was answered.
    // Call it only after the action under test has returned: a box that shows later gets no
    // answer. A second call finds the thread joined and returns the same text.
    std::wstring Text()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        return text_;
    }

private:
    std::atomic<bool> stop_{false};
    // Needs no lock: the thread writes it, and it is read only after the join.
    std::wstring text_;
    // Must stay the last member. Members are initialised in the order of their declaration, and
    // the thread uses the flag and the text as soon as it starts.
    PlvSync::Thread thread_;
};

} // namespace

TEST_F(SetupTest, ChooseLanguageSavesAndAsksToRestartOnlyForAnotherLanguage)
{
    const int current = PlvLang::Current();
    // Gives a language that differs from the current one in every case: 2 when that is 1,
    // otherwise 1.
    const int other = current == 1 ? 2 : 1;
    // The last step expects that going back to the language of Windows asks nothing, which holds
    // only when that language is the one shown.
    ASSERT_EQ(PlvLang::SystemLanguage(), current) << "the test process shows the language of Windows";
    const std::wstring question = PlvLang::Translate(
        L"TAVIK Start Menu restarts to show its texts in the language chosen. Restart now?");

    for (int button : {IDYES, IDNO}) {
        // Forgets the choice saved in the round before; otherwise the second round would choose
        // what is already saved and no box would come.
        PlvTestSupport::ResetProgramKey();
        std::wstring text;
        int result;
        {
            BoxAnswerer answerer(button);
            result = PlvSetup::ChooseLanguage(nullptr, other);
            text = answerer.Text();
        }
        // 2 stands for a restart that was agreed to, 0 for nothing more to do. The choice is saved
        // with either answer.
        EXPECT_EQ(result, button == IDYES ? 2 : 0);
        EXPECT_EQ(text, question);
        EXPECT_EQ(PlvLang::SavedLanguage(), other);

        // The saved choice again: nothing to do, no box.
        BoxAnswerer none(IDYES);
        // The watcher is there in case a box does show: it would answer it, so the test would not
        // hang, and its text would then fail the next check.
        EXPECT_EQ(PlvSetup::ChooseLanguage(nullptr, other), 0);
        EXPECT_EQ(none.Text(), L"");
    }

    // As Windows, which is the language shown: the saved choice goes, no box.
    BoxAnswerer none(IDYES);
    // -1 means "as Windows" and is also what SavedLanguage gives when no choice is saved.
    EXPECT_EQ(PlvSetup::ChooseLanguage(nullptr, -1), 0);
    EXPECT_EQ(PlvLang::SavedLanguage(), -1);
    EXPECT_EQ(none.Text(), L"");
}

TEST_F(SetupTest, MovedFromADrivesRootFollowsOnlyStartAtLogon)
{
    // Every file on C: lies under C:\: no link may follow such an old folder.
    const std::wstring link = UserDesktop() + L"\\Menu.lnk";
    ASSERT_TRUE(WriteLink(link, {Exe(), L"-float"}));
    const std::string bytes = PlvTestSupport::ReadFileBytes(link);
    std::vector<std::wstring> messages;
    ASSERT_TRUE(PlvSetup::SetAutostart(L"C:\\Pilvandor.exe", true, messages));
    messages.clear();
    // Start at log-on is compared with the whole path of the old program, not with its folder, so
    // it can follow even from a drive's root.
    EXPECT_TRUE(PlvSetup::RelinkMoved(Exe(), L"C:\\Pilvandor.exe", messages));
    EXPECT_EQ(Narrowed(messages), (std::vector<std::string>{"autostart: on done",
                                                            "moved: from C:\\ to " + PlvSetup::ToUtf8(Root)}));
    EXPECT_TRUE(PlvSetup::IsAutostartFor(Exe()));
    // Compared byte for byte: the link must not even be saved again with the same fields.
    EXPECT_EQ(PlvTestSupport::ReadFileBytes(link), bytes);

    // Start at log-on naming another program is left alone.
    ASSERT_TRUE(PlvSetup::SetAutostart(L"C:\\Other\\Pilvandor.exe", true, messages));
    messages.clear();
    EXPECT_TRUE(PlvSetup::RelinkMoved(Exe(), L"C:\\Old\\Pilvandor.exe", messages));
    EXPECT_EQ(Narrowed(messages),
              std::vector<std::string>{"moved: from C:\\Old to " + PlvSetup::ToUtf8(Root)});
    EXPECT_TRUE(PlvSetup::IsAutostartFor(L"C:\\Other\\Pilvandor.exe"));
}
