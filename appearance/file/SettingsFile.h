#pragma once
// The settings file: a UTF-8 text copy of the program's settings scope (the values under its key
// that export, restore and merge carry), its reading and writing, the collection of the scope
// from the registry and its writing back, the automatic backup, the restore with its roll-back,
// and the file pickers of the settings commands.
#include "base/Screen.h"

#include <windows.h>

#include <shobjidl.h>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace PlvSettingsFile {

// One registry value of the scope. key is relative to the program's key ("" = the key itself).
struct SettingValue {
    std::wstring key;
    std::wstring name;
    uint32_t type = REG_SZ; // REG_DWORD, REG_SZ or REG_MULTI_SZ
    uint32_t dword = 0;
    std::wstring text;
    std::vector<std::wstring> list;
};
// Same type and data (case counts); key and name are not compared.
bool SameData(const SettingValue& a, const SettingValue& b);

// The scope: which keys and values a settings file carries. Key tests ignore case.
bool IsCollectionKey(const std::wstring& key);  // Groups\g<digits>
bool IsGroupKey(const std::wstring& key);       // Programs\Groups\<digits>
bool IsExtraKey(const std::wstring& key);       // Programs\Extra\<digits>
bool IsArrangementKey(const std::wstring& key); // Programs\Arrangements\<digits>
bool IsWidgetKey(const std::wstring& key);      // Widgets, Widgets\w<digits>
bool InScope(const std::wstring& key, const std::wstring& name);
// The known keys, in the order of collection and deletion.
const std::vector<std::wstring>& KnownKeys();

// "%" TAB LF CR always as %XX; in a name also "=" and a leading "[".
std::wstring Escape(const std::wstring& text, bool isName);
// Turns %XX into its character. With items, "%00" ends an item (the field always gives at least
// one); without, "%00" is refused. False on a malformed escape.
[[nodiscard]] bool Unescape(const std::wstring& field, std::wstring& text, std::vector<std::wstring>* items = nullptr);

// The whole text of a settings file for the values, in their order.
std::wstring Format(const std::vector<SettingValue>& values);
// Reads a settings file's text: the in-scope values in file order and "key\name" of each value
// outside the scope. False with the error text (translated) at the first fault; a text whose
// last line has no line end is refused as cut off.
[[nodiscard]] bool Parse(const std::wstring& text, std::vector<SettingValue>& values, std::vector<std::wstring>& skipped,
                         std::wstring& error);

// A widget list that puts more widgets on one side than a pane can ever show is refused (restore and
// merge take the file's last list): false with the error, which gives that side's count and the bound.
[[nodiscard]] bool WidgetsFit(const std::vector<SettingValue>& values, std::wstring& error);
// The same for a count of widgets on a side (0 left, 1 right).
[[nodiscard]] bool WidgetsFit(size_t count, int side, std::wstring& error);

// "key\name" of each value that the values give more than once (key and name ignoring case), once
// each, in the order their second one comes; restore and merge take the last.
std::vector<std::wstring> GivenTwice(const std::vector<SettingValue>& values);

// The file's text, with or without a byte order mark; at most 16 MiB.
[[nodiscard]] bool ReadFile(const std::wstring& path, std::wstring& text, std::wstring& error);
// Writes the text with a byte order mark beside the path (".tmp") and moves it into place; no
// ".tmp" is left after a failure. replace false never replaces an existing file: the move then
// fails with ERROR_ALREADY_EXISTS in lastError (optional).
[[nodiscard]] bool WriteUtf8File(const std::wstring& text, const std::wstring& path, std::wstring& error,
                                 bool replace = true, DWORD* lastError = nullptr);

// The registry side. Every path is under HKEY_CURRENT_USER.
std::wstring FullKey(const std::wstring& key);
// The whole scope as it stands, in the fixed order: the program key, the known keys, the
// collections, groups, extras and arrangements, the group order, the widgets and the places.
std::vector<SettingValue> Collect();
// The in-scope values of one key (not its subkeys) that a settings file can hold.
void CollectKey(const std::wstring& key, std::vector<SettingValue>& values);
[[nodiscard]] bool WriteValue(const SettingValue& value);
// Deletes the scope; a missing key or value is no failure.
void DeleteKnownKeys();
[[nodiscard]] bool Export(const std::wstring& path, std::wstring& error);

// A value of the scope's keys that a settings file cannot hold (binary data, a 64-bit number, a
// short DWORD), kept as stored so that a restore does not lose it.
struct RawValue {
    std::wstring key;
    std::wstring name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};
std::vector<RawValue> CollectUnfileable();
[[nodiscard]] bool WriteRawValue(const RawValue& value);

// Tests refuse the registry's writes of values here, by key (relative) and name; null refuses
// nothing.
using RefuseWrite = bool (*)(const std::wstring& key, const std::wstring& name);
void SetRefuseWrite(RefuseWrite refuse);

// Writes the settings as they stand to a new BackupPath, never over an existing file (a name
// taken meanwhile moves on to the next number), then keeps only the newest BackupsKept backups.
// False with the write's error, or with error unchanged when there is no folder for backups;
// backupPath is set in every case.
[[nodiscard]] bool Backup(std::wstring& backupPath, std::wstring& error);
inline constexpr size_t BackupsKept = 10;
// Deletes the automatic backups in the folder past the newest count by last write time; the
// backup named kept is never deleted.
void PruneBackups(const std::wstring& folder, const std::wstring& kept, size_t count = BackupsKept);
// The user's own data folder of the program: LocalAppData\TAVIK\Pilvandor (not made here); empty
// without a local application data folder.
std::wstring LocalDataFolder();
// The path of a new automatic backup: LocalAppData\TAVIK\Pilvandor\Backups\PLV settings before
// restore <date time>.plvset, with " (2)", " (3)", ... when that name is taken; the folder is
// created. Empty without a local application data folder.
std::wstring BackupPath();
// Backs the settings up, replaces the scope by the file's values and, when the registry refuses
// one, puts the settings of before back. backupPath is set in every case.
[[nodiscard]] bool Restore(const std::vector<SettingValue>& values, std::wstring& backupPath, std::wstring& error);
// One change of the settings at a time for the user, across the processes and sessions that share
// the user's registry: a restore, a merge and the settings window's OK each hold it from reading
// the settings they plan from until their last write. A thread that holds it may take it again.
class ChangeLock {
public:
    ChangeLock() = default;
    ~ChangeLock() { Release(); }
    ChangeLock(const ChangeLock&) = delete;
    ChangeLock& operator=(const ChangeLock&) = delete;
    // Waits up to waitMs for another holder. Taken first here, it looks at the record of a change
    // under way: false when one still runs, or when one was cut off, whose settings of before are
    // then put back (what the caller read may be the state it left: the caller stops and the user
    // starts again). error is the text to show.
    [[nodiscard]] bool Take(DWORD waitMs, std::wstring& error);
    // The lock alone, without a look at the records; nested tells that this thread held it already.
    [[nodiscard]] bool Acquire(DWORD waitMs, std::wstring& error, bool& nested);
    void Release();

private:
    bool held_ = false;
};
// "Another change of the TAVIK Start Menu settings is under way; ...".
std::wstring ChangeUnderWayText();
// How long a command-line change waits for another change to end.
inline constexpr DWORD CommandChangeWaitMs = 60000;

// The record another change left: none (or one cut off before it changed anything, now dropped),
// one whose process still runs, or one cut off whose settings of before were just put back from
// its backup (message says so). For the holder of the lock.
enum class OtherChange { None, Running, PutBack };
OtherChange SettleOtherChange(std::wstring& message);
// The lock for a restore or a merge, taken as Take(0) takes it, and refused while a change's record
// is there: no change writes over or removes another's.
[[nodiscard]] bool TakeForChange(ChangeLock& lock, std::wstring& error);

// A restore or a merge under way: before its first change the automatic backup is written and
// the change is recorded (with the values a file cannot hold and the process making it) under
// the program key's "RestoreUnderWay"; after its last the record goes. A record that outlives
// its process is a change that was cut off. kind: "overwrite" or "merge". The caller holds the
// lock from TakeForChange.
[[nodiscard]] bool BeginChange(const wchar_t* kind, const std::vector<RawValue>& kept, std::wstring& backupPath,
                               std::wstring& error);
void EndChange();
// The record's "Process": the process's id and creation time, since an id alone may be another
// process's by the next start.
std::wstring ProcessStamp(HANDLE process);
// At a start: a change cut off puts the settings of before it back from its backup. True when
// one was found, with the text that tells the user; false (no text) when there was none, its
// process still runs or another change holds the lock.
bool RecoverUnfinished(std::wstring& message);
// Whether a restore of the file's values would leave far fewer settings than there are now (none
// at all, or less than half), which the restore command asks about with both numbers.
bool FarFewer(size_t fileValues, size_t currentValues);

// Moves the saved Float and Menu places (and their copies for the current screen layout) that lie
// on no monitor onto the primary monitor's work area.
void FitWindowPlaces(const PlvScreen::Desktop& desktop = PlvScreen::SystemDesktop());
// The rectangle a place outside every monitor takes in the work area: size cut to it, centred.
RECT FittedPlace(const RECT& place, const RECT& work);

// The pickers, each reopening in its last folder and place: an existing file to restore from
// (title English, translated here), a file to export to. True with a file-system path.
[[nodiscard]] bool PickRestoreFile(HWND owner, const wchar_t* title, std::wstring& path);
[[nodiscard]] bool PickExportFile(HWND owner, std::wstring& path);
// "TAVIK Start Menu settings (*.plvset)", then "All files (*.*)".
void OfferFileTypes(IFileDialog* dialog);
[[nodiscard]] bool PickedPath(IFileDialog* dialog, std::wstring& path);
// "PLV settings YYYY-MM-DD.plvset" for the day.
std::wstring ExportFileName(const SYSTEMTIME& day);

// A merge: what a file adds to the settings without removing anything.
struct MergeCollection {
    std::wstring name;
    std::vector<std::wstring> sources; // Sources lines as the file holds them
};
struct MergeGroup {
    std::wstring name, list, prev, next;
    std::vector<std::wstring> items;
    int32_t index = -1;
};
struct MergeExtra {
    std::wstring path, list, prev, next;
    int32_t index = -1;
};
struct MergeWidget {
    std::wstring kind, side;          // lower case
    std::vector<SettingValue> values; // keys empty: the widget's key is known once it is added
};
struct WidgetPair {
    std::wstring fileId, currentId;
};
struct SettingsMergePlan {
    std::vector<SettingValue> toAdd;
    std::vector<SettingValue> mergedLists;
    std::vector<std::pair<SettingValue, SettingValue>> conflicts; // now, in the file
    std::vector<MergeCollection> collections;
    std::vector<MergeGroup> groups;
    std::vector<MergeExtra> extras;
    std::vector<MergeWidget> newWidgets;
    std::vector<WidgetPair> widgetPairs;
};

// Matching the file's widgets with the current ones.
struct FileWidget {
    std::wstring id, kind, side; // as the file's list line holds them
};
struct CurrentWidget {
    std::wstring id, kind, side; // the registry names of its kind and side
    bool taken = false;
};
struct WidgetMatching {
    std::vector<CurrentWidget> current;
    std::map<std::wstring, std::wstring> renamed; // lower-cased file id to current id
    SettingsMergePlan* plan = nullptr;
    // The current widgets by folded kind, and by folded kind and side, in order, each with the first
    // place that may still be free: made at the first match, so that a match costs no walk over the
    // widgets taken before it.
    struct Queue {
        std::vector<size_t> at;
        size_t next = 0;
    };
    std::unordered_map<std::wstring, Queue> byKind, byKindAndSide;
    bool indexed = false;
};
// Takes the first current widget not yet taken of the file widget's kind (and, when exact, its
// side, both ignoring case). A match that is not exact offers the widget's side as a "Place"
// conflict.
bool MatchWidget(WidgetMatching& matching, const FileWidget& widget, bool exact);
// The five lists whose items a merge unites: LeftPanel\Rows, Programs\Hidden, SortByName,
// FoldersFirst and the program key's SearchHistory.
bool IsMergeableList(const SettingValue& value);
// A left panel row of a file or folder: "file" or "folder" and a TAB first.
bool IsFileOrFolderRow(const std::wstring& text);
// Compares the file's values with the current settings; writes nothing.
SettingsMergePlan Differences(const std::vector<SettingValue>& fileValues);
// Backs the settings up and carries the plan out: ticks[i] takes conflict i from the file. Every
// part runs whatever the others gave; false when something was refused (or nothing, when the
// backup failed), with the error text.
[[nodiscard]] bool Merge(const SettingsMergePlan& plan, const std::vector<bool>& ticks, std::wstring& backupPath,
                         std::wstring& error);

// The merge dialog: one ticked row per conflict to take from the file.
std::wstring ValueText(const SettingValue& value);
std::vector<WORD> MergeDialogTemplate();
[[nodiscard]] bool MergeDialog(HWND owner, const std::vector<std::pair<SettingValue, SettingValue>>& conflicts,
                               std::vector<bool>& ticks);
INT_PTR CALLBACK MergeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace PlvSettingsFile
