#include "appearance/Backgrounds.h"

#include "app/Settings.h"
#include "app/Text.h"
#include "app/Theme.h"
#include "widgets/Registry.h"

#include <algorithm>
#include <cwctype>

namespace PlvBackgrounds {

namespace {

struct BackgroundState {
    std::wstring source;
    int kind = KindNone;
    int targetWidth = 0;
    int targetHeight = 0;
    int dpi = 96;
    bool fast = false;
    // Nothing is built from a source yet, so no state is ever drawable.
    int builtKind = KindNone;
};

BackgroundState states[2];

bool StartsWith(std::wstring_view text, std::wstring_view prefix)
{
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

bool IsTaskbarSource(std::wstring_view source)
{
    return PlvText::EqualsNoCase(source, L"taskbar");
}

// The state whose background is shown for which: the widgets follow the window's when their
// source says so.
const BackgroundState& Shown(int which)
{
    if (which == 1 && !IsWindowSource(states[1].source))
        return states[1];
    return states[0];
}

bool IsColourSource(const std::wstring& source)
{
    if (IsTaskbarSource(source))
        return true;
    COLORREF colour = 0;
    if (StartsWith(source, L"rgb:"))
        return ParseRgb(std::wstring_view(source).substr(4), colour);
    if (StartsWith(source, L"colour:")) {
        std::wstring name = source.substr(7);
        for (const UserColour& user : ReadUserColours()) {
            if (PlvText::EqualsNoCase(user.name, name))
                return true;
        }
    }
    return false;
}

bool IsFile(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int HexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

void AddDesigns(const std::wstring& folder, const wchar_t* prefix, const wchar_t* extension, int kind,
                std::vector<ShippedDesign>& designs)
{
    std::wstring pattern = folder + L"\\" + prefix + L"*_light" + extension;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return;
    std::vector<ShippedDesign> ofKind;
    std::wstring prefixText = prefix;
    std::wstring tail = std::wstring(L"_light") + extension;
    do {
        std::wstring fileName = found.cFileName;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || fileName.size() <= prefixText.size() + tail.size())
            continue;
        ShippedDesign design;
        design.name = fileName.substr(prefixText.size(), fileName.size() - prefixText.size() - tail.size());
        design.kind = kind;
        design.lightFile = folder + L"\\" + fileName;
        std::wstring dark = folder + L"\\" + prefixText + design.name + L"_dark" + extension;
        if (IsFile(dark))
            design.darkFile = dark;
        ofKind.push_back(std::move(design));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(ofKind.begin(), ofKind.end(),
              [](const ShippedDesign& a, const ShippedDesign& b) { return a.name < b.name; });
    designs.insert(designs.end(), ofKind.begin(), ofKind.end());
}

} // namespace

std::wstring ReadWindowSource()
{
    std::wstring source;
    if (!PlvRegistry::ReadString(PlvSettings::AppearanceKey, L"Background", source))
        return L"builtin:glass";
    return source;
}

std::wstring ReadWidgetsSource()
{
    std::wstring source;
    if (!PlvRegistry::ReadString(PlvSettings::AppearanceKey, L"WidgetsBackground", source))
        return L"window";
    return source;
}

bool Apply(const std::wstring& source, int which)
{
    if (which != 0 && which != 1)
        return false;
    BackgroundState& state = states[which];
    // The source first: the theme's decision and the resolving below read it.
    state.source = source;
    std::wstring file;
    state.kind = which == 1 && IsWindowSource(source) ? KindNone : ResolveSource(source, file);
    state.builtKind = KindNone;
    return IsDrawable(which);
}

bool Resize(int width, int height, int dpi, bool fast)
{
    for (BackgroundState& state : states) {
        state.targetWidth = width;
        state.targetHeight = height;
        state.dpi = dpi > 0 ? dpi : 96;
        state.fast = fast;
    }
    // With nothing built there is nothing that a new size could change.
    return false;
}

int ResolveSource(const std::wstring& source, std::wstring& file)
{
    file.clear();
    if (IsColourSource(source))
        return KindColour;
    if (StartsWith(source, L"builtin:")) {
        std::wstring name = source.substr(8);
        for (const ShippedDesign& design : ListDesigns()) {
            if (!PlvText::EqualsNoCase(design.name, name))
                continue;
            file = PlvTheme::IsDark() && !design.darkFile.empty() ? design.darkFile : design.lightFile;
            return design.kind;
        }
        return KindNone;
    }
    if (StartsWith(source, L"file:")) {
        std::wstring path = source.substr(5);
        if (!path.empty() && IsFile(path)) {
            file = path;
            return KindImage;
        }
    }
    return KindNone;
}

bool ParseRgb(std::wstring_view text, COLORREF& colour)
{
    if (text.size() != 6)
        return false;
    int digits[6];
    for (size_t i = 0; i < 6; i++) {
        digits[i] = HexDigit(text[i]);
        if (digits[i] < 0)
            return false;
    }
    colour = RGB(digits[0] * 16 + digits[1], digits[2] * 16 + digits[3], digits[4] * 16 + digits[5]);
    return true;
}

bool IsWindowSource(std::wstring_view source)
{
    return PlvText::EqualsNoCase(source, L"window");
}

bool IsDrawable(int which)
{
    if (which != 0 && which != 1)
        return false;
    return Shown(which).builtKind != KindNone;
}

COLORREF MeanColour(int which)
{
    // Only a drawable background has a mean of its own; every other paints the plain colour.
    (void)which;
    return PlainColour();
}

COLORREF PlainColour()
{
    return PlvTheme::IsDark() ? RGB(30, 30, 30) : RGB(255, 251, 240);
}

std::wstring CurrentSource(int which)
{
    return which == 0 || which == 1 ? states[which].source : std::wstring();
}

bool WindowIsTaskbar()
{
    return IsTaskbarSource(states[0].source);
}

bool UsesTaskbar()
{
    return IsTaskbarSource(states[0].source) || IsTaskbarSource(states[1].source);
}

bool TaskbarColourInUse(COLORREF& colour)
{
    // The taskbar's colour is not followed yet: no background is drawn as that colour.
    (void)colour;
    return false;
}

std::wstring DesignsFolder()
{
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return {};
    std::wstring folder(path, length);
    size_t slash = folder.rfind(L'\\');
    if (slash == std::wstring::npos)
        return {};
    return folder.substr(0, slash) + L"\\Backgrounds";
}

std::vector<ShippedDesign> ListDesigns()
{
    std::vector<ShippedDesign> designs;
    std::wstring folder = DesignsFolder();
    if (folder.empty())
        return designs;
    AddDesigns(folder, L"tile_", L".png", KindPattern, designs);
    AddDesigns(folder, L"scene_", L".jpg", KindLandscape, designs);
    return designs;
}

std::vector<UserColour> ReadUserColours()
{
    std::vector<UserColour> colours;
    std::vector<std::wstring> lines;
    if (!PlvRegistry::ReadMultiString(PlvSettings::AppearanceKey, L"UserColours", lines))
        return colours;
    for (const std::wstring& line : lines) {
        size_t tab = line.find(L'\t');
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

} // namespace PlvBackgrounds
