// The user's own named colours and pictures, kept in the registry.
#include "appearance/Backgrounds.h"

#include "app/Text.h"

namespace PlvBackgrounds {

std::wstring TrimName(std::wstring_view text)
{
    constexpr std::wstring_view blanks = L" \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::wstring_view::npos)
        return {};
    size_t last = text.find_last_not_of(blanks);
    return std::wstring(text.substr(first, last - first + 1));
}

bool CheckColourName(std::wstring_view name, std::wstring_view ownName, std::wstring* reason)
{
    std::wstring trimmed = TrimName(name);
    std::wstring why;
    // A tab would split the stored line, so a name holding one is as good as none.
    if (trimmed.empty() || trimmed.find(L'\t') != std::wstring::npos) {
        why = L"empty";
    } else {
        for (const UserColour& user : ReadUserColours()) {
            if (PlvText::EqualsNoCase(user.name, trimmed) && !PlvText::EqualsNoCase(user.name, ownName)) {
                why = L"used";
                break;
            }
        }
    }
    if (reason)
        *reason = why;
    return why.empty();
}

} // namespace PlvBackgrounds
