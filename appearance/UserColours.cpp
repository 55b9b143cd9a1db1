// The user's own named colours and pictures, kept in the registry.
#include "appearance/Backgrounds.h"

#include "base/Registry.h"
#include "base/Settings.h"
#include "base/Text.h"

namespace PlvBackgrounds {

namespace {

// The stored form is six hex digits, a tab and the name: RGB(255, 128, 0) named Sun becomes
// FF8000, tab, Sun. ReadUserColours takes it apart again, so both must change together.
std::wstring ColourLine(const UserColour& user)
{
    // Room for six digits and the terminator.
    wchar_t digits[8];
    swprintf(digits, 8, L"%02X%02X%02X", GetRValue(user.colour), GetGValue(user.colour), GetBValue(user.colour));
    return digits + std::wstring(L"\t") + user.name;
}

// Writes the list whole in one call, so that a refusal leaves the stored list as it was. An empty
// list is a single NUL.
bool WriteLines(const wchar_t* value, const std::vector<std::wstring>& lines)
{
    std::wstring data;
    for (const std::wstring& line : lines) {
        data += line;
        data += L'\0';
    }
    data += L'\0';
    if (lines.empty())
        data.resize(1);
    // The size is in bytes and includes the NUL after each line and the one that ends the list:
    // the lines "a" and "bc" make 6 characters, 12 bytes.
    return RegSetKeyValueW(HKEY_CURRENT_USER, PlvSettings::AppearanceKey, value, REG_MULTI_SZ, data.data(),
                           static_cast<DWORD>(data.size() * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// Points a saved background that named the colour at its new name.
void RenameInSource(const wchar_t* value, const std::wstring& oldName, const std::wstring& newName)
{
    std::wstring source;
    if (!PlvRegistry::ReadString(PlvSettings::AppearanceKey, value, source))
        return;
    // A background that names another colour, or is of another kind, stays as it is.
    if (!PlvText::EqualsNoCase(source, ColourSource(oldName)))
        return;
    std::wstring renamed = ColourSource(newName);
    // A refusal here leaves the background naming a colour that is gone: it draws nothing, which
    // the user sees and can pick again.
    RegSetKeyValueW(HKEY_CURRENT_USER, PlvSettings::AppearanceKey, value, REG_SZ, renamed.c_str(),
                    static_cast<DWORD>((renamed.size() + 1) * sizeof(wchar_t)));
}

} // namespace

std::vector<UserColour> ReadUserColours()
{
    std::vector<UserColour> colours;
    std::vector<std::wstring> lines;
    if (!PlvRegistry::ReadMultiString(PlvSettings::AppearanceKey, L"UserColours", lines))
        return colours;
    for (const std::wstring& line : lines) {
        size_t tab = line.find(L'\t');
        // Skips a line with no tab or with nothing after it. The functions below write back what
        // was read here, so a skipped line is gone after the next change.
        if (tab == std::wstring::npos || tab + 1 >= line.size())
            continue;
        UserColour user;
        if (!ParseRgb(std::wstring_view(line).substr(0, tab), user.colour))
            continue;
        user.name = line.substr(tab + 1);
        colours.push_back(std::move(user));
    }
    return colours;
}

bool WriteUserColours(const std::vector<UserColour>& colours)
{
    std::vector<std::wstring> lines;
    for (const UserColour& user : colours)
        lines.push_back(ColourLine(user));
    return WriteLines(L"UserColours", lines);
}

std::vector<std::wstring> ReadUserImages()
{
    std::vector<std::wstring> paths;
    if (!PlvRegistry::ReadMultiString(PlvSettings::AppearanceKey, L"UserImages", paths))
        paths.clear();
    // A failed read gives an empty list, the same as no pictures.
    return paths;
}

// Removes blanks at both ends and keeps those inside; text of blanks alone becomes empty.
std::wstring TrimName(std::wstring_view text)
{
    constexpr std::wstring_view blanks = L" \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::wstring_view::npos)
        return {};
    size_t last = text.find_last_not_of(blanks);
    return std::wstring(text.substr(first, last - first + 1));
}

// The reason is "empty" or "used", and is cleared when the name is fine. The name is judged as it
// will be stored, trimmed, so a tab at either end does no harm but one inside is refused.
bool CheckColourName(std::wstring_view name, std::wstring_view ownName, std::wstring* reason)
{
    std::wstring trimmed = TrimName(name);
    std::wstring why;
    // A tab would split the stored line, so a name holding one is as good as none.
    if (trimmed.empty() || trimmed.find(L'\t') != std::wstring::npos) {
        why = L"empty";
    } else {
        for (const UserColour& user : ReadUserColours()) {
            // The colour's own name does not count as used, so an edit can keep the name, or
            // change only its case, as from Red to RED.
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

bool AddUserColour(std::wstring_view name, COLORREF colour)
{
    if (!CheckColourName(name, L""))
        return false;
    std::vector<UserColour> colours = ReadUserColours();
    // Stores the trimmed name, the same form that was checked.
    colours.push_back({TrimName(name), colour});
    return WriteUserColours(colours);
}

bool EditUserColour(std::wstring_view oldName, std::wstring_view newName, COLORREF colour)
{
    std::vector<UserColour> colours = ReadUserColours();
    auto found = colours.begin();
    while (found != colours.end() && !PlvText::EqualsNoCase(found->name, oldName))
        ++found;
    if (found == colours.end())
        return false;
    if (!CheckColourName(newName, oldName))
        return false;
    // Keeps the stored spelling before it is overwritten, since the backgrounds have to be
    // searched for the old name.
    std::wstring stored = found->name;
    found->name = TrimName(newName);
    found->colour = colour;
    std::wstring renamed = found->name;
    // The list is written before the backgrounds, so a refusal here leaves both naming the old
    // colour, which still exists.
    if (!WriteUserColours(colours))
        return false;
    // Either background may name the colour, so both are looked at.
    RenameInSource(L"Background", stored, renamed);
    RenameInSource(L"WidgetsBackground", stored, renamed);
    return true;
}

bool RemoveUserColour(std::wstring_view name)
{
    std::vector<UserColour> colours = ReadUserColours();
    for (auto it = colours.begin(); it != colours.end(); ++it) {
        if (PlvText::EqualsNoCase(it->name, name)) {
            colours.erase(it);
            // Returns at once, because the erase has made the iterator invalid. Saved backgrounds
            // are not touched, and false means either no such name or a refused write.
            return WriteUserColours(colours);
        }
    }
    return false;
}

bool AddUserImage(const std::wstring& path)
{
    // An empty line would end the stored list early.
    if (path.empty())
        return false;
    std::vector<std::wstring> paths = ReadUserImages();
    for (const std::wstring& listed : paths) {
        // A path already listed, in whatever case, counts as success and nothing is written.
        if (PlvText::EqualsNoCase(listed, path))
            return true;
    }
    paths.push_back(path);
    return WriteLines(L"UserImages", paths);
}

// Takes the path off the list only; the picture file itself stays.
bool RemoveUserImage(const std::wstring& path)
{
    std::vector<std::wstring> paths = ReadUserImages();
    for (auto it = paths.begin(); it != paths.end(); ++it) {
        if (PlvText::EqualsNoCase(*it, path)) {
            paths.erase(it);
            return WriteLines(L"UserImages", paths);
        }
    }
    return false;
}

} // namespace PlvBackgrounds
