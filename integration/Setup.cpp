#include "integration/Setup.h"

#include "app/Log.h"

namespace PlvSetup {

int Run(int, wchar_t**)
{
    // No setup action is part of this build yet: the installer must see a failure.
    PlvLog::Print("menu", "setup: no setup action is available in this build");
    return 1;
}

} // namespace PlvSetup
