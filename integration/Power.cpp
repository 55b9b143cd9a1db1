#include "integration/Power.h"

#include "app/Text.h"

namespace PlvPower {

namespace {

// Lower-case names by id; the keyword is the name with its blanks removed.
const wchar_t* const ActionNames[] = {
    L"lock", L"switch user", L"disconnect", L"sign out", L"turn off the display",
    L"sleep", L"hibernate", L"restart", L"shut down",
};
constexpr int ActionCount = static_cast<int>(std::size(ActionNames));

} // namespace

std::wstring ActionKeyword(int action)
{
    if (action < 1 || action > ActionCount)
        return {};
    std::wstring keyword;
    for (const wchar_t* at = ActionNames[action - 1]; *at; at++) {
        if (*at != L' ')
            keyword += *at;
    }
    return keyword;
}

int ActionFromKeyword(const std::wstring& text)
{
    if (text.empty())
        return 0;
    for (int action = 1; action <= ActionCount; action++) {
        if (PlvText::EqualsNoCase(text, ActionKeyword(action)))
            return action;
    }
    return 0;
}

std::vector<std::pair<std::wstring, std::wstring>> ReadTimers(int, std::wstring& error)
{
    error.clear();
    return {};
}

void SetMenuCheckGlyph(HMENU, UINT, int) {}

} // namespace PlvPower
