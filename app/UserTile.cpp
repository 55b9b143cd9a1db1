/*
 * Finds a name to show for the signed-in user. SystemNameSource wraps three Windows queries as
 * functions, ChooseDisplayName tries them in order until one gives text, and DisplayName keeps the
 * answer, so a later change of the name is not seen by this process.
 */
#include "app/UserTile.h"

#include <windows.h>

#include <lm.h>
#define SECURITY_WIN32
#include <security.h>

namespace PlvUserTile {

NameSource SystemNameSource()
{
    NameSource source;
    source.accountName = [] {
        wchar_t name[256] = {};
        DWORD size = 256;
        if (!GetUserNameW(name, &size))
            return std::wstring();
        return std::wstring(name);
    };
    source.fullName = [](const std::wstring& account) {
        std::wstring full;
        BYTE* buffer = nullptr;
        // The request for level 10 and the cast to USER_INFO_10 belong together; change both or
        // neither.
        if (NetUserGetInfo(nullptr, account.c_str(), 10, &buffer) == NERR_Success && buffer) {
            const auto* info = reinterpret_cast<const USER_INFO_10*>(buffer);
            if (info->usri10_full_name)
                full = info->usri10_full_name;
        }
        // Windows allocated the buffer, so it is freed here, after the name was copied out.
        if (buffer)
            NetApiBufferFree(buffer);
        return full;
    };
    source.displayName = [] {
        wchar_t name[256] = {};
        ULONG size = 256;
        if (!GetUserNameExW(NameDisplay, name, &size))
            return std::wstring();
        return std::wstring(name);
    };
    return source;
}

std::wstring ChooseDisplayName(const NameSource& source)
{
    // Calling an empty std::function throws, so each member is tested first and a missing one
    // counts as no answer.
    std::wstring account = source.accountName ? source.accountName() : std::wstring();
    std::wstring name;
    if (!account.empty() && source.fullName)
        name = source.fullName(account);
    if (name.empty() && source.displayName)
        name = source.displayName();
    if (name.empty())
        name = account;
    return name;
}

const std::wstring& DisplayName()
{
    // A function-local static is made once even when two threads ask at the same time.
    static const std::wstring name = ChooseDisplayName(SystemNameSource());
    return name;
}

} // namespace PlvUserTile
