// The usage text of the diagnostic command line. Scripts and people compare it byte for byte:
// keep every space of the alignment.
#include "diagnostics/Test.h"

namespace PlvTest {

namespace {

// One element is one output line, and a command's text may run over several, so move or remove
// such lines together. Every element needs its comma: without it the compiler joins two
// neighbouring strings into one and the list loses a line with no error. Descriptions start after
// 36 characters where the syntax leaves room, as "hit" does with 33 characters and three spaces;
// continuation lines begin with 36 spaces. Longer syntax pushes its description to the right. An
// escaped quote takes two characters here but prints as one, so judge the alignment by the output.
const char* const MainLines[] = {
    "usage: Pilvandor.exe -test <command> [args] [-out <file>]",
    "  help                              this list",
    "  version                           release line, built, release, phase",
    "  monitors                          each monitor: rect, work area, DPI, start-menu anchor",
    "  geometry float|menu               the saved place, and where the window would open",
    "  zone W H X Y [dpi]                the zone under client point X,Y of a W x H window",
    "  drag ZONE L T R B DX DY [dpi]     the window rect after dragging ZONE by DX,DY from rect L,T,R,B",
    "                                    (ZONE = move tl tr bl br l r t b; the grab point is the rect centre)",
    "  layout W H [dpi [left bottom]]    the panes, splitters and buttons of a W x H window (left / bottom =",
    "                                    splitter positions in px, -1 = default)",
    "  hit W H X Y [dpi [left bottom]]   what is under client point X,Y (frame zone, splitv, splith,",
    "                                    file, settings, help, move)",
    "  split V|H D W H [dpi [left bottom]]  the splitters after dragging V by D px right or H by D px down",
    "  menu file|help|newleft|power      the items of a button's menu: id, state (checked), text (build 117:",
    "                                    Settings opens a window -- settings window)",
    "  power [rows K=0|1 ...]            (build 37) the Power menu: the state probed, the rows, each row's call",
    "  power pins [set NAME... | clear]  (build 114) the footer's Power buttons (set / clear WRITE: VMs only)",
    "                                    (never run); rows = a made-up state (s1s3 aoac s4 hiberfile reduced",
    "                                    hiberboot remote nofus noclose hidepoweroptions hidepowerbutton hide...)",
    "  power others                      (build 153) users of the other sessions, the forced calls (never run)",
    "  hookstate                         (build 57) menu mode: the pipe, the task (registered?), host / menu running",
    "  locate                            (build 57) the Start button as the host finds it, Windows' Start state",
    "  startbutton [W H]                 (build 163) each screen's taskbar side, Start button (a fresh look) and the",
    "                                    start-menu place beside it for a W x H window (default 640 x 480)",
    "  picker NAME                       (build 59) a file / folder picker's saved place (x,y,w,h) and folder",
    "  programs [DEPTH]                  the Programs scan: roots, counts, the entries to DEPTH (default 1)",
    "  columns W H [dpi]                 the Programs view's columns for the real Programs tree in a W x H view",
    "  columns COUNT TEXTW W H [dpi]     the same for COUNT entries whose names are TEXTW px wide",
    "  cascade RL RT RR RB W H WL WT WR WB [left]  where a W x H submenu goes beside row R in work area W",
    "  cascadefit COUNT WORKH [dpi]      rows and columns of a submenu of COUNT entries",
    "  settings                          the Settings choices as saved",
    "  settings window [DPI]             (build 117) the Settings window's controls: id, kind, text, dialog units,",
    "                                    pixels at DPI, state as shown; build 174: [wide|narrow] (default: as shown)",
    "  settings aspect [W H [DPI]]       (build 174) both aspects' outer sizes for a W x H work area, the pick, the",
    "                                    user's choice; settings aspect set wide|narrow|auto (WRITES: VMs only)",
    "  names renamed                   (build 117) every name renamed in PLV: kind, now, where, original",
    "  settings set scrollvertically|lockwidth|lefticonview|groupsfirst|shortennames 0|1  (builds 45, 78, 117, 111)",
    "  settings set highlightnew 0|1 | newdays 1..365  (build 130) new and updated programs highlighted (WRITES)",
    "  settings set bottomiconview 0|1 | bottomiconsize 16..96  (build 171) the bottom panel's Icon View (WRITES)",
    "                                    the menu's save; settings set maxnamechars 10..100 (build 111)",
    "                                    (lockwidth refused, exit 1,",
    "                                    while scrollvertically is 0: its entry is greyed)",
    "  bottom [content ID [DEPTH] | set NAME SOURCE... | rename ID NAME | remove ID]  (build 46) the bottom",
    "  bottom name ID PATH NAME|-          (build 106) a rows name in entry ID (Rename <item>... / Restore Name)",
    "                                    panel's entries / a tab's rows / Create (SOURCE = folder:1|0:PATH or",
    "                                    file:PATH; build 147: submenu:PATH = the folder itself, a submenu;",
    "                                    build 187: web:URL = a web address, one row)",
    "  bottom add ID SOURCE...           (build 47) a drop onto entry ID's tab: its missing sources added (WRITES)",
    "  bottom addto NAME SOURCE...       (build 48) Add to Group...: added / a new group created (WRITES)",
    "  bottom drop ID PATH...            (build 68) files / folders dropped from outside onto entry ID (WRITES)",
    "  bottom order ID [PATH...]         (build 189) entry ID's rows in that order (none = removed; WRITES)",
    "  bottom unlist ID PATH             (build 81) Remove from <entry>: a file source removed, a folder's row",
    "                                    hidden",
    "  bottom restorename ID             (build 115) the tab's name before its first rename back (WRITES; the",
    "                                    listing prints original=)",
    "  dragout PATH                      (build 68) what a drag out of PLV carries: its effects, its data object",
    "  schedule ITEM [LABEL] | create ITEM HH:MM [LABEL] | exists NAME | delete NAME  (build 69) Schedule <name>",
    "                                    Task...: the box's start values / a daily task (create, delete WRITE)",
    "  schedule active                   (build 73) the items whose PLV task has not stopped (the clock mark)",
    "  timer power|lock | set power|lock NAME YYYY-MM-DD HH:MM[:SS] | clear power|lock  (build 74; 115: SS) the",
    "                                    Power / Lock timers: actions, timers set (set / clear WRITE Task Scheduler)",
    "  order [list | move KEY LIST PREV NEXT INDEX | clear LIST | reset]  (build 77) the main columns' own order",
    "  order natural | saves | restore ID  (build 101) Sort in Natural Order, its saved configurations",
    "  order rows LISTREL               (build 102) a submenu's rows, its moves applied",
    "                                    (PLV's record; move / clear / reset WRITE; - = none, . = the main columns)",
    "  progroups [list | place KEY... -- PREV NEXT INDEX | group NAME LIST ITEM... | add ID ITEM... |",
    "            default ID ITEM | remove ID ITEM | move ID PREV NEXT INDEX | ungroup ID]  (build 71) the Programs",
    "                                    groups: records, rows, Q-A6 places (all but list / place WRITE; - = none)",
    "  progroups default ID ITEM|- | moveitem ID ITEM PREV NEXT | order LIST TOKEN...  (build 117) the default",
    "                                    (- = none), a member's place, GroupOrder (TOKEN group:ID | line; WRITE)",
    "  progroups edit ID NAME ITEM...    (build 145) Edit <name>...'s OK: the name and members in order (WRITE)",
    "  extras [list | add LIST PREV NEXT INDEX PATH... | remove ID]  (build 72) PLV's own extra items of the",
    "                                    Programs area: records, rows (add / remove WRITE; - = none)",
    "  item PATH [folder]                (build 50) what the item menu holds: run as, the folders, copy, pinned",
    "  names [rename REL NAME | restore REL | hide REL | unhide REL|all]  (build 51) Rename in PLV / Hide from PLV",
    "  names sort REL byname|folders / newfolder REL NAME [ROWPATH] / newshortcut REL TARGET [ROWPATH]  (build 52;",
    "                                    REL . = the root; build 109: ROWPATH = the row, its own folder)",
    "  settingsfile export PATH | check PATH | restore overwrite|merge PATH [take-all|anyway]  (build 54; restore",
    "                                    WRITES; an overwrite to far fewer settings only with anyway)",
    "  vscroll [W H [dpi]]               (build 45) Scroll Vertically: the Programs fit in the saved mode, the",
    "                                    one column's need, the locked width (default the saved float window)",
    "  searchengine [url TEXT | set NAME | reset]  (build 32) the web search's engines and the saved one / the",
    "                                    address each engine opens for TEXT / save an engine / back to never set",
    "  defaults                          the saved \"Start by default\" items: folder, item, found",
    "  default set|clear ITEMREL         set / clear an item (path under Programs) as its folders' default",
    "  default toggle ITEMREL            (build 29b) the right click's toggle (one-item folders included)",
    "  clickfolder FOLDERREL             what a left click on that folder does: start TARGET or submenu",
    "  tabs                              the saved tabs and the current one",
    "  tabs remove|add ID / tabs reset   remove or add a tab (the menus' own functions) / back to the default",
    "  tabs strip W H DPI NAME...        the layout for those tab names: rows, each tab, \"+\", the rule",
    "  tabs move FROM GAP                (build 47) a tab moved to gap GAP (0..n, counted before; WRITES)",
    "  tabs dropat W H DPI X Y NAME...   (build 47) a dragged tab's gap + marker / an item drop's tab at X,Y",
    "  tabs item add file|folder PATH [POS [onto|before|after]] | item rename @N NAME  (build 166) a bottom",
    "                                    panel item (WRITES; @N = its id); tabs cut NAME [N [OFFSET]] = its",
    "                                    shown name; strip / dropat take @NAME = an item",
    "  leftwidth [reset]                 the left panel width the user dragged (each mode) or auto / reset",
    "  appearance                        the saved background and the user's images",
    "  appearance set background V       V = none | builtin:NAME | file:PATH | taskbar | colour:NAME (as OK saves)",
    "  appearance colours                Windows' taskbar colour (its inputs) and the user's colours (build 148)",
    "  appearance taskbar                Same as the taskbar now: source, colour, the part of the screen read (165)",
    "  appearance colour add N RRGGBB | edit OLD NEW RRGGBB | remove N   the colour box's OK / Delete (WRITES)",
    "  appearance pixel X Y              the colour the box's target tool takes at screen point X Y",
    "  appearance set font P / fonts      P = default | an offered size; each size's fonts, rows, tabs, left width",
    "  appearance set theme T             T = light | dark | windows (As Windows)",
    "  appearance set icon 16|20|24 / set spacing tight|compact|normal|roomy  (56; tight 105) rows' icon, spacing",
    "  palette [CHOICE] [light|dark]     (build 24) the theme to draw with; default the saved one",
    "  appearance add|remove PATH / rows / reset   the chooser's + and (-), its rows, back to never set",
    "  backgrounds                       the shipped designs: both files read, sizes, preview; time taken",
    "  bgrect W H DPI [CHOICE]           the background's layout on a W x H window, the no-seam checks",
    "  palette [CHOICE]                  the colours drawn with that background: mean, text, lines, fills",
    "  search w|p|r TEXT                 (build 26) the search box's results for the real Programs tree, in order,",
    "                                    then the Run line; the saved mode and last 10 searches",
    "  leftpanel [open N [MAX]]          (build 28) the left panel's Windows folders / row N's submenu contents",
    "  leftpanel folders [set ID... | reset]  (build 55) the Windows folders offered / chosen (set, reset WRITE)",
    "  leftpanel folders idof PATH | remove ID  (build 58) a row's id / Remove <name>'s own call (remove WRITES)",
    "  leftpanel folders explorer ID 0|1 | explorerreset  (build 113) Open in Explorer per folder (WRITE)",
    "  leftuser [add file|folder PATH [ROW] | line [ROW] | remove ROW | rename ROW NAME |",
    "           space insert|small|remove ROW | reset]   (build 29) the user's rows of the left panel",
    "  leftuser dropat Y | move ROW PLACE onto|before|after [undo] | pin PATH file|folder PLACE onto|before|after |",
    "           lock on|off              (build 39) drag and drop: where Y lands, a move / a pin, Lock Arrangement",
    "  leftuser swap ROW up|down         (build 42) Alt+Up / Alt+Down: ROW and the row shown above / below change",
    "                                    places (saved; Undo Last Move undoes it)",
    "  kbd [next|prev ZONE [ZONE...]]    (build 40) the keyboard's zones / the Tab order from ZONE, the ZONEs after",
    "                                    it skipped (search mode top left programs tabs footer)",
    "  kbd move COUNT ROWS PAGE INDEX KEY... (build 41) a list place's moves: KEY = up down left right home",
    "                                    end pageup pagedown, each from the place the one before left",
    "  lefttop [W H [dpi]]               (build 33) the top of the left panel: the name, the picture file, Pin",
    "                                    of each mode, the rectangles of a W x H window (default 640 x 720, 96)",
    "  pin float|menu on|off|reset       (build 33) save the [ ] Pin choice of a mode / back to never set",
    "  pin float|menu ontop on|off       (build 117) save the [ ] On top choice of a mode (WRITES)",
    "  about                             the About text",
};

// The second part of the list, kept apart so that UsageMore can print it alone. It has no heading
// and no "usage:" line, because in the full text it follows the last line of MainLines directly
// and has to read as the same list. The columns are the same: the descriptions start after 36
// characters where they fit. The order here is the order printed, so a new command goes where a
// reader should meet it, with its continuation lines right below it.
const char* const MoreLines[] = {
    "  icon PATH [PX]                    (184) the icon drawn for PATH at PX (48): its image list, visible pixels,",
    "                                    old (builds 56-183) and new choice",
    "  shellmenu PATH                    (188) Windows' entries of PATH's item menu as PLV shows them (no Delete /",
    "                                    Cut)",
    "  newitems [DAYS] | stamp PATH      (build 130) the programs the main panel tints as new or updated (their",
    "                                    dates; DAYS instead of the saved days) / one file's date as the scan",
    "                                    reads it",
    "  elevation [PID]                   (build 129) this process's token / PID's: a menu started as administrator",
    "                                    with a limited token behind it starts itself again at the user's level",
    "  helpchm [set CODE|system]         (build 126) Help > Windows Help: each language's CHM, the default (set",
    "                                    WRITES; never opens one)",
    "  dialogs [fit X Y W H]             (build 116) every dialog's remembered place / where a saved place opens",
    "  places [adopt]                     (build 159) the screen layout, the places kept per layout, the old ones",
    "  firstrun [apply]                   (build 160) whether PLV's key exists; apply = the first run (WRITE)",
    "  fitsize [WORKW WORKH [DPI]]       (build 115) a first start's size: every Programs entry without scrolling,",
    "                                    the nearest to 16:9 (the primary monitor's work area by default); both",
    "                                    panels' widgets whole when a size allows (build 176: leftwhole=)",
    "  shorten CHARS DPI TEXT...         (build 111) a long name's short form in CHARS average characters, each roll",
    "                                    step to its end",
    "  setup [desktop | pilvandor [UNINSTALLER] | autostart on|off | remove]  (build 108) the installer's Finished",
    "                                    page for this exe: desktop links, Run value, Start menu folder (WRITE)",
    "  lang [check [CODE|all] | text CODE ENGLISH | set auto|CODE]  (builds 94, 97) PLV's languages and their tables",
    "                                    (set WRITES)",
    "  files TEXT [w|p|r] | on 0|1       (build 92) the indexed files the search results add (on WRITES)",
    "  settingsearch TEXT [w|p|r] | on 0|1  (build 92) the Windows settings the search results add (on WRITES)",
    "  hotkey [text KEYS | set PATH KEYS | clear PATH]  (build 91) the items' keyboard shortcuts (KEYS =",
    "                                    ctrl+alt+n ...; set, clear WRITE)",
    "  hotkey taken KEYS | force PATH KEYS  (build 128) what uses refused keys (the box's text) / Force Take saved",
    "                                    (force WRITES)",
    "  jump PATH | id APPID              (build 90) a program's app id and its jump list's recent files",
    "  uninstall PATH | all              (build 89) what Uninstall... would remove (never run here)",
    "  apps [all | show 0|1]             (build 88) Windows' app list: the Store apps Programs shows (show WRITES)",
    "  recent [show 0|1 | rows N | note MINUTES | hidden | hide PATH | unhide PATH|all | icons 0|1 | right 0|1 |",
    "          max N]   (build 156: the most items shown, 1..50; show / rows / max ... WRITE: VMs only)",
    "          started PATH [NAME] | recordpath PATH  (build 161: the recently used programs; started WRITES)",
    "                                    (builds 84, 87, 96, 99) the recent area: state, rows, items, All Recent",
    "                                    Items (show rows hide unhide icons right WRITE)",
};

// The widgets' part, which WidgetsUsage can print alone and which closes the full text. It is
// mostly syntax: the lines indented by ten spaces carry on the alternatives of the line above, so
// a bracket opened in one element may close in the next. The notes in round brackets mark the
// exceptions, such as which commands write.
const char* const WidgetsLines[] = {
    "  widgets [list | kinds | add KIND left|right [AT] | remove ID | move ID left|right AT | set ID KEY VALUE |",
    "          countdown ID NAME SECONDS | reset]   (build 154: add ... reset WRITE: VMs only)",
    "  widgets need left|right W [DPI] | layout W H [DPI] [LANG] | data ID | calc EXPR | ics FILE [FROM TO] |",
    "          feed FILE | fetch URL | wincal [DAYS] (counts only) | zones | render left|right W H FILE.png [DPI]",
    "  widgets weather cities TEXT | latlon TEXT | parse FILE [NOW] | get LAT LON [net] | here   (build 155)",
};

// The parameter is a reference to the array itself, so its length is part of the type and the loop
// covers exactly the elements written above. A plain pointer would lose that length and the loop
// would not compile. Arrays of different lengths each get their own instance of the function. No
// end marker is needed: lines can be added or removed without a count to keep in step, and a null
// element must not be put in as a terminator, since each element is printed as a string.
void PrintAll(const auto& lines)
{
    // Each line is passed as an argument of "%s" and never as the format itself, so a percent sign
    // added to the text prints as it stands. The elements carry no line end of their own; one call
    // to Print is made for each.
    for (const char* line : lines)
        Print("%s", line);
}

} // namespace

// Gives other files a way to print the second part, since the array is visible only in this one.
// Unlike Usage it returns no exit code, so a caller that prints this part alone has to choose its
// own result.
void UsageMore()
{
    // The array is passed whole; a range or a single line of it cannot be asked for.
    PrintAll(MoreLines);
}

// Prints the widgets' commands without the rest of the list, which is long enough to bury them.
// Like UsageMore it only prints and leaves the exit code to its caller.
void WidgetsUsage()
{
    // Usage reaches these lines through this function as well, so text added here shows up in the
    // full list and in the short one.
    PrintAll(WidgetsLines);
}

// Prints the whole list and hands back the exit code, so a command can end with "return Usage();"
// in one step. "kbd next" without a zone does so: KbdRing finds one argument where it needs two,
// and the result is the full text and the code 2. Nothing printed earlier is taken back: when "kbd
// move" meets an unknown key after two good ones, the two moves stand above this text.
int Usage()
{
    // Has to come first: the "usage:" line with the general form of the command line is the first
    // element of this array, and the other two parts have no heading.
    PrintAll(MainLines);
    // Goes through the function and not through its array, so whatever UsageMore prints is also
    // what the full text contains at this place.
    UsageMore();
    // Last, so the full text ends with the widgets' commands. As the text is compared byte for
    // byte, changing the order of these three calls changes the output as much as editing a line
    // would.
    WidgetsUsage();
    // Tells a wrong call apart from a command that ran: the commands return 0 when they succeed,
    // and the text above names 1 as the exit code of a refused setting. A script can therefore see
    // from 2 that its arguments were not understood. Commands pass this value on unchanged, so
    // another number here would change the result of each of them.
    return 2;
}

} // namespace PlvTest
