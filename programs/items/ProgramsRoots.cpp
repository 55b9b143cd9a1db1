/*
 * Asks the shell for the user's and the common Programs folder; a path that cannot be had comes
 * back as an empty string.
 */
#include "programs/items/ProgramsRoots.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace ProgramsView {

namespace {

std::wstring KnownFolder(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    std::wstring result;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path)
        result = path;
    // Called after a failure too; null is ignored.
    CoTaskMemFree(path);
    return result;
}

} // namespace

void ProgramsRoots(std::wstring& userRoot, std::wstring& commonRoot)
{
    userRoot = KnownFolder(FOLDERID_Programs);
    commonRoot = KnownFolder(FOLDERID_CommonPrograms);
}

} // namespace ProgramsView
