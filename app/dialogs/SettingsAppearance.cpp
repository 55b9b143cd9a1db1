// The Appearance section of the settings window.
#include "app/dialogs/SettingsAppearance.h"

#include "app/App.h"
#include "app/Theme.h"
#include "app/dialogs/Dialogs.h"
#include "app/lang/Lang.h"
#include "appearance/Backgrounds.h"
#include "appearance/SettingsWindow.h"
#include "appearance/Sizes.h"

#include <algorithm>

namespace PlvAppearance {

namespace {

// Control ids, used both to fill the controls and to tell their notifications apart. The window
// background box has no name here: CreatePage gives it 6102.
enum : int {
    IdFontSize = 6104, IdTheme = 6106, IdIconSize = 6108, IdRowSpacing = 6110, IdLeftIconSize = 6112,
    IdShorten = 6113, IdMaxChars = 6115, IdBottomChars = 6163, IdBottomIconView = 6165, IdBottomIconSize = 6167,
    IdWidgetsBackground = 6161,
};

// Sent by RefreshMainWindow without parameters; the main window has to know the same number.
inline constexpr UINT MsgAppearanceChanged = WM_APP + 0x32;

// No window, or a failed query, counts as 96, at which the MulDiv sizes below stay unscaled.
int WindowDpi(HWND window)
{
    UINT dpi = window ? GetDpiForWindow(window) : 0;
    return dpi ? static_cast<int>(dpi) : 96;
}

// Fills a list with the entries, each carrying its value, and selects the current one.
void FillList(HWND dialog, int id, const std::vector<int>& values, const std::vector<std::wstring>& texts,
              int current)
{
    // Values and texts run in parallel, so texts needs at least as many entries as values. The
    // list must keep the order of insertion, because the selection is made by position i and not
    // by the index CB_ADDSTRING returned.
    HWND list = GetDlgItem(dialog, id);
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    // A current value that is not among the entries leaves the first one selected.
    int selected = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(texts[i].c_str()));
        SendMessageW(list, CB_SETITEMDATA, static_cast<WPARAM>(at), values[i]);
        if (values[i] == current)
            selected = static_cast<int>(i);
    }
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

// Marks one size as the default: 16 with a default of 16 reads "16 (default)", 24 stays "24". The
// mark is text only; the value behind the entry comes from FillList.
std::vector<std::wstring> SizeTexts(const std::vector<int>& sizes, int defaultSize)
{
    std::vector<std::wstring> texts;
    for (int size : sizes)
        texts.push_back(size == defaultSize ? PlvLang::Format(L"%1 (default)", std::to_wstring(size))
                                            : std::to_wstring(size));
    return texts;
}

void FillTheme(HWND dialog)
{
    std::vector<std::wstring> texts;
    // The three theme values are also written out in the FillList call below and in the range
    // check of HandleMessage; a further theme needs all three places changed.
    for (unsigned value = 0; value < 3; ++value) {
        std::wstring name = PlvLang::Translate(PlvTheme::ThemeName(value));
        // This label depends on the present state of Windows, so the list has to be filled again
        // when that changes.
        if (value == PlvTheme::ThemeAsWindows)
            name = PlvLang::Format(PlvTheme::WindowsIsDark() ? L"%1 (now Dark)" : L"%1 (now Light)", name);
        texts.push_back(name);
    }
    FillList(dialog, IdTheme, {0, 1, 2}, texts, static_cast<int>(PlvTheme::ThemeSetting()));
}

// The selected entry's value; false without a selection.
bool SelectedValue(HWND dialog, int id, int& value)
{
    LRESULT selected = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
    if (selected == CB_ERR)
        return false;
    // Gives the value FillList attached to the entry, not its position: in the font list position
    // 1 carries 8.
    value = static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
    return true;
}

void Warn(HWND owner, const wchar_t* english)
{
    MessageBoxW(owner, PlvLang::Translate(english), PlvApp::ProductName, MB_OK | MB_ICONWARNING);
}

// Such entries stand for a command and not for a background: they are drawn without a swatch, are
// never applied and do not stay selected.
bool IsAction(const BackgroundChoice& choice)
{
    return choice.kind == BackgroundChoice::AddPicture || choice.kind == BackgroundChoice::AddColour;
}

Chooser* ChooserOf(Data& data, int id)
{
    // Null for other controls, which is how HandleMessage tells the two background boxes from the
    // rest.
    for (Chooser& chooser : data.boxes)
        if (chooser.id == id)
            return &chooser;
    return nullptr;
}

} // namespace

Chooser::~Chooser()
{
    // Has to come before the delete, because DropSwatches still reads the number of entries.
    DropSwatches(*this);
    delete entries;
}

void DropSwatches(Chooser& chooser)
{
    for (HBITMAP swatch : chooser.swatches)
        if (swatch)
            DeleteObject(swatch);
    // Leaves one empty slot for each entry. DrawBackgroundItem makes a swatch when its entry is
    // first drawn.
    chooser.swatches.assign(chooser.entries ? chooser.entries->size() : 0, nullptr);
}

void FillChooser(Chooser& chooser, const std::wstring& source)
{
    if (!chooser.entries)
        chooser.entries = new std::vector<BackgroundChoice>;
    *chooser.entries = BackgroundChoices(chooser.which == 1);
    for (BackgroundChoice& choice : *chooser.entries)
        if (choice.kind == BackgroundChoice::None || choice.kind == BackgroundChoice::AddColour ||
            choice.kind == BackgroundChoice::Taskbar || choice.kind == BackgroundChoice::SameAsWindow)
            choice.label = PlvLang::Translate(choice.label.c_str());
    // May be negative when the source is not in the list. CB_SETCURSEL then clears the selection,
    // and applied stays negative as a sign for CreatePage.
    int index = FindChoice(*chooser.entries, source);
    // The list was just replaced, so the old swatches no longer belong to the entries at their
    // positions.
    DropSwatches(chooser);
    SendMessageW(chooser.box, CB_RESETCONTENT, 0, 0);
    // Added in the order of entries, so an index from the box is used directly as an index into
    // entries. Sorting the box would break drawing and applying alike.
    for (const BackgroundChoice& choice : *chooser.entries)
        SendMessageW(chooser.box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice.label.c_str()));
    SendMessageW(chooser.box, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    chooser.applied = index;
}

// Tells which entry to show when the source in use is not listed: the widgets box looks up the
// window's source, the window box the empty one. It changes nothing itself, and gives -1 before
// the box was filled.
int FallbackChoice(const Chooser& chooser)
{
    if (!chooser.entries)
        return -1;
    return FindChoice(*chooser.entries, chooser.which == 1 ? PlvBackgrounds::WindowSource() : std::wstring());
}

void ApplyBackgroundChoice(Data& data, Chooser& chooser, int index)
{
    // Also catches CB_ERR, which is -1 and means that nothing is selected.
    if (!chooser.entries || index < 0 || index >= static_cast<int>(chooser.entries->size()))
        return;
    const BackgroundChoice& choice = (*chooser.entries)[static_cast<size_t>(index)];
    if (IsAction(choice))
        return;
    // Both tests are needed: the index alone would not notice that the source was changed in the
    // meantime. The comparison ignores case. Closing the list and changing the selection can both
    // report one choice, and the second report ends here.
    if (index == chooser.applied &&
        CompareStringOrdinal(choice.source.c_str(), -1, PlvBackgrounds::CurrentSource(chooser.which).c_str(), -1,
                             TRUE) == CSTR_EQUAL)
        return;
    HCURSOR old = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    // The taskbar's colour is what As Windows follows, so choosing it makes the theme follow too.
    bool themeChanged = false;
    if (chooser.which == 0 && choice.kind == BackgroundChoice::Taskbar &&
        PlvTheme::ThemeSetting() != PlvTheme::ThemeAsWindows) {
        PlvTheme::SetThemeSetting(PlvTheme::ThemeAsWindows);
        themeChanged = true;
    }
    PlvBackgrounds::Apply(choice.source, chooser.which);
    chooser.applied = index;
    // The theme list is filled again because its selection, and the note about Windows in its
    // label, may have changed.
    FillTheme(data.settings);
    // After a theme change the swatches of both boxes are dropped, so they are made again when the
    // invalidated boxes repaint.
    if (themeChanged) {
        PlvBackgrounds::Reload();
        for (Chooser& box : data.boxes) {
            DropSwatches(box);
            InvalidateRect(box.box, nullptr, TRUE);
        }
    }
    SetCursor(old);
    RefreshMainWindow(data.main);
}

void DrawBackgroundItem(HWND settings, Data&, Chooser& chooser, const DRAWITEMSTRUCT& item)
{
    HDC dc = item.hDC;
    bool selected = (item.itemState & ODS_SELECTED) != 0;
    FillRect(dc, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // A box without a selection asks for item -1; it gets the plain background painted above and
    // nothing more.
    if (!chooser.entries || item.itemID == static_cast<UINT>(-1) || item.itemID >= chooser.entries->size())
        return;
    const BackgroundChoice& choice = (*chooser.entries)[item.itemID];
    int dpi = WindowDpi(settings);
    // Sizes are given for 96 dpi: at 192 dpi the swatch is 48 pixels wide and its margin 6.
    int s = MulDiv(24, dpi, 96), p = MulDiv(3, dpi, 96);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : choice.missing ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
    RECT text = item.rcItem;
    if (IsAction(choice)) {
        DrawTextW(dc, choice.label.c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        return;
    }
    RECT swatch = {item.rcItem.left + p, (item.rcItem.top + item.rcItem.bottom - s) / 2, 0, 0};
    swatch.right = swatch.left + s;
    swatch.bottom = swatch.top + s;
    // Nothing to load for these: no background, a file that is missing, or "same as window" while
    // the window itself has none.
    bool plain = choice.kind == BackgroundChoice::None || choice.missing ||
                 (choice.kind == BackgroundChoice::SameAsWindow && PlvBackgrounds::CurrentSource(0).empty());
    HBITMAP bitmap = nullptr;
    if (!plain) {
        if (chooser.swatches.size() != chooser.entries->size())
            DropSwatches(chooser);
        // A reference into the vector, so a new swatch is kept for later draws. A null result is
        // not remembered, and the next draw asks again.
        HBITMAP& kept = chooser.swatches[item.itemID];
        if (!kept) {
            std::wstring source =
                choice.kind == BackgroundChoice::SameAsWindow ? PlvBackgrounds::CurrentSource(0) : choice.source;
            kept = PlvBackgrounds::Swatch(source, s);
        }
        bitmap = kept;
    }
    if (bitmap) {
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(dc, swatch.left, swatch.top, s, s, memory, 0, 0, SRCCOPY);
        // The swatch must leave the memory DC: GDI does not delete a bitmap that is still selected
        // into one, and DropSwatches deletes it later.
        SelectObject(memory, old);
        DeleteDC(memory);
    } else {
        // Two cases end here: plain entries get the plain colour, and entries whose swatch could
        // not be made get the window colour.
        HBRUSH brush = CreateSolidBrush(plain ? PlvBackgrounds::PlainColour() : GetSysColor(COLOR_WINDOW));
        FillRect(dc, &swatch, brush);
        DeleteObject(brush);
    }
    FrameRect(dc, &swatch, GetSysColorBrush(COLOR_WINDOWTEXT));
    text.left = swatch.right + MulDiv(6, dpi, 96);
    DrawTextW(dc, choice.label.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

std::vector<int> FontSizeChoices()
{
    // The leading 0 stands for the default size. SetFontSizeSetting turns it into 0 again, so it
    // needs no special case on the way back.
    std::vector<int> choices = {0};
    for (int size : PlvTheme::FontSizes())
        choices.push_back(size);
    return choices;
}

std::wstring FontSizeLabel(int size, int dpi)
{
    if (size > 0)
        return std::to_wstring(size) + L" pt";
    // The number is left out when no default size is known: 9 gives "Default (9 pt)", 0 gives
    // "Default".
    int windows = PlvTheme::DefaultFontSize(dpi);
    return windows > 0 ? L"Default (" + std::to_wstring(windows) + L" pt)" : std::wstring(L"Default");
}

// Follows the same cases as FontSizeLabel, but passes the default texts through the language
// lookup. The list in CreatePage uses this one.
std::wstring FontSizeText(int size, int dpi)
{
    if (size > 0)
        return std::to_wstring(size) + L" pt";
    int windows = PlvTheme::DefaultFontSize(dpi);
    return windows > 0 ? PlvLang::Format(L"Default (%1 pt)", std::to_wstring(windows))
                       : std::wstring(PlvLang::Translate(L"Default"));
}

void RefreshMainWindow(HWND main)
{
    if (!main)
        return;
    // SendMessageW returns after the main window has dealt with the change, so UpdateWindow then
    // paints what that invalidated at once, without waiting for the message loop.
    SendMessageW(main, MsgAppearanceChanged, 0, 0);
    UpdateWindow(main);
}

Data* CreatePage(HWND settings, HWND main, bool focusWidgets)
{
    // The caller owns the result and gives it back through DeleteData. The settings in use are
    // copied first, before a control can change them, because UndoPreviews restores exactly these
    // copies.
    auto* data = new Data;
    data->settings = settings;
    data->main = main;
    data->windowSource = PlvBackgrounds::CurrentSource(0);
    data->widgetsSource = PlvBackgrounds::CurrentSource(1);
    data->fontSize = PlvTheme::FontSizeSetting();
    data->theme = PlvTheme::ThemeSetting();
    data->iconSize = IconSize();
    data->rowSpacing = RowSpacing();
    data->leftIconSize = LeftIconSize();
    data->shortenNames = ShortenNames();
    data->maxNameChars = MaxNameChars();
    data->bottomNameChars = BottomNameChars();
    data->bottomIconView = BottomIconView();
    data->bottomIconSize = BottomIconSize();

    // The default font size is worked out for the main window's dpi, and for the settings window's
    // only when there is no main window.
    int dpi = WindowDpi(main ? main : settings);
    std::vector<int> fonts = FontSizeChoices();
    std::vector<std::wstring> fontTexts;
    for (int size : fonts)
        fontTexts.push_back(FontSizeText(size, dpi));
    FillList(settings, IdFontSize, fonts, fontTexts, static_cast<int>(data->fontSize));
    FillList(settings, IdIconSize, IconSizeChoices(), SizeTexts(IconSizeChoices(), 16), data->iconSize);
    std::vector<std::wstring> spacingTexts;
    std::vector<int> spacings = RowSpacingChoices();
    for (size_t i = 0; i < spacings.size(); ++i) {
        std::wstring name = PlvLang::Translate(RowSpacingName(spacings[i]));
        // The default is marked by position here, so RowSpacingChoices has to list it first.
        spacingTexts.push_back(i == 0 ? PlvLang::Format(L"%1 (default)", name) : name);
    }
    FillList(settings, IdRowSpacing, spacings, spacingTexts, data->rowSpacing);
    FillList(settings, IdLeftIconSize, PanelIconSizeChoices(), SizeTexts(PanelIconSizeChoices(), 48),
             data->leftIconSize);
    FillList(settings, IdBottomIconSize, PanelIconSizeChoices(), SizeTexts(PanelIconSizeChoices(), 32),
             data->bottomIconSize);
    FillTheme(settings);
    CheckDlgButton(settings, IdShorten, data->shortenNames ? BST_CHECKED : BST_UNCHECKED);
    // SetDlgItemInt raises EN_CHANGE while it runs. The flag makes HandleMessage ignore it, so
    // filling the boxes is not taken for typing. Three characters are enough for the upper limit
    // of 100.
    data->filling = true;
    SendDlgItemMessageW(settings, IdMaxChars, EM_LIMITTEXT, 3, 0);
    SetDlgItemInt(settings, IdMaxChars, static_cast<UINT>(data->maxNameChars), FALSE);
    SendDlgItemMessageW(settings, IdBottomChars, EM_LIMITTEXT, 3, 0);
    SetDlgItemInt(settings, IdBottomChars, static_cast<UINT>(data->bottomNameChars), FALSE);
    data->filling = false;
    // The length limit matters only while names are shortened; the IdShorten case below keeps the
    // box in step.
    PlvDialogs::EnableControl(GetDlgItem(settings, IdMaxChars), data->shortenNames);
    CheckDlgButton(settings, IdBottomIconView, data->bottomIconView ? BST_CHECKED : BST_UNCHECKED);
    for (int which = 0; which < 2; ++which) {
        Chooser& chooser = data->boxes[which];
        chooser.which = which;
        chooser.id = which == 0 ? 6102 : IdWidgetsBackground;
        chooser.box = GetDlgItem(settings, chooser.id);
        chooser.sourceAtOpen = which == 0 ? data->windowSource : data->widgetsSource;
        std::wstring path;
        // A picture in use is listed, so the box can show it; when the list cannot take it the box
        // falls back below.
        if (PlvBackgrounds::FilePath(chooser.sourceAtOpen, path) && !path.empty())
            (void)PlvBackgrounds::AddUserImage(path);
        FillChooser(chooser, chooser.sourceAtOpen);
        // Only the shown entry changes. applied stays negative, so choosing the shown fallback
        // still counts as a new choice and is applied.
        if (chooser.applied < 0)
            SendMessageW(chooser.box, CB_SETCURSEL, static_cast<WPARAM>(FallbackChoice(chooser)), 0);
    }
    if (focusWidgets)
        SetFocus(GetDlgItem(settings, IdWidgetsBackground));
    return data;
}

void DeleteData(Data* data)
{
    // Destroying the Data also destroys its choosers, which release their swatches and entries.
    delete data;
}

// True means the message was dealt with. result is 0 except after drawing an item, so the caller
// must look at the return value first.
bool HandleMessage(Data& data, HWND settings, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result)
{
    result = 0;
    // Windows sends this text when its colours change. Only the theme label is renewed, and false
    // lets the message go on to other handling.
    if (message == WM_WININICHANGE && lParam &&
        lstrcmpW(reinterpret_cast<const wchar_t*>(lParam), L"ImmersiveColorSet") == 0) {
        FillTheme(settings);
        return false;
    }
    if (message == WM_DRAWITEM) {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        Chooser* chooser = ChooserOf(data, static_cast<int>(item->CtlID));
        if (!chooser)
            return false;
        DrawBackgroundItem(settings, data, *chooser, *item);
        result = TRUE;
        return true;
    }
    if (message != WM_COMMAND)
        return false;
    int id = LOWORD(wParam);
    int code = HIWORD(wParam);
    int value = 0;
    if (Chooser* chooser = ChooserOf(data, id)) {
        // Read once for whichever notification arrived; the cases below judge the entry selected
        // at this moment.
        int index = static_cast<int>(SendMessageW(chooser->box, CB_GETCURSEL, 0, 0));
        bool valid = chooser->entries && index >= 0 && index < static_cast<int>(chooser->entries->size());
        bool action = valid && IsAction((*chooser->entries)[static_cast<size_t>(index)]);
        bool open = SendMessageW(chooser->box, CB_GETDROPPEDSTATE, 0, 0) != 0;
        // An open list can end in two ways. CBN_SELENDOK marks the choice as confirmed, and
        // CBN_CLOSEUP then applies it; without that mark, as after Esc, the box returns to the
        // entry last applied. CBN_DROPDOWN clears the mark, so an earlier confirmation cannot
        // count for a later opening.
        switch (code) {
        case CBN_SELCHANGE:
            // Applies at once, even while the list is open, so moving through it with the arrow
            // keys previews each background. An action entry passed on the way is left selected
            // until the list closes.
            if (valid && !action)
                ApplyBackgroundChoice(data, *chooser, index);
            else if (action && !open)
                // The colour and picture choosers are not offered here yet: the box keeps its entry.
                SendMessageW(chooser->box, CB_SETCURSEL, static_cast<WPARAM>(chooser->applied), 0);
            break;
        case CBN_DROPDOWN:
            chooser->confirmed = false;
            break;
        case CBN_CLOSEUP:
            if (chooser->confirmed && valid && !action)
                ApplyBackgroundChoice(data, *chooser, index);
            else
                SendMessageW(chooser->box, CB_SETCURSEL, static_cast<WPARAM>(chooser->applied), 0);
            break;
        case CBN_SELENDOK:
            chooser->confirmed = true;
            break;
        default:
            break;
        }
        return true;
    }
    switch (id) {
    case IdFontSize:
        // Choosing the size already in use causes no redraw of the main window.
        if (code == CBN_SELCHANGE && SelectedValue(settings, id, value) &&
            static_cast<unsigned>(value) != PlvTheme::FontSizeSetting()) {
            PlvTheme::SetFontSizeSetting(static_cast<unsigned>(value));
            RefreshMainWindow(data.main);
        }
        return true;
    case IdIconSize:
    case IdRowSpacing:
    case IdLeftIconSize:
    case IdBottomIconSize:
        // The four size lists share one path: the value goes to the setting and the main window
        // shows it at once. Saving waits for SaveAll.
        if (code == CBN_SELCHANGE && SelectedValue(settings, id, value)) {
            if (id == IdIconSize)
                SetIconSize(value);
            else if (id == IdRowSpacing)
                SetRowSpacing(value);
            else if (id == IdLeftIconSize)
                SetLeftIconSize(value);
            else
                SetBottomIconSize(value);
            RefreshMainWindow(data.main);
        }
        return true;
    case IdShorten:
        if (code == BN_CLICKED) {
            bool on = IsDlgButtonChecked(settings, IdShorten) == BST_CHECKED;
            SetShortenNames(on);
            // Follows the check box, as CreatePage did when it opened the page.
            PlvDialogs::EnableControl(GetDlgItem(settings, IdMaxChars), on);
            RefreshMainWindow(data.main);
        }
        return true;
    case IdBottomIconView:
        if (code == BN_CLICKED) {
            SetBottomIconView(IsDlgButtonChecked(settings, IdBottomIconView) == BST_CHECKED);
            RefreshMainWindow(data.main);
        }
        return true;
    case IdMaxChars:
    case IdBottomChars:
        if (code == EN_CHANGE && !data.filling) {
            BOOL ok = FALSE;
            // ok stays false for an empty box or text that is no number, and the setting then
            // keeps its last value.
            int typed = static_cast<int>(GetDlgItemInt(settings, id, &ok, FALSE));
            // A value out of range is a step of typing ("5" on the way to "50"): the preview waits.
            bool maxBox = id == IdMaxChars;
            // The boxes differ in their lower limit: "5" waits in the IdMaxChars box but is
            // applied at once in the other. Text out of range may stay in the box, while SaveAll
            // stores the last accepted number.
            int low = maxBox ? 10 : 4;
            int current = maxBox ? MaxNameChars() : BottomNameChars();
            if (ok && typed >= low && typed <= 100 && typed != current) {
                maxBox ? SetMaxNameChars(typed) : SetBottomNameChars(typed);
                RefreshMainWindow(data.main);
            }
        }
        return true;
    case IdTheme:
        if (code == CBN_SELCHANGE && SelectedValue(settings, id, value) && value >= 0 && value <= 2 &&
            static_cast<unsigned>(value) != PlvTheme::ThemeSetting()) {
            PlvTheme::SetThemeSetting(static_cast<unsigned>(value));
            // Comes after the new theme is set and before the refresh, so the main window redraws
            // with reloaded backgrounds.
            PlvBackgrounds::Reload();
            RefreshMainWindow(data.main);
        }
        return true;
    default:
        return false;
    }
}

bool Dispatch(Data* data, HWND settings, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result)
{
    // Without data the message counts as not handled, and result is left unwritten.
    return data && HandleMessage(*data, settings, message, wParam, lParam, result);
}

void SaveAll(HWND settings, const Data&)
{
    // Saves the settings in memory, not the contents of the controls. Each group warns for itself
    // and the next is still tried, so one failure does not stop the others.
    if (!PlvBackgrounds::SaveWindowSource(PlvBackgrounds::CurrentSource(0)) ||
        !PlvBackgrounds::SaveWidgetsSource(PlvBackgrounds::CurrentSource(1)))
        Warn(settings, L"The background could not be saved in the registry; it is shown until PLV closes.");
    if (!PlvTheme::SaveTheme(PlvTheme::ThemeSetting()))
        Warn(settings, L"The theme could not be saved in the registry; it is used until PLV closes.");
    if (!PlvTheme::SaveFontSize(PlvTheme::FontSizeSetting()))
        Warn(settings, L"The font size could not be saved in the registry; it is used until PLV closes.");
    bool sizes = SaveIconSize(IconSize()) && SaveRowSpacing(RowSpacing()) && SaveLeftIconSize(LeftIconSize()) &&
                 SaveShortenNames(ShortenNames()) && SaveMaxNameChars(MaxNameChars()) &&
                 SaveBottomNameChars(BottomNameChars()) && SaveBottomIconView(BottomIconView()) &&
                 SaveBottomIconSize(BottomIconSize());
    if (!sizes)
        Warn(settings, L"The icon size or row spacing could not be saved in the registry; it is used until PLV closes.");
}

void UndoPreviews(const Data& data)
{
    // Puts back the copies made by CreatePage. The controls are not filled again, and the one
    // refresh comes last, so the main window goes straight to the restored state.
    PlvTheme::SetThemeSetting(data.theme);
    PlvBackgrounds::Apply(data.windowSource, 0);
    PlvBackgrounds::Apply(data.widgetsSource, 1);
    PlvTheme::SetFontSizeSetting(data.fontSize);
    SetIconSize(data.iconSize);
    SetRowSpacing(data.rowSpacing);
    SetLeftIconSize(data.leftIconSize);
    SetShortenNames(data.shortenNames);
    SetMaxNameChars(data.maxNameChars);
    SetBottomNameChars(data.bottomNameChars);
    SetBottomIconView(data.bottomIconView);
    SetBottomIconSize(data.bottomIconSize);
    RefreshMainWindow(data.main);
}

} // namespace PlvAppearance
