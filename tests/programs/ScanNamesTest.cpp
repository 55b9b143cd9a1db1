#include "StartMenuFixture.h"

#include "base/Log.h"
#include "base/Sync.h"
#include "launch/shell/Shell.h"
#include "programs/Highlight.h"
#include "programs/ProgramsView.h"
#include "programs/ScanCache.h"
#include "PictureBytes.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <psapi.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <shobjidl.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace {

using ProgramsView::ExtensionRule;
using ProgramsView::ExtensionShown;

TEST(ScanNames, ExtensionRuleFollowsExplorer)
{
    struct Case {
        bool hasExtension;
        int hideFileExt;
        bool neverShow, alwaysShow, registered;
        ExtensionShown shown;
    } cases[] = {
        {false, 1, false, false, true, ExtensionShown::Kept},      // nothing to hide
        {true, 0, true, false, true, ExtensionShown::Hidden},      // a shortcut hides it always
        {true, -1, true, false, true, ExtensionShown::Hidden},
        {true, 0, false, false, true, ExtensionShown::Kept},       // extensions shown
        {true, 1, false, false, true, ExtensionShown::Hidden},     // a registered type
        {true, 1, false, true, true, ExtensionShown::AskShell},    // Windows shows it, Wine does not
        {true, 1, false, false, false, ExtensionShown::AskShell},  // an unknown type: the same
        {true, -1, false, false, true, ExtensionShown::AskShell},  // each platform's own default
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExtensionRule(c.hasExtension, c.hideFileExt, c.neverShow, c.alwaysShow, c.registered), c.shown)
            << c.hasExtension << " " << c.hideFileExt << " " << c.neverShow << c.alwaysShow << c.registered;
}

bool WriteBytes(const std::wstring& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = bytes.empty() || (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                                written == bytes.size());
    CloseHandle(file);
    return ok;
}

// A desktop.ini as Windows writes one: UTF-16 with its mark, hidden and system.
bool WriteDesktopIni(const std::wstring& folder, const std::wstring& text)
{
    std::string bytes = "\xFF\xFE";
    for (wchar_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    std::wstring path = folder + L"\\desktop.ini";
    return WriteBytes(path, bytes) &&
           SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
}

bool WriteShortcutWithIcon(const std::wstring& path, const std::wstring& target, const std::wstring& iconFile,
                           int iconIndex)
{
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link))))
        return false;
    IPersistFile* file = nullptr;
    bool ok = SUCCEEDED(link->SetPath(target.c_str())) && SUCCEEDED(link->SetIconLocation(iconFile.c_str(), iconIndex)) &&
              SUCCEEDED(link->QueryInterface(IID_PPV_ARGS(&file))) && SUCCEEDED(file->Save(path.c_str(), TRUE));
    if (file)
        file->Release();
    link->Release();
    return ok;
}

// The shell's own answer for a file, the reference every scanned row is held to: its name, and its
// icon as the lists show one (a shortcut's own where the shell gives the generic shortcut icon).
struct ShellAnswer {
    std::wstring name;
    int icon = -1;
};
ShellAnswer AskShell(const std::wstring& path)
{
    ShellAnswer answer;
    SHFILEINFOW info = {};
    if (SHGetFileInfoW(path.c_str(), 0, &info, sizeof(info), SHGFI_DISPLAYNAME) && info.szDisplayName[0])
        answer.name = info.szDisplayName;
    else
        answer.name = PathFindFileNameW(path.c_str());
    answer.icon = ProgramsView::EntryIcon(path);
    return answer;
}

int GenericShortcutIcon()
{
    SHFILEINFOW info = {};
    if (!SHGetFileInfoW(L"file.lnk", FILE_ATTRIBUTE_NORMAL, &info, sizeof(info),
                        SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES))
        return -1;
    return info.iIcon;
}

const ListItem* FindPath(const ListItem& item, const std::wstring& path)
{
    for (const ListItem& child : item.children) {
        if (child.path == path)
            return &child;
        if (const ListItem* found = FindPath(child, path))
            return found;
    }
    return nullptr;
}

// The tree as the watcher builds it: names first, then the icons fetched and written in.
void BuildLikeTheWatcher(ProgramsTree& tree)
{
    std::vector<ProgramsView::IconJob> later;
    ProgramsView::BuildProgramsTree(tree, &later);
    ProgramsView::FetchIcons(later, [&](ProgramsView::ProgramIcons&& lot) { ProgramsView::ApplyIcons(tree.root, lot); });
}

// Records the paths the scan asks the shell about, and those whose icons it asks the shell to read from
// the file (not a kind's icon, not a name).
PlvSync::Lock callsLock;
std::vector<std::wstring> calls, reading;
DWORD_PTR CountingFileInfo(const wchar_t* path, DWORD attributes, SHFILEINFOW* info, UINT flags)
{
    {
        std::lock_guard<PlvSync::Lock> hold(callsLock);
        calls.push_back(path);
        if ((flags & (SHGFI_ICON | SHGFI_SYSICONINDEX)) && !(flags & SHGFI_USEFILEATTRIBUTES))
            reading.push_back(path);
    }
    return SHGetFileInfoW(path, attributes, info, sizeof(*info), flags);
}

class ScanNamesTest : public PlvFixture::StartMenuTest {
protected:
    void SetUp() override
    {
        StartMenuTest::SetUp();
        ProgramsView::ForgetScans();
        folder_ = PlvFixture::UserRoot() + L"\\PlvFx Kinds";
        ASSERT_TRUE(PlvFixture::MakeFolder(folder_));
    }
    void TearDown() override
    {
        ProgramsView::SetFileInfoCall(nullptr);
        StartMenuTest::TearDown();
    }
    std::wstring folder_;
};

// A collection's Names lines rename its entries at every depth; a later line for a path
// overrides an earlier one, and a line without a name is passed over.
TEST(ScanNames, RenameLinesNameTheEntriesTheLastLineWinning)
{
    struct Case {
        std::vector<std::wstring> lines;
        std::wstring top, inner; // the names of C:\a.lnk and of C:\f\b.lnk after the renames
    } cases[] = {
        {{}, L"a", L"b"},
        {{L"C:\\a.lnk\tAlpha"}, L"Alpha", L"b"},
        {{L"c:\\A.LNK\tAlpha"}, L"Alpha", L"b"},                                      // case aside
        {{L"C:\\a.lnk\tFirst", L"C:\\a.lnk\tSecond"}, L"Second", L"b"},              // the later line wins
        {{L"C:\\a.lnk\tFirst", L"C:\\x.lnk\tX", L"c:\\a.lnk\tThird"}, L"Third", L"b"},
        {{L"C:\\a.lnk\tFirst", L"C:\\a.lnk\t"}, L"First", L"b"},                    // nothing after the tab
        {{L"C:\\a.lnk Alpha", L"C:\\f\\b.lnk\tOne", L"C:\\f\\b.lnk\tTwo"}, L"a", L"Two"}, // no tab; inside a folder
    };
    for (const Case& c : cases) {
        ListItem root;
        root.isFolder = true;
        ListItem a, folder, b;
        a.name = L"a";
        a.path = L"C:\\a.lnk";
        folder.name = L"f";
        folder.path = L"C:\\f";
        folder.isFolder = true;
        b.name = L"b";
        b.path = L"C:\\f\\b.lnk";
        folder.children.push_back(b);
        root.children = {a, folder};
        ProgramsView::ApplyRenames(root, c.lines);
        EXPECT_EQ(root.children[0].name, c.top) << c.lines.size() << " lines";
        EXPECT_EQ(root.children[1].children[0].name, c.inner) << c.lines.size() << " lines";
        EXPECT_EQ(root.children[1].name, L"f");
    }
}

TEST_F(ScanNamesTest, EveryKindOfEntryHasTheShellsNameAndIcon)
{
    const std::wstring notepad = L"C:\\windows\\notepad.exe";
    std::vector<std::wstring> paths;
    auto add = [&](const std::wstring& name) {
        paths.push_back(folder_ + L"\\" + name);
        return paths.back();
    };
    ASSERT_TRUE(PlvFixture::MakeShortcut(add(L"Plain.lnk"), notepad));
    ASSERT_TRUE(WriteBytes(add(L"Site.url"), "[InternetShortcut]\r\nURL=http://example.com/\r\n"));
    ASSERT_TRUE(CopyFileW(notepad.c_str(), add(L"Tool.exe").c_str(), FALSE));
    ASSERT_TRUE(PlvFixture::MakeFolder(add(L"Sub.Dir")));
    ASSERT_TRUE(PlvFixture::MakeShortcut(add(L"Missing.lnk"), L"C:\\PlvFx nowhere\\gone.exe"));
    ASSERT_TRUE(WriteShortcutWithIcon(add(L"Own icon.lnk"), notepad, L"C:\\windows\\system32\\shell32.dll", 3));
    ASSERT_TRUE(WriteBytes(add(L"Empty.lnk"), ""));
    ASSERT_TRUE(CopyFileW(paths[0].c_str(), add(L"Named without").c_str(), FALSE));
    ASSERT_TRUE(WriteBytes(add(L"Notes 1.5.txt"), "text"));
    // A path past 260 characters.
    std::wstring deep = folder_ + L"\\" + std::wstring(120, L'L') + L"\\" + std::wstring(120, L'M');
    const std::wstring longPrefix = L"\\\\?\\";
    ASSERT_TRUE(CreateDirectoryW((longPrefix + folder_ + L"\\" + std::wstring(120, L'L')).c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((longPrefix + deep).c_str(), nullptr));
    std::wstring longPath = deep + L"\\Long shortcut.lnk";
    ASSERT_GT(longPath.size(), static_cast<size_t>(MAX_PATH));
    ASSERT_TRUE(CopyFileW(paths[0].c_str(), (longPrefix + longPath).c_str(), FALSE));
    paths.push_back(longPath);

    for (bool later : {false, true}) {
        ProgramsView::ForgetScans();
        ProgramsTree tree;
        if (later)
            BuildLikeTheWatcher(tree);
        else
            ProgramsView::BuildProgramsTree(tree);
        for (const std::wstring& path : paths) {
            const ListItem* item = FindPath(tree.root, path);
            ASSERT_NE(item, nullptr) << PlvTestSupport::Printable(path);
            ShellAnswer shell = AskShell(path);
            EXPECT_EQ(item->name, shell.name) << PlvTestSupport::Printable(path) << " later=" << later;
            EXPECT_EQ(item->iconIndex, shell.icon) << PlvTestSupport::Printable(path) << " later=" << later;
        }
    }
}

// Under Wine the shell gives every shortcut the generic shortcut icon; the rows show their own.
TEST_F(ScanNamesTest, ShortcutsShowTheIconsOfTheirTargetsOrIconLocations)
{
    const std::wstring notepad = folder_ + L"\\Notepad.lnk", again = folder_ + L"\\Notepad again.lnk",
                       regedit = folder_ + L"\\Regedit.lnk", located = folder_ + L"\\Located.lnk";
    ASSERT_TRUE(PlvFixture::MakeShortcut(notepad, L"C:\\windows\\notepad.exe"));
    ASSERT_TRUE(PlvFixture::MakeShortcut(again, L"C:\\windows\\notepad.exe"));
    ASSERT_TRUE(PlvFixture::MakeShortcut(regedit, L"C:\\windows\\regedit.exe"));
    ASSERT_TRUE(WriteShortcutWithIcon(located, L"C:\\windows\\notepad.exe", L"C:\\windows\\system32\\shell32.dll", 3));
    const int generic = GenericShortcutIcon();
    for (bool later : {false, true}) {
        SCOPED_TRACE(later ? "icons fetched after the tree" : "icons with the tree");
        ProgramsView::ForgetScans();
        ProgramsTree tree;
        if (later)
            BuildLikeTheWatcher(tree);
        else
            ProgramsView::BuildProgramsTree(tree);
        std::vector<int> icons;
        for (const std::wstring& path : {notepad, regedit, located}) {
            const ListItem* item = FindPath(tree.root, path);
            ASSERT_NE(item, nullptr);
            EXPECT_GE(item->iconIndex, 0) << PlvTestSupport::Printable(path);
            EXPECT_NE(item->iconIndex, generic) << PlvTestSupport::Printable(path);
            icons.push_back(item->iconIndex);
        }
        EXPECT_NE(icons[0], icons[1]) << "Notepad's and Regedit's icons";
        EXPECT_NE(icons[0], icons[2]) << "the icon location wins over the target";
        EXPECT_EQ(FindPath(tree.root, again)->iconIndex, icons[0]) << "one target, one icon";
    }
    // A program within the limits keeps the shell's answer.
    SHFILEINFOW info = {};
    ASSERT_NE(SHGetFileInfoW(L"C:\\windows\\notepad.exe", 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON), 0u);
    EXPECT_EQ(ProgramsView::EntryIcon(L"C:\\windows\\notepad.exe"), info.iIcon);
}

// An icon file a shortcut names, and one lying among the programs, whatever they are called: the shell
// would read every picture in them to choose one. Pictures past the limit are refused from their
// headers before the shell is asked about them: the rows show the generic icons, and the files are
// named in the log.
TEST_F(ScanNamesTest, IconFilesOfHugePicturesAreRefusedBeforeTheShellReadsThem)
{
    const std::string hugeIcon =
        PlvTestSupport::IconHolding({PlvTestSupport::HeaderOnlyPng(16, 16), PlvTestSupport::HeaderOnlyPng(30000, 30000)});
    const std::wstring iconFile = folder_ + L"\\Pictures\\big-icon.png", lying = folder_ + L"\\Lying.ico";
    const std::wstring hostile = folder_ + L"\\Hostile.lnk", targetIcon = folder_ + L"\\Target icon.lnk";
    const std::wstring plain = folder_ + L"\\Notepad.lnk";
    ASSERT_TRUE(PlvFixture::MakeFolder(folder_ + L"\\Pictures"));
    ASSERT_TRUE(PlvTestSupport::WriteBytes(iconFile, hugeIcon));
    ASSERT_TRUE(PlvTestSupport::WriteBytes(lying, hugeIcon));
    ASSERT_TRUE(WriteShortcutWithIcon(hostile, L"C:\\windows\\notepad.exe", iconFile, 0));
    ASSERT_TRUE(PlvFixture::MakeShortcut(targetIcon, lying));
    ASSERT_TRUE(PlvFixture::MakeShortcut(plain, L"C:\\windows\\notepad.exe"));
    const size_t logStart = PlvTestSupport::ReadFileBytes(PlvLog::LogPath(false)).size();

    ProgramsTree tree;
    std::vector<ProgramsView::IconJob> later;
    {
        std::lock_guard<PlvSync::Lock> hold(callsLock);
        calls.clear();
        reading.clear();
    }
    ProgramsView::SetFileInfoCall(CountingFileInfo);
    ProgramsView::BuildProgramsTree(tree, &later);
    ProgramsView::FetchIcons(later, [&](ProgramsView::ProgramIcons&& lot) { ProgramsView::ApplyIcons(tree.root, lot); });
    ProgramsView::SetFileInfoCall(nullptr);
    {
        // The shell, asked about any of them, would read the pictures.
        std::lock_guard<PlvSync::Lock> hold(callsLock);
        for (const std::wstring& path : {iconFile, lying, hostile, targetIcon})
            EXPECT_EQ(std::count(reading.begin(), reading.end(), path), 0) << PlvTestSupport::Printable(path);
        EXPECT_EQ(std::count(reading.begin(), reading.end(), plain), 1) << "the program beside them is read";
    }

    const int generic = GenericShortcutIcon();
    for (const std::wstring& path : {hostile, targetIcon}) {
        const ListItem* item = FindPath(tree.root, path);
        ASSERT_NE(item, nullptr) << PlvTestSupport::Printable(path);
        EXPECT_EQ(item->iconIndex, generic) << PlvTestSupport::Printable(path);
    }
    ASSERT_NE(FindPath(tree.root, lying), nullptr);
    EXPECT_EQ(FindPath(tree.root, lying)->iconIndex, ProgramsView::GenericIcon(lying, false));
    // The program beside them keeps its own icon.
    ASSERT_NE(FindPath(tree.root, plain), nullptr);
    EXPECT_NE(FindPath(tree.root, plain)->iconIndex, generic);
    EXPECT_EQ(ProgramsView::EntryIcon(hostile), generic);

    const std::string log = PlvTestSupport::ReadFileBytes(PlvLog::LogPath(false)).substr(logStart);
    for (const std::wstring& file : {iconFile, lying})
        EXPECT_NE(log.find("picture refused: " + PlvLog::Utf8(file) + " is 30000x30000"), std::string::npos) << log;
    PROCESS_MEMORY_COUNTERS memory = {};
    ASSERT_TRUE(K32GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory)));
    EXPECT_LT(memory.PeakPagefileUsage, 400u * 1024u * 1024u);
}

// A small program whose only icon is one 12000x12000 PNG, lying among the programs, a shortcut's target
// and another's icon location: its icons are measured before the shell would decode one (a gigabyte and
// most of a minute each), so the scan, run as the menu runs it in a process of its own, ends in its time
// and stays small; the rows show the icons of their kinds and the program is named in the log.
TEST_F(ScanNamesTest, AProgramWhoseOnlyIconIsHugeCostsTheScanNothing)
{
    // The same scan of the programs without them, timed just before: the start of the program dominates
    // it, while the shell's decoding of the icons took minutes.
    ULONGLONG start = GetTickCount64();
    ASSERT_EQ(PlvTestSupport::RunPilvandor(L"-test programs 2", 180000).exitCode, 0u);
    const ULONGLONG ordinary = GetTickCount64() - start;

    const std::wstring program = folder_ + L"\\Huge icon.exe";
    ASSERT_TRUE(PlvTestSupport::WriteBytes(
        program, PlvTestSupport::ProgramWithIcon(PlvTestSupport::ZeroPng(12000, 12000, 1, 0))));
    ASSERT_TRUE(PlvFixture::MakeShortcut(folder_ + L"\\Huge target.lnk", program));
    ASSERT_TRUE(WriteShortcutWithIcon(folder_ + L"\\Huge location.lnk", L"C:\\windows\\notepad.exe", program, 0));
    const size_t logStart = PlvTestSupport::ReadFileBytes(PlvLog::LogPath(false)).size();

    start = GetTickCount64();
    const PlvTestSupport::RunResult run = PlvTestSupport::RunPilvandor(L"-test programs 2", 180000);
    const ULONGLONG took = GetTickCount64() - start;
    ASSERT_TRUE(run.started);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_LT(took, 10 * ordinary) << took << " ms against " << ordinary << " ms";
    EXPECT_GT(run.peakWorkingSet, 0u);
    EXPECT_LT(run.peakWorkingSet, 500u * 1024u * 1024u) << run.peakWorkingSet;
    for (const char* row : {"name=Huge icon", "name=Huge target\r\n", "name=Huge location\r\n"})
        EXPECT_NE(run.output.find(row), std::string::npos) << row << run.output;
    const std::string log = PlvTestSupport::ReadFileBytes(PlvLog::LogPath(false)).substr(logStart);
    EXPECT_NE(log.find("picture refused: " + PlvLog::Utf8(program) + " is 12000x12000, more than 67108864 pixels (program)"),
              std::string::npos)
        << log;
}

// Creation and last-write times of a file.
bool SetTimes(const std::wstring& path, uint64_t time)
{
    HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    FILETIME at = {static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
    const bool ok = SetFileTime(file, &at, nullptr, &at) != FALSE;
    CloseHandle(file);
    return ok;
}

TEST_F(ScanNamesTest, ATargetUpdatedInPlaceMakesItsShortcutNewAtTheNextScan)
{
    const uint64_t longAgo = 126227808000000000ULL; // 2001-01-01
    PlvTestSupport::TempFolder programs;
    const std::wstring target = programs.Path() + L"\\Tool.exe", link = folder_ + L"\\Tool.lnk";
    ASSERT_TRUE(CopyFileW(L"C:\\windows\\notepad.exe", target.c_str(), FALSE));
    ASSERT_TRUE(PlvFixture::MakeShortcut(link, target));
    ASSERT_TRUE(SetTimes(link, longAgo));
    for (bool later : {false, true}) {
        SCOPED_TRACE(later ? "icons fetched after the tree" : "icons with the tree");
        ASSERT_TRUE(SetTimes(target, longAgo));
        ProgramsView::ForgetScans();
        auto scan = [&] {
            ProgramsTree tree;
            if (later)
                BuildLikeTheWatcher(tree);
            else
                ProgramsView::BuildProgramsTree(tree);
            const ListItem* item = FindPath(tree.root, link);
            return item ? item->newestTime : 0;
        };
        EXPECT_EQ(scan(), longAgo);
        // The program is updated where it is; its shortcut stays as it was.
        ASSERT_TRUE(SetTimes(target, PlvHighlight::Now()));
        const uint64_t cutoff = PlvHighlight::NewCutoff();
        ASSERT_GT(cutoff, longAgo);
        EXPECT_GE(scan(), cutoff) << "the next scan finds the shortcut new";
    }
}

TEST_F(ScanNamesTest, DesktopIniNamesTheEntriesPlainAndIndirect)
{
    HMODULE shell32 = LoadLibraryExW(L"shell32.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(shell32, nullptr);
    wchar_t text[256] = {};
    ASSERT_GT(LoadStringW(shell32, 21, text, 256), 0) << "a string of shell32 to point at";
    const std::wstring indirect = text;
    FreeLibrary(shell32);

    ASSERT_TRUE(PlvFixture::MakeShortcut(folder_ + L"\\alpha.lnk"));
    ASSERT_TRUE(PlvFixture::MakeShortcut(folder_ + L"\\beta.lnk"));
    ASSERT_TRUE(PlvFixture::MakeShortcut(folder_ + L"\\gamma.lnk"));
    ASSERT_TRUE(PlvFixture::MakeFolder(folder_ + L"\\Inner"));
    ASSERT_TRUE(WriteDesktopIni(folder_, L"[LocalizedFileNames]\r\nalpha.lnk=Alpha Localised\r\n"
                                         L"Beta.LNK=@%SystemRoot%\\system32\\shell32.dll,-21\r\n"
                                         L"Inner=Inner Localised\r\n"));
    for (bool later : {false, true}) {
        ProgramsView::ForgetScans();
        ProgramsTree tree;
        if (later)
            BuildLikeTheWatcher(tree);
        else
            ProgramsView::BuildProgramsTree(tree);
        const ListItem* kinds = PlvFixture::Child(tree.root, L"PlvFx Kinds");
        ASSERT_NE(kinds, nullptr);
        std::vector<std::wstring> names;
        for (const ListItem& child : kinds->children)
            names.push_back(child.name);
        std::vector<std::wstring> expected = {L"Inner Localised", L"Alpha Localised", indirect, L"gamma"};
        // In natural order of the shown names.
        std::sort(expected.begin(), expected.end(), [](const std::wstring& a, const std::wstring& b) {
            return StrCmpLogicalW(a.c_str(), b.c_str()) < 0;
        });
        EXPECT_EQ(names, expected) << "later=" << later;
    }

    // The diagnostic command line prints the same names.
    std::string out = PlvTestSupport::Joined(PlvTestSupport::RunTest(L"programs 2", 0));
    EXPECT_NE(out.find("name=Alpha Localised\n"), std::string::npos) << out;
    EXPECT_NE(out.find("name=" + PlvTestSupport::Printable(indirect) + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("name=Inner Localised\n"), std::string::npos) << out;
}

TEST_F(ScanNamesTest, RescanAsksTheShellOnlyAboutTheNewShortcut)
{
    for (int i = 0; i < 6; i++)
        ASSERT_TRUE(PlvFixture::MakeShortcut(folder_ + L"\\Old " + std::to_wstring(i) + L".lnk",
                                             i % 2 ? L"C:\\windows\\notepad.exe" : L"C:\\windows\\regedit.exe"));
    ProgramsTree first;
    BuildLikeTheWatcher(first);

    const std::wstring added = folder_ + L"\\Added.lnk";
    ASSERT_TRUE(WriteShortcutWithIcon(added, L"C:\\windows\\notepad.exe", L"C:\\windows\\system32\\shell32.dll", 5));
    {
        std::lock_guard<PlvSync::Lock> hold(callsLock);
        calls.clear();
    }
    ProgramsView::SetFileInfoCall(CountingFileInfo);
    ProgramsTree second;
    BuildLikeTheWatcher(second);
    ProgramsView::SetFileInfoCall(nullptr);

    const ListItem* shown = FindPath(second.root, added);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->name, L"Added");
    EXPECT_EQ(shown->iconIndex, AskShell(added).icon);
    EXPECT_GE(shown->iconIndex, 0);
    for (int i = 0; i < 6; i++) {
        std::wstring path = folder_ + L"\\Old " + std::to_wstring(i) + L".lnk";
        const ListItem* before = FindPath(first.root, path);
        const ListItem* after = FindPath(second.root, path);
        ASSERT_TRUE(before && after);
        EXPECT_EQ(after->iconIndex, before->iconIndex);
    }
    std::lock_guard<PlvSync::Lock> hold(callsLock);
    std::vector<std::wstring> about;
    for (const std::wstring& path : calls) {
        if (path.find(L"\\") != std::wstring::npos) // the generic icons of a kind name no file
            about.push_back(path);
    }
    EXPECT_EQ(about, std::vector<std::wstring>{added});
}

// Stands for the shell's parser on a damaged shortcut, which can spend seconds on one: its call is held
// until the test lets it go (or a minute passes), and says when it has ended.
std::wstring slowPath;
HANDLE slowRelease = nullptr;
std::atomic<bool> slowEnded{false};
DWORD_PTR SlowOnOneFile(const wchar_t* path, DWORD attributes, SHFILEINFOW* info, UINT flags)
{
    if (slowPath == path) {
        WaitForSingleObject(slowRelease, 60000);
        slowEnded = true;
    }
    return SHGetFileInfoW(path, attributes, info, sizeof(*info), flags);
}

TEST_F(ScanNamesTest, DamagedShortcutHoldsUpOnlyItsOwnIcon)
{
    const int goodCount = 4;
    for (int i = 0; i < goodCount; i++)
        ASSERT_TRUE(PlvFixture::MakeShortcut(folder_ + L"\\Good " + std::to_wstring(i) + L".lnk",
                                             i % 2 ? L"C:\\windows\\notepad.exe" : L"C:\\windows\\regedit.exe"));
    // A sound header and a body of noise.
    std::string bytes = PlvTestSupport::ReadFileBytes(folder_ + L"\\Good 0.lnk").substr(0, 0x4C);
    ASSERT_EQ(bytes.size(), 0x4Cu);
    bytes[0x14] = '\x7F';
    for (int i = 0; i < 4000; i++)
        bytes += static_cast<char>((i * 7919) & 0xFF);
    const std::wstring damaged = folder_ + L"\\Damaged.lnk";
    ASSERT_TRUE(WriteBytes(damaged, bytes));
    slowPath = damaged;
    slowRelease = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(slowRelease, nullptr);
    slowEnded = false;
    ProgramsView::SetFileInfoCall(SlowOnOneFile);

    // The damaged shortcut's call is held until every good icon is in: a tree or an icon that waited for
    // it would come only once its minute is over, after the call ended.
    ProgramsTree tree;
    std::vector<ProgramsView::IconJob> later;
    ProgramsView::BuildProgramsTree(tree, &later);
    const ListItem* row = FindPath(tree.root, damaged);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->name, L"Damaged");
    EXPECT_FALSE(slowEnded) << "the tree never waits for a shortcut's body";

    int goodKnown = 0, goodAfterTheStall = 0;
    bool damagedKnown = false, damagedAfterTheStall = false;
    ProgramsView::FetchIcons(later, [&](ProgramsView::ProgramIcons&& lot) {
        for (const std::wstring& path : lot.paths) {
            if (path == damaged) {
                damagedKnown = true;
                damagedAfterTheStall = slowEnded;
            } else if (path.find(L"\\Good ") != std::wstring::npos) {
                goodKnown++;
                goodAfterTheStall += slowEnded ? 1 : 0;
            }
        }
        ProgramsView::ApplyIcons(tree.root, lot);
        if (goodKnown == goodCount)
            SetEvent(slowRelease);
    });
    ProgramsView::SetFileInfoCall(nullptr);
    SetEvent(slowRelease);
    CloseHandle(slowRelease);
    slowRelease = nullptr;
    EXPECT_EQ(goodKnown, goodCount);
    EXPECT_TRUE(damagedKnown);
    EXPECT_TRUE(damagedAfterTheStall) << "its own icon comes from the held call";
    EXPECT_EQ(goodAfterTheStall, 0) << "the other icons do not wait for it";
    EXPECT_EQ(FindPath(tree.root, damaged)->iconIndex, AskShell(damaged).icon);
}

TEST_F(ScanNamesTest, ShortcutsReadFromTheirBytesSayWhatTheShellReads)
{
    struct Case {
        const wchar_t* name;
        const wchar_t* target;
        const wchar_t* arguments;
    } cases[] = {
        {L"plain.lnk", L"C:\\windows\\notepad.exe", L""},
        {L"arguments.lnk", L"C:\\windows\\system32\\msiexec.exe", L"/x {1234} /quiet"},
        {L"variable.lnk", L"%windir%\\regedit.exe", L""},
        {L"spaces.lnk", L"C:\\Program Files\\Some Tool\\tool.exe", L"\"a b\""},
        {L"missing.lnk", L"C:\\PlvFx nowhere\\gone.exe", L""},
    };
    for (const Case& c : cases) {
        const std::wstring path = folder_ + L"\\" + c.name;
        ASSERT_TRUE(PlvTestSupport::WriteShortcut(path, c.target, c.arguments));
        PlvShell::ShortcutInfo shell = PlvShell::ReadShortcut(path);
        PlvShell::ShortcutInfo quick = ProgramsView::ReadShortcutQuickly(path);
        EXPECT_EQ(quick.ok, shell.ok) << PlvTestSupport::Printable(c.name);
        EXPECT_EQ(quick.target, shell.target) << PlvTestSupport::Printable(c.name);
        EXPECT_EQ(quick.arguments, shell.arguments) << PlvTestSupport::Printable(c.name);
    }
    // Cut short anywhere, or not a shortcut at all: nothing is made up.
    std::string bytes = PlvTestSupport::ReadFileBytes(folder_ + L"\\arguments.lnk");
    ASSERT_GT(bytes.size(), 0x60u);
    for (size_t cut : {size_t(0), size_t(0x20), size_t(0x4C), size_t(0x50), bytes.size() / 2, bytes.size() - 6}) {
        const std::wstring path = folder_ + L"\\cut.lnk";
        ASSERT_TRUE(WriteBytes(path, bytes.substr(0, cut)));
        PlvShell::ShortcutInfo quick = ProgramsView::ReadShortcutQuickly(path);
        EXPECT_FALSE(quick.ok && quick.target != L"C:\\windows\\system32\\msiexec.exe") << cut;
    }
    ASSERT_TRUE(WriteBytes(folder_ + L"\\text.lnk", "not a shortcut at all, only text"));
    EXPECT_FALSE(ProgramsView::ReadShortcutQuickly(folder_ + L"\\text.lnk").ok);
}

} // namespace
