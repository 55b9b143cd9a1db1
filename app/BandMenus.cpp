/*
 * Builds the title band's menus as plain lists of entries and keeps no state of its own. Item and
 * Submenu translate the English text before passing it to PlvMenu; language names bypass them
 * because they are shown as they stand. The power rows come from the caller, while the Help menu
 * asks PlvHelp which files are there and which language is saved each time it is built. An entry
 * carries only its id, so whoever shows the menu must act on the choice.
 */
#include "app/BandMenus.h"

#include "app/Help.h"
#include "base/Lang.h"

#include <algorithm>

namespace PlvBandMenus {

namespace {

PlvMenu::Entry Item(UINT id, const wchar_t* english, bool greyed = false, bool checked = false)
{
    return PlvMenu::Item(id, PlvLang::Translate(english), greyed, checked);
}

PlvMenu::Entry Submenu(const wchar_t* english, std::vector<PlvMenu::Entry> entries)
{
    return PlvMenu::Submenu(PlvLang::Translate(english), std::move(entries));
}

} // namespace

std::vector<PlvMenu::Entry> NewLeftEntries()
{
    return {Item(CmdLeftFile, L"&File..."), Item(CmdLeftFolder, L"F&older..."),
            Item(CmdLeftCollection, L"New &Collection...")};
}

std::vector<PlvMenu::Entry> FileHead()
{
    return {
        Item(CmdWindowsFolders, L"Add &Windows Folders..."),
        Submenu(L"Add to &Left Panel", NewLeftEntries()),
        Item(CmdLeftLine, L"Add Separator Li&ne"),
        Submenu(L"Add to Bottom &Panel", {Item(CmdBottomFile, L"&File..."), Item(CmdBottomFolder, L"F&older..."),
                                          Item(CmdBottomCollection, L"New &Collection...")}),
    };
}

std::vector<PlvMenu::Entry> FileTail()
{
    return {
        PlvMenu::Separator(),
        Item(CmdExport, L"&Export Settings..."),
        Item(CmdRestoreOverwrite, L"Restore Settings (&Overwrite)..."),
        Item(CmdRestoreMerge, L"Restore Settings (&Merge)..."),
        PlvMenu::Separator(),
        Item(CmdExit, L"E&xit"),
    };
}

std::vector<PlvMenu::Entry> PowerEntries(const std::vector<PlvPower::MenuEntry>& rows)
{
    std::vector<PlvMenu::Entry> entries;
    for (const PlvPower::MenuEntry& row : rows) {
        // Action 0 marks a separator; any other action becomes 400 plus its number, so action 3
        // gives id 403.
        if (row.action == 0)
            entries.push_back(PlvMenu::Separator());
        else
            entries.push_back(Item(CmdPowerBase + static_cast<UINT>(row.action), row.label.c_str()));
    }
    entries.push_back(PlvMenu::Separator());
    entries.push_back(Item(CmdTimer, L"Set a &Timer..."));
    return entries;
}

std::vector<PlvMenu::Entry> FooterEntries()
{
    // These two ids belong to the footer's menu alone: 1 is also CmdExit, so the result must not
    // be handled as one of the Command values.
    return {Item(1, L"Set a &Timer..."), Item(2, L"&Remove from the Footer")};
}

std::vector<PlvMenu::Entry> HelpEntries()
{
    const int saved = PlvHelp::SavedHelpLanguage();
    const int systemChm = PlvHelp::ChmLanguage(PlvHelp::Automatic);
    // Without any help file the item still names the language Windows would have chosen.
    const int systemLanguage = systemChm >= 0 ? systemChm : PlvLang::SystemLanguage();
    // A negative index would turn huge as unsigned, so index 0 takes its place.
    const unsigned shown = static_cast<unsigned>(std::max(systemLanguage, 0));
    const std::wstring systemName = PlvLang::Format(L"&System Language (%1)", PlvLang::Info(shown).nativeName);
    std::vector<PlvMenu::Entry> languages = {
        PlvMenu::Item(CmdSystemHelp, systemName, systemChm < 0, saved == PlvHelp::Automatic),
        PlvMenu::Separator(),
    };
    // The ids run from 310 to 399 at most and so cannot reach CmdPowerBase at 400.
    const unsigned count = std::min(PlvLang::Count(), MaxHelpLanguages);
    for (unsigned i = 0; i < count; i++) {
        // ChmLanguage falls back to English, so a language is greyed only when neither its own
        // file nor the English one is there.
        const int language = static_cast<int>(i);
        languages.push_back(PlvMenu::Item(CmdHelpLanguage + i, PlvLang::Info(i).nativeName,
                                          PlvHelp::ChmLanguage(language) < 0, saved == language));
    }
    return {
        Item(CmdAbout, L"&About"),
        PlvMenu::Separator(),
        Submenu(L"&Windows Help", std::move(languages)),
        Item(CmdManual, L"&Manual (PDF)", PlvHelp::ManualLanguage() == PlvHelp::NoneAvailable),
    };
}

} // namespace PlvBandMenus
