// The entries the settings window's background boxes offer.
#include "appearance/Backgrounds.h"
#include "appearance/ui/SettingsWindow.h"

#include <cwctype>

namespace PlvAppearance {

std::wstring CapitaliseFirst(const std::wstring& text)
{
    // Works on a copy and changes a single wchar_t, so "dawn mist" gives "Dawn mist". Empty text
    // comes back as it is, since it has no first character to change.
    std::wstring result = text;
    if (!result.empty())
        result[0] = static_cast<wchar_t>(std::towupper(result[0]));
    return result;
}

// Either slash ends a folder name, so "C:\pics/sea.view.jpg" gives "sea.view": the last extension
// goes and an earlier dot stays.
std::wstring PictureLabel(const std::wstring& path)
{
    size_t slash = path.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of(L'.');
    // A dot in first place belongs to the name, so ".png" stays whole instead of leaving an empty
    // label.
    if (dot != std::wstring::npos && dot != 0)
        name.resize(dot);
    return name;
}

// The position of an entry here is what FindChoice returns, so the order matters to callers that
// keep an index.
std::vector<BackgroundChoice> BackgroundChoices(bool widgets)
{
    using Choice = BackgroundChoice;
    std::vector<Choice> choices;
    if (widgets)
        choices.push_back({Choice::SameAsWindow, PlvBackgrounds::WindowSource(), L"Same as the window", false});
    choices.push_back({Choice::AddPicture, L"", L"+", false});
    choices.push_back({Choice::AddColour, L"", L"+ New color...", false});
    choices.push_back({Choice::None, L"", L"None", false});
    choices.push_back({Choice::Taskbar, PlvBackgrounds::TaskbarSource(), L"Same as the taskbar", false});
    for (const PlvBackgrounds::ShippedDesign& design : PlvBackgrounds::ListDesigns())
        choices.push_back({Choice::Shipped, PlvBackgrounds::BuiltinSource(design.name), CapitaliseFirst(design.name),
                           false});
    for (const PlvBackgrounds::UserColour& colour : PlvBackgrounds::ReadUserColours())
        choices.push_back({Choice::UserColour, PlvBackgrounds::ColourSource(colour.name), colour.name, false});
    for (const std::wstring& path : PlvBackgrounds::ReadUserImages()) {
        DWORD attributes = GetFileAttributesW(path.c_str());
        // A folder that now bears the picture's name counts as missing too. The entry stays in the
        // list, marked.
        bool missing = attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY);
        choices.push_back({Choice::UserPicture, PlvBackgrounds::FileSource(path), PictureLabel(path), missing});
    }
    return choices;
}

int FindChoice(const std::vector<BackgroundChoice>& choices, const std::wstring& source)
{
    for (size_t i = 0; i < choices.size(); ++i) {
        const BackgroundChoice& choice = choices[i];
        // The two action entries open a chooser and stand for no background, so they are passed
        // over whatever the source is.
        if (choice.kind == BackgroundChoice::AddPicture || choice.kind == BackgroundChoice::AddColour)
            continue;
        // Case is ignored, so a path stored with other capitals still finds its entry. The first
        // match wins.
        if (CompareStringOrdinal(choice.source.c_str(), -1, source.c_str(), -1, TRUE) == CSTR_EQUAL)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace PlvAppearance
