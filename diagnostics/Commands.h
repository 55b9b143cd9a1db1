#pragma once
// The command table of -test: which word runs which handler, tried in one fixed order.
#include "diagnostics/Test.h"
#include "panels/Collections.h"

#include <objbase.h>

#include <cstdint>
#include <string>
#include <vector>

struct MainLayout;

namespace PlvTest {

using Guard = bool (*)(const Args& args);
using Handler = int (*)(Args& args);

// The ladders, in the order a command word is offered to them.
enum class Ladder { MainFirst, SettingsWindow, Catalogue, MainSecond, Later, Widgets };

struct Command {
    Ladder ladder;
    const wchar_t* word;
    Guard guard; // null: any arguments; a failed guard passes the word on down the table
    Handler handler;
};

// Runs the first entry of the ladder whose word and guard match.
bool DispatchLadder(Ladder ladder, const wchar_t* word, Args& args, int& exitCode);

// A command's single-threaded apartment, left again when entering it succeeded.
struct ComApartment {
    HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    ComApartment() = default;
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment()
    {
        if (SUCCEEDED(result))
            CoUninitialize();
    }
};

// Guards shared by several commands.
bool NoArguments(const Args& args);
bool OneArgument(const Args& args);

// Handlers, grouped by the file that holds them.
int CmdVersion(Args& args);
// ProgramsCommands.cpp.
int Programs(Args& args);
int Names(Args& args);
int NewItems(Args& args);
// A FILETIME count as local "YYYY-MM-DD_HH:MM"; "none" for 0 or a time Windows cannot convert.
std::string FormatFileTime(uint64_t time);
// ArrangeCommands.cpp.
int ProGroups(Args& args);
int Extras(Args& args);
int Order(Args& args);
// LaunchCommands.cpp.
int Item(Args& args);
int Apps(Args& args);
int Uninstall(Args& args);
int Jump(Args& args);
int ShellMenu(Args& args);
// SettingsCommands.cpp.
int Settings(Args& args);
// AppearanceCommands.cpp.
int Appearance(Args& args);
int Backgrounds(Args& args);
int BgRect(Args& args);
// Exactly six characters read as "%2x%2x%2x": red, green, blue.
[[nodiscard]] bool ParseColour(const wchar_t* text, COLORREF& colour);
// The window background (state 0) painted over width x height pixels as if scrolled to offset;
// one 0x00RRGGBB value a pixel, rows from the top; empty when it could not be painted.
std::vector<DWORD> RenderBackground(int width, int height, POINT offset);
// ThemeCommands.cpp. Inside this namespace the palette record is spelled ::Palette.
int Palette(Args& args);
int Kbd(Args& args);
// ScreenCommands.cpp.
int Monitors(Args& args);
int Geometry(Args& args);
int Zone(Args& args);
int Drag(Args& args);
int StartButton(Args& args);
int LeftWidth(Args& args);
// LayoutCommands.cpp.
int Layout(Args& args);
int Hit(Args& args);
int Split(Args& args);
// MenuCommands.cpp.
int Menu(Args& args);
int About(Args& args);
// A menu's items and, after each submenu's line, its items labelled "prefix" + position + ".".
void PrintMenu(HMENU menu, const std::string& prefix);
// The whole layout, one key=value line per rectangle.
void PrintLayout(const MainLayout& layout);
// BottomCommands.cpp.
int Bottom(Args& args);
int Tabs(Args& args);
// folder:1:PATH, folder:0:PATH, file:PATH, submenu:PATH or web:URL; false for anything else or an
// empty path (a web address must be http or https).
[[nodiscard]] bool ParseSource(const wchar_t* argument, CollectionSource& source);
// One "row" line per item, depth first, into the folders down to the deepest depth.
void PrintItemRows(const std::vector<ListItem>& rows, int depth, int deepest, int& counter);
// An entry string's id: a file entry's text before its tab, else the whole string.
std::wstring EntryId(const std::wstring& entry);
// A file entry's id ("@N") looked up among the slots; any other text as it is.
std::wstring EntryString(const std::wstring& text);
// The slots as ids, "-" for an empty one, joined with ",".
std::wstring SlotPositions();
// A strip argument as a slot text: "-" empty, "|" a separator, "@NAME" an item, else a tab's name.
std::wstring StripName(const std::wstring& argument);
// SearchCommands.cpp.
int Search(Args& args);
int FilesSearch(Args& args);
int SettingsSearch(Args& args);
int SearchEngine(Args& args);
// The arguments from index from on, one space between them.
std::wstring JoinArguments(const Args& args, size_t from);
// HookCommands.cpp.
int HookState(Args& args);
int Locate(Args& args);
// WindowCommands.cpp.
int LeftTop(Args& args);
int Pin(Args& args);
// A file or folder picker's saved place and folder.
int Picker(Args& args);
// PlacesCommands.cpp.
int Dialogs(Args& args);
int Places(Args& args);
// RecentCommands.cpp.
int Recent(Args& args);
// LeftCommands.cpp.
int LeftPanel(Args& args);
int LeftFolders(Args& args); // "leftpanel folders ..."
int LeftUser(Args& args);
// ListCommands.cpp.
int Columns(Args& args);
int Cascade(Args& args);
int CascadeFit(Args& args);
int VScroll(Args& args);
int FitSize(Args& args);
int Shorten(Args& args);
int Icon(Args& args);
int DragOut(Args& args);
// DefaultsCommands.cpp.
int Defaults(Args& args);
int Default(Args& args);
int ClickFolder(Args& args);
// SetupCommands.cpp.
int Setup(Args& args);
// SettingsWindowCommands.cpp: "settings window ..." and "settings aspect ...".
bool SettingsWindowWords(const Args& args);
bool SettingsAspectWords(const Args& args);
int SettingsWindow(Args& args);
int SettingsAspect(Args& args);
bool NamesRenamedWords(const Args& args);
int NamesRenamed(Args& args);
// SettingsFileCommands.cpp.
int SettingsFile(Args& args);
// PowerCommands.cpp.
int Power(Args& args);
int PowerPins(Args& args);
// HotkeyCommands.cpp.
int Hotkey(Args& args);
// ScheduleCommands.cpp.
int Schedule(Args& args);
int Timer(Args& args);
// "ctrl+alt+n" as a hot-key value (modifiers in the high byte); 0 when the text does not read.
uint16_t ParseKeys(const std::wstring& text);

} // namespace PlvTest
