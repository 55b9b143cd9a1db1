// The restart of the program and the settings file's export and restore around it, in-process:
// the new copy's start through the launcher seam, the pickers, merge dialog and boxes answered by
// the test.
#include "app/MainSeams.h"
#include "app/MainWindow.h"
#include "appearance/Backgrounds.h"
#include "appearance/file/RestoreNote.h"
#include "appearance/file/SettingsFile.h"
#include "base/Settings.h"

#include "MenuFixture.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <string>
#include <vector>

using namespace PlvTestSupport;
using PlvSettingsFile::SettingValue;

namespace {

// Drives a real MainWindow through Restart, the export and both kinds of restore, and checks what
// it started, said and wrote. SetUp resets the program key, creates the window and hooks fakes
// into PlvMainSeams. A test first sets the answers (modulePath_, startError_, answers_, picked_,
// mergeTakes_), then calls the window, then reads the records (starts_, closed_, boxes_,
// pickerTitles_, mergeDialogs_). The settings themselves are real values under the program key, so
// rounds of one test share them and have to set them again. A successful restart only posts its
// close, so the window goes away in the next Pump.
const std::wstring Head = L"TAVIK Start Menu settings\r\nformat=1\r\n";
const std::wstring ExePath = L"C:\\Apps\\Pilvandor.exe";
// Made-up values that are no real handles. The closeHandle seam only records them, so they can be
// compared but must not reach a Windows call.
const HANDLE FakeProcess = reinterpret_cast<HANDLE>(0x1230);
const HANDLE FakeThread = reinterpret_cast<HANDLE>(0x4560);

// One message box as the window asked for it. The title is not kept, so no test can check it.
struct BoxSeen {
    std::wstring text;
    UINT flags = 0;
};

// The seam lambdas hold a pointer to this fixture, so they are installed last in SetUp and removed
// first in TearDown. The apartment is the first member, which makes it constructed before the
// others and destroyed after them.
class MainRestart : public testing::Test {
protected:
    PlvTestSupport::MenuThreadApartment apartment_;

    void SetUp() override
    {
        // Values left by an earlier test would change the counts, conflicts and places that the
        // tests compare, so the key is reset before anything is written.
        ResetProgramKey();
        ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::AppearanceKey, L"Theme", 1));
        ASSERT_TRUE(PlvBackgrounds::SaveWindowSource(L"none"));
        window_ = std::make_unique<MainWindow>();
        ASSERT_TRUE(window_->Create(GetModuleHandleW(nullptr), true));
        // A fixed place and size for the first window. Its left edge of 0 is the value that the
        // off-screen case of the place test rules out.
        SetWindowPos(window_->hwnd, nullptr, 0, 0, 1000, 700, SWP_NOZORDER);
        ShowWindow(window_->hwnd, SW_SHOW);
        Pump();
        Install();
    }
    void TearDown() override
    {
        // Removed before the window is destroyed and the fixture goes away, because the lambdas
        // point into this object.
        PlvMainSeams::SetForTests({});
        // A test that restarted may have closed the window already, so the handle is checked
        // before it is destroyed.
        if (window_ && window_->hwnd && IsWindow(window_->hwnd))
            DestroyWindow(window_->hwnd);
        // Also takes out a WM_QUIT left by the destroyed window, which would otherwise wait in
        // this thread's queue for the next test.
        Pump();
        window_.reset();
        // Windows refuses to unregister a class that still has windows, so this comes after the
        // destruction.
        UnregisterClassW(MainWindow::ClassName, GetModuleHandleW(nullptr));
        ResetProgramKey();
    }
    void Install()
    {
        PlvMainSeams::Seams seams;
        // Behaves like GetModuleFileNameW. A path that fits is copied and its length returned; one
        // that does not is cut, terminated and reported by returning the buffer's size with error
        // 122. The terminator needs a place too, so 260 characters are already too long for a
        // buffer of 260.
        seams.modulePath = [this](wchar_t* buffer, DWORD size) -> DWORD {
            const DWORD length = static_cast<DWORD>(modulePath_.size());
            wcsncpy(buffer, modulePath_.c_str(), size);
            if (length >= size) {
                buffer[size - 1] = 0;
                SetLastError(ERROR_INSUFFICIENT_BUFFER);
                return size;
            }
            return length;
        };
        // Records "path|command line" before it looks at startError_, so a start that fails still
        // counts as an attempt.
        seams.startProcess = [this](const wchar_t* path, wchar_t* commandLine, PROCESS_INFORMATION* process) {
            starts_.push_back(std::wstring(path) + L"|" + commandLine);
            if (startError_ != 0) {
                SetLastError(startError_);
                return FALSE;
            }
            process->hProcess = FakeProcess;
            process->hThread = FakeThread;
            return TRUE;
        };
        // Keeps the order of the calls, since the restart test expects the thread handle before
        // the process handle.
        seams.closeHandle = [this](HANDLE handle) {
            closed_.push_back(handle);
            return TRUE;
        };
        // Hands out the queued answers from the front, one per box. With none left it answers
        // IDOK, which suits the boxes that only tell something; a test that expects a question
        // queues IDYES or IDNO first.
        seams.box = [this](HWND, const std::wstring& text, const std::wstring&, UINT flags) {
            boxes_.push_back({text, flags});
            if (answers_.empty())
                return IDOK;
            const int answer = answers_.front();
            answers_.erase(answers_.begin());
            return answer;
        };
        // An empty picked_ stands for Cancel in the picker, here and in the restore picker below.
        seams.pickExportFile = [this](HWND, std::wstring& path) {
            if (picked_.empty())
                return false;
            path = picked_;
            return true;
        };
        // The title is noted before the cancel check, so a cancelled picker leaves its title too.
        seams.pickRestoreFile = [this](HWND, const wchar_t* title, std::wstring& path) {
            pickerTitles_.push_back(title);
            if (picked_.empty())
                return false;
            path = picked_;
            return true;
        };
        // Notes how many conflicts were offered, then either cancels and leaves the ticks alone or
        // ticks each conflict, so that the file's value is taken for all of them.
        seams.mergeDialog = [this](HWND, const PlvMainSeams::Conflicts& conflicts, std::vector<bool>& ticks) {
            mergeDialogs_.push_back(conflicts.size());
            if (!mergeTakes_)
                return false;
            ticks.assign(conflicts.size(), true);
            return true;
        };
        PlvMainSeams::SetForTests(seams);
    }
    // Runs the thread's messages for five rounds with 20 ms after each, about 100 ms in all, so
    // that messages posted by a handler or arriving a little later are still dispatched. WM_QUIT
    // is dropped, as the test goes on after its window has closed.
    static void Pump()
    {
        MSG msg;
        for (int round = 0; round < 5; round++) {
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message != WM_QUIT) {
                    TranslateMessage(&msg);
                    DispatchMessageW(&msg);
                }
            }
            Sleep(20);
        }
    }
    // Writes a settings file into the test's temporary folder and returns its full path. A failure
    // is an EXPECT, because gtest's ASSERT macros need a function that returns void.
    std::wstring Write(const wchar_t* name, const std::wstring& text)
    {
        const std::wstring path = folder_.Path() + L"\\" + name;
        std::wstring error;
        EXPECT_TRUE(PlvSettingsFile::WriteUtf8File(text, path, error)) << Printable(error);
        return path;
    }
    static DWORD ColumnLines()
    {
        // 7 stands for "not there": the tests write only 0 or 1, so reading 7 proves that nothing
        // created the value.
        DWORD value = 7;
        return PlvSettings::ReadDword(PlvSettings::SettingsKey, L"ColumnLines", value) ? value : 7;
    }
    // The settings file's key of the floating place under the current screen layout.
    static std::wstring FloatPlaceKey()
    {
        // PlaceKey gives the key with the program key in front, while the sections of the file are
        // named relative to it, so that prefix and its backslash are cut off.
        const std::wstring full = MainWindow::PlaceKey(true);
        const std::wstring program = std::wstring(PlvSettings::ProgramKey) + L"\\";
        return full.substr(program.size());
    }

    std::unique_ptr<MainWindow> window_;
    TempFolder folder_;
    LocalAppDataRedirect appData_;
    std::wstring modulePath_ = ExePath;
    // 0 lets the start succeed; any other value is the Windows error it fails with.
    DWORD startError_ = 0;
    std::vector<int> answers_;
    std::wstring picked_;
    bool mergeTakes_ = true;
    std::vector<std::wstring> starts_;
    std::vector<HANDLE> closed_;
    std::vector<BoxSeen> boxes_;
    std::vector<std::wstring> pickerTitles_;
    std::vector<size_t> mergeDialogs_;
};

TEST_F(MainRestart, StartsTheExecutableAgainAndCloses)
{
    struct Case {
        bool floating;
        const wchar_t* commandLine;
    };
    // The floating window hands -float to its successor, the menu -restarted. The program path is
    // quoted at the head of both command lines.
    for (const Case& c : {Case{true, L"\"C:\\Apps\\Pilvandor.exe\" -float"},
                          Case{false, L"\"C:\\Apps\\Pilvandor.exe\" -restarted"}}) {
        // The first round closes the window, so the second one needs a new one.
        if (!window_->hwnd || !IsWindow(window_->hwnd)) {
            window_ = std::make_unique<MainWindow>();
            ASSERT_TRUE(window_->Create(GetModuleHandleW(nullptr), true));
        }
        starts_.clear();
        closed_.clear();
        window_->floating = c.floating;
        // The sentence passed in is meant for the box of a failed start, so a successful restart
        // must not show it.
        EXPECT_TRUE(window_->Restart(L"The language is saved."));
        EXPECT_EQ(starts_, std::vector<std::wstring>{ExePath + L"|" + c.commandLine});
        EXPECT_EQ(closed_, (std::vector<HANDLE>{FakeThread, FakeProcess}));
        // Only the menu sets the exiting flag on a restart; the floating window closes without it.
        EXPECT_EQ(window_->exiting, !c.floating);
        EXPECT_TRUE(boxes_.empty());
        // The posted WM_CLOSE ends the window in both modes.
        Pump();
        EXPECT_FALSE(IsWindow(window_->hwnd)) << c.floating;
    }
}

TEST_F(MainRestart, AFailedStartSaysWhyAndKeepsRunning)
{
    struct Case {
        std::wstring path;
        DWORD startError;
        size_t starts;
        const wchar_t* text;
    };
    // The first path overflows the buffer, so error 122 is reported and no start is tried (0
    // starts). The second path is fine but its one start fails with ERROR_FILE_NOT_FOUND, which is
    // 2.
    const Case cases[] = {
        {std::wstring(260, L'x'), 0, 0,
         L"TAVIK Start Menu could not restart (Windows error 122).\n\nThe settings are restored. Close TAVIK Start "
         L"Menu and start it again."},
        {ExePath, ERROR_FILE_NOT_FOUND, 1,
         L"TAVIK Start Menu could not restart (Windows error 2).\n\nThe settings are restored. Close TAVIK Start Menu "
         L"and start it again."},
    };
    for (const Case& c : cases) {
        modulePath_ = c.path;
        startError_ = c.startError;
        starts_.clear();
        boxes_.clear();
        EXPECT_FALSE(window_->Restart(L"The settings are restored."));
        EXPECT_EQ(starts_.size(), c.starts);
        ASSERT_EQ(boxes_.size(), 1u);
        // The box joins three parts: the failure with its error number, the sentence given to
        // Restart, and the advice to start again by hand.
        EXPECT_EQ(boxes_[0].text, c.text);
        EXPECT_EQ(boxes_[0].flags, static_cast<UINT>(MB_OK | MB_ICONWARNING));
        // Gives a wrongly posted WM_CLOSE the chance to arrive, so that the check after it means
        // something.
        Pump();
        EXPECT_TRUE(IsWindow(window_->hwnd));
    }
}

TEST_F(MainRestart, ExportWritesThePickedFile)
{
    ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::SettingsKey, L"ColumnLines", 1));
    // Cancelled at the picker: nothing written, nothing said.
    window_->OnCommand(5, false);
    EXPECT_TRUE(boxes_.empty());

    picked_ = folder_.Path() + L"\\out.plvset";
    window_->OnCommand(5, false);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, L"The settings were saved in \"" + picked_ + L"\".");
    EXPECT_EQ(boxes_[0].flags, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
    std::wstring text, error;
    ASSERT_TRUE(PlvSettingsFile::ReadFile(picked_, text, error)) << Printable(error);
    // Matches the header and the value as one piece, so ColumnLines has to come directly under
    // [Settings].
    EXPECT_NE(text.find(L"[Settings]\r\nColumnLines=dword:1\r\n"), std::wstring::npos);
    // The window's place went into the file with the rest.
    EXPECT_NE(text.find(L"[" + FloatPlaceKey() + L"]"), std::wstring::npos) << Printable(text);
}

TEST_F(MainRestart, UnreadableOrBrokenFilesChangeNothing)
{
    struct Case {
        std::wstring path;
        const char* what;
    };
    const Case cases[] = {
        {folder_.Path() + L"\\missing.plvset", "missing"},
        {Write(L"broken.plvset", Head + L"[Settings]\r\nColumnLines=dword:x\r\n"), "broken"},
    };
    for (const Case& c : cases) {
        // Overwrite runs before merge, so the first recorded title belongs to an overwrite and the
        // last one to a merge.
        for (bool merge : {false, true}) {
            boxes_.clear();
            picked_ = c.path;
            window_->RestoreSettings(merge);
            ASSERT_EQ(boxes_.size(), 1u) << c.what;
            const std::wstring& text = boxes_[0].text;
            const std::wstring tail = L"\n\nNothing was changed.";
            // Demands some reason in front of the closing sentence, and keeps the subtraction in
            // the next check from going below zero.
            ASSERT_GT(text.size(), tail.size() + 1) << c.what;
            EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << Printable(text);
            EXPECT_EQ(boxes_[0].flags, static_cast<UINT>(MB_OK | MB_ICONWARNING));
            EXPECT_TRUE(starts_.empty());
            EXPECT_EQ(ColumnLines(), 7u);
        }
    }
    EXPECT_EQ(pickerTitles_.front(), std::wstring(L"Restore TAVIK Start Menu Settings (Overwrite)"));
    EXPECT_EQ(pickerTitles_.back(), std::wstring(L"Restore TAVIK Start Menu Settings (Merge)"));
}

TEST_F(MainRestart, ForeignKeysAreListedInTheQuestion)
{
    std::wstring text = Head + L"[Settings]\r\nColumnLines=dword:1\r\n[Elsewhere]\r\n";
    // Twelve foreign values, two more than the note lists: K1 to K10 are named and "..." stands
    // for K11 and K12.
    for (int i = 1; i <= 12; i++)
        text += L"K" + std::to_wstring(i) + L"=dword:1\r\n";
    picked_ = Write(L"foreign.plvset", text);
    answers_ = {IDNO};
    window_->RestoreSettings(false);
    ASSERT_EQ(boxes_.size(), 1u);
    std::wstring note = L"\n\nNot TAVIK Start Menu settings, skipped:";
    for (int i = 1; i <= 10; i++)
        note += L"\n  Elsewhere\\K" + std::to_wstring(i);
    note += L"\n  ...";
    const std::wstring question = L"Replace EVERY TAVIK Start Menu setting by the file's?\n\nA copy of the current "
                                  L"settings is saved first (Backups, in your local application data).";
    // One value against all of the settings here: the counts come first.
    const std::wstring counts =
        L"The file holds 1 settings; there are " + std::to_wstring(PlvSettingsFile::Collect().size()) + L" now.\n\n";
    // The file has 13 values, but the count says 1 because the twelve foreign ones are left out of
    // it.
    EXPECT_EQ(boxes_[0].text, counts + question + note) << Printable(boxes_[0].text);
    // MB_DEFBUTTON2 makes No the default, so pressing Enter does not replace the settings.
    EXPECT_EQ(boxes_[0].flags, static_cast<UINT>(MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2));
    // No: nothing written, no restart.
    EXPECT_EQ(ColumnLines(), 7u);
    EXPECT_TRUE(starts_.empty());
}

// A file of the two first lines only would delete every setting; one as big as the settings here
// asks the plain question.
TEST_F(MainRestart, AFileOfFarFewerSettingsAsksWithBothCounts)
{
    ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::SettingsKey, L"ColumnLines", 1));
    picked_ = folder_.Path() + L"\\same.plvset";
    window_->ExportSettings();
    const size_t now = PlvSettingsFile::Collect().size();
    // Makes sure that the file without settings really holds far fewer than there are now;
    // otherwise the first case would not call for the counts.
    ASSERT_GT(now, 2u);
    const std::wstring question = L"Replace EVERY TAVIK Start Menu setting by the file's?\n\nA copy of the current "
                                  L"settings is saved first (Backups, in your local application data).";
    struct Case {
        std::wstring path;
        std::wstring text;
    };
    // The cases hold copies of the paths, so the loop can assign picked_ without changing the
    // second case.
    const Case cases[] = {
        {Write(L"empty.plvset", Head),
         L"The file holds 0 settings; there are " + std::to_wstring(now) + L" now.\n\n" + question},
        {picked_, question},
    };
    for (const Case& c : cases) {
        boxes_.clear();
        picked_ = c.path;
        answers_ = {IDNO};
        window_->RestoreSettings(false);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, c.text) << Printable(boxes_[0].text);
        EXPECT_EQ(boxes_[0].flags, static_cast<UINT>(MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2));
        EXPECT_EQ(ColumnLines(), 1u);
        EXPECT_TRUE(starts_.empty());
    }
}

TEST_F(MainRestart, AMergeWithConflictsTellsTheSkippedValuesBeforeItsDialog)
{
    ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::SettingsKey, L"ColumnLines", 0));
    picked_ = Write(L"differs.plvset", Head + L"[Settings]\r\nColumnLines=dword:1\r\n[Elsewhere]\r\nK=dword:1\r\n");
    mergeTakes_ = false;
    window_->RestoreSettings(true);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, L"Not TAVIK Start Menu settings, skipped:\n  Elsewhere\\K");
    EXPECT_EQ(boxes_[0].flags, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
    // One dialog with one conflict: ColumnLines differs, while the foreign value is told in the
    // box and not offered here.
    EXPECT_EQ(mergeDialogs_, std::vector<size_t>{1});
    EXPECT_EQ(ColumnLines(), 0u);
}

TEST_F(MainRestart, MergingAnIdenticalFileAsksThePlainQuestionAndRestarts)
{
    ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::SettingsKey, L"ColumnLines", 1));
    picked_ = folder_.Path() + L"\\same.plvset";
    window_->ExportSettings();
    ASSERT_EQ(boxes_.size(), 1u);
    // The place is frozen from here on, so the file's copy of it stays the current one.
    for (int answer : {IDNO, IDYES}) {
        boxes_.clear();
        answers_ = {answer};
        window_->RestoreSettings(true);
        // An identical file has no conflicts to tick, so the plain question takes the place of the
        // dialog.
        EXPECT_TRUE(mergeDialogs_.empty());
        ASSERT_GE(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, L"Merge the file's settings with the current ones?\n\nNothing is removed; a copy of "
                                  L"the current settings is saved first.");
        EXPECT_EQ(boxes_[0].flags, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
        EXPECT_EQ(starts_.size(), answer == IDYES ? 1u : 0u);
    }
    ASSERT_EQ(starts_.size(), 1u);
    EXPECT_EQ(starts_[0], ExePath + L"|\"" + ExePath + L"\" -float");
    EXPECT_TRUE(window_->placeFrozen);
}

TEST_F(MainRestart, CancelInTheMergeDialogWritesNothing)
{
    ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::SettingsKey, L"ColumnLines", 0));
    picked_ = Write(L"differs.plvset", Head + L"[Settings]\r\nColumnLines=dword:1\r\n");
    const std::vector<SettingValue> before = PlvSettingsFile::Collect();
    mergeTakes_ = false;
    window_->RestoreSettings(true);
    ASSERT_EQ(mergeDialogs_.size(), 1u);
    EXPECT_GE(mergeDialogs_[0], 1u);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(starts_.empty());
    // Both states are compared as file text, so a change in any exported value would show.
    EXPECT_EQ(PlvSettingsFile::Format(PlvSettingsFile::Collect()), PlvSettingsFile::Format(before));

    // Taken in the dialog: merged and restarted.
    mergeTakes_ = true;
    window_->RestoreSettings(true);
    EXPECT_EQ(ColumnLines(), 1u);
    EXPECT_EQ(starts_.size(), 1u);
}

// The menu restarts without a word of its own; the copy it starts says from which file the settings
// came and where those of before are, once. A restart that fails has said so itself and leaves no
// record for a later start.
TEST_F(MainRestart, TheNewCopySaysFromWhichFileTheSettingsCameOnce)
{
    struct Case {
        bool merge;
        DWORD startError;
        const wchar_t* said; // null: nothing is told
    } cases[] = {
        {false, 0, L"The settings were restored from \""},
        {true, 0, L"The settings were merged from \""},
        {false, ERROR_FILE_NOT_FOUND, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.merge << " " << c.startError);
        // Set back to 0 in each round, because the round before left 1. Without it the merge would
        // find no conflict and the backup would not hold the old value.
        ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::SettingsKey, L"ColumnLines", 0));
        picked_ = Write(L"differs.plvset", Head + L"[Settings]\r\nColumnLines=dword:1\r\n");
        boxes_.clear();
        starts_.clear();
        startError_ = c.startError;
        answers_ = {IDYES}; // the overwrite's question; the merge takes its dialog's ticks
        window_->placeFrozen = false;
        window_->RestoreSettings(c.merge);
        ASSERT_EQ(starts_.size(), 1u);
        // Holds for the failed start as well: the settings are written before the restart is
        // tried, and its failure does not take them back.
        EXPECT_EQ(ColumnLines(), 1u);
        // Nothing informative before the restart: only the question, or the failed restart's box.
        for (const BoxSeen& box : boxes_)
            EXPECT_NE(box.flags, static_cast<UINT>(MB_OK | MB_ICONINFORMATION)) << Printable(box.text);
        Pump();
        if (window_->hwnd && IsWindow(window_->hwnd))
            DestroyWindow(window_->hwnd); // the restart that failed left it running
        Pump();
        // The copy the restart started, its parent this process.
        window_ = std::make_unique<MainWindow>();
        ASSERT_TRUE(window_->Create(GetModuleHandleW(nullptr), true));
        boxes_.clear();
        EXPECT_EQ(window_->TellRestored(GetCurrentProcessId()), c.said != nullptr);
        if (c.said) {
            ASSERT_EQ(boxes_.size(), 1u);
            const std::wstring& text = boxes_[0].text;
            // rfind with position 0 looks only at the start of the text, so this is a "begins
            // with" check.
            EXPECT_EQ(text.rfind(c.said + picked_ + L"\".\n\nThe settings of before are kept in \"", 0), 0u)
                << Printable(text);
            // The backup it names is the one written before the change, and holds the old value.
            const size_t open = text.rfind(L"in \"") + 4;
            // The path runs from behind the last 'in "' to the closing quote and full stop, which
            // are the 2 characters taken off. For a text ending in "C:\b.plvset". 13 characters
            // remain and 11 are the path.
            const std::wstring backup = text.substr(open, text.size() - open - 2);
            std::wstring before, error;
            ASSERT_TRUE(PlvSettingsFile::ReadFile(backup, before, error)) << Printable(backup);
            EXPECT_NE(before.find(L"ColumnLines=dword:0\r\n"), std::wstring::npos);
            EXPECT_EQ(boxes_[0].flags, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
        } else {
            EXPECT_TRUE(boxes_.empty());
        }
        boxes_.clear();
        // The first call used up the record, so a second one with the same process id finds
        // nothing to tell.
        EXPECT_FALSE(window_->TellRestored(GetCurrentProcessId())) << "told once";
        EXPECT_TRUE(boxes_.empty());
    }
}

TEST_F(MainRestart, AfterARestoreTheWindowOpensWhereTheFileSays)
{
    struct Case {
        DWORD left, top;
        bool onScreen;
    };
    // The first place is on the screen and must come back unchanged; the second lies far beyond it
    // and must be moved to where the window can be seen.
    for (const Case& c : {Case{50, 60, true}, Case{30000, 30000, false}}) {
        // The restore before froze the place. The flag is cleared so that each round starts from
        // the same state.
        window_->placeFrozen = false;
        starts_.clear();
        const std::wstring text = Head + L"[" + FloatPlaceKey() + L"]\r\nLeft=dword:" + std::to_wstring(c.left) +
                                  L"\r\nTop=dword:" + std::to_wstring(c.top) +
                                  L"\r\nWidth=dword:700\r\nHeight=dword:500\r\n";
        picked_ = Write(L"place.plvset", text);
        answers_ = {IDYES};
        window_->RestoreSettings(false);
        ASSERT_EQ(starts_.size(), 1u);
        RECT place = {};
        ASSERT_TRUE(MainWindow::ReadSavedPlace(true, place));
        if (c.onScreen) {
            EXPECT_EQ(place.left, 50);
            EXPECT_EQ(place.top, 60);
            EXPECT_EQ(place.right - place.left, 700);
        } else {
            // Moved onto the primary monitor, not back where the window was.
            MONITORINFO primary = {sizeof(primary)};
            // The primary monitor holds the point 0,0 of the virtual screen, so this finds it
            // however the other monitors are arranged.
            ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &primary));
            EXPECT_GE(place.left, primary.rcWork.left);
            EXPECT_LE(place.right, primary.rcWork.right);
            EXPECT_NE(place.left, 0);
        }
        Pump();
        // The posted close has ended the window by now, and the next round needs a live one to
        // restore from.
        if (!IsWindow(window_->hwnd)) {
            window_ = std::make_unique<MainWindow>();
            ASSERT_TRUE(window_->Create(GetModuleHandleW(nullptr), true));
        }
    }
}

} // namespace
