// The icons of the programs tree, found after the tree itself: one shell call per distinct icon
// source, on worker threads, with what was learned per file kept for the life of the process.
#include "programs/ScanCache.h"

#include "base/FileReads.h"
#include "base/Pictures.h"
#include "base/Sync.h"
#include "launch/shell/Shell.h"
#include "programs/Highlight.h"

#include <objbase.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>

namespace ProgramsView {

namespace {

struct FileFacts {
    uint64_t size = 0;
    uint64_t lastWrite = 0;
    bool hasShellName = false;
    std::wstring shellName;
    bool hasIcon = false;
    int32_t iconIndex = -1;
    bool hasNewest = false;
    uint64_t newestTime = 0;
    // A shortcut's target on a local drive and its newest time when newestTime was taken: a target
    // updated in place (the shortcut itself unchanged) makes the entry new again.
    std::wstring target;
    uint64_t targetTime = 0;
};

// Never destroyed: the programs watcher and the left panel's looks, let go at the menu's close, may
// still ask for icons while the process ends.
struct Caches {
    PlvSync::Lock lock;
    std::unordered_map<std::wstring, FileFacts> files;  // by lower-cased path
    std::unordered_map<std::wstring, int32_t> sources;  // by icon source key
    std::unordered_map<std::wstring, int32_t> kinds;    // "\\" for folders, else the extension
};
Caches& TheCaches()
{
    static Caches* const caches = new Caches;
    return *caches;
}

const wchar_t* const PlainFolderKey = L"d|";

std::wstring Lower(std::wstring text)
{
    if (!text.empty())
        CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

uint64_t FromFileTime(const FILETIME& time)
{
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Facts of the entry for this size and last-write time; a changed file starts afresh.
FileFacts& FactsFor(const IconJob& job)
{
    FileFacts& facts = TheCaches().files[Lower(job.path)];
    if (facts.size != job.size || facts.lastWrite != job.lastWrite) {
        facts = FileFacts();
        facts.size = job.size;
        facts.lastWrite = job.lastWrite;
    }
    return facts;
}

bool IsPlainFolder(DWORD attributes)
{
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_REPARSE_POINT));
}

bool IsShortcut(const std::wstring& path)
{
    return lstrcmpiW(PathFindExtensionW(path.c_str()), L".lnk") == 0;
}

// What a shortcut file says about its icon without the shell's parser, which can spend seconds on
// a damaged file: the icon location and the target path, when the file holds them.
struct LinkFacts {
    bool wellFormed = false;
    bool hasIdList = false;
    std::wstring target;
    std::wstring arguments;
    std::wstring iconFile;
    int iconIndex = 0;
};

class Reader {
public:
    Reader(const std::vector<unsigned char>& data) : data_(data) {}
    bool Has(size_t at, size_t count) const { return at <= data_.size() && count <= data_.size() - at; }
    uint16_t U16(size_t at) const { return static_cast<uint16_t>(data_[at] | (data_[at + 1] << 8)); }
    uint32_t U32(size_t at) const
    {
        return static_cast<uint32_t>(data_[at]) | (static_cast<uint32_t>(data_[at + 1]) << 8) |
               (static_cast<uint32_t>(data_[at + 2]) << 16) | (static_cast<uint32_t>(data_[at + 3]) << 24);
    }
    // A NUL-terminated string within [at, end); false when it runs past the end.
    bool Ansi(size_t at, size_t end, std::wstring& out) const
    {
        size_t stop = at;
        while (stop < end && data_[stop])
            stop++;
        if (stop >= end)
            return false;
        out.clear();
        if (stop > at) {
            int count = MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(&data_[at]),
                                            static_cast<int>(stop - at), nullptr, 0);
            out.resize(static_cast<size_t>(count));
            MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(&data_[at]), static_cast<int>(stop - at),
                                out.data(), count);
        }
        return true;
    }
    bool Wide(size_t at, size_t end, std::wstring& out) const
    {
        out.clear();
        for (size_t i = at; i + 1 < end; i += 2) {
            wchar_t c = static_cast<wchar_t>(U16(i));
            if (!c)
                return true;
            out += c;
        }
        return false;
    }

private:
    const std::vector<unsigned char>& data_;
};

// Reads the file's bytes itself: callers run it on a bounded reader (ReadLinkFactsWithin).
LinkFacts ReadLinkFacts(const std::wstring& path)
{
    LinkFacts facts;
    HANDLE file = CreateFileW(PlvFileReads::ReadablePath(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return facts;
    std::vector<unsigned char> data(65536);
    DWORD got = 0;
    bool read = ReadFile(file, data.data(), static_cast<DWORD>(data.size()), &got, nullptr) != FALSE;
    CloseHandle(file);
    if (!read)
        return facts;
    data.resize(got);
    Reader in(data);

    enum : uint32_t {
        HasIdList = 0x1, HasLinkInfo = 0x2, HasName = 0x4, HasRelativePath = 0x8, HasWorkingDir = 0x10,
        HasArguments = 0x20, HasIconLocation = 0x40, IsUnicode = 0x80, HasExpString = 0x200, HasExpIcon = 0x4000
    };
    static const unsigned char ShellLinkClass[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                     0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
    if (!in.Has(0, 0x4C) || in.U32(0) != 0x4C || std::memcmp(&data[4], ShellLinkClass, 16) != 0)
        return facts;
    const uint32_t flags = in.U32(0x14);
    facts.hasIdList = (flags & HasIdList) != 0;
    size_t at = 0x4C;
    if (flags & HasIdList) {
        if (!in.Has(at, 2))
            return facts;
        at += 2 + in.U16(at);
    }
    if (flags & HasLinkInfo) {
        if (!in.Has(at, 0x1C))
            return facts;
        const size_t size = in.U32(at), headerSize = in.U32(at + 4), infoFlags = in.U32(at + 8);
        if (size < 0x1C || !in.Has(at, size) || headerSize > size)
            return facts;
        const size_t end = at + size;
        if (infoFlags & 0x1) { // a volume and a local base path
            std::wstring base, suffix;
            if (headerSize >= 0x24 && in.Has(at, 0x24)) {
                size_t baseAt = at + in.U32(at + 0x1C), suffixAt = at + in.U32(at + 0x20);
                if (!in.Wide(baseAt, end, base) || !in.Wide(suffixAt, end, suffix))
                    return facts;
            } else {
                size_t baseAt = at + in.U32(at + 0x10), suffixAt = at + in.U32(at + 0x18);
                if (!in.Ansi(baseAt, end, base) || !in.Ansi(suffixAt, end, suffix))
                    return facts;
            }
            facts.target = base + suffix;
        }
        at = end;
    }
    const size_t unit = (flags & IsUnicode) ? 2 : 1;
    for (uint32_t bit : {HasName, HasRelativePath, HasWorkingDir, HasArguments, HasIconLocation}) {
        if (!(flags & bit))
            continue;
        if (!in.Has(at, 2))
            return facts;
        size_t count = in.U16(at);
        if (!in.Has(at + 2, count * unit))
            return facts;
        if (bit == HasIconLocation || bit == HasArguments) {
            std::wstring& into = bit == HasIconLocation ? facts.iconFile : facts.arguments;
            if (unit == 2) {
                // Some writers count the terminating NUL as well.
                for (size_t i = 0; i < count && in.U16(at + 2 + i * 2) != 0; i++)
                    into += static_cast<wchar_t>(in.U16(at + 2 + i * 2));
            } else {
                std::vector<unsigned char> text(data.begin() + static_cast<ptrdiff_t>(at + 2),
                                                data.begin() + static_cast<ptrdiff_t>(at + 2 + count));
                text.push_back(0);
                Reader(text).Ansi(0, text.size(), into);
            }
        }
        at += 2 + count * unit;
    }
    // Extra blocks: the environment-variable forms of the target and the icon location.
    while (in.Has(at, 4)) {
        size_t size = in.U32(at);
        if (size < 4)
            break;
        if (size < 8 || !in.Has(at, size))
            return facts;
        uint32_t signature = in.U32(at + 4);
        if ((signature == 0xA0000001 && (flags & HasExpString)) || (signature == 0xA0000007 && (flags & HasExpIcon))) {
            if (size < 0x314)
                return facts;
            std::wstring text;
            if (!in.Wide(at + 8 + 260, at + size, text) || text.empty())
                in.Ansi(at + 8, at + 8 + 260, text);
            if (!text.empty())
                (signature == 0xA0000001 ? facts.target : facts.iconFile) = text;
        }
        at += size;
    }
    facts.wellFormed = true;
    if (!facts.iconFile.empty()) {
        // The index follows the location in the header.
        facts.iconIndex = static_cast<int>(in.U32(0x38));
        facts.iconFile = PlvShell::ExpandVariables(facts.iconFile);
    }
    if (!facts.target.empty())
        facts.target = PlvShell::ExpandVariables(facts.target);
    return facts;
}

// The shortcut's facts read on a bounded reader (PlvFileReads::Run); false when its bytes did not come
// in their time (or did not before, and the file is the same): the shell, which would wait for them as
// well, is not asked about it either.
bool ReadLinkFactsWithin(const std::wstring& path, LinkFacts& facts)
{
    auto read = std::make_shared<LinkFacts>();
    if (!PlvFileReads::Run(path, [path, read] { *read = ReadLinkFacts(path); }))
        return false;
    facts = std::move(*read);
    return true;
}

// The key under which rows share an icon: shortcuts with the same icon location or, without one,
// the same target show the same icon; a plain folder shows the folder icon. Any other file is
// its own source.
std::wstring SourceKey(const IconJob& job, const LinkFacts* link)
{
    // The shell cannot hold a longer path and gives such a row no icon: it shares with none.
    if (job.path.size() >= MAX_PATH)
        return std::wstring();
    if (IsPlainFolder(job.attributes))
        return PlainFolderKey;
    if (link && link->wellFormed) {
        if (!link->iconFile.empty())
            return L"i|" + Lower(link->iconFile) + L"," + std::to_wstring(link->iconIndex);
        if (!link->target.empty())
            return L"t|" + Lower(link->target);
    }
    return std::wstring();
}

// The entry's newest time; watched tells whether it took a target's time (a target on a local drive),
// given in targetTime.
uint64_t NewestOf(const IconJob& job, const LinkFacts* link, TargetTimes& targets, bool& watched,
                  uint64_t& targetTime)
{
    watched = false;
    targetTime = 0;
    if (job.attributes & FILE_ATTRIBUTE_DIRECTORY)
        return 0;
    if (!link)
        return job.ownNewest;
    if (!link->wellFormed)
        return job.ownNewest; // the shell could not read it either
    if (link->target.empty() && !PlvFileReads::NamesDevice(job.path))
        return PlvHighlight::EntryNewestTime(job.path); // a target the shell finds by its item list
    if (link->target.empty())
        return job.ownNewest;
    watched = targets.TimeOf(link->target, targetTime);
    return std::max(job.ownNewest, targetTime);
}

struct Group {
    std::wstring key;
    std::vector<size_t> members; // indexes into the jobs
};

// The system image list's index of a file's icon at an index of its icon resources, extracted by the
// shell and kept in its cache; null where the shell has no such call.
using CachedImageIndexCall = int(WINAPI*)(const wchar_t* file, int index, UINT flags);

CachedImageIndexCall CachedImageIndex()
{
    static const CachedImageIndexCall call = [] {
        HMODULE shell = GetModuleHandleW(L"shell32.dll");
        if (!shell)
            return CachedImageIndexCall(nullptr);
        // By name only: Wine exports the older name alone, and an ordinal means another function there.
        FARPROC found = GetProcAddress(shell, "Shell_GetCachedImageIndexW");
        if (!found)
            found = GetProcAddress(shell, "Shell_GetCachedImageIndex");
        return reinterpret_cast<CachedImageIndexCall>(reinterpret_cast<void*>(found));
    }();
    return call;
}

bool HoldsIcons(const std::wstring& file)
{
    const wchar_t* extension = PathFindExtensionW(file.c_str());
    for (const wchar_t* kind : {L".exe", L".dll", L".ico", L".cpl", L".ocx", L".scr", L".icl"}) {
        if (lstrcmpiW(extension, kind) == 0)
            return true;
    }
    return false;
}

// The icon at an index of a file that holds icons (a program, a library, an icon file), or else the
// icon of the file's type; -1 when neither can be had.
int32_t IconOfFile(const std::wstring& file, int index)
{
    if (file.empty() || file.size() >= MAX_PATH)
        return -1;
    // The shell reads every picture of an icon file to choose one, whatever the file is called: the file
    // measured stays held until the shell has read it.
    PlvPictures::IconHold hold;
    if (!PlvPictures::MayExtractIcons(file, &hold))
        return -1;
    if (CachedImageIndexCall call = CachedImageIndex(); call && (index != 0 || HoldsIcons(file))) {
        // Many programs hold no icon of their own: counting them is a fraction of a failed extraction,
        // and such a program shows the icon the shell gave.
        if (index == 0 && ExtractIconExW(file.c_str(), -1, nullptr, nullptr, 0) == 0)
            return -1;
        const int icon = call(file.c_str(), index, 0);
        if (icon >= 0)
            return icon;
    }
    SHFILEINFOW info = {};
    if (ShellFileInfo(file.c_str(), 0, &info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON))
        return info.iIcon;
    return -1;
}

// The icon of a kind ("\\" a folder, else a file's extension), asked of the shell for a made-up name of
// that kind: never the user's path, which a shell may still open for its icon (Wine does for a program).
int32_t KindIcon(const std::wstring& kind)
{
    Caches& caches = TheCaches();
    {
        std::lock_guard<PlvSync::Lock> hold(caches.lock);
        auto found = caches.kinds.find(kind);
        if (found != caches.kinds.end())
            return found->second;
    }
    SHFILEINFOW info = {};
    int32_t icon = -1;
    const bool isFolder = kind == L"\\";
    const std::wstring name = isFolder ? std::wstring(L"folder") : L"file" + kind;
    if (ShellFileInfo(name.c_str(), isFolder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL, &info,
                      SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES))
        icon = info.iIcon;
    std::lock_guard<PlvSync::Lock> hold(caches.lock);
    caches.kinds[kind] = icon;
    return icon;
}

std::wstring KindOf(const std::wstring& path, bool isFolder)
{
    return isFolder ? std::wstring(L"\\") : Lower(PathFindExtensionW(path.c_str()));
}

// The icon the shell gives a shortcut it knows nothing of: what a shortcut shows when the shell has
// not looked inside it.
int32_t GenericShortcutIcon()
{
    return KindIcon(L".lnk");
}

// The shell's answer for a shortcut, unless it is only the generic shortcut icon (Wine gives that for
// every shortcut): then the icon of the shortcut's icon location, or of its target.
int32_t ShortcutIcon(const LinkFacts& link, int32_t shellIcon)
{
    // A shell that gave no icon at all (a path too long for it) is not second-guessed.
    if (!link.wellFormed || shellIcon < 0 || shellIcon != GenericShortcutIcon())
        return shellIcon;
    int32_t own = -1;
    if (!link.iconFile.empty())
        own = IconOfFile(link.iconFile, link.iconIndex);
    else if (!link.target.empty())
        own = IconOfFile(link.target, 0);
    return own >= 0 ? own : shellIcon;
}

// Wine's shell gives every shortcut without an icon location the generic shortcut icon: it does not
// look at the target. Once three such shortcuts to programs got it, and none got anything else, the
// fetches of this process take the program's own icon, or that generic icon for a program without one,
// without asking the shell (each question costs milliseconds there). On Windows the first such shortcut
// gets its program's icon from the shell, and from then on the shell is asked about every shortcut.
struct ShellOnPrograms {
    std::atomic<int> ignored{0};
    std::atomic<int> shown{0};
};
ShellOnPrograms shellOnPrograms;

int32_t IconOfDeviceNamed(const std::wstring& path, bool isFolder, const LinkFacts& link)
{
    if (isFolder)
        return GenericIcon(path, true);
    if (!IsShortcut(path) || !link.wellFormed)
        return GenericIcon(path, false);
    return ShortcutIcon(link, GenericShortcutIcon());
}

// The icon of a group's first row: the shell's answer, or the shortcut's own where the shell gives the
// generic one.
int32_t GroupIcon(const IconJob& job, const LinkFacts& link)
{
    if (PlvFileReads::NamesDevice(job.path))
        return IconOfDeviceNamed(job.path, (job.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0, link);
    const bool byProgram = link.wellFormed && link.iconFile.empty() && HoldsIcons(link.target);
    if (byProgram && shellOnPrograms.shown.load() == 0 && shellOnPrograms.ignored.load() >= 3) {
        const int32_t own = IconOfFile(link.target, 0);
        return own >= 0 ? own : GenericShortcutIcon();
    }
    // Asked about a file, the shell reads the pictures of the file's icon source: a source whose
    // pictures are too large or cannot be measured gets the icon of its kind, the shell never asked.
    // The source measured stays held until the shell has read it.
    PlvPictures::IconHold hold;
    if (!(job.attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        const std::wstring& source = !link.wellFormed          ? job.path
                                     : !link.iconFile.empty() ? link.iconFile
                                                              : link.target;
        if (!source.empty() && !PlvPictures::MayExtractIcons(source, &hold))
            return link.wellFormed ? GenericShortcutIcon() : GenericIcon(job.path, false);
    }
    SHFILEINFOW info = {};
    int32_t icon = -1;
    if (ShellFileInfo(job.path.c_str(), 0, &info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON))
        icon = info.iIcon;
    if (!link.wellFormed)
        return icon;
    const int32_t own = ShortcutIcon(link, icon);
    if (byProgram && icon >= 0)
        (icon != GenericShortcutIcon() ? shellOnPrograms.shown : shellOnPrograms.ignored)++;
    return own;
}

} // namespace

int32_t DeviceNamedIcon(const std::wstring& path, bool isFolder)
{
    LinkFacts link;
    if (!isFolder && IsShortcut(path) && !ReadLinkFactsWithin(path, link))
        return GenericIcon(path, false);
    return IconOfDeviceNamed(path, isFolder, link);
}

std::wstring DeviceNamedName(const std::wstring& path)
{
    std::wstring name = PathFindFileNameW(path.c_str());
    if (IsShortcut(name))
        name.resize(name.size() - 4);
    return name;
}

int32_t EntryIcon(const std::wstring& path)
{
    // The shell cannot hold a longer path and gives it no icon, as the scan's rows show.
    if (path.size() >= MAX_PATH)
        return -1;
    // The file's kind and, for a shortcut, its icon source, read on a bounded reader: the shell would
    // wait for a file that does not answer as long as it takes.
    auto facts = std::make_shared<std::pair<DWORD, LinkFacts>>(INVALID_FILE_ATTRIBUTES, LinkFacts());
    if (!PlvFileReads::Run(path, [path, facts] {
            facts->first = GetFileAttributesW(PlvFileReads::ReadablePath(path).c_str());
            if (facts->first != INVALID_FILE_ATTRIBUTES && !(facts->first & FILE_ATTRIBUTE_DIRECTORY) &&
                IsShortcut(path))
                facts->second = ReadLinkFacts(path);
        }))
        return GenericIcon(path, false);
    IconJob job;
    job.path = path;
    job.attributes = facts->first;
    if (job.attributes == INVALID_FILE_ATTRIBUTES)
        return GenericIcon(path, false);
    return GroupIcon(job, facts->second);
}

bool TargetTimes::TimeOf(const std::wstring& target, uint64_t& time)
{
    time = 0;
    if (target.size() <= 2 || target[1] != L':' || target[2] != L'\\')
        return false;
    const std::wstring key = Lower(target);
    bool local = false;
    {
        std::lock_guard<PlvSync::Lock> hold(lock_);
        auto known = byTarget_.find(key);
        if (known != byTarget_.end()) {
            time = known->second.second;
            return known->second.first;
        }
        auto drive = localDrive_.find(key[0]);
        if (drive != localDrive_.end()) {
            local = drive->second;
        } else {
            wchar_t root[4] = {key[0], L':', L'\\', L'\0'};
            UINT type = GetDriveTypeW(root);
            local = type == DRIVE_REMOVABLE || type == DRIVE_FIXED || type == DRIVE_RAMDISK;
            localDrive_[key[0]] = local;
        }
    }
    if (local)
        time = PlvHighlight::FileNewestTime(target);
    std::lock_guard<PlvSync::Lock> hold(lock_);
    byTarget_[key] = {local, time};
    return local;
}

unsigned ScanThreads()
{
    return std::clamp(PlvSync::Cores(), 2u, 8u);
}

void ShareOut(size_t count, unsigned threads, bool com, const std::function<void(unsigned, size_t)>& work)
{
    std::atomic<size_t> next{0};
    auto loop = [&](unsigned thread) {
        HRESULT apartment = com ? CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE) : E_FAIL;
        for (size_t index; (index = next.fetch_add(1)) < count;)
            work(thread, index);
        if (SUCCEEDED(apartment))
            CoUninitialize();
    };
    std::vector<PlvSync::Thread> workers;
    for (unsigned t = 1; t < threads && count > workers.size() + 1; t++) {
        PlvSync::Thread worker([&loop, t] { loop(t); });
        if (!worker.joinable())
            break; // the threads that did start, this one among them, share out every item
        try {
            workers.push_back(std::move(worker));
        } catch (const std::bad_alloc&) {
            break; // the worker is waited for as it goes: its items are shared out all the same
        }
    }
    loop(0);
    for (PlvSync::Thread& worker : workers)
        worker.join();
}

PlvShell::ShortcutInfo ReadShortcutQuickly(const std::wstring& path)
{
    PlvShell::ShortcutInfo info;
    if (!IsShortcut(path))
        return info;
    LinkFacts link;
    if (!ReadLinkFactsWithin(path, link)) {
        info.givenUp = true;
        return info;
    }
    if (!link.wellFormed)
        return info; // the shell could not load it either
    if (link.target.empty() && link.hasIdList) {
        if (PlvFileReads::NamesDevice(path))
            return info; // the shell would open the device
        return PlvShell::ReadShortcut(path); // a target named by its item list alone
    }
    info.ok = true;
    info.target = link.target;
    info.arguments = link.arguments;
    return info;
}

bool ReadJobFacts(IconJob& job)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(PlvFileReads::ReadablePath(job.path).c_str(), GetFileExInfoStandard, &data))
        return false;
    job.attributes = data.dwFileAttributes;
    job.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    job.lastWrite = FromFileTime(data.ftLastWriteTime);
    job.ownNewest = std::max(FromFileTime(data.ftCreationTime), job.lastWrite);
    return true;
}

namespace {

// What the cache holds of the file, with the target its newest time was taken with.
KnownFacts RecallStored(const IconJob& job, std::wstring& target, uint64_t& targetTime)
{
    KnownFacts known;
    Caches& caches = TheCaches();
    std::lock_guard<PlvSync::Lock> hold(caches.lock);
    if (IsPlainFolder(job.attributes)) {
        auto found = caches.sources.find(PlainFolderKey);
        if (found != caches.sources.end()) {
            known.hasIcon = true;
            known.iconIndex = found->second;
        }
    }
    auto found = caches.files.find(Lower(job.path));
    if (found == caches.files.end() || found->second.size != job.size || found->second.lastWrite != job.lastWrite)
        return known;
    const FileFacts& facts = found->second;
    known.hasShellName = facts.hasShellName;
    known.shellName = facts.shellName;
    if (facts.hasIcon) {
        known.hasIcon = true;
        known.iconIndex = facts.iconIndex;
    }
    known.hasNewest = facts.hasNewest;
    known.newestTime = facts.newestTime;
    target = facts.target;
    targetTime = facts.targetTime;
    return known;
}

} // namespace

KnownFacts Recall(const IconJob& job, TargetTimes& targets)
{
    std::wstring target;
    uint64_t targetTime = 0;
    KnownFacts known = RecallStored(job, target, targetTime);
    uint64_t now = 0;
    if (!known.hasNewest || target.empty() || !targets.TimeOf(target, now) || now == targetTime)
        return known;
    // The target changed in place since: the entry's newest time is taken again, as for a new entry.
    known.newestTime = std::max(job.ownNewest, now);
    std::lock_guard<PlvSync::Lock> hold(TheCaches().lock);
    FileFacts& facts = FactsFor(job);
    facts.hasNewest = true;
    facts.newestTime = known.newestTime;
    facts.target = target;
    facts.targetTime = now;
    return known;
}

void RememberShellName(const IconJob& job, const std::wstring& name)
{
    std::lock_guard<PlvSync::Lock> hold(TheCaches().lock);
    FileFacts& facts = FactsFor(job);
    facts.hasShellName = true;
    facts.shellName = name;
}

int32_t GenericIcon(const std::wstring& path, bool isFolder)
{
    std::wstring kind = KindOf(path, isFolder);
    // A shortcut, or a file of no type, stands for a program until its own icon is known.
    if (!isFolder && (kind.empty() || kind == L".lnk" || kind == L".pif" || kind == L".\\"))
        kind = L".exe";
    return KindIcon(kind);
}

int32_t TypeIcon(const std::wstring& path, bool isFolder)
{
    return KindIcon(KindOf(path, isFolder));
}

void FetchIcons(const std::vector<IconJob>& given, const std::function<void(ProgramIcons&&)>& deliver)
{
    if (given.empty())
        return;
    std::vector<IconJob> jobs = given;
    std::vector<std::wstring> keys(jobs.size());
    std::vector<uint64_t> newest(jobs.size(), 0);
    std::vector<char> readable(jobs.size(), 1);
    std::vector<LinkFacts> links(jobs.size());
    PlvSync::Lock deliverLock;
    TargetTimes targets;
    auto send = [&](ProgramIcons&& icons) {
        if (icons.paths.empty())
            return;
        std::lock_guard<PlvSync::Lock> hold(deliverLock);
        deliver(std::move(icons));
    };

    // What each file says of its icon source and newest time: its own bytes, never the shell. A file whose
    // bytes do not come in their time is given up: it keeps its generic icon, and the shell, which would
    // wait for it as well, is not asked.
    ShareOut(jobs.size(), ScanThreads(), true, [&](unsigned, size_t i) {
        IconJob& job = jobs[i];
        if (job.attributes == INVALID_FILE_ATTRIBUTES && !ReadJobFacts(job)) {
            readable[i] = 0;
            return;
        }
        KnownFacts known = Recall(job, targets);
        LinkFacts& link = links[i];
        bool shortcut = !(job.attributes & FILE_ATTRIBUTE_DIRECTORY) && IsShortcut(job.path);
        if (shortcut && !ReadLinkFactsWithin(job.path, link)) {
            readable[i] = 0;
            return;
        }
        keys[i] = SourceKey(job, shortcut ? &link : nullptr);
        // A target on a local drive is kept with its time, so that a later scan sees it change.
        uint64_t targetTime = 0;
        bool watchTarget = false;
        newest[i] = known.hasNewest ? known.newestTime
                                    : NewestOf(job, shortcut ? &link : nullptr, targets, watchTarget, targetTime);
        std::lock_guard<PlvSync::Lock> hold(TheCaches().lock);
        FileFacts& facts = FactsFor(job);
        facts.hasNewest = true;
        facts.newestTime = newest[i];
        if (watchTarget) {
            facts.target = link.target;
            facts.targetTime = targetTime;
        }
    });

    // Rows whose source is known already take its icon now; the rest are grouped by source.
    std::vector<Group> groups;
    ProgramIcons ready;
    {
        std::unordered_map<std::wstring, size_t> groupOf;
        Caches& caches = TheCaches();
        std::lock_guard<PlvSync::Lock> hold(caches.lock);
        for (size_t i = 0; i < jobs.size(); i++) {
            if (!readable[i])
                continue;
            auto own = caches.files.find(Lower(jobs[i].path));
            if (own != caches.files.end() && own->second.hasIcon) {
                ready.paths.push_back(jobs[i].path);
                ready.icons.push_back(own->second.iconIndex);
                ready.newestTimes.push_back(newest[i]);
                continue;
            }
            if (!keys[i].empty()) {
                auto shared = caches.sources.find(keys[i]);
                if (shared != caches.sources.end()) {
                    FactsFor(jobs[i]).hasIcon = true;
                    FactsFor(jobs[i]).iconIndex = shared->second;
                    ready.paths.push_back(jobs[i].path);
                    ready.icons.push_back(shared->second);
                    ready.newestTimes.push_back(newest[i]);
                    continue;
                }
                auto known = groupOf.find(keys[i]);
                if (known != groupOf.end()) {
                    groups[known->second].members.push_back(i);
                    continue;
                }
                groupOf.emplace(keys[i], groups.size());
            }
            groups.push_back({keys[i], {i}});
        }
    }
    send(std::move(ready));

    // One shell call per source, on its first row; a slow file holds up its own group only.
    ShareOut(groups.size(), ScanThreads(), true, [&](unsigned, size_t g) {
        const Group& group = groups[g];
        const size_t first = group.members.front();
        const int32_t icon = GroupIcon(jobs[first], links[first]);
        ProgramIcons lot;
        {
            Caches& caches = TheCaches();
            std::lock_guard<PlvSync::Lock> hold(caches.lock);
            if (!group.key.empty() && icon >= 0)
                caches.sources[group.key] = icon;
            for (size_t i : group.members) {
                FileFacts& facts = FactsFor(jobs[i]);
                facts.hasIcon = true;
                facts.iconIndex = icon;
                lot.paths.push_back(jobs[i].path);
                lot.icons.push_back(icon);
                lot.newestTimes.push_back(newest[i]);
            }
        }
        send(std::move(lot));
    });
}

namespace {

std::unordered_map<std::wstring, size_t> IconsByPath(const ProgramIcons& icons)
{
    std::unordered_map<std::wstring, size_t> byPath;
    byPath.reserve(icons.paths.size());
    for (size_t i = 0; i < icons.paths.size(); i++)
        byPath[icons.paths[i]] = i;
    return byPath;
}

// One item's own icon and newest time; true when the newest time changed.
bool ApplyIconToItem(ListItem& item, const ProgramIcons& icons, const std::unordered_map<std::wstring, size_t>& byPath,
                     std::vector<const ListItem*>* changed)
{
    auto found = item.path.empty() ? byPath.end() : byPath.find(item.path);
    if (found == byPath.end())
        return false;
    size_t i = found->second;
    bool newer = false;
    bool differs = item.iconIndex != icons.icons[i];
    item.iconIndex = icons.icons[i];
    if (i < icons.newestTimes.size() && icons.newestTimes[i] != 0 && !item.isFolder &&
        item.newestTime != icons.newestTimes[i]) {
        item.newestTime = icons.newestTimes[i];
        newer = differs = true;
    }
    if (differs && changed)
        changed->push_back(&item);
    return newer;
}

} // namespace

bool ApplyIcons(ListItem& item, const ProgramIcons& icons, std::vector<const ListItem*>* changed)
{
    const std::unordered_map<std::wstring, size_t> byPath = IconsByPath(icons);
    bool newer = false;
    std::function<void(ListItem&)> walk = [&](ListItem& node) {
        for (ListItem& child : node.children) {
            newer = ApplyIconToItem(child, icons, byPath, changed) || newer;
            walk(child);
            // A group row without a default shows its first member's icon, which may arrive now.
            if (child.IsGroupRow() && child.path.empty() && !child.children.empty() &&
                child.iconIndex != child.children.front().iconIndex) {
                child.iconIndex = child.children.front().iconIndex;
                if (changed)
                    changed->push_back(&child);
            }
        }
    };
    walk(item);
    return newer;
}

bool ApplyIconsTo(const std::vector<ListItem*>& items, const ProgramIcons& icons,
                  std::vector<const ListItem*>* changed)
{
    const std::unordered_map<std::wstring, size_t> byPath = IconsByPath(icons);
    bool newer = false;
    for (ListItem* item : items)
        newer = ApplyIconToItem(*item, icons, byPath, changed) || newer;
    return newer;
}

void ForgetScans()
{
    Caches& caches = TheCaches();
    std::lock_guard<PlvSync::Lock> hold(caches.lock);
    caches.files.clear();
    caches.sources.clear();
    caches.kinds.clear();
    shellOnPrograms.ignored = 0;
    shellOnPrograms.shown = 0;
    PlvPictures::ForgetChecks();
}

} // namespace ProgramsView
