// Writes N log lines as fast as it can: a second process for the tests of the shared log file.
//   plv_logwriter.exe COUNT TAG
#include "base/Log.h"

#include <windows.h>
#include <shellapi.h>

#include <cwchar>

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 3)
        return 2;
    int count = _wtoi(argv[1]);
    std::string tag = PlvLog::Utf8(argv[2]);
    for (int i = 0; i < count; i++)
        PlvLog::Print("menu", "%s line %d of a run that checks whole lines", tag.c_str(), i);
    LocalFree(argv);
    return 0;
}
