// Finding the taskbar's Start button: its child window of class "Start", or the UI Automation
// element whose AutomationId is "StartButton", cached per thread.
#include "base/Screen.h"

#include <oleauto.h>

namespace PlvScreen {

namespace {

// The few UI Automation interfaces the finder calls, declared here because the cross headers
// lack them. Only the slots up to the ones called are named; the order is the interfaces'
// published order.
struct UiaCondition : IUnknown {};

// Calls go through the vtable by position, so the methods that are never called here still have to
// stay, in this order. GetCurrentPropertyValue is reached as the eighth slot after IUnknown's
// three; dropping or moving one above it would make the call land in another method.
struct UiaElement : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetFocus() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** runtimeId) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindFirst(int scope, UiaCondition* condition, UiaElement** found) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindAll(int scope, UiaCondition* condition, IUnknown** found) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindFirstBuildCache(int, UiaCondition*, IUnknown*, UiaElement**) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindAllBuildCache(int, UiaCondition*, IUnknown*, IUnknown**) = 0;
    virtual HRESULT STDMETHODCALLTYPE BuildUpdatedCache(IUnknown*, UiaElement**) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValue(int propertyId, VARIANT* value) = 0;
};

struct UiaAutomation : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CompareElements(UiaElement*, UiaElement*, BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE CompareRuntimeIds(SAFEARRAY*, SAFEARRAY*, BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRootElement(UiaElement**) = 0;
    virtual HRESULT STDMETHODCALLTYPE ElementFromHandle(HWND window, UiaElement** element) = 0;
    virtual HRESULT STDMETHODCALLTYPE ElementFromPoint(POINT, UiaElement**) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFocusedElement(UiaElement**) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRootElementBuildCache(IUnknown*, UiaElement**) = 0;
    virtual HRESULT STDMETHODCALLTYPE ElementFromHandleBuildCache(HWND, IUnknown*, UiaElement**) = 0;
    virtual HRESULT STDMETHODCALLTYPE ElementFromPointBuildCache(POINT, IUnknown*, UiaElement**) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFocusedElementBuildCache(IUnknown*, UiaElement**) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateTreeWalker(UiaCondition*, IUnknown**) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ControlViewWalker(IUnknown**) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ContentViewWalker(IUnknown**) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RawViewWalker(IUnknown**) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RawViewCondition(UiaCondition**) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ControlViewCondition(UiaCondition**) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ContentViewCondition(UiaCondition**) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateCacheRequest(IUnknown**) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateTrueCondition(UiaCondition**) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateFalseCondition(UiaCondition**) = 0;
    // The VARIANT is passed by value, yet its string still belongs to the caller, which clears it
    // after the call.
    virtual HRESULT STDMETHODCALLTYPE CreatePropertyCondition(int propertyId, VARIANT value,
                                                              UiaCondition** condition) = 0;
};

constexpr CLSID ClsidCuiAutomation = {0xff48dba4, 0x60ef, 0x4201, {0xaa, 0x87, 0x54, 0x10, 0x3e, 0xef, 0x59, 0x4e}};
constexpr IID IidUiAutomation = {0x30cbe57d, 0xd9d0, 0x452a, {0xab, 0x13, 0x7a, 0xc5, 0xac, 0x48, 0x25, 0xee}};
constexpr int TreeScopeDescendants = 4;
constexpr int PropertyBoundingRectangle = 30001;
constexpr int PropertyAutomationId = 30011;

// Takes over the one reference it is given, without an AddRef, and gives it back in the
// destructor. A copy would release that reference twice, hence no copying.
class SystemElement : public AutomationElement {
public:
    explicit SystemElement(UiaElement* element) : element_(element) {}
    ~SystemElement() override { element_->Release(); }
    SystemElement(const SystemElement&) = delete;
    SystemElement& operator=(const SystemElement&) = delete;

    // Asks the element anew on each call, so a kept element reports where the button is now. The
    // rectangle is written only when true is returned.
    bool BoundingRect(RECT& rect) override
    {
        // The bounding rectangle arrives as four doubles: left, top, width, height.
        VARIANT value;
        VariantInit(&value);
        if (FAILED(element_->GetCurrentPropertyValue(PropertyBoundingRectangle, &value)))
            return false;
        bool ok = false;
        // A property the element has no value for comes back as another variant type, so type and
        // dimension are checked before the array is touched.
        if (value.vt == (VT_ARRAY | VT_R8) && value.parray && SafeArrayGetDim(value.parray) == 1) {
            // These starting bounds describe an empty array: if the real ones cannot be read, the
            // count is -1 - 0 + 1 = 0 and the test for four numbers fails.
            LONG low = 0, high = -1;
            SafeArrayGetLBound(value.parray, 1, &low);
            SafeArrayGetUBound(value.parray, 1, &high);
            double* numbers = nullptr;
            if (high - low + 1 >= 4 && SUCCEEDED(SafeArrayAccessData(value.parray, reinterpret_cast<void**>(&numbers)))) {
                rect.left = static_cast<LONG>(numbers[0]);
                rect.top = static_cast<LONG>(numbers[1]);
                // Width and height become edges, and the sum is cut to a whole number only once:
                // left 10.6 and width 48.6 give 59, where cutting each first would give 58.
                rect.right = static_cast<LONG>(numbers[0] + numbers[2]);
                rect.bottom = static_cast<LONG>(numbers[1] + numbers[3]);
                SafeArrayUnaccessData(value.parray);
                ok = true;
            }
        }
        // Frees the array along with the variant, so it has to follow SafeArrayUnaccessData: an
        // array still locked is not destroyed.
        VariantClear(&value);
        return ok;
    }

private:
    UiaElement* element_;
};

class SystemAutomation : public Automation {
public:
    explicit SystemAutomation(UiaAutomation* automation) : automation_(automation) {}
    ~SystemAutomation() override { automation_->Release(); }
    SystemAutomation(const SystemAutomation&) = delete;
    SystemAutomation& operator=(const SystemAutomation&) = delete;

    // Searches the tree below the taskbar's element for the AutomationId. The element is handed
    // out only with Found; the two other results tell LocateStartButton which step gave nothing.
    AutomationFind FindStartButton(HWND taskbar, std::unique_ptr<AutomationElement>& element) override
    {
        UiaElement* bar = nullptr;
        HRESULT result = automation_->ElementFromHandle(taskbar, &bar);
        if (FAILED(result) || !bar)
            return AutomationFind::NoTaskbarElement;
        VARIANT id = {};
        id.vt = VT_BSTR;
        id.bstrVal = SysAllocString(L"StartButton");
        UiaCondition* condition = nullptr;
        UiaElement* found = nullptr;
        // If the string could not be allocated or the condition not made, found stays null and the
        // answer is NoStartButton.
        if (id.bstrVal && SUCCEEDED(automation_->CreatePropertyCondition(PropertyAutomationId, id, &condition)) &&
            condition) {
            if (FAILED(bar->FindFirst(TreeScopeDescendants, condition, &found)))
                found = nullptr;
            condition->Release();
        }
        // Reached with or without a match, so the string and the taskbar's element are released on
        // both paths.
        VariantClear(&id);
        bar->Release();
        if (!found)
            return AutomationFind::NoStartButton;
        // The reference from FindFirst passes to the SystemElement, so it is not released here.
        element = std::make_unique<SystemElement>(found);
        return AutomationFind::Found;
    }

private:
    UiaAutomation* automation_;
};

// Null when the COM object cannot be made, for instance on a thread where COM is not initialised.
// LocateStartButton then makes do with the child window and calls the factory again at its next
// lookup.
std::unique_ptr<Automation> MakeSystemAutomation()
{
    UiaAutomation* automation = nullptr;
    if (FAILED(CoCreateInstance(ClsidCuiAutomation, nullptr, CLSCTX_INPROC_SERVER, IidUiAutomation,
                                reinterpret_cast<void**>(&automation))) ||
        !automation)
        return nullptr;
    return std::make_unique<SystemAutomation>(automation);
}

ULONGLONG SystemTicks()
{
    return GetTickCount64();
}

// These two are shared by the whole process, while the cache they feed is kept per thread.
AutomationFactory automationFactory = MakeSystemAutomation;
TickSource tickSource = SystemTicks;

// How long a found button, and a miss, are believed before a new lookup.
constexpr ULONGLONG FoundCacheMs = 10000, MissCacheMs = 2000;

// One per thread: the menu's UI thread and the hook host's threads never share COM objects.
struct FinderCache {
    // Outlives single lookups: LocateStartButton replaces the results below but keeps this object
    // until ReleaseAutomationCache.
    std::unique_ptr<Automation> automation;
    // At most one of element and startWindow is set, naming the source of the last rectangle and
    // so what StartButtonRect asks again.
    std::unique_ptr<AutomationElement> element;
    HWND taskbar = nullptr;
    HWND startWindow = nullptr;
    bool found = false;
    // Tells a cache that has never seen a lookup from one that holds a miss; both have found
    // false.
    bool used = false;
    // When the last lookup began. Answers from the cache do not move it, so a found button is
    // looked up anew after FoundCacheMs however often it is asked for.
    ULONGLONG tick = 0;
};
// Reached through a plain pointer: MinGW runs the destructors of thread_local objects after
// their storage is freed, which corrupts the heap when a thread ends.
thread_local FinderCache* threadCache = nullptr;

// Made on the thread's first use. Nothing frees it when the thread ends; ReleaseAutomationCache
// does, called on that same thread.
FinderCache& ThreadCache()
{
    if (!threadCache)
        threadCache = new FinderCache;
    return *threadCache;
}

bool NonEmpty(const RECT& rect)
{
    return rect.right > rect.left && rect.bottom > rect.top;
}

} // namespace

// Drops the calling thread's cache first, so that no object of the former factory and no tick of
// the former clock is carried over. Null puts the system's own back.
void SetFinderSeam(AutomationFactory factory, TickSource ticks)
{
    ReleaseAutomationCache();
    automationFactory = factory ? factory : MakeSystemAutomation;
    tickSource = ticks ? ticks : SystemTicks;
}

void ReleaseAutomationCache()
{
    if (!threadCache)
        return;
    // The element before the automation object that made it.
    threadCache->element.reset();
    threadCache->automation.reset();
    delete threadCache;
    // Lets the next ThreadCache call start with a fresh cache.
    threadCache = nullptr;
}

// Does a full lookup whatever the cache holds and records the outcome in it. The child window is
// tried first and serves as the answer whenever UI Automation yields no usable rectangle. On false
// the rectangle is left as it was.
bool LocateStartButton(HWND taskbar, RECT& rect, std::string* description)
{
    FinderCache& cache = ThreadCache();
    // The cache is set to a miss before anything is tried, so each early return below leaves a
    // valid record.
    cache.element.reset();
    cache.taskbar = taskbar;
    cache.startWindow = nullptr;
    cache.found = false;
    cache.used = true;
    cache.tick = tickSource();
    auto say = [&](const char* text) {
        if (description)
            *description = text;
    };
    if (!taskbar) {
        say("none (no taskbar)");
        return false;
    }

    bool byWindow = false;
    HWND start = FindWindowExW(taskbar, nullptr, L"Start", nullptr);
    RECT windowRect = {};
    // A hidden or empty Start window does not count as found.
    if (start && IsWindowVisible(start) && GetWindowRect(start, &windowRect) && NonEmpty(windowRect)) {
        rect = windowRect;
        cache.startWindow = start;
        cache.found = true;
        byWindow = true;
    }

    if (!cache.automation)
        cache.automation = automationFactory();
    if (!cache.automation) {
        say(byWindow ? "hwnd" : "none (UI Automation unavailable)");
        return byWindow;
    }
    std::unique_ptr<AutomationElement> element;
    switch (cache.automation->FindStartButton(taskbar, element)) {
    case AutomationFind::NoTaskbarElement:
        say(byWindow ? "hwnd" : "none (no UIA element for the taskbar)");
        return byWindow;
    case AutomationFind::NoStartButton:
        say(byWindow ? "hwnd" : "none (no StartButton AutomationId)");
        return byWindow;
    case AutomationFind::Found:
        break;
    }
    RECT uiaRect = {};
    if (element && element->BoundingRect(uiaRect) && NonEmpty(uiaRect)) {
        // The element's rectangle is the one Windows 11 draws; it wins over the child window's.
        rect = uiaRect;
        cache.element = std::move(element);
        // From here on the cached answer is checked through the element alone.
        cache.startWindow = nullptr;
        cache.found = true;
        say(byWindow ? "hwnd+uia(uia rect)" : "uia");
        return true;
    }
    say(byWindow ? "hwnd" : "none (StartButton has no rectangle)");
    return byWindow;
}

// Renews a found button before its cache time runs out, so that a later StartButtonRect need not
// do the search. It renews only: with no lookup yet, another taskbar or a miss it returns false
// without searching.
bool RefreshStartButtonAhead(HWND taskbar, ULONGLONG marginMs)
{
    if (!taskbar)
        return false;
    FinderCache& cache = ThreadCache();
    if (!cache.used || cache.taskbar != taskbar || !cache.found)
        return false;
    // With a margin of 2000, a button found 7000 ms ago stays (9000 is within 10000), while one
    // found 9000 ms ago is looked up now (11000).
    if (tickSource() - cache.tick + marginMs <= FoundCacheMs)
        return true;
    RECT rect;
    return LocateStartButton(taskbar, rect, nullptr);
}

// Answers from the cache where it can, but asks the kept element or window for its rectangle each
// time, so a button that moved is followed without a new search.
bool StartButtonRect(HWND taskbar, RECT& rect)
{
    if (!taskbar)
        return false;
    FinderCache& cache = ThreadCache();
    ULONGLONG now = tickSource();
    if (cache.used && cache.taskbar == taskbar) {
        // Unsigned: a clock that went backwards gives a huge age, which leads to a new lookup.
        ULONGLONG age = now - cache.tick;
        if (cache.found && age <= FoundCacheMs) {
            RECT known = {};
            // An element that no longer gives a usable rectangle falls through to the full lookup,
            // even within the cache time.
            if (cache.element) {
                if (cache.element->BoundingRect(known) && NonEmpty(known)) {
                    rect = known;
                    return true;
                }
            } else if (cache.startWindow && IsWindow(cache.startWindow) && IsWindowVisible(cache.startWindow) &&
                       GetWindowRect(cache.startWindow, &known) && NonEmpty(known)) {
                rect = known;
                return true;
            }
        } else if (!cache.found && age <= MissCacheMs) {
            // A miss 1500 ms old is answered without searching; at 2001 ms the search is made
            // again.
            return false;
        }
    }
    return LocateStartButton(taskbar, rect, nullptr);
}

} // namespace PlvScreen
