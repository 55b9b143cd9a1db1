#pragma once
// What the scans of this process learned per file and per icon source, shared by the tree scan
// and the icon fetch. Every function may be called from any thread.
#include "base/Sync.h"
#include "launch/shell/Shell.h"
#include "programs/ProgramsView.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>

namespace ProgramsView {

// Threads for work that waits on the file system or the shell: the processor's count, 2 to 8.
unsigned ScanThreads();
// Runs work(thread, index) for every index below count on up to `threads` threads, this one
// (thread 0) among them, each taking the next index until none is left; a thread that cannot be
// started leaves its share to the others. With com, each thread is a single-threaded apartment
// while it works (the shell's calls want one).
void ShareOut(size_t count, unsigned threads, bool com, const std::function<void(unsigned, size_t)>& work);

// What is known of a file whose size and last-write time are still those given.
struct KnownFacts {
    bool hasShellName = false;
    std::wstring shellName;
    bool hasIcon = false;
    int32_t iconIndex = -1;
    bool hasNewest = false;
    uint64_t newestTime = 0;
};

// A shortcut's target and arguments read from its own bytes, as PlvShell::ReadShortcut gives
// them, without the shell's parser (which can spend seconds on a damaged file); that parser only
// for a target that the file names by its item list alone. The bytes come through the calling
// thread's bounded reader (givenUp when they did not come in time).
PlvShell::ShortcutInfo ReadShortcutQuickly(const std::wstring& path);
// The newest times of shortcut targets and the kinds of drives, each asked once per scan: many
// shortcuts share a target, and a drive's type is a round trip to the system each time.
class TargetTimes {
public:
    // The target's newest time; false for a target that is not on a local drive, which is never looked
    // at so that a scan does not wait for a network or optical drive.
    bool TimeOf(const std::wstring& target, uint64_t& time);

private:
    PlvSync::Lock lock_;
    std::unordered_map<std::wstring, std::pair<bool, uint64_t>> byTarget_; // lower-cased target
    std::unordered_map<wchar_t, bool> localDrive_;
};

// The icon of a file named like a device, found without the shell: a shortcut's icon location or target
// read from its own bytes, else the generic icon of its kind.
int32_t DeviceNamedIcon(const std::wstring& path, bool isFolder);
// The shown name of a file named like a device, without the shell: the file name, a shortcut's without
// its extension.
std::wstring DeviceNamedName(const std::wstring& path);

// The job's facts read from the file system; false when the path cannot be read.
bool ReadJobFacts(IconJob& job);
// What is known of the job's file. A shortcut's newest time is taken again when its target's time is no
// longer the one it was taken with (targets gives the scan's reads of target times).
KnownFacts Recall(const IconJob& job, TargetTimes& targets);
void RememberShellName(const IconJob& job, const std::wstring& name);
// The generic icon of the entry's kind (folder, program, or its file type), for a row whose
// own icon is not known yet.
int32_t GenericIcon(const std::wstring& path, bool isFolder);

} // namespace ProgramsView
