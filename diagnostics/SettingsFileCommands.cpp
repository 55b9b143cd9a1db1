// The settingsfile command of -test: the settings written to a file.
#include "diagnostics/Commands.h"

#include "appearance/SettingsFile.h"

namespace PlvTest {

int SettingsFile(Args& args)
{
    if (args.size() == 2 && IsWord(args[0], L"export")) {
        ComApartment com;
        std::wstring error;
        bool ok = PlvSettingsFile::Export(args[1], error);
        Print("result=%s values=%d error=%s", ok ? "exported" : "refused",
              static_cast<int>(PlvSettingsFile::Collect().size()), Ascii(error).c_str());
        return ok ? 0 : 1;
    }
    // check and restore first compare the file with the settings as the merge does; until the
    // merge exists they answer with the usage text.
    return Usage();
}

} // namespace PlvTest
