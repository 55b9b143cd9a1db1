#include "StartMenuFixture.h"

#include "base/FileReads.h"
#include "base/Sync.h"
#include "programs/ScanCache.h"

#include "HeldReads.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

using PlvFixture::Child;

// The same file through a path that never reaches a device: "aux.lnk" by its plain path is the AUX device.
std::wstring Literal(const std::wstring& path)
{
    return L"\\\\?\\" + path;
}

// The tree built on a thread of its own; null when the build did not end within the time (the thread is
// left behind, since nothing can end it).
std::shared_ptr<ProgramsTree> BuildWithin(DWORD timeoutMs)
{
    auto tree = std::make_shared<ProgramsTree>();
    auto done = std::make_shared<PlvSync::Signal>();
    PlvSync::Thread([tree, done] {
        const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        ProgramsView::BuildProgramsTree(*tree);
        if (SUCCEEDED(com))
            CoUninitialize();
        done->Set();
    }).detach();
    if (!done->WaitFor(std::chrono::milliseconds(timeoutMs)))
        return nullptr;
    return tree;
}

class DeviceNames : public PlvFixture::StartMenuTest {
protected:
    void SetUp() override
    {
        StartMenuTest::SetUp();
        folder_ = PlvFixture::UserRoot() + L"\\PlvFx Devices";
        RemoveDevices();
    }
    void TearDown() override
    {
        RemoveDevices();
        StartMenuTest::TearDown();
    }
    // A real shortcut to notepad under a reserved device name: written under a plain name and renamed,
    // since a plain path to "aux.lnk" would write to the device.
    bool MakeDeviceShortcut(const std::wstring& name) const
    {
        const std::wstring plain = folder_ + L"\\PlvFx device.lnk";
        return PlvFixture::MakeShortcut(plain) &&
               MoveFileExW(Literal(plain).c_str(), Literal(folder_ + L"\\" + name).c_str(), MOVEFILE_REPLACE_EXISTING);
    }
    void RemoveDevices() const
    {
        for (const wchar_t* name : Devices)
            DeleteFileW(Literal(folder_ + L"\\" + name).c_str());
    }
    bool DevicesGone() const
    {
        for (const wchar_t* name : Devices) {
            if (GetFileAttributesW(Literal(folder_ + L"\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES)
                return false;
        }
        return true;
    }

    // The two real shortcuts beside the device names: notepad and regedit.
    bool MakeRealShortcuts() const
    {
        return PlvFixture::MakeShortcut(folder_ + L"\\PlvFx Notepad.lnk") &&
               PlvFixture::MakeShortcut(folder_ + L"\\PlvFx Regedit.lnk", L"C:\\windows\\regedit.exe");
    }
    // The fixture's folder in a scanned tree and its two real shortcuts; null where one is missing.
    struct Real {
        const ListItem* folder = nullptr;
        const ListItem* notepad = nullptr;
        const ListItem* regedit = nullptr;
    };
    static Real FindReal(const ProgramsTree& tree)
    {
        Real real;
        real.folder = Child(tree.root, L"PlvFx Devices");
        if (real.folder) {
            real.notepad = Child(*real.folder, L"PlvFx Notepad");
            real.regedit = Child(*real.folder, L"PlvFx Regedit");
        }
        return real;
    }

    static constexpr const wchar_t* Devices[] = {L"aux.lnk", L"COM1.lnk"};
    std::wstring folder_;
};

// Shortcuts named like devices among real ones: the scan ends, the real shortcuts get their own icons,
// the diagnostic command answers, and once the files are gone the next scan is right as well.
TEST_F(DeviceNames, ShortcutsNamedLikeDevicesStallNoScan)
{
    ASSERT_TRUE(MakeRealShortcuts());
    const int32_t generic = ProgramsView::GenericIcon(folder_ + L"\\PlvFx Notepad.lnk", false);

    // The icons the two get without the device names beside them.
    std::shared_ptr<ProgramsTree> plain = BuildWithin(60000);
    ASSERT_TRUE(plain);
    Real real = FindReal(*plain);
    ASSERT_NE(real.folder, nullptr);
    ASSERT_TRUE(real.notepad && real.regedit);
    const int32_t notepadIcon = real.notepad->iconIndex, regeditIcon = real.regedit->iconIndex;
    ASSERT_NE(notepadIcon, generic) << "notepad has an icon of its own";
    ProgramsView::ForgetScans();

    for (const wchar_t* name : Devices)
        ASSERT_TRUE(MakeDeviceShortcut(name)) << testing::PrintToString(std::wstring(name));
    std::shared_ptr<ProgramsTree> withDevices = BuildWithin(30000);
    ASSERT_TRUE(withDevices) << "the scan stalled on a device name";
    real = FindReal(*withDevices);
    ASSERT_NE(real.folder, nullptr);
    ASSERT_TRUE(real.notepad && real.regedit);
    EXPECT_EQ(real.notepad->iconIndex, notepadIcon);
    EXPECT_EQ(real.regedit->iconIndex, regeditIcon);
    // The device-named shortcuts themselves are read as the files they are: notepad's icon.
    for (const wchar_t* name : {L"aux", L"COM1"}) {
        const ListItem* device = Child(*real.folder, name);
        ASSERT_NE(device, nullptr) << testing::PrintToString(std::wstring(name));
        EXPECT_EQ(device->iconIndex, notepadIcon) << testing::PrintToString(std::wstring(name));
    }

    const PlvTestSupport::RunResult run = PlvTestSupport::RunPilvandor(L"-test programs 2", 30000);
    ASSERT_TRUE(run.started);
    EXPECT_FALSE(run.timedOut) << "-test programs hung";
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_NE(run.output.find("I icon=yes n=0 name=PlvFx Notepad\r\n"), std::string::npos) << run.output;

    RemoveDevices();
    ASSERT_TRUE(DevicesGone());
    std::shared_ptr<ProgramsTree> after = BuildWithin(30000);
    ASSERT_TRUE(after);
    real = FindReal(*after);
    ASSERT_NE(real.folder, nullptr);
    EXPECT_EQ(real.folder->children.size(), 2u);
    ASSERT_TRUE(real.notepad && real.regedit);
    EXPECT_EQ(real.notepad->iconIndex, notepadIcon);
    EXPECT_EQ(real.regedit->iconIndex, regeditIcon);
}

// The stalled shortcut's row in a scanned tree; null where the folder or the row is missing.
const ListItem* StalledIn(const ProgramsTree& tree)
{
    const ListItem* folder = Child(tree.root, L"PlvFx Devices");
    return folder ? Child(*folder, L"PlvFx Stalled") : nullptr;
}

// A shortcut whose bytes never come (a pipe under a shortcut's name, a file the system must fetch first):
// the read is given up in its time, the shortcut keeps its generic icon, the others get theirs and the scan
// ends; the next scan does not wait for it again while it stays as it is; once its read ends, the next scan
// gives it its own icon.
TEST_F(DeviceNames, AReadThatDoesNotEndIsGivenUpAndRemembered)
{
    ASSERT_TRUE(MakeRealShortcuts());
    const std::wstring stalledPath = folder_ + L"\\PlvFx Stalled.lnk";
    ASSERT_TRUE(PlvFixture::MakeShortcut(stalledPath));
    const int32_t generic = ProgramsView::GenericIcon(stalledPath, false);
    std::shared_ptr<ProgramsTree> plain = BuildWithin(60000);
    ASSERT_TRUE(plain);
    Real real = FindReal(*plain);
    ASSERT_NE(real.folder, nullptr);
    ASSERT_TRUE(real.notepad && real.regedit);
    const int32_t notepadIcon = real.notepad->iconIndex, regeditIcon = real.regedit->iconIndex;
    ASSERT_NE(notepadIcon, generic);
    ProgramsView::ForgetScans();

    PlvTestSupport::HeldReads hold(L"PlvFx Stalled.lnk");
    ASSERT_TRUE(hold.Ready());
    std::shared_ptr<ProgramsTree> stalled = BuildWithin(30000);
    ASSERT_TRUE(stalled) << "the scan waited for a read that does not end";
    real = FindReal(*stalled);
    ASSERT_NE(real.folder, nullptr);
    const ListItem* held = StalledIn(*stalled);
    ASSERT_TRUE(real.notepad && real.regedit && held);
    EXPECT_EQ(real.notepad->iconIndex, notepadIcon);
    EXPECT_EQ(real.regedit->iconIndex, regeditIcon);
    EXPECT_EQ(held->iconIndex, generic);
    EXPECT_TRUE(PlvFileReads::IsGivenUp(stalledPath));

    // Given up and unchanged: a second scan takes it as given up without reading it again.
    EXPECT_EQ(hold.Count(), 1);
    std::shared_ptr<ProgramsTree> second = BuildWithin(30000);
    ASSERT_TRUE(second);
    EXPECT_EQ(hold.Count(), 1) << "the second scan read it again";
    held = StalledIn(*second);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->iconIndex, generic);

    hold.Release();
    // The read that was given up ends now: the file is no longer held as given up.
    EXPECT_TRUE(PlvTestSupport::WaitUntil([&] { return !PlvFileReads::IsGivenUp(stalledPath); }, 10000));
    std::shared_ptr<ProgramsTree> again = BuildWithin(30000);
    ASSERT_TRUE(again);
    held = StalledIn(*again);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->iconIndex, notepadIcon);
}

} // namespace
