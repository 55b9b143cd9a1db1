// The menus come from the code that shows them, the dialogs from the code that builds their templates,
// each in every state that changes its items.
#include "diagnostics/TextGroups.h"

#include "app/BandMenus.h"
#include "app/MainBottom.h"
#include "app/MainWindow.h"
#include "appearance/file/SettingsFile.h"
#include "appearance/ui/SettingsAppearance.h"
#include "appearance/ui/SettingsDialog.h"
#include "base/AccessKeys.h"
#include "base/dialogs/Dialogs.h"
#include "diagnostics/Test.h"
#include "integration/Hotkeys.h"
#include "integration/Power.h"
#include "integration/Schedule.h"
#include "listview/CollectionEditor.h"
#include "listview/DragDrop.h"
#include "listview/EditGroup.h"
#include "listview/GroupPick.h"
#include "listview/ItemMenu.h"
#include "listview/LeftPanelList.h"
#include "listview/ListView.h"
#include "panels/ui/WinFoldersDialog.h"
#include "programs/ui/CustomDialogs.h"
#include "widgets/ui/Kinds.h"
#include "widgets/ui/SettingsDialogs.h"
#include "widgets/WidgetList.h"

namespace PlvTest {

namespace {

using Groups = std::vector<PlvAccessKeys::Group>;

// Takes ownership of the menu: its texts are copied into groups and the handle is then destroyed,
// so a caller passes a freshly built menu and must not use it afterwards. The whole vector is
// handed on, not one group, which leaves the reader free to append more than one group for a
// single menu.
void AddMenu(Groups& groups, const std::string& name, HMENU menu)
{
    // A null handle adds no group, so that name is simply absent from the result.
    if (!menu)
        return;
    // The texts must be read before the handle goes: DestroyMenu also destroys the submenus
    // attached to the menu.
    PlvAccessKeys::AddMenu(menu, name, groups);
    DestroyMenu(menu);
}

// A dialog makes exactly one group, because all its controls are on screen together and their
// access keys compete. The texts come out of the template in memory, so no window is created and
// there is nothing to release.
void AddDialog(Groups& groups, const std::string& name, const std::vector<WORD>& t)
{
    groups.push_back({name, PlvAccessKeys::TemplateTexts(t)});
}

// Group names are narrow strings, so the kind's name goes through Ascii before it is joined to
// them.
std::string KindWord(int kind)
{
    return Ascii(PlvWidgets::KindName(kind));
}

// Runs through both sides and every kind. Each side makes one menu outside the widgets, one for
// each kind, three more for the timer's rows and one more for a headline. The settings dialogs
// follow, one for each kind. Call it while the empty zone enumerator is set, as TextGroups does,
// or building the clock's settings walks Windows' zones.
void AddWidgetMenus(Groups& groups)
{
    using namespace PlvWidgets;
    // Side 0 is the left and 1 the right. The same number goes into the undrawn entry and the live
    // widget, so both belong to the side that the group's name gives.
    for (int side = 0; side < 2; side++) {
        const std::string where = side == 0 ? " on the left" : " on the right";
        // One widget that did not fit: its submenu stands in every menu of its side.
        const std::vector<PlvWidgets::ListEntry> undrawn = {{L"undrawn", KindClock, side}};
        // No widget and no row are passed here, which is what makes this the menu outside every
        // widget.
        AddMenu(groups, "the widgets' menu outside every widget" + where,
                WidgetMenu(nullptr, nullptr, -1, 0, undrawn));
        for (int kind = 0; kind < KindCount; kind++) {
            // A new Live for each kind keeps the timer's countdowns and the feeds' headlines out
            // of the next kind's menu.
            Live live;
            live.kind = kind;
            live.side = side;
            const std::string name = "the menu of a " + KindWord(kind) + " widget" + where;
            // The menu without a row comes first, for every kind. The timer and the feeds then add
            // the menus that depend on the row under the pointer.
            AddMenu(groups, name, WidgetMenu(&live, nullptr, 1, 3, undrawn));
            Row row;
            if (kind == KindTimer) {
                // Two countdowns give both states in one widget: the first gets an end and counts
                // as running, the second keeps its default and stands for a stopped one.
                live.settings.countdowns.resize(2);
                live.settings.countdowns[0].end = 1; // running
                row.code = RowCountdown;
                for (int countdown = 0; countdown < 2; countdown++) {
                    // The row points at its countdown by index: 0 is the running one and 1 the
                    // stopped one, matching the names chosen in the next call.
                    row.param1 = countdown;
                    AddMenu(groups, name + (countdown == 0 ? " on a running countdown" : " on a stopped countdown"),
                            WidgetMenu(&live, &row, 1, 3, undrawn));
                }
                row.code = RowStopwatch;
                // The loop above left param1 at 1, so it is set back before the same row stands
                // for the stopwatch.
                row.param1 = 0;
                AddMenu(groups, name + " on the stopwatch", WidgetMenu(&live, &row, 1, 3, undrawn));
            } else if (kind == KindFeeds) {
                // A headline row needs something to refer to: one feed with one headline is the
                // least that gives it that.
                live.feeds.resize(1);
                live.feeds[0].headlines.resize(1);
                row.code = RowHeadline;
                AddMenu(groups, name + " on a headline", WidgetMenu(&live, &row, 1, 3, undrawn));
            }
        }
    }
    // The settings dialogs take no side, so they stand outside the loop over the sides and are
    // built once for each kind.
    for (int kind = 0; kind < KindCount; kind++) {
        // Default settings, made anew for each kind, so nothing set for one kind reaches the next
        // dialog.
        Settings settings;
        AddDialog(groups, "the settings of a " + KindWord(kind) + " widget",
                  DialogTemplate(L"", SettingsItems(kind, settings)));
    }
}

// The menus of the window's band, the two forms of the Power menu and the menu of a right-button
// drop. All arrive as menu handles, which AddMenu destroys.
void AddBandMenus(Groups& groups)
{
    AddMenu(groups, "the File menu", MainWindow::BuildMenu(MainWindow::HitFile));
    AddMenu(groups, "the add button's menu", MainWindow::BuildMenu(MainWindow::HitAddButton));
    AddMenu(groups, "the Help menu", MainWindow::BuildMenu(MainWindow::HitHelp));
    // Every action the computer may offer, at the console and in a remote session.
    PlvPower::Capabilities all;
    // Only these four are switched on; the other capabilities keep their defaults.
    all.sleepStates = all.hibernateSupported = all.hiberFilePresent = all.showHibernateOption = true;
    AddMenu(groups, "the Power menu", PlvMenu::Build(PlvBandMenus::PowerEntries(PlvPower::MenuEntries(all))));
    // The same object is used again, so the remote menu differs from the one before in this flag
    // alone. The local menu therefore has to be built first.
    all.remoteSession = true;
    AddMenu(groups, "the Power menu of a remote session",
            PlvMenu::Build(PlvBandMenus::PowerEntries(PlvPower::MenuEntries(all))));
    AddMenu(groups, "the menu of a right-button drop", PlvDragDrop::RightDropMenu());
}

// Builds templates only, so no dialog is shown. Where a flag changes the items, both values are
// built: the settings window's width, the chooser's two uses, a new or an existing collection, and
// whether taking the keys by force is allowed. The strings passed in are sample data.
void AddDialogs(Groups& groups)
{
    // The false round builds the narrow window and the true round the wide one, each under its own
    // name.
    for (bool wide : {false, true})
        AddDialog(groups, wide ? "the settings window, wide" : "the settings window, narrow",
                  PlvSettings::DialogTemplate(PlvSettings::BuildControls(wide)));
    AddDialog(groups, "the rename dialog", PlvDialogs::RenameTemplate(L"", L"", L"original"));
    // The group chooser and the collection chooser share one template function; the last argument
    // tells them apart.
    AddDialog(groups, "the group chooser", PlvDialogs::ChooserTemplate(L"", L"OK", true));
    AddDialog(groups, "the collection chooser", PlvDialogs::ChooserTemplate(L"", L"OK", false));
    AddDialog(groups, "the colour box", PlvDialogs::ColourTemplate(true));
    AddDialog(groups, "the Edit Group dialog", PlvDialogs::EditGroupTemplate());
    AddDialog(groups, "the hidden items dialog", PlvCustom::HiddenTemplate());
    AddDialog(groups, "the properties dialog", PlvCustom::PropertiesTemplate());
    AddDialog(groups, "the merge dialog", PlvSettingsFile::MergeDialogTemplate());
    AddDialog(groups, "the timer dialog", PlvPower::TimerTemplate(L""));
    AddDialog(groups, "the schedule dialog", PlvSchedule::ScheduleTemplate(L""));
    AddDialog(groups, "the Windows folders chooser", PlvWinFolders::ChooserTemplate());
    AddDialog(groups, "the group picker", PlvGroupPick::PickerTemplate(L""));
    for (bool isNew : {true, false})
        AddDialog(groups, isNew ? "the new collection dialog" : "the collection editor",
                  PlvCollections::EditorTemplate(isNew));
    AddDialog(groups, "the keyboard shortcut dialog", PlvHotkeys::KeysTemplate(L"Program"));
    // Both rounds use the same group name, so the name alone does not tell which form a text came
    // from.
    for (bool forceAllowed : {true, false})
        AddDialog(groups, "the dialog of keys taken", PlvHotkeys::TakenTemplate(L"", forceAllowed, L"Note"));
}

// A program's shortcut with every action the lists' menus can offer for a row.
ProgramsViewImpl::ItemMenuValues FullValues(int runAs, bool shortcut, bool pinned)
{
    ProgramsViewImpl::ItemMenuValues values;
    values.start.name = L"Program";
    // The path's extension follows the shortcut flag, and isShortcut below is set from the same
    // flag, so the two always agree.
    values.start.path = shortcut ? L"C:\\Programs\\Program.lnk" : L"C:\\Programs\\Program.exe";
    values.key = L"Program.lnk";
    values.canDefault = true;
    values.scheduleTarget = values.start.path;
    // One default source is enough to make the list of sources non-empty.
    values.sources = {CollectionSource{}};
    values.renamed = true;
    values.canGroup = true;
    values.acts.path = values.start.path;
    values.acts.runAsChoice = runAs;
    values.acts.isShortcut = shortcut;
    // Set by hand and not looked up, since the sample path need not exist on the machine that runs
    // the check.
    values.acts.targetExists = true;
    // The position among the pinned rows: 0 makes the item the first pinned row, -1 means it is
    // not pinned.
    values.acts.pinnedRow = pinned ? 0 : -1;
    values.appActs.path = values.start.path;
    values.appActs.recentDocs = {{L"Document", L"C:\\Document.txt"}};
    values.appActs.canShortcut = true;
    values.appActs.uninstall.kind = PlvUninstall::KindProgram;
    return values;
}

// Fills the panels' own structure from FullValues, so the left and bottom panels are tried with
// the same full set of actions as the lists. The item is passed as not pinned.
PlvLeftPanel::RowActs FullRowActs(int runAs, bool shortcut)
{
    const ProgramsViewImpl::ItemMenuValues values = FullValues(runAs, shortcut, false);
    PlvLeftPanel::RowActs acts;
    acts.valid = true;
    acts.name = values.start.name;
    acts.path = values.start.path;
    acts.ownName = true;
    acts.collectionContent = values.sources;
    acts.itemActs = values.acts;
    acts.appActs = values.appActs;
    acts.schedulePath = values.start.path;
    return acts;
}

// Most menus here come as lists of entries and go straight to PlvAccessKeys::AddMenu with no
// handle to destroy. The sample items are changed step by step and used again, so the order of the
// assignments decides which state each menu shows.
void AddListMenus(Groups& groups)
{
    using namespace ProgramsViewImpl;
    // The rows of a list of the menu's own: the entries that depend on where a row stands come from it.
    auto itemMenu = [&](const std::string& name, ListItem root, const ItemMenuValues& values) {
        // The root is taken by value, so the list points at a copy that lives until the entries
        // are built. Row 0 is the one asked about: the item under test must be the root's first
        // child.
        ListView list;
        list.root = &root;
        PlvAccessKeys::AddMenu(ItemMenuEntries(list, 0, values), name, groups);
    };
    ListItem programs;
    // Four rounds with three menus each give twelve groups under three names.
    for (int runAs : {1, 2}) {
        for (bool shortcut : {true, false}) {
            // Pinned is the opposite of shortcut: the shortcut is tried unpinned and the plain
            // program pinned, so both states appear without a third loop.
            ItemMenuValues values = FullValues(runAs, shortcut, !shortcut);
            programs.children = {values.start};
            itemMenu("the menu of a program", programs, values);
            // Only the programs list's own rows can be put in a group.
            values.canGroup = false;
            values.isRecent = true;
            itemMenu("the menu of a recently used program", programs, values);
            // Taken back before the collection's menu, because the same values are used for all
            // three; canGroup stays false from the step above.
            values.isRecent = false;
            values.showsPlace = true;
            values.collectionId = L"c1";
            values.collectionName = L"Collection";
            values.renamedInCollection = true;
            itemMenu("the menu of an item of a collection", programs, values);
        }
    }
    ItemMenuValues folder = FullValues(1, false, false);
    // The row and its actions each carry their own folder flag, so both are set.
    folder.start.isFolder = true;
    folder.acts.isFolder = true;
    folder.canGroup = false;
    folder.winId = L"desktop";
    folder.windowsList = true;
    folder.key.clear();
    // The children hold a copy, so this comes after the row has been marked as a folder.
    programs.children = {folder.start};
    itemMenu("the menu of a Windows folder", programs, folder);
    // A group's row, and a program in a group's pop-up.
    ListItem group;
    group.groupId = L"g1";
    group.groupName = L"Group";
    group.children = {FullValues(1, true, false).start};
    // The list that holds the group, so that the group itself is row 0. Further down the group
    // serves as the root instead, and then row 0 is the program inside it.
    ListItem groups2;
    groups2.children = {group};
    itemMenu("the menu of a group", groups2, FullValues(1, true, false));
    // A group that starts one of its programs has that program's menu below its own entries.
    group.path = group.children[0].path;
    // The list still holds the copy of the group made before its path was set, so the group is put
    // in again.
    groups2.children = {group};
    ItemMenuValues member = FullValues(1, true, false);
    member.canGroup = false;
    itemMenu("the menu of a group that starts a program", groups2, member);
    // Back to a group that starts nothing, before it becomes the root of its own pop-up.
    group.path.clear();
    itemMenu("the menu of a program in a group", group, FullValues(1, true, false));
    ListItem extra = FullValues(1, true, false).start;
    // The extra id is the only thing that sets this row apart from the ordinary shortcut.
    extra.extraId = L"e1";
    programs.children = {extra};
    itemMenu("the menu of an extra item", programs, FullValues(1, true, false));
    PlvAccessKeys::AddMenu(RecentMenuEntries(), "the recently used programs' menu", groups);

    // The left panel's rows and the bottom panel's entries.
    ListItem row;
    // The row keeps its default kind here; the loop after this one overwrites it, so the two
    // cannot change places.
    for (int runAs : {1, 2}) {
        for (bool shortcut : {true, false}) {
            PlvAccessKeys::AddMenu(PlvLeftPanel::RowMenuEntries(row, true, FullRowActs(runAs, shortcut)),
                                   "the menu of a left panel row", groups);
            PlvAccessKeys::AddMenu(PlvLeftPanel::BottomEntryMenuEntries(FullRowActs(runAs, shortcut), true),
                                   "the menu of a bottom panel entry", groups);
        }
    }
    // These rows get empty actions, and the kind alone decides the menu. The last name in the
    // chain belongs to KindLine, the only kind left after the two tests; a kind added to this loop
    // needs a name of its own there.
    for (int kind : {KindSpace, KindCollection, KindLine}) {
        row.kind = kind;
        PlvAccessKeys::AddMenu(PlvLeftPanel::RowMenuEntries(row, true, {}),
                               kind == KindSpace        ? "the menu of the left panel's free space"
                               : kind == KindCollection ? "the menu of a left panel collection"
                                                        : "the menu of a left panel line",
                               groups);
    }
    // From here on the builders return menu handles again, so the local AddMenu takes them and
    // destroys them.
    AddMenu(groups, "the bottom panel's menu", PlvTabs::BackgroundMenuItems());
    AddMenu(groups, "the bottom panel's plus menu", PlvTabs::PlusMenuItems());
    AddMenu(groups, "the menu of a bottom panel collection", PlvTabs::CollectionMenuItems());
    AddMenu(groups, "a footer button's menu", PlvMenu::Build(PlvBandMenus::FooterEntries()));
    AddMenu(groups, "a background's menu", PlvAppearance::ChoiceMenuItems(true));
}

} // namespace

// Gathers the groups in a fixed order: widgets, band menus, list menus, dialogs. The texts are
// copied into the result, so it stays valid after the menus are destroyed.
std::vector<PlvAccessKeys::Group> TextGroups()
{
    Groups groups;
    // No zone's name stands in a label or a menu, and a walk of Windows' zones takes a second under
    // Wine: the clock's settings are built with none.
    PlvWidgets::SetZoneEnumerator([](DWORD, DYNAMIC_TIME_ZONE_INFORMATION*) -> DWORD { return ERROR_NO_MORE_ITEMS; });
    AddWidgetMenus(groups);
    // The enumerator is a setting outside this function, so it is taken back as soon as the
    // widgets' groups are done.
    PlvWidgets::SetZoneEnumerator(nullptr);
    AddBandMenus(groups);
    AddListMenus(groups);
    AddDialogs(groups);
    return groups;
}

} // namespace PlvTest
