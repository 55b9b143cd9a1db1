#pragma once
// The menu's one top-level window.
#include "app/MainLayout.h"
#include "appearance/Palette.h"
#include "base/Screen.h"
#include "launch/Launch.h"
#include "panels/Tabs.h"
#include "search/ui/SearchBox.h"

#include <windows.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

struct MainLayout;

class MainWindow {
public:
    static constexpr const wchar_t* ClassName = L"PLV_MainWindow";

    // The running menu's window, or null: a tool window of the class titled "TAVIK Start Menu" (not a
    // floating copy's) whose process runs this executable in this session for this user and, as the
    // holder of the menu's name, answers the hello with a fresh number. standIn (optional) tells
    // that a window of the class and title was found that is none of these.
    static HWND FindRunning(bool* standIn = nullptr);

    // Builds the window and everything in it; false when it could not be created.
    [[nodiscard]] bool Create(HINSTANCE instance, bool floating);

    HWND Window() const { return hwnd; }

    // The window procedure of the class; forwards to WndProc of the object kept in the window.
    static LRESULT CALLBACK StaticWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);
    // False for a private command (a WM_APP message, a WM_COMMAND without a control) that this
    // process did not record: another program's, which the window drops.
    bool TakesCommand(UINT message, WPARAM wParam, LPARAM lParam);

    // The DPI of the window (of the system without one); 96 when unknown.
    static int WindowDpi(HWND window);

    // The text to show for an English error of the hook-host connection, in the current language.
    static std::wstring HostErrorText(const std::wstring& error);

    // Showing and hiding; a floating window is minimised instead of hidden. While a modal box of
    // the menu's own is open, Show brings that box to the front with the window and is true when
    // the box became the foreground window.
    bool Show();
    void Hide();
    // The line of the last show ("shown front=..."), kept until the show is on the screen or the
    // window hides: a write to the log on the way would keep the show waiting. Nothing when written.
    void WriteShownLine();
    // The modal box or dialog open over the window (its last active pop-up while the window is
    // disabled), or null when there is none.
    static HWND OpenModalBox(HWND window);
    // WM_APP+0x28: the hook host's requests that the pipe reader queued, each handled in turn.
    void OnHostWake();
    // One request of the hook host: shows, hides or answers. posted is the tick count when the
    // reader queued it, which the host's wait for the answer counts from.
    void OnHookRequest(WPARAM code, LPARAM value, DWORD posted);
    // Reconnects to the hook host, at most once in 60 s.
    void HostWatchdog();
    void ClearSearchText();
    // Theme, layout and colours applied again to everything in the window, then repainted.
    void RefreshAppearance();
    // When a background follows the taskbar, reads its colour again after delay milliseconds (the
    // menu hidden, Windows' colours or the wallpaper changed) and refreshes the window if it changed.
    void ScheduleAppearanceRefresh(UINT delay);
    void OnAppearanceTimer();
    // WM_SETTINGCHANGE's part for the colours and the wallpaper.
    void OnColourSettingChange(WPARAM wParam, const wchar_t* area);
    // Topmost when On top is set, or for the menu while it is not pinned.
    void ApplyZOrder();
    static bool WantsTopmost(bool floating);

    // Placement of the live window.
    void FollowStartButton();
    void SavePlace();
    bool SameScreenLayout() const;
    void OnScreensChanged();
    // A window without a saved place is sized once to its programs as soon as they are read.
    void FitFirstStart();
    // A window with a saved place is widened once, as soon as the programs are read, where it is too
    // narrow for their columns in the language shown; a wider one keeps its width.
    void FitWidthToPrograms();
    void ToggleOnTop();
    void TogglePin();
    void ApplyLayout();
    void UpdateTooltipRects(const MainLayout& layout);

    // Moving and resizing by the frame or a free area.
    void BeginMove(int kind);
    void MoveStep();
    void EndMove(bool cancel);

    // The layout of the window as it is now.
    MainLayout GetLayout() const;
    // The hit kind at a client point, and the control drawn hot (index: the footer button).
    int HitAt(POINT point) const;
    void SetHover(int kind, int index);
    int FooterButtonIndex(POINT point) const;
    // Runs the control of a hit kind; false when the kind is no control.
    bool ClickControl(int kind, int index);
    // Whether a hit kind is a control that a click runs (the bottom panel's entries go their own way).
    static bool IsClickControl(int kind);
    // A footer button's right-click menu, or the lock or power button's timer; false when the point is on
    // none of them.
    bool FooterRightClick(POINT point);

    // Power and session actions: asked first where the action asks, then run with the menu
    // hidden; a restart or shut down refused because others are signed in asks again through
    // MsgRunPowerForced.
    void RunPower(int action, bool bootOptions);
    void RunPowerForced(int action, bool bootOptions);
    bool DoPowerAction(int action, bool bootOptions, bool forced);
    void FooterButtonMenu(int index, POINT screenPoint);
    // Whether locking is offered, from a fresh record; the lock button is repainted on a change.
    void RefreshLockAvailable();
    // The menu or window of a title-band control; the Settings label opens the settings window.
    void OpenBandMenu(int kind);
    // The pop-up menu of a title-band control (13 File, 16 the add button, 18 Power, any other
    // kind but 11 Help); null for the Settings label (11) or when Windows gives no menu.
    static HMENU BuildMenu(int kind);
    // Runs a command of the title band's menus (ids in BandMenus.h); unknown ids do nothing.
    // shift matters only for the power actions (Restart: to the start-up options).
    void OnCommand(int id, bool shift);
    // WM_MENUSELECT and WM_EXITMENULOOP: the tip beside the open Power menu's Restart item.
    void OnMenuSelect(HMENU menu, UINT itemId, UINT flags);
    // Where that tip goes for the item's screen rectangle and the work area of its monitor.
    static POINT RestartTipPlace(const RECT& item, const RECT& work, int tipWidth, int dpi);
    // Windows' account settings for the user tile; false after telling the user why not.
    bool OpenAccountSettings();
    // The About box's text: the release line, a blank line and the maker's contact lines.
    static std::wstring AboutText();
    // The settings file: exported to a file the user picks, or restored from one by merging or
    // overwriting, the program restarting after a restore.
    void ExportSettings();
    void RestoreSettings(bool merge);
    // Runs the settings window (page 1: the focus on the Widgets background box) and refreshes
    // what it changed.
    void OpenSettings(int page);
    // Starts a new copy of the program and closes this one; false after telling the user why not.
    bool Restart(const std::wstring& reason);
    // In the copy a restore or merge restarted (parent: the process that started this one): says
    // from which file the settings came and where those of before are kept, once. True when told.
    bool TellRestored(DWORD parent);

    // Splitter drags: the line follows the mouse, the release stores the new size.
    void BeginSplitterDrag(int kind);
    void SplitterStep();
    void EndSplitterDrag(bool cancel);
    void DrawDragLine(const RECT& rect, bool vertical);

    // Painting.
    void Paint(HDC dc);
    void PaintContent(HDC dc, const Palette& palette);
    void PaintSplitters(HDC dc, const MainLayout& layout, const Palette& palette);
    void PaintResizeMarks(HDC dc, int width, int height, const Palette& palette);
    void PaintCornerLines(HDC dc, int corner, const Palette& palette);
    void PaintUserRow(HDC dc, const MainLayout& layout, const Palette& palette);
    void PaintFooter(HDC dc, const MainLayout& layout, const Palette& palette);
    void DrawHotBackground(HDC dc, const RECT& rect, const Palette& palette);
    void DrawBandLabel(HDC dc, const RECT& rect, const wchar_t* text, bool hot, bool withArrow, const Palette& palette);
    void DrawIconButton(HDC dc, const RECT& rect, wchar_t glyph, bool hot, bool disabled, const Palette& palette);
    void DrawTickControl(HDC dc, const RECT& control, const RECT& box, const wchar_t* text, bool ticked, bool hot,
                         const Palette& palette);

    // Pin and On top of the menu (Menu key) and of the floating window (Float key).
    static bool IsOnTop(bool floating);
    [[nodiscard]] static bool SaveOnTop(bool floating, bool on);
    // Pin as saved; absent or unreadable: the floating flag itself.
    static bool IsPinned(bool floating);
    [[nodiscard]] static bool ReadPin(bool floating, bool& value);
    [[nodiscard]] static bool SavePin(bool floating, bool on);
    // True when deleted or already absent.
    [[nodiscard]] static bool ForgetPin(bool floating);

    // Private messages and timers of the window.
    static constexpr UINT MsgHideUnlessPinned = PlvLaunch::MsgHideUnlessPinned;
    static constexpr UINT MsgRunPowerForced = WM_APP + 0x21;
    static constexpr UINT MsgWidgetsChanged = WM_APP + 0x22;
    static constexpr UINT MsgWidgetClicked = WM_APP + 0x23;
    static constexpr UINT MsgOpenAppearance = WM_APP + 0x24;
    static constexpr UINT MsgBottomPanelDrop = WM_APP + 0x19;
    static constexpr UINT MsgNewCollectionFromDrop = WM_APP + 0x1A;
    static constexpr UINT MsgUndoLastMove = WM_APP + 0x1B;
    static constexpr UINT MsgStripDrop = WM_APP + 0x1E;
    static constexpr UINT MsgScreensChanged = WM_APP + 0x25;
    static constexpr UINT MsgStartDrag = WM_APP + 0x26;
    static constexpr UINT MsgHostRequest = WM_APP + 0x28;
    static constexpr UINT MsgAppearanceChanged = WM_APP + 0x32;
    // The user's picture decoded off the UI thread waits for the window (PlvUserTile::TileBitmap). No payload.
    static constexpr UINT MsgPicturesDecoded = WM_APP + 0x33;
    // The backgrounds' pictures decoded on their worker: a PlvBackgrounds::DecodedPictures payload.
    static constexpr UINT MsgBackgroundsDecoded = WM_APP + 0x34;
    static constexpr UINT_PTR TimerFollowStart = 22279;
    static constexpr UINT FollowStartMs = 1000;
    static constexpr UINT_PTR TimerHostWatchdog = 22273;
    static constexpr UINT_PTR TimerAppearance = 22280;
    // One shot, right after an activation: the focus handed to the search edit once more from a
    // message of its own (see the activation in MainWindowProc.cpp).
    static constexpr UINT_PTR TimerRenewFocus = 22282;
    // The scrolling name of the hovered bottom panel entry.
    static constexpr UINT_PTR TimerNameScroll = 22281;
    // One shot after a show: its log line, written once the show is on the screen.
    static constexpr UINT_PTR TimerShownLine = 22283;

    HWND hwnd = nullptr;
    bool floating = true;
    bool exiting = false;
    DWORD hostConnectTick = 0;
    // Whether the last show came in front (1) or not (0), its line not yet written; -1 when none.
    int shownLine = -1;
    bool placeFrozen = false;
    std::wstring screenLayout;
    bool attachedToStart = false;
    // The band ApplyZOrder last put the window in, which it keeps while hidden: -1 none yet, 0
    // among the others, 1 topmost.
    int zOrderBand = -1;
    bool placingWindow = false;
    int dpi = 96;
    int leftWidthUser = -1;
    int recentWidthUser = -1;
    int widgetsHeightUser = -1;
    int rightColumnWidth = 0;
    int hoverCorner = 0;
    int hoverKind = 0;
    int openMenuKind = 0;
    int hoverIndex = -1;
    int menuFooterIndex = -1;
    // The power action (1-9) whose Power menu item was released with the right button; its
    // timer dialog opens once the menu has closed. 0: none.
    int timerPick = 0;
    // The Power menu while it is open, and the tip kept beside its Restart item.
    HMENU powerMenu = nullptr;
    HWND powerMenuTip = nullptr;
    bool fitPending = false;
    bool widthPending = false;
    bool trackingMouse = false;
    // The control the left button went down on (the system's press), run when it comes up over it.
    int pressedKind = 0;
    int pressedIndex = -1;
    bool moving = false;
    int moveKind = 0;
    POINT moveStartCursor{};
    RECT moveStartRect{};
    bool splitterDrag = false;
    int splitterKind = 0;
    POINT splitterStart{};
    MainLayout dragBaseLayout;
    MainLayout dragLayout;
    MainLayout::Inputs dragInputs;
    std::wstring currentPlace;
    HBRUSH editBrush = nullptr;
    COLORREF editBrushColour = 0;
    HBITMAP userPicture = nullptr;
    int userPictureSize = 0;
    COLORREF userPictureColour = 0;
    HWND tooltips = nullptr;
    // The bottom panel as last read from the store (see MainBottom.h), and how many of its
    // entries' tooltips are registered.
    PlvTabs::Model bottom;
    int bottomTipCount = 0;
    static constexpr int BottomTipFirstId = 1000;
    // Footer buttons whose labels are cut short show the whole label: how many tips are registered.
    int footerTipCount = 0;
    static constexpr int FooterTipFirstId = 900;
    // Registers tips of ids from firstId on, one per rectangle with its text (an empty rectangle
    // gets none), after taking away the count registered before; the new count.
    int ReplaceTips(int firstId, int count, const std::vector<std::pair<RECT, std::wstring>>& tips);
    bool lockAvailable = true;
    PlvSearch::SearchBox searchBox;
    // Set only while Enter runs a regular expression (SetMatch calls the runner synchronously).
    bool regexRunRequested = false;
    // The results show the current regular expression run: the next Enter starts a result.
    bool regexShown = false;
    static constexpr int SearchModeId = 6201;
    static constexpr int SearchHistoryId = 6202;

    // The search box: created once with the window, placed in the search rectangle, given the
    // font, theme and cue again after a change of theme, font size or DPI.
    void CreateSearch(HINSTANCE instance);
    void PlaceSearchBox(const MainLayout& layout);
    void RefreshSearchTheme();
    // The names the box's text is matched against: every entry of the programs.
    static std::vector<std::wstring> SearchCandidates();
    // After every search of the box's text: the results shown or hidden.
    void RunSearch();
    // The same text searched again over changed lists; a regular expression shown stays run.
    void ReapplySearch();
    // The main window's subclass of the search edit (installed after the box's own).
    static LRESULT CALLBACK SearchEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                           DWORD_PTR refData);
    // The keys of the search zone (Enter, Esc, the page and arrow keys); true when taken.
    bool SearchEditKey(UINT key);
    // A WM_COMMAND of a child, offered to the search box first; true when taken.
    bool OnSearchCommand(int controlId, int code);
    // The brush and colours of the search box's controls; null for any other control.
    HBRUSH SearchColours(HDC dc, HWND control);
    // After a start from the search: the text into the history, then cleared unless kept.
    void OnSearchStarted(bool keepText);
    // The hide that a start asks for comes before its remember message: remember first.
    void RememberBeforeHide();
    int keyZone = 0;
    int zoneItems[9]{};
    bool swallowNextChar = false;
    bool swallowKeyMenu = false;

    // The keyboard zones: the search box's edit offers every message to ZoneKey first (true:
    // taken), and a keyboard context menu to ZoneContextMenu (false: the edit's own menu).
    bool ZoneKey(UINT message, WPARAM key);
    bool ZoneContextMenu();
    void SetKeyZone(int zone, int item);
    int ZoneItemCount(int zone) const;
    void ActivateZoneItem(bool ctrlHeld);
    // The title band's controls in keyboard order (hit kinds); Lock only while it is available.
    std::vector<int> TopButtons() const;
    static std::vector<int> TopButtonsFor(bool lockAvailable);
    // A click on a control moves the zone to it; true when the caller should run the control.
    bool FocusClickedControl(int kind, int index);
    void CycleSearchMode(int step);
    // The zone Tab (Shift+Tab: backwards) reaches, skipping zones without items.
    using ZoneCounts = std::array<int, 9>;
    ZoneCounts CurrentZoneCounts() const;
    static int NextZone(int zone, bool backwards, const ZoneCounts& counts);
    // The focus frame: where it goes (empty: none) and its drawing, width pixels scaled.
    RECT FocusFrameRect(const MainLayout& layout) const;
    void DrawFocusFrame(HDC dc, const MainLayout& layout);
    static int FocusFrameWidth(int dpi);
    static void DrawFocusFrameAt(HDC dc, const RECT& rect, int dpi, COLORREF colour);
    bool inLayout = false;

    // Placement without a window: the saved place per screen layout, the start rectangle next
    // to the Start button, and the user's panel sizes.
    // The key of the mode's place under the current screen layout.
    static std::wstring PlaceKey(bool floating);
    // Left, Top, Width, Height all saved, both sizes at least 100, the centre on a monitor.
    [[nodiscard]] static bool ReadSavedPlace(bool floating, RECT& rect,
                                             const PlvScreen::Desktop& desktop = PlvScreen::SystemDesktop());
    // The rectangle to open with; found (may be null) = the saved place was used.
    static RECT StartRect(bool floating, bool* found,
                          const PlvScreen::Desktop& desktop = PlvScreen::SystemDesktop());
    // A width x height rectangle next to the Start button on that monitor.
    static void PlaceOnMonitor(RECT& rect, HMONITOR monitor, int width, int height,
                               const PlvScreen::Desktop& desktop = PlvScreen::SystemDesktop());
    static bool IsAttachedToStart(bool floating, const PlvScreen::Desktop& desktop = PlvScreen::SystemDesktop());
    // The stored 96-DPI size when present and at most 30000.
    [[nodiscard]] static bool ReadLeftWidthUser(bool floating, unsigned& value);
    [[nodiscard]] static bool ReadRecentWidthUser(bool floating, unsigned& value);
    [[nodiscard]] static bool ReadWidgetsHeightUser(bool floating, unsigned& value);
    // Deletes LeftWidthUser of both modes under every screen layout; false when a delete failed.
    [[nodiscard]] static bool ForgetLeftWidth();

    // The right column: whether it stands (recent programs or widgets on the right), the recent
    // programs' natural width in it, and the window widened or narrowed by its change from the
    // width old (pixels; 0 or less: none) so that the middle keeps its width.
    static bool HasRightColumn();
    static int RecentColumnWidth(int dpi);
    void FitRightColumn(int old);
    // After an action of the user's that made a pane or the footer need more room: the window
    // grows, within the work area and keeping its place at the Start button, to the smallest width
    // at which every footer button is placed (when not even their glyphs alone were) and then to
    // the smallest height at which it draws every widget that any height within the work area
    // draws; its place is saved.
    void GrowForRoom();
    // The listed widgets the window cannot draw at any height within the work area, at the width
    // it keeps once it has followed what stands now (the right column coming or going, a locked
    // width): the room check an action asks before it is kept.
    std::vector<std::wstring> UndrawableWidgets(const RECT& workArea) const;
    // Whether a client size places every footer button and draws every widget that the window
    // draws at that width with the work area's height.
    bool HoldsAllAt(int width, int height, const RECT& workArea) const;
    // The width the right column will have once the window follows what stands now (0: none), the
    // window given the locked width, and the client width the window will have.
    int RightColumnWidthToCome() const;
    RECT LockedWidthRect(const RECT& window, const RECT& client, const RECT& workArea) const;
    int ClientWidthToCome(const RECT& window, const RECT& client, const RECT& workArea) const;
    struct RoomProbe;
    // What a right column of width pixels takes of the window with its splitter (0 for none).
    static int RightColumnSpan(int width, int dpi);
    // The window rectangle once the right column's span went from oldSpan to newSpan: the width
    // changed by the difference, within the work area's width and at least 240 px scaled, the
    // right edge pulled back into the work area.
    static RECT RightColumnFit(const RECT& window, const RECT& workArea, int oldSpan, int newSpan, int dpi);
    // The window given a new width: within the work area's width and at least 240 px scaled, its
    // left edge kept unless that pushes the right edge out of the work area.
    static RECT ResizedInWorkArea(const RECT& window, const RECT& workArea, int width, int dpi);
    // With the width locked, the window's width follows the programs list's one column.
    void FollowProgramsWidth();

    // Frame drags: the zone 1-8 under a client point (0 inside), and the window rectangle for
    // the cursor when zone kind (0 = move) is dragged from startCursor.
    static int FrameHit(POINT point, int width, int height, int dpi);
    static RECT DragRect(int kind, const RECT& start, POINT startCursor, POINT cursor, int dpi,
                         const PlvScreen::Desktop& desktop = PlvScreen::SystemDesktop());

    // What lies under a client point: the frame's resize zones first, then the controls drawn
    // into the window (0: nothing, a press there moves the window).
    enum HitKind {
        HitNothing = 0,
        HitTopLeft = 1,
        HitTopRight = 2,
        HitBottomLeft = 3,
        HitBottomRight = 4,
        HitLeft = 5,
        HitRight = 6,
        HitTop = 7,
        HitBottom = 8,
        HitLeftSplitter = 9,
        HitSettings = 11,
        HitHelp = 12,
        HitFile = 13,
        HitBottomEntry = 14,
        HitBottomPlus = 15,
        HitAddButton = 16,
        HitLockButton = 17,
        HitPowerButton = 18,
        HitPin = 19,
        HitUserTile = 20,
        HitRightSplitter = 21,
        HitFooterButton = 22,
        HitOnTop = 23,
        HitWidgetsSplitter = 24,
    };
    static int HitTest(POINT point, const MainLayout& layout, int width, int height, int dpi);
    // The layout while splitter kind (9, 21 or 24) is dragged by dx, dy from the start layout;
    // any other kind gives the start layout.
    static MainLayout SplitterLayout(int kind, const MainLayout& start, int dx, int dy, int width, int height,
                                     int dpi, const std::vector<std::wstring>* slotTexts);
    // The same with the stores' inputs already read (their slot texts are the bottom panel's).
    static MainLayout SplitterLayout(int kind, const MainLayout& start, int dx, int dy, int width, int height,
                                     int dpi, const MainLayout::Inputs& inputs);

    // The start applies the saved backgrounds; a picture among them is decoded on the pictures'
    // worker, as every later one is, so that the window answers meanwhile (painted in the plain colour
    // until it comes).
    void StartBackgrounds();
    // The pictures the worker posted become the backgrounds, and the window is drawn over them.
    void TakeDecodedBackgrounds(LPARAM lParam);

private:
    // Connects to the hook host and says "ready"; false with an English error when it cannot.
    bool ConnectHookHost(std::wstring& error);
    // What an answer to the host names as the window that takes the keys typed since its request,
    // the menu shown: its open box, or else the window.
    uint32_t TakesTheKeys() const;
    // Menu mode at creation: connected, or the user told why not and the window destroyed.
    bool ConnectAtCreation();
    // The widgets' live updates follow whether the menu is seen.
    void MenuShownChanged(bool shown);
    // The keyboard goes to the search box of a menu just shown.
    void FocusSearch();
    // While hidden, each tick of the Start-button timer: what the next show needs of the Start
    // button is looked up and the window moved to its place now, not when the user waits.
    void PrepareShow();
    void OnDpiChanged(const RECT* suggested);
    void OnActivateApp(bool active, DWORD threadId);
    void OnMouseMove(POINT point);
    void OnLeftButtonDown(POINT point);
    void OnLeftButtonUp(POINT point);
    void OnRightButtonUp(POINT point);
    void SetHoverCorner(int corner);
    void Destroyed();
};
