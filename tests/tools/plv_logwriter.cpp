// Writes N log lines as fast as it can: a second process for the tests of the shared log file.
//   plv_logwriter.exe COUNT TAG [same|counted]
// same: one line COUNT times; counted: COUNT lines of one key, each with its own number.
#include "base/Log.h"

#include <windows.h>
#include <shellapi.h>

#include <cwchar>

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 3 || argc > 4)
        return 2;
    int count = _wtoi(argv[1]);
    std::string tag = PlvLog::Utf8(argv[2]);
    std::wstring mode = argc == 4 ? argv[3] : L"";
    for (int i = 0; i < count; i++) {
        if (mode == L"same")
            PlvLog::Print("menu", "%s: the same line", tag.c_str());
        else if (mode == L"counted")
            PlvLog::PrintCounted("hook", tag.c_str(), "%s: client %d", tag.c_str(), i);
        else
            PlvLog::Print("menu", "%s line %d of a run that checks whole lines", tag.c_str(), i);
    }
    LocalFree(argv);
    // The counts of the flood are written as the process ends.
    return 0;
}
