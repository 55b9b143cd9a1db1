#include "integration/HookHost.h"

#include "app/Log.h"

namespace PlvHook {

int HostMain()
{
    // The host's keyboard hook and pipe server are not part of this build yet: a menu that
    // runs this task must see a failed start, not a host that silently does nothing.
    PlvLog::Print("hook", "hook host: not available in this build");
    return 1;
}

} // namespace PlvHook
