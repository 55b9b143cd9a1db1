#pragma once
// What screen readers learn of the list windows, which draw their rows themselves: each window
// hands out an IAccessible of its own on WM_GETOBJECT, with the rows as simple children (row
// index + 1), and tells of the keyboard row with EVENT_OBJECT_FOCUS. UI thread only.
#include "listview/ListView.h"

#include <windows.h>

#include <oleacc.h>

#include <string>

namespace ProgramsViewImpl {

// Holds no pointer to the list's record: every call finds the list again from the window, so a
// client that keeps the object after the window is gone is told RPC_E_DISCONNECTED instead of
// reaching freed memory.
class ListAccessible : public IAccessible {
public:
    // One reference, for the caller. The standard object of the window is made at once.
    explicit ListAccessible(HWND window);

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argument) override;
    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override;
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override;
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** dispatch) override;
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override;
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override;
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override;
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override;
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override;
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override;
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* helpFile, VARIANT child, LONG* topic) override;
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override;
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override;
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override;
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override;
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override;
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override;
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override;
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override;
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override;
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override;
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override;

protected:
    virtual ~ListAccessible(); // through Release only

private:
    LONG refs_ = 1;
    HWND window_;
    IAccessible* standard_ = nullptr; // the window's standard object; may be missing
};

} // namespace ProgramsViewImpl

namespace PlvList {

// The answer to WM_GETOBJECT for OBJID_CLIENT: a new object handed over with LresultFromObject.
LRESULT OnGetObject(HWND window, WPARAM wParam);
// The object that answer is made of, with one reference for the caller.
IAccessible* NewListAccessible(HWND window);
// Tells accessibility that the row became the focus (a row of a visible list only).
void NotifyFocus(const ListView& list, int row);
// The row of a child id (a VT_I4 from 1 to the row count); null for any other child.
const ListItem* ChildItem(const ListView& list, const VARIANT& child);
std::wstring AccessibleListName(const ListView& list);

// Makes the window's standard accessible object; a test puts its own in place (null: Windows').
using MakeStandardObject = HRESULT (*)(HWND window, IAccessible** object);
void SetMakeStandardObject(MakeStandardObject make);

} // namespace PlvList
