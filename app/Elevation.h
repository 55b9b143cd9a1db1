#pragma once
// The process's level: elevation type of a token and the restart of the menu at the user's level.

namespace PlvElevation {

// 1 default (no linked token), 2 full, 3 limited; 0 when it could not be read. Pid 0: this process.
int ElevationType(unsigned long processId);
// "default", "full", "limited", or "unknown".
const char* ElevationName(int type);
// Tells the elevated parent that this copy runs: sets "Local\TavikPilvandorDeElevated" when it exists.
void SignalDeElevated();

} // namespace PlvElevation
