#pragma once
// The signed-in user as the main window shows them: the display name beside the picture.
#include <functional>
#include <string>

namespace PlvUserTile {

// Where a display name comes from; each call gives an empty text when Windows has none.
struct NameSource {
    std::function<std::wstring()> accountName;                       // GetUserNameW
    std::function<std::wstring(const std::wstring&)> fullName;       // NetUserGetInfo level 10
    std::function<std::wstring()> displayName;                       // GetUserNameExW NameDisplay
};
// Windows' own calls.
NameSource SystemNameSource();
// The full name of the account, else the name Windows displays, else the account name.
std::wstring ChooseDisplayName(const NameSource& source);

// ChooseDisplayName over Windows' calls, asked once and kept for the rest of the process.
const std::wstring& DisplayName();

} // namespace PlvUserTile
