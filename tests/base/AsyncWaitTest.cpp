// Waiting for a Windows Runtime operation through its IAsyncInfo, against an operation whose
// status the case sets: how each ending is told, and the bound on one that never ends.
#include "base/Com.h"

#include <gtest/gtest.h>

#include <asyncinfo.h>

namespace {

// An operation that reports the status it is given, "Started" for the first polls given.
class FakeOperation : public IAsyncInfo {
public:
    AsyncStatus status = AsyncStatus::Completed;
    HRESULT errorCode = S_OK;
    int startedPolls = 0; // -1: never ends
    int polls = 0;
    bool offersAsyncInfo = true;
    // Starts at 1 for the test that owns the object. Release deletes nothing, as the object lives
    // on the stack, so the count can still be read after the wait.
    LONG references = 1;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        *object = nullptr;
        // Without IAsyncInfo on offer the other two interfaces still answer, so the object stays a
        // valid one that merely cannot be waited for.
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IInspectable) ||
            (offersAsyncInfo && iid == __uuidof(IAsyncInfo))) {
            *object = this;
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--references); }
    HRESULT STDMETHODCALLTYPE GetIids(ULONG*, IID**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Id(UINT32* id) override
    {
        *id = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Status(AsyncStatus* now) override
    {
        // Counted before the comparison: with startedPolls at 3, polls 1 to 3 say Started and the
        // fourth gives the final status.
        polls++;
        *now = startedPolls < 0 || polls <= startedPolls ? AsyncStatus::Started : status;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ErrorCode(HRESULT* code) override
    {
        *code = errorCode;
        return S_OK;
    }
    // Accepts the request but changes no status, so an operation set never to end goes on saying
    // Started.
    HRESULT STDMETHODCALLTYPE Cancel() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }
};

TEST(AsyncWait, EachEndingIsToldAndTheReferenceGivenBack)
{
    const HRESULT cancelled = HRESULT_FROM_WIN32(ERROR_CANCELLED);
    struct Case {
        const char* what;
        AsyncStatus status;
        HRESULT errorCode;
        int startedPolls;
        // WaitForAsync turns the outcome into its result, and an Error whose code is S_OK becomes
        // E_FAIL so that it cannot pass for success. WaitForAsyncEnd tells just that the operation
        // ended, so each of these cases gives S_OK.
        HRESULT waited;   // WaitForAsync
        HRESULT ended;    // WaitForAsyncEnd
    } cases[] = {
        {"completed at once", AsyncStatus::Completed, S_OK, 0, S_OK, S_OK},
        {"completed after polls", AsyncStatus::Completed, S_OK, 3, S_OK, S_OK},
        {"failed with its code", AsyncStatus::Error, E_ACCESSDENIED, 2, E_ACCESSDENIED, S_OK},
        {"failed without a code", AsyncStatus::Error, S_OK, 0, E_FAIL, S_OK},
        {"cancelled", AsyncStatus::Canceled, S_OK, 1, cancelled, S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool toEnd : {false, true}) {
            FakeOperation operation;
            operation.status = c.status;
            operation.errorCode = c.errorCode;
            operation.startedPolls = c.startedPolls;
            const HRESULT hr = toEnd ? PlvApp::WaitForAsyncEnd(&operation, INFINITE)
                                     : PlvApp::WaitForAsync(&operation, INFINITE);
            EXPECT_EQ(hr, toEnd ? c.ended : c.waited);
            // The wait stops at the first poll that is not Started: after 3 such polls it has
            // asked 4 times, and an operation already completed is asked once.
            EXPECT_EQ(operation.polls, c.startedPolls + 1);
            EXPECT_EQ(operation.references, 1);
        }
    }
    FakeOperation noInfo;
    noInfo.offersAsyncInfo = false;
    // The query for IAsyncInfo fails before there is a status to ask for, and its error is passed
    // on even with an endless wait.
    EXPECT_EQ(PlvApp::WaitForAsync(&noInfo, INFINITE), E_NOINTERFACE);
    EXPECT_EQ(PlvApp::WaitForAsync(nullptr, INFINITE), E_POINTER);
}

TEST(AsyncWait, AnOperationThatNeverEndsRunsIntoTheBound)
{
    for (bool toEnd : {false, true}) {
        FakeOperation operation;
        // The status never leaves Started, so nothing but the limit of 50 milliseconds can end
        // either wait.
        operation.startedPolls = -1;
        const ULONGLONG start = GetTickCount64();
        const HRESULT hr =
            toEnd ? PlvApp::WaitForAsyncEnd(&operation, 50) : PlvApp::WaitForAsync(&operation, 50);
        EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_TIMEOUT));
        EXPECT_GE(GetTickCount64() - start, 50u) << "not before the bound";
        // More than one poll shows that the wait kept asking until the bound, and did not ask once
        // and sleep through the rest.
        EXPECT_GT(operation.polls, 1);
        EXPECT_EQ(operation.references, 1);
    }
}

} // namespace
