// The widgets' dialogs: their templates read back word by word, the pages opened modeless on a record
// and checked through AcceptDialog, the countdown's length refused while its dialog stays open, the
// calendar file button, and every page's texts shown whole in every language.
#include "widgets/ui/SettingsDialogs.h"
#include "widgets/WidgetList.h"

#include "base/dialogs/Dialogs.h"
#include "base/Lang.h"
#include "DialogSupport.h"
#include "webdata/Weather.h"

#include "FakeFileDialog.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace PlvWidgets;
using PlvDialogTest::Walk;

namespace {

// A small cities table: two places begin with "Osl", none with "Atl"; one begins with "Kairo", one is
// named "St. Petersburg", two "Springfield".
const char CitiesText[] = "Oslo\toslo\tNO\t59.91273\t10.74609\t580000\r\n"
                          "Oslob\toslob\tPH\t9.5218\t123.4337\t27000\r\n"
                          "Osaka\tosaka\tJP\t34.69374\t135.50218\t2592413\r\n"
                          "St. Petersburg\t\tUS\t27.77086\t-82.67927\t257083\tFL\r\n"
                          "Springfield\t\tUS\t37.21533\t-93.29824\t166810\tMO\r\n"
                          "Springfield\t\tUS\t42.10148\t-72.58981\t154341\tMA\r\n"
                          "Kairouan\t\tTN\t35.6781\t10.09633\t119794\r\n";

// Reads a control's text as the user sees it. The buffer holds 2099 characters and a terminator,
// enough for the text edits, whose limit is 2000; GetDlgItemTextW cuts anything longer.
std::wstring Text(HWND dialog, int id)
{
    wchar_t text[2100] = {};
    GetDlgItemTextW(dialog, id, text, 2100);
    return text;
}

// Works for list boxes by default and for combo boxes when CB_GETLBTEXT is passed, since both
// messages take the index and the buffer in the same places. Neither message carries a buffer
// size, so a row must stay under 512 characters.
std::wstring ListText(HWND list, int index, UINT getText = LB_GETTEXT)
{
    wchar_t text[512] = {};
    SendMessageW(list, getText, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
}

// Each test works on one record, settings_, and at most one open dialog, dialog_. The hooks set in
// SetUp turn warning boxes into entries of warnings_ and owners_, so a refused OK returns at once
// instead of waiting for a user.
class WidgetDialogsTest : public testing::Test {
protected:
    // Writes the small cities table into a temporary folder, points the weather code at it just
    // long enough for CityCount to load it, then clears the folder again. The order matters: the
    // count must be asked while the folder is set, because later calls use the table already read.
    static void SetUpTestSuite()
    {
        // The cities table is read once per process: the first reader must find the test's table.
        static PlvTestSupport::TempFolder* folder = new PlvTestSupport::TempFolder;
        // The table is looked for in a Weather folder below the program folder, so that subfolder
        // has to exist before the file can be created in it.
        CreateDirectoryW((folder->Path() + L"\\Weather").c_str(), nullptr);
        HANDLE file = CreateFileW((folder->Path() + L"\\Weather\\cities.txt").c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        // The size is less one to leave out the string's terminating zero, which would otherwise
        // end up as a stray character after the last line.
        WriteFile(file, CitiesText, sizeof CitiesText - 1, &written, nullptr);
        CloseHandle(file);
        PlvWeather::SetProgramFolderForTests(folder->Path());
        (void)PlvWeather::CityCount();
        PlvWeather::SetProgramFolderForTests(L"");
    }

    // Starts each test from an empty program key and with the warning hook in place. A failed
    // ASSERT here skips the test's body, but TearDown still runs.
    void SetUp() override
    {
        PlvTestSupport::ResetProgramKey();
        // Seven is the number of lines in CitiesText. Another count means the process loaded a
        // different table, and the lookups below would then fail for reasons that have nothing to
        // do with the dialogs.
        ASSERT_EQ(PlvWeather::CityCount(), 7u) << "another case read the cities table first";
        // The text and the owner are pushed together, so warnings_[i] and owners_[i] describe the
        // same box. The lambda holds this, which is why TearDown has to take the hook away before
        // the fixture is gone.
        SetWarningBoxForTests([this](HWND owner, const std::wstring& text) {
            warnings_.push_back(text);
            owners_.push_back(owner);
        });
    }

    // Closes a dialog that a test left open, also one that stopped at a failed ASSERT, and then
    // removes the hooks, which may refer to the fixture or to a test's locals.
    void TearDown() override
    {
        // A test that destroys its own dialog sets dialog_ to null afterwards, so that the window
        // is not destroyed a second time here.
        if (dialog_)
            DestroyWindow(dialog_);
        SetWarningBoxForTests(nullptr);
        SetDialogRunnerForTests(nullptr);
        PlvDialogs::SetPickerMakerForTests({});
        PlvTestSupport::ResetProgramKey();
    }

    // The page of the kind on settings_, opened modeless as RunDialogTemplate would open it.
    HWND Open(int kind)
    {
        // The items point at the fields of settings_, so accepting the dialog writes straight into
        // that record. Assigning a fresh Settings to settings_ keeps those addresses, but the
        // items have to be built again by Open to show the new values.
        context_.items = SettingsItems(kind, settings_);
        context_.placeName = L"widget";
        template_ = DialogTemplate(L"Widget Settings", context_.items);
        // DialogProc gets the address of context_ as its start parameter. The context is a fixture
        // member because the dialog and the later AcceptDialog call both use it after Open has
        // returned.
        dialog_ = CreateDialogIndirectParamW(GetModuleHandleW(nullptr),
                                             reinterpret_cast<const DLGTEMPLATE*>(template_.data()), nullptr,
                                             DialogProc, reinterpret_cast<LPARAM>(&context_));
        // EXPECT rather than ASSERT, because an ASSERT can only be used in a function that returns
        // void.
        EXPECT_TRUE(dialog_);
        ShowWindow(dialog_, SW_SHOW);
        // The focus checks after a refused OK use GetFocus, so the dialog is brought to the front
        // first.
        SetForegroundWindow(dialog_);
        return dialog_;
    }

    // Control numbers rise by four for each row from 7000: the first control, the second, the
    // label, then the file button. Row 7 of the calendar page therefore has 7028, 7029, 7030 and
    // 7031. Setting an edit's text also notifies the dialog of the change, as typing would, which
    // is what starts the place search.
    void Type(int id, const std::wstring& text) { SetDlgItemTextW(dialog_, id, text.c_str()); }

    // The record the page edits. It is written field by field as rows are read, so after a refused
    // OK it may hold some of the new values.
    Settings settings_;
    // What the dialog procedure and AcceptDialog share: the rows, the place's name and the cities
    // found for the typed text.
    DialogContext context_;
    std::vector<WORD> template_;
    HWND dialog_ = nullptr;
    std::vector<std::wstring> warnings_;
    std::vector<HWND> owners_;
};

// Checks the templates as data, without making a window: Walk reads back the bytes that
// DialogTemplate wrote, and the sizes and control counts must follow from the rows.
TEST_F(WidgetDialogsTest, TemplatesHaveOneRowPerItemAndFiveForThePlace)
{
    struct Page {
        const char* name;
        int kind; // -1: the countdown dialog
        size_t items;
        int height;
        WORD controls;
    };
    // A height is 16 per row plus 36 for the margins and buttons. The calculator has 3 rows, so 3
    // * 16 + 36 = 84. Weather has 9 items, but the place takes five rows, so 13 * 16 + 36 = 244.
    // Calendar reaches the same 244 with 12 items, because its heading with column names takes two
    // rows.
    const Page pages[] = {
        {"weather", KindWeather, 9, 244, 16}, {"calendar", KindCalendar, 12, 244, 33},
        {"clock", KindClock, 9, 180, 18},     {"calc", KindCalc, 3, 84, 6},
        {"countdown", -1, 2, 68, 6},
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        Settings s;
        std::vector<DialogItem> items;
        if (page.kind >= 0) {
            items = SettingsItems(page.kind, s);
        } else {
            std::wstring name, length;
            items.resize(2);
            items[0].text1 = &name;
            items[1].text1 = &length;
        }
        ASSERT_EQ(items.size(), page.items);
        const PlvDialogTest::TemplateHeader t = Walk(DialogTemplate(L"Caption", items));
        EXPECT_TRUE(t.complete);
        EXPECT_EQ(t.style, PlvDialogs::FixedStyle) << "centred until it has a place";
        EXPECT_EQ(t.cx, 300);
        EXPECT_EQ(t.cy, page.height);
        EXPECT_EQ(t.count, page.controls);
        EXPECT_EQ(t.title, L"Caption");
        EXPECT_EQ(t.face, L"Segoe UI");
        EXPECT_EQ(t.pointSize, 9);
        for (const PlvDialogTest::TemplateItem& item : t.items) {
            // Windows expects every item in a dialog template to begin on a four-byte boundary; a
            // wrong offset would make it misread that control and those after it.
            EXPECT_EQ(item.offset % 4, 0u) << item.id;
            EXPECT_EQ(item.style & (WS_CHILD | WS_VISIBLE), static_cast<DWORD>(WS_CHILD | WS_VISIBLE)) << item.id;
            EXPECT_EQ(item.creation, 0) << item.id;
        }
        // OK and Cancel close every dialog, under the last row.
        ASSERT_GE(t.items.size(), 2u);
        // The buttons are found by their position at the end, not by number, so a control added
        // after them fails the test.
        const auto& ok = t.items[t.items.size() - 2];
        const auto& cancel = t.items.back();
        EXPECT_EQ(ok.id, IDOK);
        EXPECT_EQ(ok.style, 0x50010001u);
        // The buttons sit 22 above the bottom edge: 14 for their own height and 8 for the margin.
        // A height of 244 puts them at 222.
        EXPECT_EQ(ok.y, page.height - 22);
        EXPECT_EQ(cancel.id, IDCANCEL);
        // Cancel is 50 wide, so it ends at 292 and leaves a margin of 8 in the width of 300.
        EXPECT_EQ(cancel.x, 242);
        EXPECT_EQ(cancel.y, ok.y);
    }
}

// Pins exact positions and styles on the two pages whose rows differ from the plain label and
// control: the place with its list, and the calendar rows with two edits and a button.
TEST_F(WidgetDialogsTest, ThePlaceRowAndTheCalendarRowsArePlacedAsDrawn)
{
    // Returns a copy of the control with that number. A missing one is reported and an empty item
    // returned, so the comparisons that follow fail as well but the test goes on to the other
    // controls.
    auto find = [](const PlvDialogTest::TemplateHeader& t, WORD id) {
        for (const auto& item : t.items)
            if (item.id == id)
                return item;
        ADD_FAILURE() << "no control " << id;
        return PlvDialogTest::TemplateItem{};
    };
    Settings s;
    const auto weather = Walk(DialogTemplate(L"W", SettingsItems(KindWeather, s)));
    struct Expect {
        WORD id;
        const wchar_t* cls;
        DWORD style;
        int x, y, cx, cy;
    };
    // Row n starts at 8 + 16 * n. The place is row 3 and starts at 56, its list runs from 72 to
    // 132, and the next row is at 136, five rows further on; the tick box sits one below that, at
    // 137. Without the extra rows the list would cover the controls under it.
    const Expect weatherControls[] = {
        {7014, L"STATIC", 0x50000000, 8, 58, 100, 10},   {7012, L"EDIT", 0x50810080, 112, 56, 180, 12},
        {7013, L"LISTBOX", 0x50A10001, 112, 72, 180, 60}, {7016, L"BUTTON", 0x50010003, 8, 137, 284, 12},
        {7020, L"EDIT", 0x50812082, 112, 152, 28, 12},    {7024, L"COMBOBOX", 0x50210003, 112, 168, 180, 160},
        {IDOK, L"BUTTON", 0x50010001, 188, 222, 50, 14},  {IDCANCEL, L"BUTTON", 0x50010000, 242, 222, 50, 14},
    };
    for (const Expect& e : weatherControls) {
        SCOPED_TRACE(e.id);
        const auto item = find(weather, e.id);
        EXPECT_EQ(item.cls, e.cls);
        EXPECT_EQ(item.style, e.style);
        EXPECT_EQ(item.x, e.x);
        EXPECT_EQ(item.y, e.y);
        EXPECT_EQ(item.cx, e.cx);
        EXPECT_EQ(item.cy, e.cy);
    }
    EXPECT_EQ(find(weather, 7014).text, L"Place:");
    EXPECT_EQ(find(weather, 7012).text, L"");
    // The credit is the ninth item, row 8, so its label is 7000 + 8 * 4 + 2 = 7034.
    EXPECT_EQ(find(weather, 7034).style, 0x50000080u) << "the credit is a heading";

    const auto calendar = Walk(DialogTemplate(L"C", SettingsItems(KindCalendar, s)));
    // The heading at 108 has its column names at 122, on a line of their own, which pushes the
    // first calendar down to 136. The columns share their left edges, 112 and 172, with the edits
    // below them. The button starts at 256, 4 after the second edit, and ends at 292.
    const Expect calendarControls[] = {
        {7026, L"STATIC", 0x50000080, 8, 108, 284, 10},   {7024, L"STATIC", 0x50000080, 112, 122, 56, 10},
        {7025, L"STATIC", 0x50000080, 172, 122, 120, 10}, {7030, L"STATIC", 0x50000000, 8, 138, 100, 10},
        {7028, L"EDIT", 0x50810080, 112, 136, 56, 12},    {7029, L"EDIT", 0x50810080, 172, 136, 80, 12},
        {7031, L"BUTTON", 0x50010000, 256, 135, 36, 14},
    };
    for (const Expect& e : calendarControls) {
        SCOPED_TRACE(e.id);
        const auto item = find(calendar, e.id);
        EXPECT_EQ(item.cls, e.cls);
        EXPECT_EQ(item.style, e.style);
        EXPECT_EQ(item.x, e.x);
        EXPECT_EQ(item.y, e.y);
        EXPECT_EQ(item.cx, e.cx);
        EXPECT_EQ(item.cy, e.cy);
    }
    EXPECT_EQ(find(calendar, 7030).text, L"Calendar 1:");
    EXPECT_EQ(find(calendar, 7031).text, L"File...");

    // A pair of texts without the file button has a longer address and no button.
    DialogItem pair;
    // Only the kind is set, so this also shows that a template can be built from an item with no
    // label and no strings to point at.
    pair.kind = ItemTextPair;
    const auto plain = Walk(DialogTemplate(L"P", {pair}));
    // One label, two edits, OK and Cancel. With no button the second edit runs from 172 to the
    // right margin at 292, hence the width of 120 instead of 80.
    EXPECT_EQ(plain.count, 5);
    EXPECT_EQ(find(plain, 7001).cx, 120);
}

// Zones are stored by key name but listed by display name, so the test follows one zone in both
// directions: from the stored key to the selected row, and from the row back to the key.
TEST_F(WidgetDialogsTest, TheClockPageListsTheZonesAndSelectsTheStoredOne)
{
    const auto zones = ListTimeZones();
    ASSERT_FALSE(zones.empty());
    // Holds the row in the list, not the index in zones: row 0 is "(none)", so every zone sits one
    // further down. Zero can therefore mean that the zone was not found.
    size_t tokyo = 0;
    for (size_t z = 0; z < zones.size(); z++)
        if (zones[z].first == L"Tokyo Standard Time")
            tokyo = z + 1;
    ASSERT_NE(tokyo, 0u);
    // Lower case on purpose: the stored key has to be matched without regard to case.
    settings_.Zone1 = L"tokyo standard time";
    settings_.Zone2 = L"Nowhere Standard Time";
    settings_.Label1 = L"Tokyo";
    Open(KindClock);
    HWND zone1 = GetDlgItem(dialog_, 7025);
    // One more than the zones, for the "(none)" row at the top.
    ASSERT_EQ(SendMessageW(zone1, CB_GETCOUNT, 0, 0), static_cast<LRESULT>(zones.size() + 1));
    EXPECT_EQ(ListText(zone1, 0, CB_GETLBTEXT), L"(none)");
    for (size_t z = 0; z < zones.size(); z++)
        EXPECT_EQ(ListText(zone1, static_cast<int>(z + 1), CB_GETLBTEXT), zones[z].second);
    EXPECT_EQ(SendMessageW(zone1, CB_GETCURSEL, 0, 0), static_cast<LRESULT>(tokyo));
    EXPECT_EQ(SendDlgItemMessageW(dialog_, 7029, CB_GETCURSEL, 0, 0), 0) << "an unknown zone shows (none)";
    EXPECT_EQ(Text(dialog_, 7024), L"Tokyo");

    // OK stores the key name as listed; (none) stores nothing.
    SendMessageW(zone1, CB_SETCURSEL, tokyo, 0);
    ASSERT_TRUE(AcceptDialog(dialog_, context_));
    // The lower-case key has been replaced by the spelling in the list.
    EXPECT_EQ(settings_.Zone1, L"Tokyo Standard Time");
    // The unknown zone was shown as "(none)", so confirming the page clears it even though the
    // user did not touch that row.
    EXPECT_EQ(settings_.Zone2, L"");
}

// The first entry names the units that the PC's region gives, so the expected text depends on
// where the test runs. LC_ALL tells the two runs apart; unless it begins with de_DE, a region with
// Fahrenheit and inches is expected.
TEST_F(WidgetDialogsTest, TheUnitsFollowThePcWhenAsWindows)
{
    const char* locale = std::getenv("LC_ALL");
    const bool german = locale && std::string(locale).rfind("de_DE", 0) == 0;
    // The German run reads the PC's measure from its region; the texts stay English to be compared.
    if (german)
        PlvLang::ForceEnglish();
    // The stored number is also the row in the list, so 2 opens on "Fahrenheit, inches".
    settings_.WeatherUnits = 2;
    Open(KindWeather);
    HWND units = GetDlgItem(dialog_, 7024);
    ASSERT_EQ(SendMessageW(units, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(ListText(units, 0, CB_GETLBTEXT),
              german ? L"As Windows (Celsius, mm)" : L"As Windows (Fahrenheit, inches)");
    EXPECT_EQ(ListText(units, 1, CB_GETLBTEXT), L"Celsius, mm");
    EXPECT_EQ(ListText(units, 2, CB_GETLBTEXT), L"Fahrenheit, inches");
    EXPECT_EQ(SendMessageW(units, CB_GETCURSEL, 0, 0), 2);

    // Typed coordinates keep their "." whatever the locale.
    Type(7012, L"59.91, 10.75");
    ASSERT_TRUE(AcceptDialog(dialog_, context_));
    // The place keeps the text as typed, while the latitude and longitude are stored apart, with a
    // point and four decimals: 59.91 becomes 59.9100.
    EXPECT_EQ(settings_.WeatherPlace, L"59.91, 10.75");
    EXPECT_EQ(settings_.WeatherLat, L"59.9100");
    EXPECT_EQ(settings_.WeatherLon, L"10.7500");
}

// Alike places: the region where it tells them apart, else the coordinates as well.
TEST_F(WidgetDialogsTest, AlikePlacesAreToldApartInTheList)
{
    // A decimal comma is forced so that the expected texts do not depend on the PC's settings. It
    // also shows why the two coordinates are parted by a semicolon: "33,66, -95,55" could not be
    // read.
    SetSeparatorSource([]() { return L','; });
    // The Springfields differ by region, so the region is enough. The two US Parises have no
    // region and need their coordinates. The French one is alone in its country and stays short.
    const std::vector<PlvWeather::City> cities = {
        {L"Springfield", L"US", 37.21533, -93.29824, 166810, L"MO"},
        {L"Springfield", L"US", 42.10148, -72.58981, 154341, L"MA"},
        {L"Paris", L"US", 33.66, -95.55, 25000, L""},
        {L"Paris", L"US", 36.30, -88.33, 10000, L""},
        {L"Paris", L"FR", 48.85, 2.35, 2000000, L""},
    };
    EXPECT_EQ(CityLines(cities), (std::vector<std::wstring>{L"Springfield, MO, US", L"Springfield, MA, US",
                                                            L"Paris, US (33,66; -95,55)", L"Paris, US (36,30; -88,33)",
                                                            L"Paris, FR"}));
    EXPECT_EQ(CityLine(cities[0]), L"Springfield, MO, US") << "the place's name when chosen";
    // The separator source is not part of TearDown, so it is put back here. The checks above are
    // EXPECTs, which let the test reach this line even when one fails.
    SetSeparatorSource(nullptr);
}

// Follows the place row from opening to OK: no search for the stored text, a search on each change
// of the text, and a double click that takes a line without starting another search.
TEST_F(WidgetDialogsTest, ThePlaceLookupListsTheCitiesAndADoubleClickTakesOne)
{
    settings_.WeatherPlace = L"Osaka, JP";
    settings_.WeatherLat = L"34.6937";
    Open(KindWeather);
    HWND list = GetDlgItem(dialog_, 7013);
    EXPECT_EQ(Text(dialog_, 7012), L"Osaka, JP");
    // A search on opening would fill the list for a place the user has not touched.
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 0) << "the opening text is not searched";
    EXPECT_TRUE(context_.found.empty());

    Type(7012, L"Osl");
    // The expected rows come from the same lookup the weather code offers, so the test compares
    // the list's lines and order with it and does not repeat the ranking.
    const auto found = PlvWeather::FindCities(L"Osl", 60);
    ASSERT_EQ(found.size(), 2u);
    ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 2);
    for (int row = 0; row < 2; row++)
        EXPECT_EQ(ListText(list, row), CityLines(found)[static_cast<size_t>(row)]);
    EXPECT_EQ(ListText(list, 1), L"Oslob, PH");

    SendMessageW(list, LB_SETCURSEL, 1, 0);
    // Selecting a row by message sends no notification to the dialog, so the double click is sent
    // by hand.
    SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(7013, LBN_DBLCLK), reinterpret_cast<LPARAM>(list));
    EXPECT_EQ(Text(dialog_, 7012), L"Oslob, PH");
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 2) << "the chosen line is not searched again";
    ASSERT_TRUE(AcceptDialog(dialog_, context_));
    EXPECT_EQ(settings_.WeatherPlace, L"Oslob, PH");
    // The coordinates come from the chosen city in the table, not from the text, and are written
    // with four decimals.
    EXPECT_EQ(settings_.WeatherLat, L"9.5218");
    EXPECT_EQ(settings_.WeatherLon, L"123.4337");
}

// A place is taken from the row picked, from coordinates, or unpicked only from a text that names one
// place whole with its country; a text that only begins names, or names several places, asks for a pick.
TEST_F(WidgetDialogsTest, OkReadsThePlaceAsSelectedTypedOrNamedWhole)
{
    const std::wstring pick = L"Pick the place you mean in the list under \"%1\".";
    struct Case {
        const wchar_t* typed; // null: left as opened
        int row;              // row selected in the list, -1 none
        const wchar_t* place;
        const wchar_t* lat;
        const wchar_t* lon;
        const wchar_t* warning; // null: accepted
        int focus;              // the control that has the focus after a warning
    };
    // "Osl" with row 0 picked takes Oslo, 59.91273 stored as 59.9127. An empty text clears the
    // place and its coordinates. "Somewhere" left alone passes though the table does not know it.
    // In "-33.8688; 151,2093" the semicolon parts the numbers, so the comma is a decimal one.
    // "Oslob" matches one city but lacks the country, and "Springfield, US" fits two, so both are
    // refused. "Atlantis" matches nothing.
    const Case cases[] = {
        {L"Osl", 0, L"Oslo, NO", L"59.9127", L"10.7461", nullptr, 0},
        {L"", -1, L"", L"", L"", nullptr, 0},
        {nullptr, -1, L"Somewhere", L"1.5000", L"2.5000", nullptr, 0},
        {L"59.91, 10.75", -1, L"59.91, 10.75", L"59.9100", L"10.7500", nullptr, 0},
        {L"-33.8688; 151,2093", -1, L"-33.8688; 151,2093", L"-33.8688", L"151.2093", nullptr, 0},
        {L"Oslob, PH", -1, L"Oslob, PH", L"9.5218", L"123.4337", nullptr, 0},
        {L"Springfield, MO, US", -1, L"Springfield, MO, US", L"37.2153", L"-93.2982", nullptr, 0},
        {L"Oslob", -1, L"Somewhere", L"1.5000", L"2.5000", L"Oslob", 7013},
        {L"Kairo", -1, L"Somewhere", L"1.5000", L"2.5000", L"Kairo", 7013},
        {L"St. Petersburg", -1, L"Somewhere", L"1.5000", L"2.5000", L"St. Petersburg", 7013},
        {L"Springfield, US", -1, L"Somewhere", L"1.5000", L"2.5000", L"Springfield, US", 7013},
        {L"Atlantis", -1, L"Somewhere", L"1.5000", L"2.5000", L"Atlantis", 7012},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.typed ? PlvTestSupport::Printable(c.typed) : "(as opened)"));
        // Warnings, owners and the record are reset for each case, since the fixture's SetUp runs
        // only once for the whole loop.
        settings_ = {};
        settings_.WeatherPlace = L"Somewhere";
        settings_.WeatherLat = L"1.5000";
        settings_.WeatherLon = L"2.5000";
        warnings_.clear();
        owners_.clear();
        Open(KindWeather);
        if (c.typed)
            Type(7012, c.typed);
        if (c.row >= 0)
            SendDlgItemMessageW(dialog_, 7013, LB_SETCURSEL, static_cast<WPARAM>(c.row), 0);
        // A case with a warning must make AcceptDialog return false, and the three checks after it
        // show that the stored place is then left as it was.
        EXPECT_EQ(AcceptDialog(dialog_, context_), c.warning == nullptr);
        EXPECT_EQ(settings_.WeatherPlace, c.place);
        EXPECT_EQ(settings_.WeatherLat, c.lat);
        EXPECT_EQ(settings_.WeatherLon, c.lon);
        if (!c.warning) {
            EXPECT_TRUE(warnings_.empty());
        } else {
            ASSERT_EQ(warnings_.size(), 1u);
            // The focus tells which message is due. With nothing found the user has to type again,
            // so the edit gets it; with cities found the user has to pick, so the list does.
            const std::wstring expected =
                c.focus == 7012 ? L"No place matches \"" + std::wstring(c.warning) +
                                      L"\": type the start of a city's name and pick it in the list, or latitude, "
                                      L"longitude."
                                : PlvLang::Format(pick.c_str(), c.warning);
            EXPECT_EQ(warnings_[0], expected);
            EXPECT_EQ(owners_[0], dialog_) << "the dialog owns its warnings";
            EXPECT_EQ(GetFocus(), GetDlgItem(dialog_, c.focus));
            if (c.focus == 7013) {
                EXPECT_GT(SendDlgItemMessageW(dialog_, 7013, LB_GETCOUNT, 0, 0), 0) << "the places to pick from";
            }
        }
        // Closed here because the next case opens its own. If an ASSERT ends the loop early,
        // dialog_ is still set and TearDown closes the window.
        DestroyWindow(dialog_);
        dialog_ = nullptr;
    }
}

// A number out of range or missing must give one warning that names the row and its limits, put
// the focus on that edit and leave the dialog open for another try.
TEST_F(WidgetDialogsTest, NumbersOutsideTheirRangeKeepTheDialogOpen)
{
    struct Case {
        int kind;
        int id;
        const wchar_t* typed;
        const wchar_t* warning;
    };
    // Both sides of a range are tried: 0 and 31 for headlines from 1 to 30. An empty edit counts
    // as out of range and is not read as zero. The weather cases get as far as Days because the
    // empty place above it is accepted.
    const Case cases[] = {
        {KindCalendar, 7016, L"21", L"Event lines: takes a number from 0 to 20."},
        {KindWeather, 7020, L"", L"Days: takes a number from 1 to 9."},
        {KindWeather, 7020, L"12", L"Days: takes a number from 1 to 9."},
        {KindFeeds, 7012, L"31", L"Headlines per feed: takes a number from 1 to 30."},
        {KindFeeds, 7012, L"0", L"Headlines per feed: takes a number from 1 to 30."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " " << PlvTestSupport::Printable(c.typed));
        settings_ = {};
        warnings_.clear();
        Open(c.kind);
        // The name is row 0 and is read before the failing number, which makes the partly written
        // record visible below.
        Type(7000, L"Mine");
        Type(c.id, c.typed);
        EXPECT_FALSE(AcceptDialog(dialog_, context_));
        ASSERT_EQ(warnings_.size(), 1u);
        EXPECT_EQ(warnings_[0], c.warning);
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog_, c.id));
        EXPECT_TRUE(IsWindowVisible(dialog_));
        // AcceptDialog does not undo what it has read. A caller that lets the user cancel after a
        // refusal has to restore the record itself, as EditSettings does.
        EXPECT_EQ(settings_.Name, L"Mine") << "items before the failing one are read";
        DestroyWindow(dialog_);
        dialog_ = nullptr;
    }
    // The edges of a range are taken.
    settings_ = {};
    Open(KindCalendar);
    Type(7016, L"20");
    EXPECT_TRUE(AcceptDialog(dialog_, context_));
    // The lower edge, 0 event lines, is covered by the next test.
    EXPECT_EQ(settings_.Events, 20);
}

// One page with a text, tick boxes, a number and a pair of texts, so a single OK passes through
// the reading of each. Both ticks are flipped from their opening state, so an unread box would
// show.
TEST_F(WidgetDialogsTest, OkReadsEveryKindOfRow)
{
    settings_.Name = L"Old";
    settings_.WeekNumbers = false;
    settings_.WindowsCalendar = true;
    Open(KindCalendar);
    EXPECT_EQ(Text(dialog_, 7016), L"5");
    // Number edits take three characters, texts 2000.
    EXPECT_EQ(SendDlgItemMessageW(dialog_, 7016, EM_GETLIMITTEXT, 0, 0), 3);
    EXPECT_EQ(SendDlgItemMessageW(dialog_, 7000, EM_GETLIMITTEXT, 0, 0), 2000);
    EXPECT_EQ(IsDlgButtonChecked(dialog_, 7020), BST_CHECKED);
    Type(7000, L"A\tB");
    CheckDlgButton(dialog_, 7012, BST_CHECKED);
    CheckDlgButton(dialog_, 7020, BST_UNCHECKED);
    Type(7016, L"0");
    Type(7028, L"Work");
    Type(7029, L"\"C:\\cal\\Work.ics\"");
    ASSERT_TRUE(AcceptDialog(dialog_, context_));
    // The tab typed into the name is stored as a space.
    EXPECT_EQ(settings_.Name, L"A B");
    EXPECT_TRUE(settings_.WeekNumbers);
    EXPECT_FALSE(settings_.WindowsCalendar);
    EXPECT_EQ(settings_.Events, 0);
    EXPECT_EQ(settings_.IcsName1, L"Work");
    EXPECT_EQ(settings_.IcsUrl1, L"\"C:\\cal\\Work.ics\"") << "the quotes go when the whole dialog is confirmed";
}

// Tests EditSettings around the dialog: the caption it builds, the cleaning of texts after a
// confirmation and the restoring after a cancel. No window is made, as the runner writes through
// the items' pointers instead.
TEST_F(WidgetDialogsTest, EditSettingsConfirmsACleanedCopyAndCancelPutsItBack)
{
    // The runner stands for the user: it reads the dialog's rows as the procedure would.
    std::vector<std::wstring> captions;
    bool confirm = true;
    // The runner finds rows by label, so it can serve all three kinds; a label that a page does
    // not have is simply skipped. Its return value plays the part of OK or Cancel.
    SetDialogRunnerForTests([&](HWND, const std::wstring& caption, const std::vector<DialogItem>& items,
                                const std::wstring& place) {
        captions.push_back(caption);
        EXPECT_EQ(place, L"widget");
        for (const DialogItem& item : items) {
            if (item.label == L"Calendar 1:")
                *item.text2 = L"  \"C:\\cal\\Work.ics\"\t";
            if (item.label == L"Calendar 2:")
                *item.text2 = L"\"";
            if (item.label == L"Feed 1:")
                *item.text1 = L" https://x/f ";
            if (item.label == L"Name:")
                *item.text1 = L"Changed";
        }
        return confirm;
    });
    Settings calendar;
    ASSERT_TRUE(EditSettings(nullptr, KindCalendar, calendar));
    // The blanks and the tab around the path go first, then the pair of quotes, which is what a
    // path copied with quotes needs.
    EXPECT_EQ(calendar.IcsUrl1, L"C:\\cal\\Work.ics");
    EXPECT_EQ(calendar.IcsUrl2, L"\"") << "one quote is not a pair";
    EXPECT_EQ(calendar.Name, L"Changed");
    Settings feeds;
    feeds.Name = L"Morning news";
    ASSERT_TRUE(EditSettings(nullptr, KindFeeds, feeds));
    EXPECT_EQ(feeds.Feed1, L"https://x/f");

    // From here on the runner still changes the name but answers as Cancel, so only the restoring
    // can bring the old values back.
    confirm = false;
    Settings weather;
    weather.WeatherPlace = L"Oslo, NO";
    ASSERT_FALSE(EditSettings(nullptr, KindWeather, weather));
    // The runner had already written "Changed" into the name.
    EXPECT_EQ(weather.Name, L"");
    EXPECT_EQ(weather.WeatherPlace, L"Oslo, NO");
    ASSERT_EQ(captions.size(), 3u);
    // The caption shows the widget's own name when it has one, else the kind's. It is made before
    // the dialog runs: the calendar's still says "Calendar" although its name was changed during
    // the run.
    EXPECT_EQ(captions[0], L"Widget Settings: Calendar");
    EXPECT_EQ(captions[1], L"Widget Settings: Morning news");
    EXPECT_EQ(captions[2], L"Widget Settings: Weather");
}

// Joins two behaviours tested apart above: AcceptDialog leaves a partly written record, and
// EditSettings must undo that when the dialog ends without OK.
TEST_F(WidgetDialogsTest, CancelAfterAFailedCheckLeavesTheRecordAsBefore)
{
    // The real procedure on the real rows: Name is read, Days fails, then the user cancels.
    SetDialogRunnerForTests([&](HWND, const std::wstring& caption, const std::vector<DialogItem>& items,
                                const std::wstring& place) {
        // The context is built here from what the runner is given, since the fixture's Open would
        // use settings_ and not the record being edited.
        DialogContext context{items, place, {}, {}, false};
        std::vector<WORD> t = DialogTemplate(caption, items);
        HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr),
                                                 reinterpret_cast<const DLGTEMPLATE*>(t.data()), nullptr, DialogProc,
                                                 reinterpret_cast<LPARAM>(&context));
        SetDlgItemTextW(dialog, 7000, L"New name");
        // Row 5, Days, is below the name, so by the time 12 is refused the new name has already
        // been written.
        SetDlgItemTextW(dialog, 7020, L"12");
        EXPECT_FALSE(AcceptDialog(dialog, context));
        DestroyWindow(dialog);
        // Stands for the user's Cancel after the refusal.
        return false;
    });
    Settings weather;
    weather.Name = L"Old name";
    weather.WeatherDays = 4;
    EXPECT_FALSE(EditSettings(nullptr, KindWeather, weather));
    // The name is the real check here; the refused number may never have been stored at all.
    EXPECT_EQ(weather.Name, L"Old name");
    EXPECT_EQ(weather.WeatherDays, 4);
    EXPECT_EQ(warnings_, std::vector<std::wstring>{L"Days: takes a number from 1 to 9."});
}

// The button's command is sent to the real dialog while a fake picker answers in place of the
// system's. A chosen file replaces the address, but a name already typed is kept.
TEST_F(WidgetDialogsTest, TheFileButtonFillsTheAddressAndAnEmptyName)
{
    PlvTestSupport::TempFolder folder;
    const std::wstring work = folder.Path() + L"\\Work.ics";
    const std::wstring dotOnly = folder.Path() + L"\\.ics";
    for (const std::wstring& path : {work, dotOnly})
        CloseHandle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    struct Case {
        const std::wstring* chosen; // null: cancelled
        const wchar_t* typedName;
        const wchar_t* name;
        const std::wstring address;
    };
    // The cancelled case must leave both edits alone: the old address stays and the empty name is
    // not filled. A file called just ".ics" gives its whole name, as there is nothing before the
    // extension.
    const Case cases[] = {
        {&work, L"", L"Work", work},
        {&work, L"Mine", L"Mine", work},
        {&dotOnly, L"", L".ics", dotOnly},
        {nullptr, L"", L"", L"https://old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.chosen ? PlvTestSupport::Printable(*c.chosen) : "cancelled"));
        PlvTestSupport::FakeDialog picker;
        picker.resultPath = c.chosen ? *c.chosen : L"";
        // On Cancel the system's file dialog returns this error code, so the fake does the same
        // and the button's code has to treat it as no choice.
        picker.script = [&](PlvTestSupport::FakeDialog&) {
            return c.chosen ? S_OK : HRESULT_FROM_WIN32(ERROR_CANCELLED);
        };
        // The maker hands out a pointer to picker, a local of this loop, so it must be taken away
        // again before the round ends.
        PlvDialogs::SetPickerMakerForTests([&](IFileOpenDialog** made) {
            *made = &picker;
            return S_OK;
        });
        settings_ = {};
        settings_.IcsUrl1 = L"https://old";
        Open(KindCalendar);
        Type(7028, c.typedName);
        SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(7031, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog_, 7031)));
        EXPECT_EQ(Text(dialog_, 7028), c.name);
        EXPECT_EQ(Text(dialog_, 7029), c.address);
        // The mask means that these option bits must all be set, while others may be set as well.
        EXPECT_EQ(picker.options & 0x1840, 0x1840u);
        EXPECT_EQ(picker.title, L"Choose a Calendar File");
        using Type = std::pair<std::wstring, std::wstring>;
        EXPECT_EQ(picker.fileTypes,
                  (std::vector<Type>{{L"Calendar files (*.ics)", L"*.ics"}, {L"All files (*.*)", L"*.*"}}));
        DestroyWindow(dialog_);
        dialog_ = nullptr;
        PlvDialogs::SetPickerMakerForTests({});
    }
}

// Only the last extension goes, so "Home.x.ics" gives "Home.x", and a dot in a folder's name, as
// in "a.b", does not count. A name that would become empty is kept as it is.
TEST_F(WidgetDialogsTest, CalendarNamesComeFromTheFileName)
{
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"C:\\cal\\Work.ics", L"Work"}, {L"C:\\cal\\.ics", L".ics"},      {L"C:\\a.b\\Home.x.ics", L"Home.x"},
        {L"plain", L"plain"},            {L"C:\\cal\\noext", L"noext"},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(CalendarNameOfPath(path), name) << PlvTestSupport::Printable(path);
}

// Every settings page shows each label, tick box, heading and button whole in every language:
// the labels' column widens to the longest label and the dialog with it.
TEST_F(WidgetDialogsTest, EveryPageShowsItsTextsWholeInEveryLanguage)
{
    // The language is one setting for the whole process, so it is noted here and put back after
    // the loop; the other tests compare English texts.
    const int before = PlvLang::Current();
    for (unsigned language = 0; language < PlvLang::Count(); language++) {
        PlvLang::UseForTests(language);
        // Goes through every kind by number, so a new kind below KindCount is covered without a
        // change here.
        for (int kind = 0; kind < KindCount; kind++) {
            // The texts are the template's own: the page is shown without filling its lists.
            settings_ = Settings{};
            template_ = DialogTemplate(L"Widget Settings", SettingsItems(kind, settings_));
            // The procedure handles no message, so the window shows just what the template holds
            // and context_ is not needed.
            dialog_ = CreateDialogIndirectParamW(GetModuleHandleW(nullptr),
                                                 reinterpret_cast<const DLGTEMPLATE*>(template_.data()), nullptr,
                                                 [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
            ASSERT_TRUE(dialog_);
            ShowWindow(dialog_, SW_SHOWNA);
            // Measured with the dialog's own font, because the template's units and the controls'
            // sizes follow from it.
            const std::vector<std::string> cut =
                PlvDialogTest::CutTexts(dialog_, reinterpret_cast<HFONT>(SendMessageW(dialog_, WM_GETFONT, 0, 0)));
            EXPECT_TRUE(cut.empty()) << PlvTestSupport::Printable(PlvLang::Info(language).code) << " kind " << kind
                                     << ": " << PlvTestSupport::Joined(cut);
            DestroyWindow(dialog_);
            dialog_ = nullptr;
        }
    }
    PlvLang::UseForTests(static_cast<unsigned>(before));
}

// The time zones' lists open as wide as their longest zone name, within the screen; the calendar
// rows' two edits have their column names over them.
TEST_F(WidgetDialogsTest, TheZoneListsShowWholeNamesAndTheCalendarColumnsAreNamed)
{
    Open(KindClock);
    ASSERT_TRUE(dialog_);
    const std::vector<DialogItem>& items = context_.items;
    int checked = 0;
    for (size_t i = 0; i < items.size(); i++) {
        // Only the rows with a text and a choice hold zones; the index of the row in the items
        // gives the number of its list.
        if (items[i].kind != ItemTextChoice)
            continue;
        HWND combo = GetDlgItem(dialog_, SecondId(i));
        ASSERT_TRUE(combo);
        HDC dc = GetDC(combo);
        // Without the combo's font the texts would be measured in the device context's default
        // one. The old font has to go back before the context is released.
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(combo, WM_GETFONT, 0, 0)));
        int widest = 0;
        for (const std::wstring& text : items[i].choiceTexts) {
            SIZE size = {};
            GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
            widest = std::max(widest, static_cast<int>(size.cx));
        }
        SelectObject(dc, old);
        ReleaseDC(combo, dc);
        RECT box = {};
        GetWindowRect(combo, &box);
        const int dropped = static_cast<int>(SendMessageW(combo, CB_GETDROPPEDWIDTH, 0, 0));
        EXPECT_GT(widest, box.right - box.left) << "the zone names are longer than the box";
        // The list needs its longest text plus the width of a scroll bar, but no more than the
        // screen. Both sides are checked, so a list that is simply made huge fails too.
        EXPECT_GE(dropped, std::min(widest + GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CXSCREEN)));
        EXPECT_LE(dropped, GetSystemMetrics(SM_CXSCREEN));
        // The open list itself has that width.
        COMBOBOXINFO info = {sizeof(info)};
        // The open list is a window of its own, not a child found by number, so its handle has to
        // be asked for.
        ASSERT_TRUE(GetComboBoxInfo(combo, &info));
        SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
        RECT list = {};
        GetWindowRect(info.hwndList, &list);
        EXPECT_EQ(list.right - list.left, dropped);
        SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
        checked++;
    }
    // Makes sure the loop did compare lists: if no row had the expected kind, it would pass
    // without a single check.
    EXPECT_EQ(checked, 3);
    // Open overwrites dialog_, so the clock's window has to be closed first or its handle would be
    // lost.
    DestroyWindow(dialog_);
    dialog_ = nullptr;

    Open(KindCalendar);
    ASSERT_TRUE(dialog_);
    size_t heading = 0;
    // The heading is found by its column names and not by a fixed row, so rows added above it do
    // not break the test.
    while (heading < context_.items.size() && context_.items[heading].column1.empty())
        heading++;
    // The next row is used below, so the heading must not be the last item; this also catches a
    // page with no such heading.
    ASSERT_LT(heading + 1, context_.items.size());
    ASSERT_EQ(context_.items[heading + 1].kind, ItemTextPair);
    EXPECT_EQ(PlvDialogTest::TextOf(GetDlgItem(dialog_, PrimaryId(heading))), L"Name");
    EXPECT_EQ(PlvDialogTest::TextOf(GetDlgItem(dialog_, SecondId(heading))), L"Private link or file");
    // Gives screen coordinates in pixels. That is enough here, as the rectangles are only compared
    // with each other inside one dialog.
    auto place = [&](int id) {
        RECT rect = {};
        GetWindowRect(GetDlgItem(dialog_, id), &rect);
        return rect;
    };
    EXPECT_EQ(place(PrimaryId(heading)).left, place(PrimaryId(heading + 1)).left) << "the name's column";
    EXPECT_EQ(place(SecondId(heading)).left, place(SecondId(heading + 1)).left) << "the link's column";
    EXPECT_LE(place(PrimaryId(heading)).bottom, place(PrimaryId(heading + 1)).top) << "above the first row";
    EXPECT_GE(place(PrimaryId(heading)).top, place(LabelId(heading)).bottom) << "under the heading";
}

// ParseCountdownLength returns seconds, with 0 for a length that cannot be used, so a written zero
// and a bad text look the same to the caller.
TEST_F(WidgetDialogsTest, CountdownLengthsAreMinutesOrClockTimes)
{
    // One number is minutes, so "5" is 300. Two are minutes and seconds, and seconds above 59
    // simply add up: "1:90" is 60 + 90 = 150. "100:00:00" is the limit of 360000, and one second
    // more gives 0. "12345" minutes would be 740700 seconds, also too long. Blanks around a part
    // are allowed, empty parts are not.
    const std::pair<const wchar_t*, int> cases[] = {
        {L"5", 300},      {L"5:30", 330},       {L"1:00:00", 3600}, {L"100:00:00", 360000}, {L"1:90", 150},
        {L" 1 : 30 ", 90}, {L"0:0:1", 1},       {L"0", 0},          {L"100:00:01", 0},      {L"12345", 0},
        {L"1::2", 0},     {L"1:2:3:4", 0},      {L"", 0},           {L"x", 0},              {L":5", 0},
        {L"5:", 0},       {L"9999:99:99", 0},   {L"0:00:00", 0},    {L"1.5", 0},
    };
    for (const auto& [text, seconds] : cases)
        EXPECT_EQ(ParseCountdownLength(text), seconds) << "\"" << PlvTestSupport::Printable(text) << "\"";
}

// A refused length keeps the dialog open: the warning is the dialog's own and the focus goes
// back to the length; the length then given is taken.
TEST_F(WidgetDialogsTest, TheCountdownDialogRefusesAnInvalidLengthWhileOpen)
{
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds, the "1:02:05" expected in the length edit.
    Countdown tea{L"Tea", 3725, 0, 0};
    HWND shown = nullptr;
    bool selectedAfter = false;
    bool openAfter = false;
    // EditCountdown is modal and returns only when the dialog closes, so the steps on the open
    // dialog are given as a second function, which gets the window with this caption.
    const bool confirmed = PlvDialogTest::WhileShown<bool>(
        L"Edit Countdown", [&] { return EditCountdown(nullptr, false, tea); },
        [&](HWND dialog) {
            ASSERT_TRUE(dialog);
            shown = dialog;
            EXPECT_EQ(PlvDialogTest::TextOf(GetDlgItem(dialog, 7004)), L"1:02:05");
            SendMessageW(GetDlgItem(dialog, 7000), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Green tea"));
            SendMessageW(GetDlgItem(dialog, 7004), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"1::2"));
            // Sent, not posted: the call comes back after the refusal has been dealt with, so the
            // state of the dialog can be read on the next lines.
            SendMessageW(dialog, WM_COMMAND, IDOK, 0);
            openAfter = IsWindow(dialog) && IsWindowVisible(dialog);
            // The dialog moved to the length as it moves there itself: its text comes selected.
            DWORD from = 1, to = 0;
            // The start values of 1 and 0 cannot pass for a full selection, so the message has to
            // fill them in. "1::2" has four characters, hence 0 to 4.
            SendMessageW(GetDlgItem(dialog, 7004), EM_GETSEL, reinterpret_cast<WPARAM>(&from),
                         reinterpret_cast<LPARAM>(&to));
            selectedAfter = from == 0 && to == 4;
            SendMessageW(GetDlgItem(dialog, 7004), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"2:30"));
            // Posted, so that this function can finish before the dialog handles OK and closes.
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        });
    // Proves that the function above ran with a window; otherwise the checks that follow would
    // judge variables nobody set.
    ASSERT_TRUE(shown);
    EXPECT_TRUE(openAfter) << "the dialog stays open while its length is refused";
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_EQ(warnings_[0], L"The length is h:mm:ss (or a number of minutes), from 1 second to 100 hours.");
    // The window is gone by now, and its handle serves only as a value to compare.
    EXPECT_EQ(owners_[0], shown) << "the warning is the dialog's";
    EXPECT_TRUE(selectedAfter) << "the dialog went back to the refused length";
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(tea.name, L"Green tea");
    // "2:30" is 150 seconds.
    EXPECT_EQ(tea.length, 150);

    // A length below one second opens as five minutes; Cancel changes nothing.
    Countdown fresh;
    warnings_.clear();
    EXPECT_FALSE(PlvDialogTest::WhileShown<bool>(
        L"New Countdown", [&] { return EditCountdown(nullptr, true, fresh); },
        [&](HWND dialog) {
            ASSERT_TRUE(dialog);
            // The new countdown's length is 0, which is no valid length to offer, so the edit
            // shows five minutes instead.
            EXPECT_EQ(PlvDialogTest::TextOf(GetDlgItem(dialog, 7004)), L"0:05:00");
            SendMessageW(GetDlgItem(dialog, 7000), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Egg"));
            SendMessageW(GetDlgItem(dialog, 7004), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"0"));
            // This OK is refused for the length "0", which shows that the new name "Egg" is not
            // kept when the user then cancels.
            SendMessageW(dialog, WM_COMMAND, IDOK, 0);
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        }));
    // Exactly one warning: the OK was tried and refused, and Cancel does not check the length
    // again.
    EXPECT_EQ(warnings_.size(), 1u);
    EXPECT_EQ(fresh.name, L"");
    EXPECT_EQ(fresh.length, 0);
}

// With no place of their own yet, the settings pages and the countdown dialog open in the middle
// of the work area, as every other dialog does, not at the screen's top-left corner.
TEST_F(WidgetDialogsTest, TheDialogsOpenCentredUntilTheyHaveAPlace)
{
    Countdown countdown;
    // The two dialogs are opened by different calls, so each is wrapped in a function without
    // parameters and the same checks can run on both.
    const struct {
        const wchar_t* caption;
        std::function<bool()> show;
    } dialogs[] = {
        {L"Widget Settings: Clock", [this] { return EditSettings(nullptr, KindClock, settings_); }},
        {L"New Countdown", [&] { return EditCountdown(nullptr, true, countdown); }},
    };
    for (const auto& d : dialogs) {
        RECT rect = {}, work = {};
        PlvDialogTest::WhileShown<bool>(d.caption, d.show, [&](HWND dialog) {
            ASSERT_TRUE(dialog);
            GetWindowRect(dialog, &rect);
            MONITORINFO monitor = {sizeof(monitor)};
            GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &monitor);
            // The work area leaves out the taskbar, so its middle can differ from the middle of
            // the screen.
            work = monitor.rcWork;
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        const std::string caption = PlvTestSupport::Printable(d.caption);
        // Guards the two checks below: had the dialog not been measured, both rectangles would be
        // all zero and their middles would agree.
        EXPECT_GT(rect.right - rect.left, 0) << caption;
        // Up to 2 pixels of difference are allowed, since halving odd sizes rounds.
        EXPECT_NEAR((rect.left + rect.right) / 2, (work.left + work.right) / 2, 2) << caption;
        EXPECT_NEAR((rect.top + rect.bottom) / 2, (work.top + work.bottom) / 2, 2) << caption;
    }
}

// The plain way through the dialog: values shown, one changed, OK. The name is left alone and must
// come back unchanged.
TEST_F(WidgetDialogsTest, TheCountdownDialogRunsModallyWithItsTexts)
{
    Countdown countdown{L"Pasta", 600, 0, 0};
    const bool confirmed = PlvDialogTest::WhileShown<bool>(
        L"Edit Countdown", [&] { return EditCountdown(nullptr, false, countdown); },
        [](HWND dialog) {
            ASSERT_TRUE(dialog);
            EXPECT_EQ(PlvDialogTest::TextOf(GetDlgItem(dialog, 7000)), L"Pasta");
            EXPECT_EQ(PlvDialogTest::TextOf(GetDlgItem(dialog, 7004)), L"0:10:00");
            // A number alone is minutes, so "12" must be stored as 720 seconds.
            SendMessageW(GetDlgItem(dialog, 7004), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"12"));
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        });
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(countdown.name, L"Pasta");
    EXPECT_EQ(countdown.length, 720);
}

} // namespace
