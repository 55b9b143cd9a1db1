#pragma once
// What the program does when started with "-setup": the installer's and uninstaller's actions
// (the product's shortcuts, start at log-on, shortcuts following a moved program folder) and the
// elevated copy that makes a folder or shortcut in a Programs folder the menu may not write to.
// Each run performs one action, appends it to setup.log and exits with 0 done, 1 failed, 2 unknown
// action or wrong arguments. The settings window's start-at-log-on and language operations live
// here too, since they share the Run value and its checks.
#include <windows.h>

#include <shtypes.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace PlvSetup {

// The product's link names, the same in every folder, and the text of every link it makes.
inline constexpr const wchar_t* LinkName = L"TAVIK Start Menu.lnk";
inline constexpr const wchar_t* WindowLinkName = L"TAVIK Start Menu (window).lnk";
inline constexpr const wchar_t* UninstallLinkName = L"Uninstall TAVIK Start Menu.lnk";
inline constexpr const wchar_t* LinkDescription = L"TAVIK Start Menu";
// Start at log-on: this value under the Run key of HKEY_CURRENT_USER.
inline constexpr const wchar_t* RunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const wchar_t* RunValue = L"TAVIK Start Menu";

// One link file as read, and how it differs from the standard link to the program.
struct LinkFields {
    std::wstring path;
    std::wstring target;
    std::wstring arguments;
    std::wstring workFolder;
    std::wstring iconPath;
    int iconIndex = 0;
    int showCommand = SW_SHOWNORMAL;
    WORD hotkey = 0;
    bool runAsAdmin = false;  // SLDF_RUNAS_USER
    bool standard = false;
    std::wstring differences; // "target,args,workdir,show,hotkey,runas,icon" as found; empty when standard
    bool onView = false;      // the desktop's view shows it
    POINT position = {};      // where, when onView
};

// One item of the desktop's view.
struct ViewItem {
    std::wstring path; // parsing path
    POINT position = {};
};

// The desktop's folder view, reached through the shell. Windows' own is COM; tests use a fake,
// since under Wine the view exists but has no window, no item list and no spacing.
class DesktopView {
public:
    virtual ~DesktopView() = default;
    virtual bool AutoArrange() = 0;
    // The icon spacing; 0,0 when the view does not tell.
    virtual SIZE Spacing() = 0;
    // The view window's client rectangle; all zero without a window.
    virtual RECT Bounds() = 0;
    // Every item whose position the view gives.
    virtual std::vector<ViewItem> Items() = 0;
    // Positions the item with that path at the cell: false when the view does not show it (yet).
    // placed: the result of the positioning call; at: the position read back afterwards.
    virtual bool PlaceItem(const std::wstring& path, POINT cell, HRESULT& placed, POINT& at) = 0;
};

// What the action "desktop" found: the desktop links to the program and the desktop's view.
struct DesktopScan {
    std::vector<LinkFields> links; // both desktops, sorted by link file name
    bool standardExists = false;
    std::wstring newLinkPath;      // where a new link would go; empty when none is to be made
    int anchor = -1;               // the first link that is not standard
    bool viewFound = false;
    bool autoArrange = false;
    SIZE spacing = {};
    bool cellFound = false;
    POINT cell = {};
};

// The whole -setup run: argument count and arguments after "-setup"; the exit code.
int Run(int count, wchar_t** arguments);
// One action (its word first); its lines are appended to messages. 0 done, 1 failed, 2 unknown.
int RunAction(const std::wstring& executable, const std::vector<std::wstring>& arguments,
              std::vector<std::wstring>& messages);

bool DesktopLink(const std::wstring& executable, std::vector<std::wstring>& messages);
bool MakeMenuFolder(const std::wstring& executable, const std::wstring& uninstaller,
                    std::vector<std::wstring>& messages);
bool SetAutostart(const std::wstring& executable, bool on, std::vector<std::wstring>& messages);
bool RemoveLinks(const std::wstring& executable, std::vector<std::wstring>& messages);
bool RelinkMoved(const std::wstring& executable, const std::wstring& previous, std::vector<std::wstring>& messages);
// Start at log-on names this executable (its path unquoted, in any case).
bool IsAutostartFor(const std::wstring& executable);

// The settings window's operations, for this executable.
bool IsAutostartOn();
// No log is written; false when the registry refused.
bool SetAutostartFromSettings(bool on);
// Saves the language (-1: as Windows) and asks whether to restart into it: 0 nothing more to do,
// 1 not saved, 2 restart wanted.
int ChooseLanguage(HWND owner, int index);
// The same three under the names the settings window's pages use; SetStartAtLogon is true only
// when the log-on start was written.
bool StartsAtLogon();
[[nodiscard]] bool SetStartAtLogon(bool on);
int ApplyLanguageChoice(HWND owner, int language);

DesktopScan ScanDesktop(const std::wstring& executable, bool withView);
// Needs COM. False, with the fields as they were, when the file is no link Windows can load.
bool ReadLinkFields(const std::wstring& path, LinkFields& fields);
void ClassifyLink(LinkFields& fields, const std::wstring& executable);
// Replaces an existing file of that name. The working folder is the target's folder.
bool CreateLink(const std::wstring& path, const std::wstring& target, const std::wstring& arguments,
                const std::wstring& description);
void RelinkFolder(const std::wstring& folder, const std::wstring& oldFolder, const std::wstring& newFolder,
                  std::vector<std::wstring>& messages);
// Re-points a link whose target lies in the old folder, when the same file exists in the new one.
bool RelinkLink(const std::wstring& path, const std::wstring& oldFolder, const std::wstring& newFolder);
// The path moved into the new folder; empty when it is not in the old folder (nor is it) or the
// old folder is a drive's root.
std::wstring MapIntoFolder(const std::wstring& path, const std::wstring& oldFolder, const std::wstring& newFolder);

// The desktop's view; null when the shell gives none. Tests put a fake finder in place (null
// restores Windows' own).
std::unique_ptr<DesktopView> FindDesktopView();
void SetDesktopViewFinder(std::function<std::unique_ptr<DesktopView>()> finder);
// The nearest free place beside the anchor, spacing by spacing, inside the rectangle: below,
// above, right, left, then the diagonals, then outward.
bool FindFreeCell(const std::vector<ViewItem>& items, POINT anchor, SIZE spacing, const RECT& rectangle,
                  POINT& cell);

// The all-users Start menu's "TAVIK Start Menu" folder; empty when Windows gives no such folder.
std::wstring MenuFolderPath();
std::wstring KnownFolderPath(REFKNOWNFOLDERID id);
// Absolute, without trailing slashes but for a drive's root ("C:" too is read as "C:\").
std::wstring FullPath(const std::wstring& path);
bool SamePath(const std::wstring& a, const std::wstring& b);
std::wstring FileNameOf(const std::wstring& path);
// Formats like swprintf (strings as %ls) into at most 2047 characters.
std::wstring FormatText(const wchar_t* format, ...);
std::string ToUtf8(const std::wstring& text);

} // namespace PlvSetup
