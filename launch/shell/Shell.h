#pragma once
// Shortcut (.lnk) files and the shell's actions on files: reading links, the run-as choice and
// running as administrator or as the normal user, new folders and shortcuts in the Programs tree,
// Explorer at a file, the clipboard and the text of the last Windows error. Nothing here shows
// anything: failures come back as false with an error text in the current language.
#include <windows.h>

#include <shobjidl.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace PlvShell {

struct ShortcutInfo {
    bool ok = false;          // a .lnk file that Windows loaded
    std::wstring target;      // raw stored path, %VARIABLES% expanded; empty for a shell-item link
    std::wstring arguments;   // as stored
    std::wstring workFolder;  // %VARIABLES% expanded
    bool runAsAdmin = false;  // SLDF_RUNAS_USER
    uint16_t hotkey = 0;      // its own keyboard shortcut (IShellLinkW::GetHotkey), 0 for none
    bool givenUp = false;     // its bytes did not come in time (PlvFileReads): nothing else is set
};

// What an item's menu offers to run it as.
enum RunAsChoiceValue : int { RunAsNone = 0, RunAsAdmin = 1, RunAsNormal = 2 };

// Needs COM on the calling thread. Any failure gives ok false and every field empty. The file's bytes
// come through a bounded reader of PlvFileReads, a device name's through its literal path, and the
// shell's parser reads them from memory, so that neither waits on a file that does not answer.
ShortcutInfo ReadShortcut(std::wstring_view path);
// The shortcut loaded the same way, for what ShortcutInfo does not hold (its property store): true with
// a reference in *link for the caller to release; givenUp (optional) tells that its bytes did not come
// in time.
[[nodiscard]] bool LoadShortcut(std::wstring_view path, IShellLinkW** link, bool* givenUp = nullptr);
// The most bytes of a shortcut that are read: more than any shortcut Windows writes.
inline constexpr size_t MostShortcutBytes = 1 << 20;
// "The file "%1" did not answer in time and was left alone." for a file whose read was given up.
std::wstring GivenUpText(const std::wstring& path);
// "%1 was not started: Windows takes the name of "%2" for a device." for a file that is no shortcut
// (or an unreadable one) under a device's name (PlvFileReads::NamesDevice), which the shell would open
// as the device.
std::wstring DeviceNameText(const std::wstring& name, const std::wstring& path);

// The shortcuts a start of the path would go through: the path, then each shortcut's target
// while that is a shortcut too. True when the chain leads back to a shortcut already in it (the
// shortcut met again ends the chain), which Windows' shell would follow without end, or runs
// past MaxShortcutChain shortcuts, which no real start does. Needs COM on the calling thread. givenUp
// (optional) names the shortcut of the chain whose read was given up (the chain ends there: false).
inline constexpr size_t MaxShortcutChain = 32;
bool ShortcutLoop(const std::wstring& path, std::vector<std::wstring>& chain, std::wstring* givenUp = nullptr);
// "%1 was not started: its shortcut leads back to itself." with the chain, one shortcut a line.
std::wstring ShortcutLoopText(const std::wstring& name, const std::vector<std::wstring>& chain);

// %VARIABLES% expanded; a text without "%" or one that cannot be expanded comes back unchanged.
std::wstring ExpandVariables(const std::wstring& text);

// A shortcut's target (else the path itself), in double quotes when it holds a blank.
std::wstring QuotedTarget(const std::wstring& path);

// The folder part of a row's path; for a path without one (empty, an Apps-folder name, a "::"
// path, no backslash at index 2 or later) the folder joined with the name, empty without folder.
std::wstring ParentFolderOr(const std::wstring& path, const std::wstring& folder, const std::wstring& name);

// The folder, a backslash and the name; the folder alone for an empty name.
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);

// The text of this thread's last Windows error, or "error N" when Windows has none; a subject given
// takes the place of the "%1" by which the system's text names its file.
std::wstring LastErrorText(const std::wstring& subject = {});
// The same for a given error number.
std::wstring ErrorText(DWORD code, const std::wstring& subject = {});

// Makes the folder and its missing parents. An existing folder is success and leaves the error
// text untouched.
bool MakeFolders(const std::wstring& folder, std::wstring& error);

// An .exe on a fixed drive whose manifest asks for requireAdministrator (no code of it runs).
bool RequiresAdministrator(const std::wstring& path);

// 0 none, 1 administrator offered, 2 the normal user offered (the program asks for admin).
int RunAsChoice(const std::wstring& path, bool isFolder);

// Mode 1 runs as administrator, mode 2 at the user's level ("__COMPAT_LAYER" = "RunAsInvoker"
// for this one start). A declined elevation prompt gives false with an empty error text. A shortcut
// named like a device starts its target, a shortcut whose read was given up nothing (its text).
bool RunAs(HWND owner, const std::wstring& path, int mode, std::wstring& error);

// A new folder named name inside folder. accessDenied (optional) tells that Windows refused.
bool NewFolder(const std::wstring& folder, const std::wstring& name, std::wstring& made, std::wstring& error,
               bool* accessDenied = nullptr);
// A new shortcut to file inside folder, named after the file; never overwrites a shortcut.
bool NewShortcut(const std::wstring& folder, const std::wstring& file, std::wstring& made, std::wstring& error,
                 bool* accessDenied = nullptr);

// The folder normalised (".." and "." parts resolved, "/" read as "\", no trailing backslash)
// when it is one of the two Programs roots or lies inside one; false for any other folder. The
// only gate through which new folders and shortcuts made from outside input reach the disk.
bool ProgramsFolderFor(const std::wstring& folder, const std::wstring& userRoot, const std::wstring& commonRoot,
                       std::wstring& normalised);
// The same against the known Programs folders of this user and of all users, with the text that
// refuses the new folder (isFolder, its name) or shortcut (its file) when it lies elsewhere. An
// empty folder passes as it is, for NewFolder and NewShortcut to tell that no root exists.
bool CheckProgramsFolder(bool isFolder, const std::wstring& folder, const std::wstring& nameOrFile,
                         std::wstring& normalised, std::wstring& error);

// Runs "-setup newfolder|newshortcut" of this program elevated and waits up to 60 s for it.
bool RunElevatedSetup(HWND owner, bool isFolder, const std::wstring& folder, const std::wstring& nameOrFile,
                      std::wstring& error);

// Explorer opens the folder of the path with the item selected.
bool OpenFileLocation(const std::wstring& path, std::wstring& error);

// A UNC path, or a drive that is not fixed (removable, remote, CD, RAM disk, unknown, none).
bool IsNetworkOrRemovable(const std::wstring& path);

// A shortcut whose file-system target exists, or lies on a network or removable drive.
bool HasTargetFile(const std::wstring& path);

// The clipboard opened for the owner. Another program (a clipboard manager, a reader of what was just
// copied) may hold it for a moment: a copy or paste the user asked for tries again for a short while
// rather than do nothing. Close it with CloseClipboard.
bool OpenClipboardSoon(HWND owner);
// The text as CF_UNICODETEXT; false when the clipboard could not be opened or set.
bool CopyToClipboard(HWND owner, const std::wstring& text);

// The program extensions that can run as administrator or as the normal user.
bool IsProgramExtension(const std::wstring& path);

} // namespace PlvShell
