#pragma once
// Drag and drop between the lists, the shell and the collections: the two OLE drop targets that
// take files dragged in from outside (the programs list and the bottom panel), and the shell drag
// of an entry out of the program onto the desktop or an Explorer window.
#include "panels/Collections.h"

#include <windows.h>
#include <ole2.h>
#include <shobjidl.h>

#include <functional>
#include <string>
#include <vector>

namespace PlvDragDrop {

// ---- Drop targets ----------------------------------------------------------------------------

// The collection key the programs list shows as its place; empty while it shows the programs.
using PlaceFunction = std::function<std::wstring()>;
// Told the result code of a drop into a shown collection (0 written, 1 nothing new, 2..4 failures).
using ReportFunction = std::function<void(int code)>;
// Takes files dropped onto the programs list while it shows the programs (screen point).
using DropFunction = std::function<void(const std::vector<std::wstring>& paths, POINTL point)>;
// The bottom panel's say: code 0 asks whether the point takes the sources, 1 is the drop, 2 the
// drag leaving (point 0). The answer counts for codes 0 and 1.
using StripCallback = bool (*)(void* userData, int code, POINTL point, const std::vector<CollectionSource>& sources);

// Link when the source offers it, else copy when offered, else nothing: a dropped file becomes a
// reference in the program, never moved into it.
DWORD EffectFor(DWORD offered);

// Set for the length of a drag the program itself started, so that an entry dragged out is never
// dropped back onto the program. Process-wide; UI thread.
bool DraggingOut();
void SetDraggingOut(bool on);

class TargetBase : public IDropTarget {
public:
    explicit TargetBase(HWND window);
    TargetBase(const TargetBase&) = delete;
    TargetBase& operator=(const TargetBase&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    virtual ~TargetBase();

protected:
    // The shell's drag image follows every event when its helper could be made.
    void ImageEnter(IDataObject* data, POINTL point, DWORD effect);
    void ImageOver(POINTL point, DWORD effect);
    void ImageLeave();
    void ImageDrop(IDataObject* data, POINTL point, DWORD effect);

    HWND window_;
    IDropTargetHelper* helper_ = nullptr;

private:
    LONG references_ = 1;
};

// The programs list's target: files go into the shown collection, or to the drop function.
class Target final : public TargetBase {
public:
    Target(HWND window, PlaceFunction place, ReportFunction report, DropFunction drop);

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;

    bool Accepting() const { return accepting_; }

private:
    friend bool TargetAccepts(const Target& target);
    PlaceFunction place_;
    ReportFunction report_;
    DropFunction drop_;
    bool accepting_ = false;
};

// The main window's target: the bottom panel decides point by point through its callback.
class StripTarget final : public TargetBase {
public:
    StripTarget(HWND window, StripCallback callback, void* userData);

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;

    const std::vector<CollectionSource>& Sources() const { return sources_; }

private:
    DWORD Ask(int code, POINTL point, DWORD offered);

    StripCallback callback_;
    void* userData_;
    std::vector<CollectionSource> sources_;
};

// Each makes its target and registers it; OLE holds the only reference while it is registered.
bool RegisterListTarget(HWND window, PlaceFunction place, ReportFunction report, DropFunction drop);
bool RegisterStripTarget(HWND window, StripCallback callback, void* userData);
HRESULT Revoke(HWND window);

// The CF_HDROP paths of a data object in order; empty when it carries none.
std::vector<std::wstring> PathsFromData(IDataObject* data);
// The target has somewhere to put files: a shown collection, or its drop function.
bool TargetAccepts(const Target& target);

// One source per dropped path that exists: a folder source (with its subfolders) for a folder,
// else a web or file source, in the order of the paths.
std::vector<CollectionSource> SourcesFromPaths(const std::vector<std::wstring>& paths);
// 1 when no path gives a source, else the collection store's AddSources code for those sources.
int AddPathsToCollection(const std::wstring& id, const std::vector<std::wstring>& paths);

// ---- Dragging out ----------------------------------------------------------------------------

// Where a right-button drag was released over the background of a shell folder window.
struct DropFolder {
    PIDLIST_ABSOLUTE folder = nullptr; // owned: CoTaskMemFree
    IFolderView* view = nullptr;       // the desktop's view only, to place the new icon; owned
    HWND window = nullptr;             // the window under the cursor at the release
    POINT point = {};                  // the release point, screen coordinates
};
// Frees the ID list and releases the view; the record is empty afterwards.
void ClearDropFolder(DropFolder& record);

class Source final : public IDropSource {
public:
    // 1 for a drag held by the left button, 2 for the right one.
    explicit Source(int button);
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escapePressed, DWORD keys) override;
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override;

    const DropFolder& Folder() const { return folder_; }

private:
    ~Source();

    LONG references_ = 1;
    int button_;
    DropFolder folder_;
};

// The commands of the menu a right-button release over a folder opens.
inline constexpr UINT CommandCopyHere = 1;
inline constexpr UINT CommandLinkHere = 4;
inline constexpr UINT CommandCancel = 0xFFFF;
// That menu, translated, "Create &Shortcut Here" its default; the caller destroys it.
HMENU RightDropMenu();

// Runs the whole shell drag of the path on the UI thread; the effect carried out goes to
// *effect (0 for none). True when the drag loop succeeded (also when cancelled) or the right-drop
// menu ran; false without a data object or when the loop failed.
bool DragOut(HWND window, const std::wstring& path, DWORD* effect, bool rightButton);
// Shortcuts and Internet shortcuts can also be copied (and moved by the right button); anything
// else is offered as a link (and a copy by the right button).
DWORD EffectsForPath(const std::wstring& path, bool rightButton);
bool CanDragOut(const std::wstring& path);
// The shell's data object for an existing path; null for an empty path (the shell would take it
// for the desktop) or one the shell cannot parse. The caller releases it.
IDataObject* DataObjectFor(const std::wstring& path);
// Fills the record when the point is over the item-free background of the desktop or of an
// Explorer window; false over an item or any other window.
bool FolderUnderCursor(POINT point, DropFolder& record);
// Copies or links (effect DROPEFFECT_COPY or DROPEFFECT_LINK) the data into the record's folder
// through the folder's own drop target; the effect carried out, 0 for none. On the desktop the new
// icon is placed at the release point.
DWORD RightDropCommand(const DropFolder& record, IDataObject* data, DWORD effect);
// The names of the folder's entries in the order found, without "." and "..".
std::vector<std::wstring> FolderEntryNames(const std::wstring& folder);

// What the shell side of a right-button drop asks the system. Wine has no desktop or Explorer
// shell views (its desktop window is of another class and ShellWindows lists nothing), so tests
// put a fake here; the real calls stay for Windows.
struct ShellCalls {
    // The class name of the root window under the point; fills the window under the point and its
    // root. Empty when there is none.
    std::wstring (*rootClassAt)(POINT point, HWND& under, HWND& root);
    // The folder that the desktop (desktop true) or the Explorer window `root` shows, when `under`
    // belongs to its view and the point is over no item: its ID list and its folder view, which
    // the caller owns.
    bool (*shellFolderAt)(bool desktop, HWND root, HWND under, POINT point, PIDLIST_ABSOLUTE& folder,
                          IFolderView*& view);
    // The drop target of a folder given by its ID list.
    HRESULT (*folderDropTarget)(PCIDLIST_ABSOLUTE folder, IDropTarget** target);
    // The listing the new entry is looked for in.
    std::vector<std::wstring> (*listFolder)(const std::wstring& folder);
    void (*pause)(DWORD milliseconds);
};
// Null puts the real calls back.
void SetShellCalls(const ShellCalls* calls);
const ShellCalls& RealShellCalls();

// The new-entry search after a right drop on the desktop lists the folder at most this often.
inline constexpr int NewEntryListings = 30;

} // namespace PlvDragDrop
