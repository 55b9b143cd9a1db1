/*
 * Ties each command word to a handler through one constant table, and holds the loop that searches
 * it. Main in Frame.cpp takes the word off the arguments and offers it to one ladder after
 * another, through DispatchLadder or the thin wrappers around it, until a call returns true. An
 * entry is chosen by ladder, word and guard; its handler then gets the remaining arguments, and
 * what it returns becomes the exit code. The search keeps no state between calls.
 */
#include "diagnostics/Commands.h"
#include "diagnostics/ShellCommands.h"
#include "diagnostics/WidgetsCommands.h"

#include <iterator>

namespace PlvTest {

namespace {

// Order matters: a word is offered to the entries from the top, so the narrower forms of a word
// ("settings window", "names renamed") stand above the general ones. A command word without an
// entry answers with the usage text.
const Command Commands[] = {
    {Ladder::MainFirst, L"version", NoArguments, CmdVersion},
    {Ladder::MainFirst, L"monitors", NoArguments, Monitors},
    {Ladder::MainFirst, L"geometry", nullptr, Geometry},
    {Ladder::MainFirst, L"zone", nullptr, Zone},
    {Ladder::MainFirst, L"drag", nullptr, Drag},
    {Ladder::MainFirst, L"layout", nullptr, Layout},
    {Ladder::MainFirst, L"hit", nullptr, Hit},
    {Ladder::MainFirst, L"split", nullptr, Split},
    {Ladder::MainFirst, L"menu", nullptr, Menu},
    {Ladder::MainFirst, L"programs", nullptr, Programs},
    {Ladder::MainFirst, L"columns", nullptr, Columns},
    {Ladder::MainFirst, L"cascade", nullptr, Cascade},
    {Ladder::MainFirst, L"cascadefit", nullptr, CascadeFit},
    {Ladder::SettingsWindow, L"settings", SettingsWindowWords, SettingsWindow},
    {Ladder::SettingsWindow, L"settings", SettingsAspectWords, SettingsAspect},
    {Ladder::SettingsWindow, L"names", NamesRenamedWords, NamesRenamed},
    {Ladder::Catalogue, L"settings", nullptr, Settings},
    {Ladder::Catalogue, L"settingsfile", nullptr, SettingsFile},
    {Ladder::Catalogue, L"vscroll", nullptr, VScroll},
    {Ladder::Catalogue, L"item", nullptr, Item},
    {Ladder::Catalogue, L"names", nullptr, Names},
    {Ladder::Catalogue, L"progroups", nullptr, ProGroups},
    {Ladder::Catalogue, L"extras", nullptr, Extras},
    {Ladder::Catalogue, L"order", nullptr, Order},
    {Ladder::Catalogue, L"dragout", nullptr, DragOut},
    {Ladder::Catalogue, L"searchengine", nullptr, SearchEngine},
    {Ladder::Catalogue, L"defaults", nullptr, Defaults},
    {Ladder::Catalogue, L"default", nullptr, Default},
    {Ladder::Catalogue, L"clickfolder", nullptr, ClickFolder},
    {Ladder::MainSecond, L"leftwidth", nullptr, LeftWidth},
    {Ladder::MainSecond, L"appearance", nullptr, Appearance},
    {Ladder::MainSecond, L"backgrounds", NoArguments, Backgrounds},
    {Ladder::MainSecond, L"bgrect", nullptr, BgRect},
    {Ladder::MainSecond, L"palette", nullptr, Palette},
    {Ladder::MainSecond, L"search", nullptr, Search},
    {Ladder::MainSecond, L"kbd", nullptr, Kbd},
    {Ladder::MainSecond, L"lefttop", nullptr, LeftTop},
    {Ladder::MainSecond, L"pin", nullptr, Pin},
    {Ladder::MainSecond, L"hookstate", NoArguments, HookState},
    {Ladder::MainSecond, L"locate", NoArguments, Locate},
    {Ladder::MainSecond, L"startbutton", nullptr, StartButton},
    {Ladder::MainSecond, L"picker", OneArgument, Picker},
    {Ladder::MainSecond, L"about", NoArguments, About},
    {Ladder::Later, L"apps", nullptr, Apps},
    {Ladder::Later, L"uninstall", nullptr, Uninstall},
    {Ladder::Later, L"jump", nullptr, Jump},
    {Ladder::Later, L"shellmenu", nullptr, ShellMenu},
    {Ladder::Later, L"files", nullptr, FilesSearch},
    {Ladder::Later, L"settingsearch", nullptr, SettingsSearch},
    {Ladder::Later, L"lang", nullptr, Lang},
    {Ladder::Later, L"helpchm", nullptr, HelpChm},
    {Ladder::Later, L"shorten", nullptr, Shorten},
    {Ladder::Later, L"fitsize", nullptr, FitSize},
    {Ladder::Later, L"dialogs", nullptr, Dialogs},
    {Ladder::Later, L"places", nullptr, Places},
    {Ladder::Later, L"firstrun", nullptr, FirstRun},
    {Ladder::Later, L"elevation", nullptr, Elevation},
    {Ladder::Later, L"newitems", nullptr, NewItems},
    {Ladder::Later, L"icon", nullptr, Icon},
    {Ladder::Later, L"setup", nullptr, Setup},
    {Ladder::Later, L"hotkey", nullptr, Hotkey},
    {Ladder::Later, L"schedule", nullptr, Schedule},
    {Ladder::Later, L"timer", nullptr, Timer},
    {Ladder::Later, L"power", nullptr, Power},
    {Ladder::Later, L"powerpins", nullptr, PowerPins},
    {Ladder::Later, L"leftpanel", nullptr, LeftPanel},
    {Ladder::Later, L"leftuser", nullptr, LeftUser},
    {Ladder::Later, L"recent", nullptr, Recent},
    {Ladder::Later, L"bottom", nullptr, Bottom},
    {Ladder::Later, L"tabs", nullptr, Tabs},
    {Ladder::Widgets, L"widgets", nullptr, Widgets},
};

} // namespace

// Main has already erased the command word from args, so empty means the word stood alone.
// "version x" fails here, no other entry has that word, and the run ends in the usage text.
bool NoArguments(const Args& args)
{
    return args.empty();
}

// Checks the count and leaves the content to the handler; none or two arguments are refused.
bool OneArgument(const Args& args)
{
    return args.size() == 1;
}

// The result says whether an entry took the word, not whether the command succeeded: a handler
// returning 1 still gives true. Without a match exitCode keeps the caller's value, and args is
// unchanged for the next ladder because guards see it as const.
bool DispatchLadder(Ladder ladder, const wchar_t* word, Args& args, int& exitCode)
{
    for (const Command& command : Commands) {
        if (command.ladder != ladder || !IsWord(word, command.word))
            continue;
        // A refusing guard moves on instead of ending the search. "settings" has two guarded
        // entries in SettingsWindow; when both refuse, this ladder gives false and the unguarded
        // Catalogue entry takes the word.
        if (command.guard && !command.guard(args))
            continue;
        // The handler runs inside the search, and returning right after it keeps a second entry
        // from running for the same word.
        exitCode = command.handler(args);
        return true;
    }
    return false;
}

// Has to be asked before DispatchCatalogue, whose "settings" and "names" entries have no guard and
// would take the narrower forms too.
bool DispatchSettingsWindow(const wchar_t* word, Args& args, int& exitCode)
{
    return DispatchLadder(Ladder::SettingsWindow, word, args, exitCode);
}

// No entry of this ladder has a guard, so a matching word is taken whatever follows it, and the
// handler must judge its arguments itself.
bool DispatchCatalogue(const wchar_t* word, Args& args, int& exitCode)
{
    return DispatchLadder(Ladder::Catalogue, word, args, exitCode);
}

bool DispatchLater(const wchar_t* word, Args& args, int& exitCode)
{
    return DispatchLadder(Ladder::Later, word, args, exitCode);
}

// The last ladder Main asks; false from here leads to the usage text.
bool DispatchWidgets(const wchar_t* word, Args& args, int& exitCode)
{
    return DispatchLadder(Ladder::Widgets, word, args, exitCode);
}

} // namespace PlvTest
