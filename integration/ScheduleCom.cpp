// The system's Task Scheduler behind the program's task operations.
#include "integration/Schedule.h"

#include "base/Handles.h"

#include <oleauto.h>
#include <taskschd.h>

// The cross headers leave out the weekly and monthly triggers; their layout is fixed by the
// system's type library.
#ifndef __IWeeklyTrigger_INTERFACE_DEFINED__
#define __IWeeklyTrigger_INTERFACE_DEFINED__
// COM calls go by position in the method table, so the methods must keep this order and signature,
// including the ones this program never calls. Leaving one out would send later calls to the wrong
// slot.
MIDL_INTERFACE("5038fc98-82ff-436d-8728-a512a57c9dc1")
IWeeklyTrigger : public ITrigger {
public:
    virtual HRESULT STDMETHODCALLTYPE get_DaysOfWeek(short* days) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_DaysOfWeek(short days) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_WeeksInterval(short* weeks) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_WeeksInterval(short weeks) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RandomDelay(BSTR* delay) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_RandomDelay(BSTR delay) = 0;
};
// Ties the identifier to the type for __uuidof, which IID_PPV_ARGS uses in SetWeekly. It must stay
// equal to the one in MIDL_INTERFACE above.
__CRT_UUID_DECL(IWeeklyTrigger, 0x5038fc98, 0x82ff, 0x436d, 0x87, 0x28, 0xa5, 0x12, 0xa5, 0x7c, 0x9d, 0xc1)
#endif
#ifndef __IMonthlyTrigger_INTERFACE_DEFINED__
#define __IMonthlyTrigger_INTERFACE_DEFINED__
MIDL_INTERFACE("97c45ef1-6b02-4a1a-9c0e-1ebfba1500ac")
IMonthlyTrigger : public ITrigger {
public:
    virtual HRESULT STDMETHODCALLTYPE get_DaysOfMonth(long* days) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_DaysOfMonth(long days) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MonthsOfYear(short* months) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_MonthsOfYear(short months) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RunOnLastDayOfMonth(VARIANT_BOOL* lastDay) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_RunOnLastDayOfMonth(VARIANT_BOOL lastDay) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RandomDelay(BSTR* delay) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_RandomDelay(BSTR delay) = 0;
};
// The same binding for IMonthlyTrigger, needed by the query in SetMonthly.
__CRT_UUID_DECL(IMonthlyTrigger, 0x97c45ef1, 0x6b02, 0x4a1a, 0x9c, 0x0e, 0x1e, 0xbf, 0xba, 0x15, 0x00, 0xac)
#endif

namespace PlvSchedule {

namespace {

using PlvApp::ComPtr;

constexpr CLSID ClsidTaskScheduler = {0x0f87369f, 0xa4e5, 0x4cfc, {0xbd, 0x3e, 0x73, 0xe6, 0x15, 0x45, 0x72, 0xdd}};

// Owns one BSTR for the length of a scope. Built from a string it serves as an input argument;
// default-built it is null, and the address of text can be given to a getter, whose result is then
// freed here. Copying is deleted because two owners would free the same string twice.
struct Bstr {
    BSTR text = nullptr;
    explicit Bstr(const std::wstring& value) : text(SysAllocStringLen(value.data(), static_cast<UINT>(value.size()))) {}
    Bstr() = default;
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    ~Bstr() { SysFreeString(text); }
    // Takes the stored length instead of searching for a terminator, so embedded null characters
    // survive; a null BSTR reads as an empty string.
    std::wstring Text() const { return text ? std::wstring(text, SysStringLen(text)) : std::wstring(); }
};

// Builds one task definition. It takes over the caller's reference without adding one, so the
// pointer must not be null and must not be released elsewhere. Triggers are made in sequence:
// OpenTriggers once, then NewTrigger, then the setters, which act on the trigger made last.
class ComDefinition : public TaskDefinition {
public:
    explicit ComDefinition(ITaskDefinition* definition) : definition_(definition) {}
    ~ComDefinition() override
    {
        if (trigger_)
            trigger_->Release();
        if (triggers_)
            triggers_->Release();
        definition_->Release();
    }
    ComDefinition(const ComDefinition&) = delete;
    ComDefinition& operator=(const ComDefinition&) = delete;

    // Lends the pointer to ComFolder::Register; the reference stays with this object.
    ITaskDefinition* Get() const { return definition_; }

    bool WriteRegistration(const std::wstring& description, const std::wstring& documentation) override
    {
        ComPtr<IRegistrationInfo> info;
        // A call can succeed and still leave the pointer null, so both are tested before the first
        // use. The same double test recurs throughout these wrappers.
        if (FAILED(definition_->get_RegistrationInfo(&info.p)) || !info)
            return false;
        Bstr text(description);
        info->put_Description(text.text);
        // This is the field that ComRegisteredTask::Documentation reads back, which is how a task
        // is later matched to its marker.
        if (!documentation.empty()) {
            Bstr marker(documentation);
            info->put_Documentation(marker.text);
        }
        return true;
    }

    bool WritePrincipal(const std::wstring& userId, int logonType, int runLevel) override
    {
        ComPtr<IPrincipal> principal;
        if (FAILED(definition_->get_Principal(&principal.p)) || !principal)
            return false;
        Bstr user(userId);
        principal->put_UserId(user.text);
        // The plain integers are cast unchecked, so callers must pass values of the Task Scheduler
        // enumerations.
        principal->put_LogonType(static_cast<TASK_LOGON_TYPE>(logonType));
        principal->put_RunLevel(static_cast<TASK_RUNLEVEL_TYPE>(runLevel));
        return true;
    }

    bool WriteSettings() override
    {
        ComPtr<ITaskSettings> settings;
        if (FAILED(definition_->get_Settings(&settings.p)) || !settings)
            return false;
        // A zero ISO 8601 duration, which Task Scheduler takes as no time limit.
        Bstr noLimit(L"PT0S");
        settings->put_AllowDemandStart(VARIANT_TRUE);
        settings->put_DisallowStartIfOnBatteries(VARIANT_FALSE);
        settings->put_StopIfGoingOnBatteries(VARIANT_FALSE);
        settings->put_ExecutionTimeLimit(noLimit.text);
        settings->put_MultipleInstances(TASK_INSTANCES_IGNORE_NEW);
        settings->put_Enabled(VARIANT_TRUE);
        return true;
    }

    HRESULT OpenTriggers() override
    {
        const HRESULT code = definition_->get_Triggers(&triggers_);
        // Turns success without a collection into an error, so that a caller testing only the code
        // can go on to NewTrigger.
        return SUCCEEDED(code) && !triggers_ ? E_POINTER : code;
    }

    HRESULT NewTrigger(int type) override
    {
        // Drops only this object's reference; the earlier trigger stays in the collection.
        // Clearing the pointer matters when Create fails: the setters then return E_POINTER
        // instead of altering the previous trigger.
        if (trigger_) {
            trigger_->Release();
            trigger_ = nullptr;
        }
        if (!triggers_)
            return E_POINTER;
        const HRESULT code = triggers_->Create(static_cast<TASK_TRIGGER_TYPE2>(type), &trigger_);
        return SUCCEEDED(code) && !trigger_ ? E_POINTER : code;
    }

    HRESULT SetStart(const std::wstring& boundary) override
    {
        if (!trigger_)
            return E_POINTER;
        Bstr text(boundary);
        return trigger_->put_StartBoundary(text.text);
    }

    HRESULT SetWeekly(short days, short weeks) override
    {
        ComPtr<IWeeklyTrigger> weekly;
        // The query fails when the newest trigger was not created as a weekly one, so the type
        // given to NewTrigger must match the setter used.
        const HRESULT code = Query(IID_PPV_ARGS(&weekly.p));
        if (FAILED(code))
            return code;
        // One bit per day with Sunday as bit 0: Monday and Friday are 2 + 32 = 34.
        weekly->put_DaysOfWeek(days);
        weekly->put_WeeksInterval(weeks);
        return S_OK;
    }

    HRESULT SetMonthly(long months, long daysOfMonth, bool lastDay) override
    {
        ComPtr<IMonthlyTrigger> monthly;
        const HRESULT code = Query(IID_PPV_ARGS(&monthly.p));
        if (FAILED(code))
            return code;
        // Twelve month bits fit a short: the whole year is 0x0FFF.
        monthly->put_MonthsOfYear(static_cast<short>(months));
        // The last day has a flag of its own because its number varies by month; daysOfMonth is
        // then ignored. Otherwise the mask has bit 0 for the first day, so day 15 is 1 << 14 =
        // 0x4000.
        if (lastDay)
            monthly->put_RunOnLastDayOfMonth(VARIANT_TRUE);
        else
            monthly->put_DaysOfMonth(daysOfMonth);
        return S_OK;
    }

    HRESULT SetDaily(short interval) override
    {
        ComPtr<IDailyTrigger> daily;
        const HRESULT code = Query(IID_PPV_ARGS(&daily.p));
        if (FAILED(code))
            return code;
        // The interval counts days: 1 runs daily, 3 every third day from the start boundary.
        daily->put_DaysInterval(interval);
        return S_OK;
    }

    HRESULT SetRepetition(const std::wstring& interval) override
    {
        if (!trigger_)
            return E_POINTER;
        ComPtr<IRepetitionPattern> repetition;
        // Repetition belongs to the base trigger interface, so this works for a trigger of any
        // type and needs no Query. The interval is an ISO 8601 duration, such as PT10M for ten
        // minutes.
        const HRESULT code = trigger_->get_Repetition(&repetition.p);
        if (FAILED(code) || !repetition)
            return FAILED(code) ? code : E_POINTER;
        Bstr every(interval), none(L"");
        repetition->put_Interval(every.text);
        repetition->put_Duration(none.text);
        repetition->put_StopAtDurationEnd(VARIANT_FALSE);
        return S_OK;
    }

    HRESULT WriteExecAction(const std::wstring& path, const std::wstring& arguments,
                            const std::wstring& folder) override
    {
        ComPtr<IActionCollection> actions;
        ComPtr<IAction> action;
        ComPtr<IExecAction> exec;
        // Each step runs only if the one before gave a usable object. A success that yields null
        // skips the rest and leaves exec null, so the single test at the end covers the whole
        // chain and reports E_POINTER when no code says more.
        HRESULT code = definition_->get_Actions(&actions.p);
        if (SUCCEEDED(code) && actions)
            code = actions->Create(TASK_ACTION_EXEC, &action.p);
        if (SUCCEEDED(code) && action)
            code = action->QueryInterface(IID_PPV_ARGS(&exec.p));
        if (FAILED(code) || !exec)
            return FAILED(code) ? code : E_POINTER;
        Bstr program(path);
        exec->put_Path(program.text);
        if (!arguments.empty()) {
            Bstr text(arguments);
            exec->put_Arguments(text.text);
        }
        if (!folder.empty()) {
            Bstr text(folder);
            exec->put_WorkingDirectory(text.text);
        }
        return S_OK;
    }

private:
    // Shared by the typed setters: asks the newest trigger for its specific interface and reports
    // a missing trigger or a null result as E_POINTER. On success the caller owns the reference in
    // out.
    HRESULT Query(REFIID iid, void** out)
    {
        if (!trigger_)
            return E_POINTER;
        const HRESULT code = trigger_->QueryInterface(iid, out);
        return SUCCEEDED(code) && !*out ? E_POINTER : code;
    }

    // Owned and used without a null test; ComService::NewTask wraps only a non-null pointer.
    ITaskDefinition* definition_;
    // Null until OpenTriggers succeeds.
    ITriggerCollection* triggers_ = nullptr;
    // The newest trigger, or null before the first one and after a failed NewTrigger.
    ITrigger* trigger_ = nullptr;
};

// Reads one registered task. It owns the reference it is built with, which ComFolder has already
// checked for null, and releases it when destroyed.
class ComRegisteredTask : public RegisteredTask {
public:
    explicit ComRegisteredTask(IRegisteredTask* task) : task_(task) {}
    ~ComRegisteredTask() override { task_->Release(); }
    ComRegisteredTask(const ComRegisteredTask&) = delete;
    ComRegisteredTask& operator=(const ComRegisteredTask&) = delete;

    bool Enabled() override
    {
        VARIANT_BOOL enabled = VARIANT_FALSE;
        // A failed query counts as disabled.
        return SUCCEEDED(task_->get_Enabled(&enabled)) && enabled != VARIANT_FALSE;
    }
    long State() override
    {
        TASK_STATE state = TASK_STATE_UNKNOWN;
        if (FAILED(task_->get_State(&state)))
            state = TASK_STATE_UNKNOWN;
        return static_cast<long>(state);
    }
    HRESULT NextRun(double& when) override
    {
        DATE date = 0;
        const HRESULT code = task_->get_NextRunTime(&date);
        // An OLE date counts days from 30 December 1899 with the time as a fraction: 2.25 is 1
        // January 1900, 06:00. A failure gives 0.
        when = SUCCEEDED(code) ? date : 0;
        return code;
    }
    HRESULT Xml(std::wstring& xml) override
    {
        Bstr text;
        const HRESULT code = task_->get_Xml(&text.text);
        xml = SUCCEEDED(code) ? text.Text() : std::wstring();
        return code;
    }
    HRESULT Documentation(std::wstring& text) override
    {
        ComPtr<ITaskDefinition> definition;
        ComPtr<IRegistrationInfo> info;
        // The marker is not on the registered task itself, so it is reached through the definition
        // and its registration info. If either step fails, text is left as it was; a failure of
        // the last read empties it.
        HRESULT code = task_->get_Definition(&definition.p);
        if (SUCCEEDED(code) && definition)
            code = definition->get_RegistrationInfo(&info.p);
        if (FAILED(code) || !info)
            return FAILED(code) ? code : E_POINTER;
        Bstr documentation;
        code = info->get_Documentation(&documentation.text);
        text = SUCCEEDED(code) ? documentation.Text() : std::wstring();
        return code;
    }

private:
    IRegisteredTask* task_;
};

// Wraps one Task Scheduler folder and owns its reference. Tasks it hands out hold references of
// their own.
class ComFolder : public TaskFolder {
public:
    explicit ComFolder(ITaskFolder* folder) : folder_(folder) {}
    ~ComFolder() override { folder_->Release(); }
    ComFolder(const ComFolder&) = delete;
    ComFolder& operator=(const ComFolder&) = delete;

    HRESULT CreateFolder(const std::wstring& name) override
    {
        VARIANT security;
        VariantInit(&security);
        Bstr text(name);
        // The call returns the new folder, but only the result code is passed on; this reference
        // is released on return.
        ComPtr<ITaskFolder> made;
        return folder_->CreateFolder(text.text, security, &made.p);
    }

    // Registers the definition under the name. The three variants own copies of their strings,
    // which are freed here whatever the result, while the caller's password string is left
    // untouched.
    HRESULT Register(const std::wstring& name, TaskDefinition& definition, long flags, const std::wstring& user,
                     const std::wstring* password, int logonType) override
    {
        Bstr taskName(name);
        VARIANT userId, secret, security;
        VariantInit(&userId);
        VariantInit(&secret);
        VariantInit(&security);
        userId.vt = VT_BSTR;
        userId.bstrVal = SysAllocStringLen(user.data(), static_cast<UINT>(user.size()));
        // Without a password the variant stays VT_EMPTY; an empty but non-null password is still
        // passed as a string.
        if (password) {
            secret.vt = VT_BSTR;
            secret.bstrVal = SysAllocStringLen(password->data(), static_cast<UINT>(password->size()));
        }
        security.vt = VT_BSTR;
        security.bstrVal = SysAllocString(L"");
        ComPtr<IRegisteredTask> registered;
        const HRESULT code =
            folder_->RegisterTaskDefinition(taskName.text, static_cast<ComDefinition&>(definition).Get(), flags, userId,
                                            secret, static_cast<TASK_LOGON_TYPE>(logonType), security, &registered.p);
        // Must come before VariantClear, since freeing a string does not erase its characters. The
        // length is in bytes: 8 characters take 16.
        if (secret.vt == VT_BSTR && secret.bstrVal)
            SecureZeroMemory(secret.bstrVal, SysStringByteLen(secret.bstrVal));
        VariantClear(&userId);
        VariantClear(&secret);
        VariantClear(&security);
        return code;
    }

    HRESULT GetTask(const std::wstring& name, std::unique_ptr<RegisteredTask>& task) override
    {
        Bstr text(name);
        IRegisteredTask* found = nullptr;
        const HRESULT code = folder_->GetTask(text.text, &found);
        if (FAILED(code) || !found)
            return FAILED(code) ? code : E_POINTER;
        // The wrapper takes over the reference that GetTask returned; on the failure path above,
        // task is left unchanged.
        task = std::make_unique<ComRegisteredTask>(found);
        return S_OK;
    }

    HRESULT Tasks(std::vector<std::unique_ptr<RegisteredTask>>& tasks) override
    {
        ComPtr<IRegisteredTaskCollection> all;
        HRESULT code = folder_->GetTasks(TASK_ENUM_HIDDEN, &all.p);
        if (FAILED(code) || !all)
            return FAILED(code) ? code : E_POINTER;
        LONG count = 0;
        // If the count cannot be read, the method still succeeds and adds nothing.
        if (FAILED(all->get_Count(&count)))
            count = 0;
        // The collection counts from 1: three tasks have the indexes 1, 2 and 3.
        for (LONG i = 1; i <= count; i++) {
            VARIANT index;
            VariantInit(&index);
            // The type tag must match the member set below. A VT_I4 variant owns no memory, so it
            // needs no VariantClear.
            index.vt = VT_I4;
            index.lVal = i;
            IRegisteredTask* item = nullptr;
            // Appends to the caller's vector without clearing it; an item that fails is skipped
            // and the loop goes on.
            if (SUCCEEDED(all->get_Item(index, &item)) && item)
                tasks.push_back(std::make_unique<ComRegisteredTask>(item));
        }
        return S_OK;
    }

    HRESULT DeleteTask(const std::wstring& name) override
    {
        Bstr text(name);
        // The second argument is a reserved flag that has to be 0.
        return folder_->DeleteTask(text.text, 0);
    }

private:
    ITaskFolder* folder_;
};

// Wraps the service connection and is the source of the folders and definitions above. Connect
// must succeed before GetFolder or NewTask is used.
class ComService : public TaskService {
public:
    explicit ComService(ITaskService* service) : service_(service) {}
    ~ComService() override { service_->Release(); }
    ComService(const ComService&) = delete;
    ComService& operator=(const ComService&) = delete;

    HRESULT Connect() override
    {
        VARIANT empty;
        VariantInit(&empty);
        // Four empty variants stand for server, user, domain and password, which selects the local
        // computer and the account of the calling process or thread.
        return service_->Connect(empty, empty, empty, empty);
    }

    HRESULT GetFolder(const std::wstring& path, std::unique_ptr<TaskFolder>& folder) override
    {
        Bstr text(path);
        ITaskFolder* found = nullptr;
        const HRESULT code = service_->GetFolder(text.text, &found);
        if (FAILED(code) || !found)
            return FAILED(code) ? code : E_POINTER;
        // Ownership passes to the wrapper only after both tests, so ComFolder never holds null.
        folder = std::make_unique<ComFolder>(found);
        return S_OK;
    }

    HRESULT NewTask(std::unique_ptr<TaskDefinition>& definition) override
    {
        ITaskDefinition* made = nullptr;
        const HRESULT code = service_->NewTask(0, &made);
        if (FAILED(code) || !made)
            return FAILED(code) ? code : E_POINTER;
        definition = std::make_unique<ComDefinition>(made);
        return S_OK;
    }

private:
    ITaskService* service_;
};

// Entry point to the system's Task Scheduler. It keeps no state, and each call creates a separate
// service object that still has to be connected.
class ComScheduler : public TaskScheduler {
public:
    HRESULT CreateService(std::unique_ptr<TaskService>& service) override
    {
        ITaskService* made = nullptr;
        const HRESULT code =
            CoCreateInstance(ClsidTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&made));
        if (FAILED(code) || !made)
            return FAILED(code) ? code : E_POINTER;
        service = std::make_unique<ComService>(made);
        return S_OK;
    }
};

} // namespace

// Returns the one shared instance, built on first use; C++ makes that initialization happen once
// even when threads race. Callers get a reference and must not delete it.
TaskScheduler& SystemScheduler()
{
    static ComScheduler scheduler;
    return scheduler;
}

} // namespace PlvSchedule
