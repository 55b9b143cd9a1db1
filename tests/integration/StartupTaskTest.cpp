#include "base/Log.h"
#include "integration/HookPipe.h"
#include "integration/StartupTask.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <memory>

namespace {

// What the fake Task Scheduler holds: one task or none.
struct FakeTask {
    bool exists = false;
    bool serviceUp = true;
    bool execAction = true;
    std::wstring path;
    std::wstring group;
    HRESULT runResult = S_OK;
    int runs = 0;
    bool lastInSession = false;
    DWORD lastSession = 0;
};

class FakeRegistered : public PlvHook::StartupTask {
public:
    explicit FakeRegistered(FakeTask& task) : task_(task) {}
    bool FirstExecPath(std::wstring& path) override
    {
        path = task_.path;
        return task_.execAction;
    }
    std::wstring GroupId() override { return task_.group; }
    HRESULT Run(bool inSession, DWORD session) override
    {
        task_.runs++;
        task_.lastInSession = inSession;
        task_.lastSession = session;
        return task_.runResult;
    }

private:
    FakeTask& task_;
};

class FakeService : public PlvHook::TaskService {
public:
    FakeTask task;
    std::unique_ptr<PlvHook::StartupTask> Open(std::wstring& error) override
    {
        if (!task.serviceUp) {
            error = L"the Task Scheduler is not available";
            return nullptr;
        }
        if (!task.exists) {
            error = L"its start-up task is missing";
            return nullptr;
        }
        return std::make_unique<FakeRegistered>(task);
    }
};

std::wstring OwnPath()
{
    wchar_t path[1024];
    DWORD length = GetModuleFileNameW(nullptr, path, 1024);
    return std::wstring(path, length);
}

class StartupTaskTest : public testing::Test {
protected:
    FakeService fake;
    void SetUp() override { PlvHook::SetTaskServiceSeam(&fake); }
    void TearDown() override
    {
        PlvHook::SetTaskServiceSeam(nullptr);
        PlvHook::Disconnect();
    }
};

TEST_F(StartupTaskTest, KindAndPresence)
{
    EXPECT_FALSE(PlvHook::HasStartupTask());
    EXPECT_EQ(PlvHook::StartupTaskKind(), 0);
    EXPECT_EQ(PlvHook::TaskProgram(), L"");
    EXPECT_EQ(PlvHook::ForeignTaskProgram(), L"") << "no task: nothing foreign";
    fake.task.exists = true;
    EXPECT_TRUE(PlvHook::HasStartupTask());
    EXPECT_EQ(PlvHook::StartupTaskKind(), 1);
    fake.task.group = L"S-1-5-32-545";
    EXPECT_EQ(PlvHook::StartupTaskKind(), 2);
}

TEST_F(StartupTaskTest, ProgramPathIsUnquotedAndExpanded)
{
    fake.task.exists = true;
    SetEnvironmentVariableW(L"PLV_TEST_ROOT", L"C:\\Tools");
    struct Case {
        const wchar_t* raw;
        const wchar_t* program;
    } cases[] = {
        {L"\"%PLV_TEST_ROOT%\\TAVIK\\Pilvandor.exe\"", L"C:\\Tools\\TAVIK\\Pilvandor.exe"},
        {L"%PLV_TEST_ROOT%\\Pilvandor.exe", L"C:\\Tools\\Pilvandor.exe"},
        {L"\"C:\\A B\\Pilvandor.exe\"", L"C:\\A B\\Pilvandor.exe"},
        {L"\"", L"\""},
        {L"%PLV_NOT_SET_ANYWHERE%\\x.exe", L"%PLV_NOT_SET_ANYWHERE%\\x.exe"},
    };
    for (const Case& c : cases) {
        fake.task.path = c.raw;
        EXPECT_EQ(PlvHook::TaskProgram(), c.program);
    }
    // A first action that is no exec action has no program and never counts as foreign.
    fake.task.execAction = false;
    fake.task.path = L"C:\\Other\\Pilvandor.exe";
    EXPECT_EQ(PlvHook::TaskProgram(), L"");
    EXPECT_EQ(PlvHook::ForeignTaskProgram(), L"");
}

TEST_F(StartupTaskTest, ForeignProgram)
{
    fake.task.exists = true;
    std::wstring own = OwnPath();
    std::wstring folder = own.substr(0, own.find_last_of(L'\\'));
    std::wstring name = own.substr(own.find_last_of(L'\\') + 1);
    std::wstring upper = own;
    CharUpperW(upper.data());
    struct Case {
        std::wstring path;
        bool foreign;
    } cases[] = {
        {own, false},
        {upper, false},                                              // letter case only
        {folder + L"\\.\\sub\\..\\" + name, false},                  // a relative part
        {L"\"" + own + L"\"", false},                                // quoted
        {folder + L"\\copy\\" + name, true},
    };
    for (const Case& c : cases) {
        fake.task.path = c.path;
        EXPECT_EQ(PlvHook::ForeignTaskProgram(), c.foreign ? c.path : L"") << c.path;
    }
}

TEST_F(StartupTaskTest, RunGivesTheSessionOrTheFailureCode)
{
    std::wstring error;
    EXPECT_FALSE(PlvHook::RunStartupTask(error));
    EXPECT_EQ(error, L"its start-up task is missing");
    fake.task.serviceUp = false;
    EXPECT_FALSE(PlvHook::RunStartupTask(error));
    EXPECT_EQ(error, L"the Task Scheduler is not available");
    fake.task.serviceUp = true;
    fake.task.exists = true;
    ASSERT_TRUE(PlvHook::RunStartupTask(error));
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    EXPECT_TRUE(fake.task.lastInSession);
    EXPECT_EQ(fake.task.lastSession, session);
    fake.task.runResult = E_ACCESSDENIED;
    EXPECT_FALSE(PlvHook::RunStartupTask(error));
    EXPECT_EQ(error, L"its start-up task did not start (error 0x80070005)");
}

TEST_F(StartupTaskTest, ConnectingWithoutHost)
{
    // No host and no task: under Wine the first look of a process gives a host started by the run
    // script its time (at most ten seconds); any later one fails at once.
    std::wstring error;
    for (int look = 0; look < 2; look++) {
        const size_t logStart = PlvTestSupport::ReadFileBytes(PlvLog::LogPath(false)).size();
        EXPECT_FALSE(PlvHook::ConnectToHost(nullptr, WM_APP, error));
        EXPECT_EQ(error, L"its start-up task is missing");
        if (look == 1) {
            // Its log says whether it waited for a host: a later look that waited would say so.
            const std::string log = PlvTestSupport::ReadFileBytes(PlvLog::LogPath(false)).substr(logStart);
            EXPECT_NE(log.find("no host and its start-up task is missing"), std::string::npos) << log;
            EXPECT_EQ(log.find("waiting for a host started another way"), std::string::npos) << log;
        }
        EXPECT_FALSE(PlvHook::IsConnected());
    }
    // The task belongs to another copy: nothing is run.
    fake.task.exists = true;
    fake.task.path = L"C:\\Elsewhere\\Pilvandor.exe";
    EXPECT_FALSE(PlvHook::ConnectToHost(nullptr, WM_APP, error));
    EXPECT_EQ(error, L"another copy of TAVIK Start Menu does it");
    EXPECT_EQ(fake.task.runs, 0);
    // A task that cannot start: its error text.
    fake.task.path = OwnPath();
    fake.task.runResult = E_ACCESSDENIED;
    EXPECT_FALSE(PlvHook::ConnectToHost(nullptr, WM_APP, error));
    EXPECT_EQ(error, L"its start-up task did not start (error 0x80070005)");
    EXPECT_EQ(fake.task.runs, 1);
}

TEST_F(StartupTaskTest, TaskWhoseHostNeverComesIsRunAgainEveryThreeSeconds)
{
    fake.task.exists = true;
    fake.task.path = OwnPath();
    std::wstring error;
    DWORD start = GetTickCount();
    EXPECT_FALSE(PlvHook::ConnectToHost(nullptr, WM_APP, error));
    DWORD took = GetTickCount() - start;
    EXPECT_EQ(error, L"its start-up task did not answer");
    // A hundred tries a tenth of a second apart, each of which a busy machine lengthens: twice their
    // time still ends a look that never gave up.
    const DWORD triesMs = 100 * 100;
    EXPECT_GE(took, triesMs - 1000);
    EXPECT_LT(took, 2 * triesMs);
    // One run at once and one every 3000 ms after, however long the tries took.
    EXPECT_GE(fake.task.runs, 3);
    EXPECT_LE(fake.task.runs, static_cast<int>(1 + took / 3000)) << took << " ms";
}

// The real Task Scheduler: under Wine it has no such task; on Windows without the installation
// neither. Both say so in the same words.
TEST(StartupTaskSystem, MissingTaskReadsAsMissing)
{
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::wstring error;
    EXPECT_EQ(PlvHook::OpenStartupTask(error), nullptr);
    EXPECT_TRUE(error == L"its start-up task is missing" || error == L"the Task Scheduler is not available");
    EXPECT_EQ(PlvHook::StartupTaskKind(), 0);
    if (SUCCEEDED(com))
        CoUninitialize();
}

} // namespace
