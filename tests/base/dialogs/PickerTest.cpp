// The file and folder pickers around a stand-in for the shell's dialog: its Show raises the
// events the real one raises, its window is a window of the test; the sink, the subclass and
// the saving are the program's own.
#include "base/dialogs/Dialogs.h"
#include "base/Places.h"
#include "base/Registry.h"

#include "FakeFileDialog.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace PlvTestSupport;

namespace {

// What a script returns for a picker closed without a choice. It is a failure HRESULT, and
// ShowPicker has to hand it back unchanged.
const HRESULT Cancelled = HRESULT_FROM_WIN32(ERROR_CANCELLED);

// Screen coordinates of the whole window, frame included. If the window is gone the call fails and
// the rectangle stays all zero, which matches no expected place.
RECT RectOf(HWND window)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    return rect;
}

// Gives each test an empty program key, two real folders, COM on the test's thread and a list of
// the windows it makes. What a picker saves goes to the registry, so without the reset before and
// after, one test's places would open the next test's pickers.
class PickerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramKey();
        // Success includes S_FALSE, for COM already started on this thread, and that too needs its
        // CoUninitialize. A failed call must not be balanced, so the outcome is kept for TearDown.
        comStarted_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
        folderA_ = folders_.Path() + L"\\A";
        folderB_ = folders_.Path() + L"\\B";
        ASSERT_TRUE(CreateDirectoryW(folderA_.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(folderB_.c_str(), nullptr));
    }
    void TearDown() override
    {
        // The hooks hold lambdas that refer to locals of the test body, and those are gone by now.
        // They are emptied first so that nothing later calls into them.
        PlvDialogs::SetPickerLayoutForTests({});
        PlvDialogs::SetPickerMakerForTests({});
        // A script may have destroyed its window already, as the real shell does, so each handle
        // is tested before it is destroyed.
        for (HWND window : windows_)
            if (IsWindow(window))
                DestroyWindow(window);
        if (comStarted_)
            CoUninitialize();
        ResetProgramKey();
    }
    // A top-level window where the shell would make its picker window; hidden until shown.
    HWND NewWindow(int x, int y, int width, int height, bool visible = false)
    {
        // STATIC is a class the system registers, so none has to be registered here. The sizes are
        // those of the outer frame, the same ones GetWindowRect gives back.
        HWND window = CreateWindowExW(0, L"STATIC", L"Picker stand-in", WS_OVERLAPPEDWINDOW | (visible ? WS_VISIBLE : 0),
                                      x, y, width, height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        windows_.push_back(window);
        return window;
    }
    // Takes a width and height where RECT holds edges: 150, 160, 420, 310 matches a rectangle
    // whose right is 570 and bottom is 470.
    static bool SameRect(const RECT& rect, int x, int y, int width, int height)
    {
        return rect.left == x && rect.top == y && rect.right - rect.left == width && rect.bottom - rect.top == height;
    }
    // Reads the place back through the program's own reader, so the saving and the reading are
    // checked together. The rectangle counts only if the place is valid for the layout in force at
    // the time of the call.
    static void ExpectPlace(const wchar_t* name, int x, int y, int width, int height, const std::wstring& folder)
    {
        PlvDialogs::PickerPlace place = PlvDialogs::ReadPickerPlace(name);
        EXPECT_TRUE(place.valid);
        EXPECT_EQ(place.x, x);
        EXPECT_EQ(place.y, y);
        EXPECT_EQ(place.width, width);
        EXPECT_EQ(place.height, height);
        EXPECT_EQ(place.folder, folder);
    }

    TempFolder folders_;
    std::wstring folderA_, folderB_;
    std::vector<HWND> windows_;
    bool comStarted_ = false;
};

// Three pickers opened in turn under one name, each starting from what the one before it saved.
// Their order matters: the second expects folder A and the moved rectangle, the third the
// rectangle that the second left alone.
TEST_F(PickerTest, FirstUseSetsNothingThenReopensInItsFolderAndPlace)
{
    FakeDialog first;
    first.window = NewWindow(100, 100, 400, 300);
    RECT shownAt = {};
    first.script = [&](FakeDialog& d) {
        d.RaiseSelection(); // attached while still hidden
        ShowWindow(d.window, SW_SHOWNA);
        // Read straight after the window is shown, before the script moves it, so that it catches
        // a place applied during the showing itself.
        shownAt = RectOf(d.window);
        d.RaiseFolder(folderA_);
        // Moved after the last event was raised: the rectangle saved must be the one at closing,
        // not the one seen at an event.
        MoveWindow(d.window, 150, 160, 420, 310, FALSE);
        return Cancelled;
    };
    EXPECT_EQ(PlvDialogs::ShowPicker(first.Picker(), nullptr, L"First"), Cancelled);
    EXPECT_TRUE(first.advised && first.unadvised);
    EXPECT_TRUE(first.setFolder.empty());
    EXPECT_TRUE(SameRect(shownAt, 100, 100, 400, 300)); // no place applied
    // Cancelled all the same: the folder and the rectangle are kept.
    ExpectPlace(L"First", 150, 160, 420, 310, folderA_);
    // The value is also read directly, which pins the key and the value name that earlier saved
    // places depend on.
    std::wstring stored;
    ASSERT_TRUE(PlvRegistry::ReadString(L"Software\\TAVIK\\Pilvandor\\Pickers\\First", L"Folder", stored));
    EXPECT_EQ(stored, folderA_);

    // Opened again: the saved folder is set and the saved place wins when the window shows,
    // whatever the shell chose; destroyed by the shell before Show returns, as the real one is.
    FakeDialog second;
    second.window = NewWindow(300, 300, 200, 200);
    second.script = [&](FakeDialog& d) {
        d.RaiseSelection();
        ShowWindow(d.window, SW_SHOWNA);
        shownAt = RectOf(d.window);
        d.RaiseFolder(folderB_);
        // After this the window has no rectangle to ask for, so the place has to be known before
        // Show returns. The expected 150, 160, 420, 310 below shows that it was.
        DestroyWindow(d.window);
        return S_OK;
    };
    EXPECT_EQ(PlvDialogs::ShowPicker(second.Picker(), nullptr, L"First"), S_OK);
    EXPECT_EQ(second.setFolder, folderA_);
    EXPECT_TRUE(SameRect(shownAt, 150, 160, 420, 310));
    ExpectPlace(L"First", 150, 160, 420, 310, folderB_);

    // A window that is already visible at the first event is moved there at once.
    FakeDialog third;
    third.window = NewWindow(10, 10, 200, 200, true);
    third.script = [&](FakeDialog& d) {
        // This window gets no showing to wait for, and the folder event is the first one it
        // raises, so the place must be applied within that event.
        d.RaiseFolder(folderB_);
        shownAt = RectOf(d.window);
        return Cancelled;
    };
    PlvDialogs::ShowPicker(third.Picker(), nullptr, L"First");
    EXPECT_TRUE(SameRect(shownAt, 150, 160, 420, 310));
}

// The dialog has no window and no script, so this is also the case of a picker that ends without
// having shown anything.
TEST_F(PickerTest, SinkAnswersOnlyItsOwnInterfaces)
{
    FakeDialog dialog;
    PlvDialogs::ShowPicker(dialog.Picker(), nullptr, L"Sink");
    EXPECT_TRUE(dialog.sinkIsUnknown);
    EXPECT_TRUE(dialog.sinkIsEvents);
    EXPECT_TRUE(dialog.sinkRefusesOthers);
    // No window was ever attached and no folder shown: nothing is written.
    PlvDialogs::PickerPlace place = PlvDialogs::ReadPickerPlace(L"Sink");
    EXPECT_FALSE(place.valid);
    EXPECT_TRUE(place.folder.empty());
}

TEST_F(PickerTest, LayoutChangeWhileOpenKeepsTheFolderButNotTheRectangle)
{
    std::wstring layout = L"1280x800";
    // The lambda reads the variable on each call, so assigning to it later changes the layout the
    // program sees from then on.
    PlvDialogs::SetPickerLayoutForTests([&] { return layout; });
    FakeDialog dialog;
    dialog.window = NewWindow(100, 100, 400, 300);
    dialog.script = [&](FakeDialog& d) {
        d.RaiseSelection();
        ShowWindow(d.window, SW_SHOWNA);
        d.RaiseFolder(folderA_);
        // The layout now differs from the one the picker opened in, so its rectangle belongs to
        // neither. The folder does not depend on monitors and is still saved.
        layout = L"1920x1080+1280x800";
        return Cancelled;
    };
    PlvDialogs::ShowPicker(dialog.Picker(), nullptr, L"Moved");
    // Read under the old and the new signature in turn, as a rectangle stored under either one
    // would be wrong.
    for (const wchar_t* signature : {L"1280x800", L"1920x1080+1280x800"}) {
        layout = signature;
        PlvDialogs::PickerPlace place = PlvDialogs::ReadPickerPlace(L"Moved");
        EXPECT_FALSE(place.valid) << Printable(signature);
        EXPECT_EQ(place.folder, folderA_);
    }
}

TEST_F(PickerTest, MaximisedPickerKeepsItsLastNormalRectangle)
{
    FakeDialog dialog;
    dialog.window = NewWindow(120, 130, 500, 350);
    bool maximised = false;
    dialog.script = [&](FakeDialog& d) {
        d.RaiseSelection();
        ShowWindow(d.window, SW_SHOWNA);
        ShowWindow(d.window, SW_MAXIMIZE);
        // Proves that maximising really changed the width from 500. Otherwise the expected
        // rectangle below would be met without the normal one having been remembered.
        maximised = IsZoomed(d.window) && RectOf(d.window).right - RectOf(d.window).left != 500;
        return Cancelled;
    };
    PlvDialogs::ShowPicker(dialog.Picker(), nullptr, L"Big");
    EXPECT_TRUE(maximised);
    // The folder is empty because the script raised no folder event.
    ExpectPlace(L"Big", 120, 130, 500, 350, L"");
}

TEST_F(PickerTest, NamesKeepSeparateValuesAndAVanishedFolderIsNotSet)
{
    // Opens one picker under the name and returns the folder it was given before showing, not the
    // one it ends in. The width follows from x, so each name saves a different rectangle: x 40
    // gives 340, x 60 gives 360.
    auto run = [&](const wchar_t* name, const std::wstring& folder, int x) {
        FakeDialog dialog;
        dialog.window = NewWindow(x, 50, 300 + x, 200);
        dialog.script = [&](FakeDialog& d) {
            d.RaiseSelection();
            ShowWindow(d.window, SW_SHOWNA);
            d.RaiseFolder(folder);
            return Cancelled;
        };
        PlvDialogs::ShowPicker(dialog.Picker(), nullptr, name);
        return dialog.setFolder;
    };
    run(L"One", folderA_, 40);
    run(L"Two", folderB_, 60);
    ExpectPlace(L"One", 40, 50, 340, 200, folderA_);
    ExpectPlace(L"Two", 60, 50, 360, 200, folderB_);
    // The first run under this name saved folder A, so this one gets it back, untouched by the run
    // under the other name.
    EXPECT_EQ(run(L"One", folderA_, 40), folderA_);

    // Folder B is still the saved one for "Two" but no longer exists. The run below must set
    // nothing, and it then saves folder A in its place.
    ASSERT_TRUE(RemoveDirectoryW(folderB_.c_str()));
    EXPECT_EQ(run(L"Two", folderA_, 60), L"");
    // A file of the folder's name is no folder either.
    HANDLE file = CreateFileW(folderB_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(file);
    // The run before saved folder A, so folder B's path, now a file, is written back by hand. The
    // size is in bytes and counts the closing null.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\TAVIK\\Pilvandor\\Pickers\\Two", L"Folder", REG_SZ,
                              folderB_.c_str(), static_cast<DWORD>((folderB_.size() + 1) * 2)),
              ERROR_SUCCESS);
    EXPECT_EQ(run(L"Two", folderA_, 60), L"");
}

TEST_F(PickerTest, PickPathAsksForOneExistingFileOrFolder)
{
    std::wstring file = folderA_ + L"\\doc.lnk";
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(handle);
    // One pick: what is asked for, how Show ends, the path the dialog holds, the options it must
    // end up with, and whether a path comes back.
    struct Case {
        bool folder;
        HRESULT shown;
        const std::wstring* result;
        FILEOPENDIALOGOPTIONS options;
        bool picked;
    };
    // Both kinds share 0x848. A folder adds 0x20, a file adds 0x101000, and the 0x4 is the
    // dialog's own, so the options are added to and not replaced. The third row holds a result
    // although Show was cancelled, and it must not be used.
    const Case cases[] = {
        {true, S_OK, &folderB_, 0x4 | 0x868, true},
        {false, S_OK, &file, 0x4 | 0x101848, true},
        {false, Cancelled, &file, 0x4 | 0x101848, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "folder=" << c.folder << " shown=" << std::hex << c.shown);
        FakeDialog dialog;
        dialog.options = 0x4; // what the dialog had is kept
        dialog.resultPath = *c.result;
        dialog.script = [&](FakeDialog&) { return c.shown; };
        // Hands out the address of a local, which is valid for this round only. The next round, or
        // the failing maker after the loop, replaces it before another pick.
        PlvDialogs::SetPickerMakerForTests([&](IFileOpenDialog** made) {
            *made = &dialog;
            return S_OK;
        });
        // A text no pick would give, so a path changed by a cancelled dialog shows up.
        std::wstring path = L"untouched";
        EXPECT_EQ(PlvDialogs::PickPath(nullptr, c.folder, L"Browse...", L"NewShortcut", path), c.picked);
        EXPECT_EQ(dialog.options, c.options);
        EXPECT_EQ(dialog.title, L"Browse...");
        EXPECT_TRUE(dialog.advised);
        EXPECT_EQ(path, c.picked ? *c.result : L"untouched");
    }
    // A dialog that cannot be made picks nothing.
    PlvDialogs::SetPickerMakerForTests([](IFileOpenDialog** made) {
        *made = nullptr;
        return E_FAIL;
    });
    std::wstring path;
    EXPECT_FALSE(PlvDialogs::PickPath(nullptr, true, L"Browse...", L"NewShortcut", path));
}

} // namespace
