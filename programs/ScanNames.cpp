// The shown names of scanned entries without a shell call per file: the rules by which Explorer
// hides an extension, and the localized names of a folder's desktop.ini.
#include "programs/ProgramsView.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <atomic>
#include <vector>

namespace ProgramsView {

namespace {

std::atomic<FileInfoCall> fileInfoCall{nullptr};

const wchar_t* const AdvancedKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";

std::wstring Lower(std::wstring text)
{
    if (!text.empty())
        CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

ExtensionShown RuleOfExtension(const std::wstring& extension, int hideFileExt)
{
    std::wstring className;
    bool registered = false, neverShow = false, alwaysShow = false;
    wchar_t value[MAX_PATH] = {};
    LONG size = sizeof(value);
    if (RegQueryValueW(HKEY_CLASSES_ROOT, extension.c_str(), value, &size) == ERROR_SUCCESS)
        className = value;
    HKEY classKey = nullptr;
    if (!className.empty() && RegOpenKeyExW(HKEY_CLASSES_ROOT, className.c_str(), 0, KEY_QUERY_VALUE, &classKey) ==
                                  ERROR_SUCCESS) {
        registered = true;
        neverShow = RegQueryValueExW(classKey, L"NeverShowExt", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
        alwaysShow = RegQueryValueExW(classKey, L"AlwaysShowExt", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
        RegCloseKey(classKey);
    }
    return ExtensionRule(true, hideFileExt, neverShow, alwaysShow, registered);
}

// "@file,-id" resolved: the shell's own loader first; where it does not expand the variables
// or read the module (Wine), the string table of the module read directly.
std::wstring IndirectString(const std::wstring& text)
{
    wchar_t expanded[MAX_PATH * 2] = {};
    DWORD length = ExpandEnvironmentStringsW(text.c_str(), expanded, ARRAYSIZE(expanded));
    std::wstring source = length > 0 && length <= ARRAYSIZE(expanded) ? std::wstring(expanded) : text;
    wchar_t resolved[MAX_PATH * 2] = {};
    if (SUCCEEDED(SHLoadIndirectString(source.c_str(), resolved, ARRAYSIZE(resolved), nullptr)) && resolved[0])
        return resolved;
    size_t comma = source.rfind(L',');
    if (comma == std::wstring::npos || comma + 2 > source.size() || source[comma + 1] != L'-')
        return std::wstring();
    int id = _wtoi(source.c_str() + comma + 2);
    std::wstring module = source.substr(1, comma - 1);
    HMODULE library = LoadLibraryExW(module.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!library)
        return std::wstring();
    wchar_t loaded[MAX_PATH * 2] = {};
    int count = id > 0 ? LoadStringW(library, static_cast<UINT>(id), loaded, ARRAYSIZE(loaded)) : 0;
    FreeLibrary(library);
    return count > 0 ? std::wstring(loaded, static_cast<size_t>(count)) : std::wstring();
}

} // namespace

void SetFileInfoCall(FileInfoCall call)
{
    fileInfoCall = call;
}

DWORD_PTR ShellFileInfo(const wchar_t* path, DWORD attributes, SHFILEINFOW* info, UINT flags)
{
    if (FileInfoCall call = fileInfoCall.load())
        return call(path, attributes, info, flags);
    return SHGetFileInfoW(path, attributes, info, sizeof(*info), flags);
}

int HideFileExtSetting()
{
    DWORD value = 0, size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, AdvancedKey, L"HideFileExt", RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return -1;
    return value != 0 ? 1 : 0;
}

ExtensionShown ExtensionRule(bool hasExtension, int hideFileExt, bool neverShow, bool alwaysShow, bool registered)
{
    if (!hasExtension)
        return ExtensionShown::Kept;
    // Shortcuts and the like hide theirs whatever the setting says.
    if (neverShow)
        return ExtensionShown::Hidden;
    if (hideFileExt == 0)
        return ExtensionShown::Kept;
    // Windows hides the extensions of registered types only, unless the type asks to show it;
    // Wine hides every extension once the setting is on. Where the two differ, or the setting is
    // absent (each has its own default), only the shell answers for the platform it runs on.
    if (hideFileExt == 1 && registered && !alwaysShow)
        return ExtensionShown::Hidden;
    return ExtensionShown::AskShell;
}

NameRules ReadNameRules()
{
    NameRules rules;
    rules.hideFileExt = HideFileExtSetting();
    return rules;
}

std::unordered_map<std::wstring, std::wstring> LocalizedFileNames(const std::wstring& folder)
{
    std::unordered_map<std::wstring, std::wstring> names;
    const std::wstring ini = folder + L"\\desktop.ini";
    std::vector<wchar_t> section(8192);
    for (;;) {
        DWORD got = GetPrivateProfileSectionW(L"LocalizedFileNames", section.data(),
                                              static_cast<DWORD>(section.size()), ini.c_str());
        if (got + 2 < section.size() || section.size() >= (1u << 20))
            break;
        section.resize(section.size() * 4); // the section did not fit
    }
    for (const wchar_t* line = section.data(); *line; line += wcslen(line) + 1) {
        const wchar_t* equals = wcschr(line, L'=');
        if (!equals || equals == line)
            continue;
        std::wstring key(line, equals), value(equals + 1);
        while (!key.empty() && key.back() == L' ')
            key.pop_back();
        if (value.empty())
            continue;
        if (value[0] == L'@') {
            value = IndirectString(value);
            if (value.empty())
                continue; // an unresolvable name leaves the entry to the shell's own name
        }
        names[Lower(key)] = value;
    }
    return names;
}

bool NameWithoutShell(const std::wstring& path, bool isFolder, DWORD attributes,
                      const std::unordered_map<std::wstring, std::wstring>* localized, NameRules& rules,
                      std::wstring& name)
{
    const wchar_t* fileName = PathFindFileNameW(path.c_str());
    if (localized && !localized->empty()) {
        auto found = localized->find(Lower(fileName));
        if (found != localized->end()) {
            name = found->second;
            return true;
        }
    }
    // The shell fails on a path it cannot hold and then shows what it can; leave those to it.
    if (path.size() >= MAX_PATH)
        return false;
    if (isFolder) {
        // A read-only or system folder may name itself in its own desktop.ini.
        if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM))
            return false;
        name = fileName;
        return true;
    }
    const wchar_t* extension = PathFindExtensionW(fileName);
    ExtensionShown rule = ExtensionShown::Kept;
    if (*extension) {
        std::wstring key = Lower(extension);
        auto known = rules.byExtension.find(key);
        if (known == rules.byExtension.end())
            known = rules.byExtension.emplace(key, RuleOfExtension(key, rules.hideFileExt)).first;
        rule = known->second;
    }
    switch (rule) {
    case ExtensionShown::Kept:
        name = fileName;
        return true;
    case ExtensionShown::Hidden:
        name.assign(fileName, extension);
        return !name.empty();
    default:
        return false;
    }
}

} // namespace ProgramsView
