/*
 * Expands environment variables in a text and reads the fields of a .lnk file through the shell's
 * link object, which loads the file by its path. The link's target and working folder go through
 * the same expansion, while its arguments are kept as stored.
 */
#include "launch/Shell.h"

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <shobjidl.h>

namespace PlvShell {

namespace {

// Releases the interface on each return path, so the early exits of ReadShortcut leave no
// reference behind.
template <typename T> struct Released {
    T* p = nullptr;
    ~Released()
    {
        if (p)
            p->Release();
    }
};

} // namespace

std::wstring ExpandVariables(const std::wstring& text)
{
    if (text.find(L'%') == std::wstring::npos)
        return text;
    DWORD needed = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    if (needed == 0)
        return text;
    std::wstring buffer(needed + 1, L'\0');
    if (ExpandEnvironmentStringsW(text.c_str(), buffer.data(), needed + 1) == 0)
        return text;
    // The measured size counts the terminating null and one spare character was added, so the text
    // is cut at its first null.
    buffer.resize(wcslen(buffer.c_str()));
    return buffer;
}

ShortcutInfo ReadShortcut(std::wstring_view path)
{
    ShortcutInfo info;
    std::wstring file(path);
    if (file.empty() || lstrcmpiW(PathFindExtensionW(file.c_str()), L".lnk") != 0)
        return info;
    Released<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link.p))))
        return info;
    Released<IPersistFile> persist;
    if (FAILED(link.p->QueryInterface(IID_PPV_ARGS(&persist.p))) || FAILED(persist.p->Load(file.c_str(), STGM_READ)))
        return info;
    // From here on a field that cannot be read stays empty; ok speaks for the load alone.
    info.ok = true;

    wchar_t buffer[1024] = {};
    if (SUCCEEDED(link.p->GetPath(buffer, MAX_PATH, nullptr, SLGP_RAWPATH)))
        info.target = ExpandVariables(buffer);
    buffer[0] = L'\0';
    if (SUCCEEDED(link.p->GetArguments(buffer, 1024)))
        info.arguments = buffer;
    buffer[0] = L'\0';
    if (SUCCEEDED(link.p->GetWorkingDirectory(buffer, MAX_PATH)))
        info.workFolder = ExpandVariables(buffer);
    Released<IShellLinkDataList> data;
    DWORD flags = 0;
    if (SUCCEEDED(link.p->QueryInterface(IID_PPV_ARGS(&data.p))) && SUCCEEDED(data.p->GetFlags(&flags)))
        info.runAsAdmin = (flags & SLDF_RUNAS_USER) != 0;
    return info;
}

} // namespace PlvShell
