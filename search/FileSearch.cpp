/*
 * Finds files through the Windows Search index, reached over OLE DB, and returns them as list
 * rows. FileSearch chooses the folders to leave out and calls FileSearchIn, which reduces the
 * typed text to a broad LIKE pattern with IndexTerm, queries the index it was given and lets
 * MatchTree decide on each row. Below that, QueryIndex opens the data source, RunCommand sends the
 * SQL text and ReadRows fetches the rows. The calling thread must have COM initialised. The on/off
 * setting for searching files is kept in the registry.
 */
#include "search/FileSearch.h"

#include "base/Settings.h"
#include "programs/items/ProgramsRoots.h"
#include "search/Matcher.h"

#include <objbase.h>
#include <oledb.h>
#include <oledberr.h>
#include <msdasc.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstddef>
#include <cstdio>
#include <cwctype>
#include <memory>

namespace PlvSearch {

namespace {

const wchar_t* const SearchFilesValue = L"SearchFiles";
const wchar_t* const ConnectionString = L"Provider=Search.CollatorDSO;Extended Properties='Application=Windows';";
// The SQL dialect of a command text (DBGUID_DEFAULT, which no import library carries).
const GUID DefaultDialect = {0xc8b521fb, 0x5cf3, 0x11ce, {0xad, 0xe5, 0x00, 0xaa, 0x00, 0x44, 0x77, 0x3d}};

constexpr DBCOUNTITEM RowsPerFetch = 16;

// One row as the provider writes it: status, length and text of each of the three columns.
struct RowRecord {
    DBSTATUS pathStatus;
    DBLENGTH pathLength;
    // Sizes count the closing NUL. A path or name that does not fit is cut by the provider and
    // gets a status other than DBSTATUS_S_OK, so ReadRows skips the row; a cut type only leaves
    // the type unread.
    wchar_t path[1024];
    DBSTATUS nameStatus;
    DBLENGTH nameLength;
    wchar_t name[260];
    DBSTATUS typeStatus;
    DBLENGTH typeLength;
    wchar_t type[64];
};

// Describes one text column to the provider. The value, length and status arguments are byte
// offsets into RowRecord, and bytes is the room for the text with its NUL. The memory is the
// client's, so no text has to be freed after GetData.
DBBINDING Binding(DBORDINAL ordinal, size_t value, size_t length, size_t status, DBLENGTH bytes)
{
    DBBINDING binding = {};
    binding.iOrdinal = ordinal;
    binding.obValue = value;
    binding.obLength = length;
    binding.obStatus = status;
    binding.dwPart = DBPART_VALUE | DBPART_LENGTH | DBPART_STATUS;
    binding.dwMemOwner = DBMEMOWNER_CLIENTOWNED;
    binding.eParamIO = DBPARAMIO_NOTPARAM;
    binding.cbMaxLen = bytes;
    binding.wType = DBTYPE_WSTR;
    return binding;
}

// Puts the failed step and its code into one text: "OLE DB services" with E_FAIL gives "OLE DB
// services failed (0x80004005)".
std::wstring StepFailed(const wchar_t* words, HRESULT result)
{
    wchar_t code[16];
    swprintf(code, 16, L"0x%08X", static_cast<unsigned>(result));
    return std::wstring(words) + L" failed (" + code + L")";
}

template <typename T>
void Release(T*& pointer)
{
    if (pointer) {
        pointer->Release();
        pointer = nullptr;
    }
}

// The rows of an executed query; false with the error text when the accessor cannot be made.
bool ReadRows(IRowset* rowset, std::vector<IndexRow>& rows, std::wstring& error)
{
    IAccessor* accessor = nullptr;
    HRESULT result = rowset->QueryInterface(IID_IAccessor, reinterpret_cast<void**>(&accessor));
    if (FAILED(result)) {
        // Treated as in RunCommand: a missing table means no rows, not an error.
        if (result == DB_E_NOTABLE)
            return true;
        error = StepFailed(L"The Windows Search query", result);
        return false;
    }
    // The ordinals 1 to 3 follow the column order of the SELECT in IndexQueryText: path, name,
    // type. Changing one requires changing the other.
    const DBBINDING bindings[3] = {
        Binding(1, offsetof(RowRecord, path), offsetof(RowRecord, pathLength), offsetof(RowRecord, pathStatus),
                sizeof(RowRecord::path)),
        Binding(2, offsetof(RowRecord, name), offsetof(RowRecord, nameLength), offsetof(RowRecord, nameStatus),
                sizeof(RowRecord::name)),
        Binding(3, offsetof(RowRecord, type), offsetof(RowRecord, typeLength), offsetof(RowRecord, typeStatus),
                sizeof(RowRecord::type)),
    };
    HACCESSOR handle = DB_NULL_HACCESSOR;
    result = accessor->CreateAccessor(DBACCESSOR_ROWDATA, 3, bindings, sizeof(RowRecord), &handle, nullptr);
    if (FAILED(result)) {
        Release(accessor);
        error = StepFailed(L"The Windows Search rows", result);
        return false;
    }
    // The record is large: one on the heap, zeroed before each row.
    auto record = std::make_unique<RowRecord>();
    for (;;) {
        DBCOUNTITEM obtained = 0;
        HROW* handles = nullptr;
        result = rowset->GetNextRows(DB_NULL_HCHAPTER, 0, RowsPerFetch, &obtained, &handles);
        for (DBCOUNTITEM i = 0; i < obtained && handles; i++) {
            *record = RowRecord{};
            // A row without a usable path or name is left out; its handle is still released with
            // the batch below.
            if (FAILED(rowset->GetData(handles[i], handle, record.get())) || record->pathStatus != DBSTATUS_S_OK ||
                record->nameStatus != DBSTATUS_S_OK)
                continue;
            IndexRow row;
            // The provider terminates the texts; the last unit is kept NUL whatever it wrote.
            record->path[1023] = record->name[259] = record->type[63] = L'\0';
            row.path = record->path;
            row.name = record->name;
            // A missing type does not drop the row: FileItemOf then treats it as a file.
            row.typeRead = record->typeStatus == DBSTATUS_S_OK;
            if (row.typeRead)
                row.type = record->type;
            rows.push_back(std::move(row));
        }
        // Rows must be released before the next fetch, since a rowset that cannot hold rows
        // refuses to go on otherwise. The handle array is separate memory, allocated by the
        // provider and freed by us.
        if (obtained > 0 && handles)
            rowset->ReleaseRows(obtained, handles, nullptr, nullptr, nullptr);
        CoTaskMemFree(handles);
        // The last batch arrives with DB_S_ENDOFROWSET instead of S_OK, after its rows were read
        // above. With 40 rows the fetches bring 16, 16 and 8, and the third ends the loop. A
        // failed fetch ends it too, keeping the rows read so far.
        if (result != S_OK || obtained == 0)
            break;
    }
    accessor->ReleaseAccessor(handle, nullptr);
    Release(accessor);
    return true;
}

// Runs the command of an initialised data source.
bool RunCommand(IDBInitialize* source, const std::wstring& term, std::vector<IndexRow>& rows, std::wstring& error)
{
    IDBCreateSession* sessionMaker = nullptr;
    IDBCreateCommand* commandMaker = nullptr;
    ICommandText* command = nullptr;
    HRESULT result = source->QueryInterface(IID_IDBCreateSession, reinterpret_cast<void**>(&sessionMaker));
    if (SUCCEEDED(result))
        result = sessionMaker->CreateSession(nullptr, IID_IDBCreateCommand, reinterpret_cast<IUnknown**>(&commandMaker));
    if (SUCCEEDED(result))
        result = commandMaker->CreateCommand(nullptr, IID_ICommandText, reinterpret_cast<IUnknown**>(&command));
    Release(sessionMaker);
    Release(commandMaker);
    // Success without a command object is reported as E_FAIL, so that the message never shows a
    // success code.
    if (FAILED(result) || !command) {
        Release(command);
        error = StepFailed(L"A Windows Search session", FAILED(result) ? result : E_FAIL);
        return false;
    }
    const std::wstring text = IndexQueryText(term);
    IRowset* rowset = nullptr;
    result = command->SetCommandText(DefaultDialect, text.c_str());
    if (SUCCEEDED(result))
        result = command->Execute(nullptr, IID_IRowset, nullptr, nullptr, reinterpret_cast<IUnknown**>(&rowset));
    Release(command);
    bool ok = true;
    if (result == DB_E_NOTABLE) {
        // An index without the table has no files to offer: no rows, no failure.
    } else if (FAILED(result)) {
        error = StepFailed(L"The Windows Search query", result);
        ok = false;
    } else if (!rowset) {
        // S_OK without a rowset counts as an empty answer; any other success code without one is
        // an error.
        if (result != S_OK) {
            error = StepFailed(L"The Windows Search query", result);
            ok = false;
        }
    } else {
        ok = ReadRows(rowset, rows, error);
    }
    Release(rowset);
    return ok;
}

} // namespace

bool WindowsSearchIndex::Query(const std::wstring& term, std::vector<IndexRow>& rows, std::wstring& error)
{
    return QueryIndex(term, rows, error);
}

// The term goes between the quotes unchanged, so it must come from IndexTerm, whose result holds
// no quote and no LIKE sign but the outer percent signs. Newest files come first, so the row limit
// cuts off the oldest.
std::wstring IndexQueryText(const std::wstring& term)
{
    return L"SELECT TOP " + std::to_wstring(IndexRowLimit) +
           L" System.ItemPathDisplay, System.ItemNameDisplay, System.ItemType FROM SystemIndex WHERE "
           L"SCOPE='file:' AND System.ItemNameDisplay LIKE '" +
           term + L"' ORDER BY System.DateModified DESC";
}

// Both outputs are cleared first, so no rows of an earlier query survive a failure. Each step that
// fails releases what was opened before it and names itself in the error.
bool QueryIndex(const std::wstring& term, std::vector<IndexRow>& rows, std::wstring& error)
{
    rows.clear();
    error.clear();
    IDataInitialize* services = nullptr;
    HRESULT result = CoCreateInstance(CLSID_MSDAINITIALIZE, nullptr, CLSCTX_INPROC_SERVER, IID_IDataInitialize,
                                      reinterpret_cast<void**>(&services));
    if (FAILED(result) || !services) {
        error = StepFailed(L"OLE DB services", FAILED(result) ? result : E_FAIL);
        return false;
    }
    IDBInitialize* source = nullptr;
    result = services->GetDataSource(nullptr, CLSCTX_INPROC_SERVER, ConnectionString, IID_IDBInitialize,
                                     reinterpret_cast<IUnknown**>(&source));
    Release(services);
    if (FAILED(result) || !source) {
        error = StepFailed(L"Windows Search's provider", FAILED(result) ? result : E_FAIL);
        return false;
    }
    result = source->Initialize();
    if (FAILED(result)) {
        Release(source);
        error = StepFailed(L"Windows Search (is its service running?)", result);
        return false;
    }
    bool ok = RunCommand(source, term, rows, error);
    // RunCommand has released its session, command and rowset by now; a data source with open
    // objects refuses to uninitialise.
    source->Uninitialize();
    Release(source);
    return ok;
}

// Returns the longest stretch of the text without signs special to LIKE or SQL, between percent
// signs, or an empty string when there is none. With wildcards on, "re*port_2024" has the runs
// "re", "port" and "2024" and gives "%port%": the comparison is strict, so the first of equal runs
// wins.
std::wstring IndexTerm(int32_t mode, const std::wstring& text)
{
    // In modes 1 and 2 the signs * and ? are ordinary characters and do not end a run: "re*port"
    // gives "%re*port%".
    const bool wildcards = mode != 1 && mode != 2;
    size_t runStart = 0, runLength = 0, bestStart = 0, bestLength = 0;
    for (size_t i = 0; i < text.size(); i++) {
        const wchar_t c = text[i];
        const bool breaks = c == L'%' || c == L'\'' || c == L'[' || c == L']' || c == L'_' ||
                            (wildcards && (c == L'*' || c == L'?'));
        if (breaks) {
            runLength = 0;
        } else {
            if (runLength == 0)
                runStart = i;
            runLength++;
        }
        if (runLength > bestLength) {
            bestStart = runStart;
            bestLength = runLength;
        }
    }
    if (bestLength == 0)
        return std::wstring();
    return L"%" + text.substr(bestStart, bestLength) + L"%";
}

// True for anything below the folder, at whatever depth, but not for the folder itself. The
// backslash test keeps C:\Menu from claiming C:\Menu2\a.txt. The folder must be given without a
// trailing backslash, and an empty one contains nothing.
bool IsInsideFolder(const std::wstring& path, const std::wstring& folder)
{
    if (folder.empty() || path.size() <= folder.size() || path[folder.size()] != L'\\')
        return false;
    return CompareStringOrdinal(path.c_str(), static_cast<int>(folder.size()), folder.c_str(),
                                static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL;
}

ListItem FileItemOf(const IndexRow& row)
{
    ListItem item;
    item.name = row.name;
    item.path = row.path;
    const bool folder = row.typeRead && CompareStringOrdinal(row.type.c_str(), -1, L"Directory", -1, TRUE) == CSTR_EQUAL;
    SHFILEINFOW info = {};
    // With SHGFI_USEFILEATTRIBUTES the icon is chosen from the name and the attribute passed in,
    // without opening the file. If the call fails, iconIndex stays -1.
    if (SHGetFileInfoW(row.path.c_str(), folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL, &info,
                       sizeof(info), SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES | SHGFI_SMALLICON))
        item.iconIndex = info.iIcon;
    // The note is the containing folder: C:\Docs\a.txt gives C:\Docs.
    const size_t slash = row.path.rfind(L'\\');
    if (slash != std::wstring::npos)
        item.note = row.path.substr(0, slash);
    return item;
}

// The status, where wanted, stays empty after a completed search, even one without results, and
// for an empty text; otherwise it says why the index gave nothing. Results keep the order of the
// index's rows.
std::vector<ListItem> FileSearchIn(FileIndex& index, int32_t mode, const std::wstring& text, int32_t maxCount,
                                   std::wstring* status, const std::vector<std::wstring>& skippedFolders)
{
    std::vector<ListItem> results;
    if (status)
        status->clear();
    if (text.empty())
        return results;
    if (mode == ModeRegex) {
        if (status)
            *status = L"Regex: the index is not asked";
        return results;
    }
    const std::wstring term = IndexTerm(mode, text);
    if (term.empty()) {
        if (status)
            *status = L"nothing plain to ask the index";
        return results;
    }
    std::vector<IndexRow> rows;
    std::wstring error;
    if (!index.Query(term, rows, error)) {
        if (status)
            *status = error;
        return results;
    }
    for (const IndexRow& row : rows) {
        // Tested before each row, so a maxCount of zero or less yields nothing.
        if (static_cast<int32_t>(results.size()) >= maxCount)
            break;
        bool skipped = false;
        for (const std::wstring& folder : skippedFolders)
            skipped = skipped || IsInsideFolder(row.path, folder);
        if (skipped)
            continue;
        ListItem file = FileItemOf(row);
        // MatchTree searches the children of a tree, so the file becomes the only child of a
        // temporary folder. The child is a copy, which leaves the file itself free to be moved
        // into the results.
        ListItem holder;
        holder.isFolder = true;
        holder.children.push_back(file);
        if (!MatchTree(&holder, mode, text).empty())
            results.push_back(std::move(file));
    }
    return results;
}

std::vector<ListItem> FileSearch(int32_t mode, const std::wstring& text, int32_t maxCount, std::wstring* status)
{
    WindowsSearchIndex index;
    // The folders are looked up only when the index is asked: nothing else needs them.
    std::vector<std::wstring> folders;
    // Repeats the conditions under which FileSearchIn returns before its query; a change to those
    // must be made here too.
    if (!text.empty() && mode != ModeRegex && !IndexTerm(mode, text).empty())
        folders = ProgramsFolders();
    return FileSearchIn(index, mode, text, maxCount, status, folders);
}

std::vector<std::wstring> ProgramsFolders()
{
    std::wstring user;
    std::wstring common;
    ProgramsView::ProgramsRoots(user, common);
    // A root that is unknown is an empty string here, which IsInsideFolder never matches, so it
    // skips no files.
    return {user, common};
}

// On unless switched off: a value that is missing, unreadable or not a DWORD counts as on.
bool SearchFilesOn()
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, PlvSettings::SettingsKey, SearchFilesValue, RRF_RT_REG_DWORD, nullptr, &value,
                     &size) != ERROR_SUCCESS)
        return true;
    return value != 0;
}

bool SetSearchFiles(bool on)
{
    DWORD value = on ? 1 : 0;
    // Creates the key when it does not exist yet; false means that the setting was not stored.
    return RegSetKeyValueW(HKEY_CURRENT_USER, PlvSettings::SettingsKey, SearchFilesValue, REG_DWORD, &value,
                           sizeof(value)) == ERROR_SUCCESS;
}

} // namespace PlvSearch
