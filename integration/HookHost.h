#pragma once

namespace PlvHook {

// The hook host process (-hook): its exit code.
int HostMain();

} // namespace PlvHook
