// The names the user gave to programs, left panel rows, collections and collection items, and
// giving them back their original names.
#include "appearance/ui/SettingsWindow.h"

#include "base/Lang.h"
#include "panels/Collections.h"
#include "panels/LeftUser.h"
#include "panels/Tabs.h"
#include "programs/Arrange.h"
#include "programs/Custom.h"
#include "programs/ProgramsView.h"

#include <algorithm>

std::wstring RenamedName::DisplayText(const RenamedName& record)
{
    // For example "Notes (Left panel) - was Documents".
    return PlvLang::Format(L"%1 (%2) - was %3", record.now, record.where, record.original);
}

// Fixed English words that do not follow the language of the interface, with "?" for a kind not
// listed.
const char* RenamedName::KindName(int kind)
{
    switch (kind) {
    case Programs: return "programs";
    case Left: return "left";
    case BottomRow: return "bottomrow";
    case BottomEntry: return "bottomentry";
    default: return "?";
    }
}

namespace PlvSettings {

namespace {

// "Tools\Editor.lnk" gives "Editor.lnk"; text without a backslash comes back whole.
std::wstring LastComponent(const std::wstring& text)
{
    size_t slash = text.find_last_of(L'\\');
    return slash == std::wstring::npos ? text : text.substr(slash + 1);
}

} // namespace

std::wstring ProgramOriginalName(const std::wstring& key)
{
    std::wstring userRoot, commonRoot;
    ProgramsView::ProgramsRoots(userRoot, commonRoot);
    // The user's own folder is tried before the common one, so it decides when both hold the key.
    for (const std::wstring* root : {&userRoot, &commonRoot}) {
        // With an empty root the candidate would be "\" and the key, a path from the root of the
        // current drive.
        if (root->empty())
            continue;
        std::wstring candidate = *root + L"\\" + key;
        if (GetFileAttributesW(candidate.c_str()) == INVALID_FILE_ATTRIBUTES)
            continue;
        std::wstring name = ProgramsView::DisplayNameOf(candidate);
        if (!name.empty())
            return name;
    }
    // Reached when neither folder gives a name, for example after the program was removed. The
    // last part of the key is then shown as it stands, with its extension if it has one.
    return LastComponent(key);
}

// Gathers a snapshot from three stores. Each kind fills the fields RestoreRenamedNames later needs
// to find it again: the key for a program, the path and row for the left panel, the collection's
// id for a collection, and the id with the path for an item.
std::vector<RenamedName> CollectRenamedNames()
{
    std::vector<RenamedName> found;
    std::wstring programs = PlvLang::Translate(L"Programs");
    for (const PlvCustom::NamePair& pair : PlvCustom::ReadNames()) {
        RenamedName record;
        record.kind = RenamedName::Programs;
        record.now = pair.second;
        std::wstring parent = PlvCustom::ParentKey(pair.first);
        // A program under the key "Games" is listed in "Programs\Games", one at the top in
        // "Programs".
        record.where = parent.empty() ? programs : programs + L"\\" + parent;
        record.original = ProgramOriginalName(pair.first);
        record.key = pair.first;
        found.push_back(std::move(record));
    }

    const std::vector<PlvLeftUser::Row> rows = PlvLeftUser::ReadRows();
    for (size_t index = 0; index < rows.size(); ++index) {
        const PlvLeftUser::Row& row = rows[index];
        if (!PlvLeftUser::IsFileOrFolder(row))
            continue;
        // No original name is stored for these rows. It is worked out by building a fresh row for
        // the same path and reading the name that row gets.
        std::wstring standard = PlvLeftUser::RowForPath(row.path, row.kind == PlvLeftUser::RowFolder).name;
        if (standard.empty() || standard == row.name)
            continue;
        RenamedName record;
        record.kind = RenamedName::Left;
        record.now = row.name;
        record.where = PlvLang::Translate(L"Left panel");
        record.original = standard;
        record.path = row.path;
        // The index counts the skipped rows too, as it must point into the complete list when the
        // row is restored.
        record.row = static_cast<int>(index);
        found.push_back(std::move(record));
    }

    for (const Collection& collection : PlvCollections::ReadAll()) {
        std::wstring original = PlvCollections::OriginalName(collection.id);
        // A collection without a known original name has nothing to go back to and is left out.
        if (!original.empty() && original != collection.name) {
            RenamedName record;
            record.kind = RenamedName::BottomEntry;
            record.now = collection.name;
            record.where = PlvLang::Translate(L"Collection");
            record.original = original;
            record.key = collection.id;
            found.push_back(std::move(record));
        }
        for (const std::wstring& line : collection.names) {
            // A renamed item is stored as its path, a tab and the given name. A line without a tab
            // has no given name, and one that starts or ends at its tab lacks the path or the
            // name; these are skipped.
            size_t tab = line.find(L'\t');
            if (tab == std::wstring::npos || tab == 0 || tab + 1 >= line.size())
                continue;
            RenamedName record;
            record.kind = RenamedName::BottomRow;
            record.now = line.substr(tab + 1);
            record.where = PlvLang::Format(L"%1 collection", collection.name);
            record.path = line.substr(0, tab);
            record.original = ProgramsView::DisplayNameOf(record.path);
            // The list needs something to show as the original even when no display name can be
            // had for the path.
            if (record.original.empty())
                record.original = LastComponent(record.path);
            record.key = collection.id;
            found.push_back(std::move(record));
        }
    }

    // Sorted by place, then by present name, ignoring case. Entries equal in both keep the order
    // in which they were gathered.
    std::stable_sort(found.begin(), found.end(), [](const RenamedName& a, const RenamedName& b) {
        int where = lstrcmpiW(a.where.c_str(), b.where.c_str());
        if (where != 0)
            return where < 0;
        return lstrcmpiW(a.now.c_str(), b.now.c_str()) < 0;
    });
    return found;
}

// Returns flags for the parts whose success the caller has to act on; programs and collection
// items report through failures alone. The two vectors must be different ones, as failures is
// emptied before records is read.
int RestoreRenamedNames(const std::vector<RenamedName>& records, std::vector<RenamedName>& failures)
{
    failures.clear();
    std::vector<PlvLeftUser::Row> rows = PlvLeftUser::ReadRows();
    // Left panel records wait here until the single write at the end shows how they fared. The
    // pointers lead into records, which must not change meanwhile.
    std::vector<const RenamedName*> setAside;
    int flags = 0;
    for (const RenamedName& record : records) {
        switch (record.kind) {
        case RenamedName::Programs:
            if (!PlvCustom::RestoreName(record.key))
                failures.push_back(record);
            break;
        case RenamedName::Left: {
            // A row moved, removed or renamed since the list was collected no longer matches.
            bool matches = record.row >= 0 && record.row < static_cast<int>(rows.size());
            if (matches) {
                const PlvLeftUser::Row& row = rows[static_cast<size_t>(record.row)];
                // The path is compared without case, as Windows treats paths, but the name must be
                // exactly the one that was listed.
                matches = PlvLeftUser::IsFileOrFolder(row) &&
                          CompareStringOrdinal(row.path.c_str(), -1, record.path.c_str(), -1, TRUE) == CSTR_EQUAL &&
                          row.name == record.now;
            }
            // This renames in the copy read above; nothing is stored yet.
            if (matches && PlvLeftUser::RenameRow(rows, record.row, record.original))
                setAside.push_back(&record);
            else
                failures.push_back(record);
            break;
        }
        case RenamedName::BottomRow:
            if (!PlvCollections::SetItemName(record.key, record.path, std::wstring()))
                failures.push_back(record);
            break;
        case RenamedName::BottomEntry:
            if (PlvCollections::RestoreName(record.key))
                flags |= RestoredCollection;
            else
                failures.push_back(record);
            break;
        default:
            break;
        }
    }
    if (!setAside.empty()) {
        // The rows are written once, so the left panel's records succeed or fail together.
        if (PlvLeftUser::WriteRows(rows)) {
            // The undo steps are dropped only after a successful write. A failed one changed
            // nothing stored, so they are kept.
            PlvLeftUser::ForgetUndo();
            PlvTabs::ForgetUndo();
            PlvArrange::ForgetOrderUndo();
            flags |= RestoredLeftRows;
        } else {
            for (const RenamedName* record : setAside)
                failures.push_back(*record);
        }
    }
    return flags;
}

} // namespace PlvSettings
