#pragma once
// The process's level: a menu started as administrator with a limited token behind it starts
// itself again at the user's level, so that the programs it starts do not inherit full rights.
#include <windows.h>

#include <string>

namespace PlvElevation {

// 1 default (no linked token), 2 full, 3 limited; 0 when it could not be read. Pid 0: this process.
int ElevationType(unsigned long processId);
// "default", "full", "limited", or "unknown".
const char* ElevationName(int type);

// 1 the desktop shell runs as this process's user, 2 as another user, 0 no shell or unreadable.
int DesktopOwner();
// "same", "other", "none".
const char* DesktopOwnerName(int owner);
// This process is fully elevated over its own user's shell: a restart at the user's level can work.
bool ElevatedOverOwnShell();

// Starts a copy with the arguments at the user's level and waits up to 10 s for it to confirm.
// way: "explorer" or "linked token"; reason: why it failed, for the log.
[[nodiscard]] bool RestartAtUserLevel(const std::wstring& arguments, std::string& way, std::string& reason);
// Asks the desktop's shell, which runs at the user's level, to start the program.
bool ShellExecuteThroughDesktop(const std::wstring& path, const std::wstring& arguments);
// Starts the program with the limited token linked to this process's token.
bool StartWithLinkedToken(const std::wstring& path, const std::wstring& arguments, std::string& reason);
// The confirmation event, writable by this user only. Null with a reason on failure, also when an
// event of that name existed already: its maker chose its permissions, so its signal proves nothing.
HANDLE MakeDeElevatedEvent(std::string& reason);
// Tells the elevated parent that this copy runs: sets "Local\TavikPilvandorDeElevated" when it exists.
void SignalDeElevated();

// The bytes of the user SID of a process's token (0: this process) or of a token; empty on failure.
std::string ProcessUserSid(unsigned long processId);
std::string TokenUserSid(HANDLE token);
// The SID's text form ("S-1-5-21-..."); empty when the bytes are no valid SID.
std::wstring SidText(const std::string& sid);

// "text (Windows error n)": how reasons name a Windows failure.
std::string WithError(const char* text, unsigned long error);

} // namespace PlvElevation
