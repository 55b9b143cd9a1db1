// Writes a marker file when it runs: a program for the launch tests to start.
//   plv_marker.exe MARKERFILE [ARGUMENT...]
//   plv_marker.exe -append COUNTFILE
// The file holds "args=" with the arguments after the marker file, one blank between them, and
// "compat=" with the __COMPAT_LAYER it inherited ("<absent>" when it has none), in UTF-8. With
// -append it only adds the line "started" to the count file, so that each start leaves a line.
#include "base/Text.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 2)
        return 2;
    if (argc == 3 && lstrcmpW(argv[1], L"-append") == 0) {
        HANDLE file = CreateFileW(argv[2], FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return 1;
        DWORD written = 0;
        BOOL ok = WriteFile(file, "started\r\n", 9, &written, nullptr);
        CloseHandle(file);
        return ok ? 0 : 1;
    }
    std::wstring arguments;
    for (int i = 2; i < argc; i++) {
        if (i > 2)
            arguments += L" ";
        arguments += argv[i];
    }
    std::wstring compat = L"<absent>";
    DWORD needed = GetEnvironmentVariableW(L"__COMPAT_LAYER", nullptr, 0);
    if (needed > 0) {
        compat.assign(needed, L'\0');
        compat.resize(GetEnvironmentVariableW(L"__COMPAT_LAYER", compat.data(), needed));
    }
    std::string text = "args=" + PlvText::Utf8(arguments) + "\r\ncompat=" + PlvText::Utf8(compat) + "\r\n";
    // Written beside, then moved into place, so that a reader never sees half a file.
    std::wstring part = std::wstring(argv[1]) + L".part";
    HANDLE file = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written = 0;
    BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    if (!ok || !MoveFileExW(part.c_str(), argv[1], MOVEFILE_REPLACE_EXISTING))
        return 1;
    LocalFree(argv);
    return 0;
}
