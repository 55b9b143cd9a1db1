/*
 * Computes where everything in the main window goes, from its size, the DPI, the sizes the user
 * chose and the current settings. The settings and texts are first gathered into one Inputs value;
 * the computation then fixes the left column, the right column and what remains between them, and
 * fills the bottom panel and the footer last. Each step builds on edges set before it, so the
 * order of the steps matters. The results are plain rectangles in client coordinates, which small
 * helpers then search for hits or join for drawing. Text is measured with whichever font was
 * selected last.
 */
#include "app/MainLayout.h"

#include "app/UserTile.h"
#include "appearance/Sizes.h"
#include "appearance/Theme.h"
#include "base/Lang.h"
#include "base/Screen.h"
#include "integration/Power.h"
#include "listview/LeftPanel.h"
#include "listview/Tiles.h"
#include "panels/Recent.h"
#include "panels/Tabs.h"
#include "programs/ListSettings.h"
#include "search/ui/SearchBox.h"
#include "widgets/ui/Panes.h"

#include <algorithm>

namespace {

// The frame margin is the same at every DPI: the resize marks are drawn in it.
constexpr int Margin = 10;
// Plain pixels, added below without scaling.
constexpr int LineThickness = 3;

// The first character tells the kinds of slot text apart: this mark opens an entry with an icon,
// and the separator mark standing alone is a separator. An empty text is an empty slot.
constexpr wchar_t IconMark = PlvTabs::IconMark;
constexpr wchar_t SeparatorMark = PlvTabs::SeparatorMark;

int Width(const RECT& rect)
{
    return rect.right - rect.left;
}

int Height(const RECT& rect)
{
    return rect.bottom - rect.top;
}

// Measures texts on one screen context, switching fonts as asked, and puts the context back as
// it found it.
class Measure {
public:
    // GetDC can fail. Each method checks for that, and the sizes then come out as 0.
    Measure() : dc_(GetDC(nullptr)) {}
    ~Measure()
    {
        if (dc_) {
            if (original_)
                SelectObject(dc_, original_);
            ReleaseDC(nullptr, dc_);
        }
    }
    // A copy would release the same context a second time.
    Measure(const Measure&) = delete;
    Measure& operator=(const Measure&) = delete;

    HDC Dc() const { return dc_; }

    // Metrics and Extent answer for the font chosen last, so each measurement must stand after the
    // right call. A null font keeps the one before.
    void Use(HFONT font)
    {
        if (!dc_ || !font)
            return;
        HGDIOBJ previous = SelectObject(dc_, font);
        // Only the first call sees the context's own font; later ones get back a font set here,
        // which must not be restored in its place.
        if (!original_)
            original_ = previous;
    }
    TEXTMETRICW Metrics() const
    {
        TEXTMETRICW metrics = {};
        if (dc_)
            GetTextMetricsW(dc_, &metrics);
        return metrics;
    }
    SIZE Extent(const std::wstring& text) const
    {
        SIZE size = {};
        if (dc_ && !text.empty())
            GetTextExtentPoint32W(dc_, text.c_str(), static_cast<int>(text.size()), &size);
        return size;
    }

private:
    HDC dc_;
    HGDIOBJ original_ = nullptr;
};

std::wstring Tr(const wchar_t* english)
{
    return PlvLang::Translate(english);
}

const wchar_t RecentTitleText[] = L"Recently Used Programs";

// The right column's width that shows a title of that width whole between its two grip marks.
int TitledColumnWidth(int titleWidth, int dpi)
{
    // The size of the marks depends on the DPI alone, so 0 by 0 will do. With a gap of 4, thick 2
    // and len 4, each side needs 12 + 2 + 20 = 34, so a title of 150 asks for 218. Compute takes
    // off the same sum when it fits the title in.
    const MainLayout::Marks marks = MainLayout::ResizeMarks(0, 0, dpi);
    return titleWidth + 2 * (3 * PlvScreen::Scale(4, dpi) + marks.thick + 5 * marks.len);
}

// The search box shows only the first letter of its mode: measured as the box measures itself.
int ModeBoxLetters(HDC dc, int dpi, int padding)
{
    return PlvSearch::ModeBoxWidthFor(dc, dpi, padding);
}

// Three grip marks across a vertical splitter line, at its quarter points.
void VerticalMarks(const RECT& line, int thick, int e, RECT (&marks)[3])
{
    for (int i = 1; i <= 3; i++) {
        int x = (line.left + line.right - thick) / 2;
        int y = line.top + Height(line) * i / 4 - e / 2;
        marks[i - 1] = {x, y, x + thick, y + e};
    }
}

// The right edge is counted from the left one, so an odd length is not cut by the halving: 23
// around 100 gives 89 to 112.
RECT HorizontalMark(int centreX, int y, int thick, int e)
{
    return {centreX - e / 2, y, centreX - e / 2 + e, y + thick};
}

// One place in the bottom panel before it has a rectangle: x counts from the left of the row, and
// a height of 0 stands for the height of the row.
struct Slot {
    int width = 0;
    int height = 0;
    int x = 0;
    int row = 0;
    bool separator = false;
    bool entry = false;
};

} // namespace

// Gathers all settings in one go, so that a caller can compute many layouts from the same values.
// Without withSlots the slot texts stay empty, for a caller that brings its own.
MainLayout::Inputs MainLayout::ReadInputs(int dpi, bool withSlots)
{
    Inputs inputs;
    inputs.userName = PlvUserTile::DisplayName();
    inputs.leftRowsWidth = PlvList::LeftPanelWidth(dpi);
    inputs.recentOnRight = PlvRecent::IsShown() && PlvRecent::RightSide();
    inputs.recentIconView = PlvRecent::IsIconView();
    inputs.leftWidgets = PlvWidgets::SideHasWidgets(0);
    inputs.rightWidgets = PlvWidgets::SideHasWidgets(1);
    if (inputs.rightWidgets) {
        // These are functions because the height depends on the column's width, which Compute
        // finds only later. They stay unset without widgets on the right, so Compute tests them
        // before each call.
        inputs.rightWidgetsHeight = [](int width, int atDpi) { return PlvWidgets::NeededHeight(1, width, atDpi); };
        inputs.rightWidgetsUsed = [](int width, int height, int atDpi) {
            return PlvWidgets::UsedHeight(1, width, height, atDpi);
        };
    }
    inputs.bottomIconView = PlvAppearance::BottomIconView();
    inputs.scrollVertically = PlvSettings::ScrollVertically();
    inputs.lockWidth = PlvSettings::LockWidthValue();
    if (withSlots) {
        for (const std::wstring& slot : PlvTabs::ReadOrder())
            inputs.slotTexts.push_back(PlvTabs::ShownName(slot));
    }
    for (int action : PlvPower::ShownFooterButtons())
        inputs.footerButtons.push_back({action, PlvPower::PlainActionLabel(action)});
    return inputs;
}

// The slot vectors run in parallel, one element for each slot; slotEntry leads from a slot to its
// place in entries, or holds -1.
PlvTabs::PanelRects MainLayout::BottomPanel() const
{
    PlvTabs::PanelRects panel;
    panel.band = Bottom;
    panel.plus = Plus;
    panel.entries = EntryRects;
    panel.slots = SlotRects;
    panel.slotEntry = SlotEntry;
    panel.slotIsSeparator = SlotIsSeparator;
    return panel;
}

// The caller selects the font first. The text gets 6 on either side and an arrow 4 + 7 more, all
// scaled: a text of 30 gives 42, or 53 with the arrow. Without a context or a text only the
// padding remains.
int MainLayout::BandLabelWidth(HDC dc, const wchar_t* text, int dpi, bool withArrow)
{
    SIZE size = {};
    if (dc && text && text[0])
        GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &size);
    int width = size.cx + PlvScreen::Scale(6, dpi) + PlvScreen::Scale(6, dpi);
    if (withArrow)
        width += PlvScreen::Scale(4, dpi) + PlvScreen::Scale(7, dpi);
    return width;
}

// Corners count 1 top left, 2 top right, 3 bottom left, 4 bottom right; other numbers give an
// empty rectangle. ResizeMarks builds the same squares for corners 1 and 2, so a change of size
// belongs in both.
RECT MainLayout::CornerRect(int corner, int width, int height, int dpi)
{
    int s = PlvScreen::Scale(16, dpi);
    switch (corner) {
    case 1:
        return {Margin, Margin, Margin + s, Margin + s};
    case 2:
        return {width - Margin - s, Margin, width - Margin, Margin + s};
    case 3:
        return {Margin, height - Margin - s, Margin + s, height - Margin};
    case 4:
        return {width - Margin - s, height - Margin - s, width - Margin, height - Margin};
    default:
        return {};
    }
}

std::vector<RECT> MainLayout::CornerCutouts(const RECT& rect, int width, int height, int dpi)
{
    std::vector<RECT> cutouts;
    for (int corner = 1; corner <= 4; corner++) {
        RECT square = CornerRect(corner, width, height, dpi);
        RECT cut = {};
        // IntersectRect returns false when the two do not overlap, so only the corners that reach
        // into the rectangle are listed.
        if (IntersectRect(&cut, &square, &rect))
            cutouts.push_back(cut);
    }
    return cutouts;
}

MainLayout::Marks MainLayout::ResizeMarks(int width, int height, int dpi)
{
    Marks marks;
    // Both sizes have a floor, so that the marks stay visible at a low DPI and are longer than
    // they are thick.
    marks.thick = std::max(PlvScreen::Scale(2, dpi), 2);
    marks.len = std::max(marks.thick + 2, PlvScreen::Scale(4, dpi));
    int s = PlvScreen::Scale(16, dpi);
    marks.topLeft = {Margin, Margin, Margin + s, Margin + s};
    marks.topRight = {width - Margin - s, Margin, width - Margin, Margin + s};
    int e = marks.thick + 5 * marks.len;
    // Centres the mark in the outer 7 pixels of the margin: a thickness of 2 puts it at 2 to 4.
    int offset = (7 - marks.thick) / 2;
    for (int i = 1; i <= 3; i++) {
        // Centred on the quarter points: at a width of 800 and a length of 22, the first mark runs
        // from 189 to 211.
        int x = width * i / 4 - e / 2;
        marks.top[i - 1] = {x, offset, x + e, offset + marks.thick};
        int rx = width - marks.thick - offset;
        int y = height * i / 4 - e / 2;
        marks.right[i - 1] = {rx, y, rx + marks.thick, y + e};
    }
    return marks;
}

// The same sum that Compute uses for the title's share of the default right column, so the two
// agree on when the title fits whole.
int MainLayout::RecentTitleWidth(int dpi)
{
    Measure measure;
    measure.Use(PlvTheme::BaseFont(dpi));
    return TitledColumnWidth(measure.Extent(Tr(RecentTitleText)).cx, dpi);
}

MainLayout MainLayout::Compute(int width, int height, int dpi, int leftWidthUser,
                               const std::vector<std::wstring>* slotTexts, int recentWidthUser,
                               int widgetsHeightUser)
{
    return Compute(width, height, dpi, leftWidthUser, slotTexts, recentWidthUser, widgetsHeightUser,
                   ReadInputs(dpi, slotTexts == nullptr));
}

// A negative left width, right width or widgets height asks for the default; 0 and above is the
// user's own value, still held within limits. Slot texts handed in win over those in inputs. A
// size too small for everything gives empty or shrunken areas rather than negative columns.
MainLayout MainLayout::Compute(int W, int H, int dpi, int leftWidthUser, const std::vector<std::wstring>* slotTexts,
                               int recentWidthUser, int widgetsHeightUser, const Inputs& inputs)
{
    auto m = [dpi](int n) { return PlvScreen::Scale(n, dpi); };
    const int F = m(4);
    MainLayout L;
    // No window is larger; a size near the int limit would wrap the sums below.
    W = std::min(W, PlvScreen::MaxWindowSide);
    H = std::min(H, PlvScreen::MaxWindowSide);

    // 1. The area inside the frame margin.
    L.Inner = {Margin, Margin, std::max(W - Margin, Margin), std::max(H - Margin, Margin)};
    const int innerW = Width(L.Inner);
    const int innerH = Height(L.Inner);

    // 2. Measurements.
    Measure measure;
    HDC dc = measure.Dc();
    measure.Use(PlvTheme::TitleFont(dpi));
    // Uses the title font selected just above; a text height of 20 with 3 on either side makes a
    // band of 26. The entries of the bottom panel take their height from it too.
    const int band = measure.Metrics().tmHeight + 2 * m(3);
    const std::wstring fileText = Tr(L"File"), settingsText = Tr(L"Settings"), helpText = Tr(L"Help");
    const int wFile = BandLabelWidth(dc, fileText.c_str(), dpi, true);
    const int wSettings = BandLabelWidth(dc, settingsText.c_str(), dpi, false);
    const int wHelp = BandLabelWidth(dc, helpText.c_str(), dpi, true);

    measure.Use(PlvTheme::BaseFont(dpi));
    const TEXTMETRICW baseMetrics = measure.Metrics();
    const int tmBase = baseMetrics.tmHeight;
    const int avgBase = baseMetrics.tmAveCharWidth;
    const int wPin = measure.Extent(Tr(L"Pin")).cx;
    const int wOnTop = measure.Extent(Tr(L"On top")).cx;

    measure.Use(PlvTheme::TitleSemiboldFont(dpi));
    const int tmSemi = measure.Metrics().tmHeight;
    const std::wstring& name = inputs.userName;
    const int fullName = measure.Extent(name).cx;
    // Up to four letters the name has no shorter form. For a slightly longer one the dots may take
    // more room than the letters they replace, which the minimum with fullName below allows for.
    const int shortName = name.size() > 4 ? measure.Extent(name.substr(0, 4) + L"...").cx : fullName;

    measure.Use(PlvTheme::IconFont(dpi));
    const int iconButton = measure.Metrics().tmHeight + 2 * m(3);

    const int corner = std::max(m(16), 10);
    // Starts past the margin and the gap, and never nearer the edge than corner: with 10 + 4
    // against 16, the content begins at 16.
    const int x0 = std::max(static_cast<int>(L.Inner.left) + F, corner);
    const int y0 = L.Inner.top + F;

    // 3. Title band.
    L.File = {x0, y0, x0 + wFile, y0 + band};
    L.Settings = {L.File.right + F, y0, L.File.right + wSettings + F, y0 + band};
    L.Help = {L.Settings.right + F, y0, L.Settings.right + wHelp + F, y0 + band};

    // 4. User row; the name's right edge waits for the left width.
    L.UserPicture = {x0, L.File.bottom + m(6), x0 + m(40), L.File.bottom + m(6) + m(40)};
    {
        int t = (L.UserPicture.top + L.UserPicture.bottom - tmSemi) / 2;
        L.UserName = {L.UserPicture.right + 2 * F, t, L.UserPicture.right + 2 * F + fullName, t + tmSemi};
    }

    // 5. Icon buttons.
    const int r = L.UserPicture.bottom + m(6);
    L.AddButton = {x0, r, x0 + iconButton, r + iconButton};
    L.LockButton = {L.AddButton.right + F, r, L.AddButton.right + F + iconButton, r + iconButton};
    L.PowerButton = {L.LockButton.right + F, r, L.LockButton.right + F + iconButton, r + iconButton};

    // 6. Tick boxes.
    const int check = std::max(m(11), tmBase - m(2));
    {
        int left = L.PowerButton.right + 4 * F, top = r + (iconButton - check) / 2;
        L.PinBox = {left, top, left + check, top + check};
    }
    L.Pin = {L.PowerButton.right + 3 * F, r, L.PinBox.right + 2 * F + wPin, r + iconButton};
    // Built like Pin: a gap, the box, two gaps and the text. With a gap of 4, a box of 13 and a
    // text of 40, that is 65.
    const int onTopW = wOnTop + 3 * F + check;

    // 7. Footer.
    const int footerText = m(8) + tmBase;
    L.FooterGlyphSize = m(18);
    const int buttonH = m(18) + 3 * m(2) + tmBase;
    const bool buttons = !inputs.footerButtons.empty();
    // The taller of the search row and the buttons wins: with a text height of 15 that is 8 + 23 =
    // 31 against 39 + 4 = 43, so 43. In a very low window the footer gives way, so that its line
    // still fits inside the frame.
    const int footerH = std::min(std::max(0, innerH - LineThickness),
                                 std::max(2 * F + footerText, buttons ? buttonH + F : 0));
    L.Footer = {L.Inner.left, L.Inner.bottom - footerH, L.Inner.right, L.Inner.bottom};
    L.FooterLine = {L.Inner.left, std::max(L.Inner.top, L.Footer.top - LineThickness), L.Inner.right, L.Footer.top};
    const int contentBottom = L.FooterLine.top;
    const int contentH = std::max(0, contentBottom - static_cast<int>(L.Inner.top));

    // 8. Least left width: the band labels, the buttons with Pin, the left panel's own rows and
    // widgets, and the user name at least in its short form with "On top" beside it.
    int minLeft = std::max({m(80), static_cast<int>(L.Help.right - L.Inner.left) + F,
                            m(200) + x0 - static_cast<int>(L.Inner.left) + F, inputs.leftRowsWidth,
                            static_cast<int>(L.Pin.right - L.Inner.left) + F,
                            inputs.leftWidgets ? PlvWidgets::MinWidth(0, dpi) : 0});
    {
        int nameOff = L.UserName.left - L.Inner.left;
        // The name takes what the other needs leave over, but at least its short form and at most
        // its whole width or m(220). With minLeft 260, nameOff 54, a gap of 4 and On top 65 wide,
        // 125 is left: a name of 150 gets 125 and minLeft stays 260. A short form of 130 would
        // raise it to 265.
        int nameW = std::min({fullName, m(220), std::max({shortName, minLeft - nameOff - 3 * F - onTopW - F, 0})});
        minLeft = std::max(minLeft, nameOff + nameW + onTopW + 4 * F);
    }

    // The recent list's title between the widgets and the list, and the grip marks beside it.
    const Marks resize = ResizeMarks(W, H, dpi);
    const int thick = resize.thick;
    const int e = thick + 5 * resize.len;
    // The title stands in the strip between the widgets and the recent list, so it needs both.
    const bool recentTitled = inputs.recentOnRight && inputs.rightWidgets;
    const std::wstring recentTitle = recentTitled ? Tr(RecentTitleText) : std::wstring();
    measure.Use(PlvTheme::BaseFont(dpi));
    // Without a title this is 0 by 0, and the strip below falls back to its least height.
    const SIZE titleSize = measure.Extent(recentTitle);

    // 9. Right column width; by default wide enough for the recent list's title as well.
    int rw = 0;
    if (inputs.recentOnRight || inputs.rightWidgets) {
        int recentDefault = 0;
        if (inputs.recentOnRight)
            recentDefault = inputs.recentIconView ? 2 * m(4) + 2 * PlvList::LeftTileWidth(dpi) : m(240);
        int widgetsDefault = inputs.rightWidgets ? PlvWidgets::AutoWidth(dpi) : 0;
        const int titleDefault = recentTitled ? TitledColumnWidth(titleSize.cx, dpi) : 0;
        rw = recentWidthUser < 0 ? std::max({recentDefault, widgetsDefault, titleDefault}) : recentWidthUser;
        rw = std::max(rw, m(80));
        // Leaves room for the least left column, m(80) in the middle, both splitter lines (the 6)
        // and the strips beside them. With innerW 780, minLeft 260 and strips of 2, the limit is
        // 780 - 8 - 260 - 80 - 6 = 426.
        rw = std::min(rw, innerW - 4 * m(2) - minLeft - m(80) - 6);
        // Rather than become too narrow to use, the column goes away. A RightWidth of 0 tells the
        // rest of the layout, and SplitterLayout, that there is none.
        if (rw < m(80))
            rw = 0;
    }
    L.RightWidth = rw;
    const int rightPart = rw > 0 ? rw + LineThickness + 2 * m(2) : 0;

    // 10. Left width: the user's, within what leaves the middle column m(80), never below the least.
    int lw = leftWidthUser < 0 ? minLeft : leftWidthUser;
    // The order of these limits decides who gives way. The middle column's share comes first, then
    // the least left width may take from it, and last the window's own width cuts even that.
    lw = std::min(lw, innerW - 2 * m(2) - rightPart - m(80) - LineThickness);
    lw = std::max(lw, minLeft);
    lw = std::min(lw, innerW - LineThickness);
    lw = std::max(lw, 0);
    L.LeftWidth = lw;
    L.LeftColumn = {L.Inner.left, L.Inner.top, L.Inner.left + lw, contentBottom};
    // Now that the column is known, the name ends where On top still fits beside it. It may shrink
    // to nothing but not turn negative.
    L.UserName.right =
        L.UserName.left +
        std::max(0, std::min(fullName, static_cast<int>(L.LeftColumn.right - L.UserName.left) - 3 * F - onTopW - F));

    // 11. On top, beside the name.
    {
        int ot = (L.UserPicture.top + L.UserPicture.bottom - iconButton) / 2;
        L.OnTop = {L.UserName.right + 3 * F, ot, L.UserName.right + 3 * F + onTopW, ot + iconButton};
        int left = L.UserName.right + 4 * F, top = ot + (iconButton - check) / 2;
        L.OnTopBox = {left, top, left + check, top + check};
    }

    // 12. Left lists and the search box.
    L.LeftList = {L.LeftColumn.left, std::min(static_cast<int>(L.AddButton.bottom) + F, contentBottom),
                  L.LeftColumn.right, contentBottom};
    {
        int top = L.Footer.top + (footerH - footerText) / 2;
        // This right edge is not final: step 17 may move it further into the footer.
        L.Search = {x0, top, std::max(x0, static_cast<int>(L.LeftColumn.right) - F), top + footerText};
    }

    // 13. Left splitter.
    L.LeftSplitter = {L.LeftColumn.right, L.Inner.top,
                      std::min(static_cast<int>(L.Inner.right), static_cast<int>(L.LeftColumn.right) + LineThickness),
                      contentBottom};
    // The strip that takes the mouse is wider than the line drawn, and the middle column begins
    // only where it ends.
    L.LeftSplitterHit = {L.LeftSplitter.left - m(2), L.LeftSplitter.top, L.LeftSplitter.right + m(2),
                         L.LeftSplitter.bottom};
    VerticalMarks(L.LeftSplitter, thick, e, L.LeftSplitterMarks);

    // 15. Right column (before the middle column, whose right edge it gives).
    bool titleWhole = !recentTitled;
    // Without a right column, a title that was due is never placed, and titleWhole stays false.
    if (rw > 0) {
        L.RightColumn = {L.Inner.right - rw, L.Inner.top, L.Inner.right, contentBottom};
        L.RightSplitter = {L.RightColumn.left - m(2) - LineThickness, L.Inner.top, L.RightColumn.left - m(2),
                           contentBottom};
        L.RightSplitterHit = {L.RightSplitter.left - m(2), L.RightSplitter.top, L.RightColumn.left,
                              L.RightSplitter.bottom};
        VerticalMarks(L.RightSplitter, thick, e, L.RightSplitterMarks);
        // The recent list starts below the top-right resize mark so that the mark stays grabbable.
        L.Recent = L.RightColumn;
        // The limit keeps the list from turning upside down when the column is lower than the
        // corner mark.
        L.Recent.top = std::min(L.Recent.bottom, CornerRect(2, W, H, dpi).bottom);
        if (inputs.rightWidgets) {
            int avail = std::max(0, static_cast<int>(Height(L.Recent)));
            if (inputs.recentOnRight) {
                const std::wstring& title = recentTitle;
                // The strip must hold the line with a margin above and below, or the title if that
                // is taller.
                int gap = std::max(2 * m(2) + LineThickness, static_cast<int>(titleSize.cy));
                int need = inputs.rightWidgetsHeight ? inputs.rightWidgetsHeight(rw, dpi) : 0;
                int wh = widgetsHeightUser < 0 ? need : widgetsHeightUser;
                // Keeps m(80) for the recent list under the strip: with avail 500 and gap 15 the
                // widgets get at most 405. A need of 450 is cut to that, and then to the height
                // the widgets really fill.
                wh = std::max(0, std::min(wh, avail - gap - m(80)));
                // Too little room for all of them: the pane ends below the last widget that fits, and
                // the recent list takes the rest, rather than a blank strip for a widget not drawn.
                if (widgetsHeightUser < 0 && wh < need && inputs.rightWidgetsUsed)
                    wh = std::min(wh, inputs.rightWidgetsUsed(rw, wh, dpi));
                // A least height of m(80), as far as the recent list's own m(80) allows: a wish of
                // 20 becomes 80 with avail 500, but with avail 150 and gap 15 only 55 is possible.
                wh = std::max(wh, std::min(m(80), avail - gap - m(80)));
                wh = std::max(0, wh);
                L.Widgets = {L.RightColumn.left, L.Recent.top, L.RightColumn.right, L.Recent.top + wh};
                int lineTop = L.Widgets.bottom + (gap - LineThickness) / 2;
                L.WidgetsSplitter = {L.RightColumn.left, lineTop, L.RightColumn.right, lineTop + LineThickness};
                L.WidgetsSplitterHit = {L.RightColumn.left, L.Widgets.bottom, L.RightColumn.right,
                                        L.Widgets.bottom + gap};
                int y = (L.WidgetsSplitter.top + L.WidgetsSplitter.bottom - thick) / 2;
                // What remains for the title once each side keeps one mark and three gaps.
                int room = rw - 2 * (3 * F + e);
                // A title squeezed to less than twice its height would be unreadable, so it is
                // left out and the strip gets three marks like the other splitters.
                if (!title.empty() && room >= 2 * titleSize.cy) {
                    int tw = std::min(static_cast<int>(titleSize.cx), room);
                    // A title that had to be narrowed counts as not whole and reaches the caller
                    // through TextsWhole.
                    titleWhole = tw == titleSize.cx;
                    int x = L.RightColumn.left + (rw - tw) / 2;
                    L.RecentTitle = {x - F, L.WidgetsSplitterHit.top, x + tw + F, L.WidgetsSplitterHit.bottom};
                    // Each mark stands midway between the title and the edge of the column. Only
                    // two are set here.
                    L.WidgetsSplitterMarks[0] = HorizontalMark((L.RightColumn.left + L.RecentTitle.left) / 2, y, thick, e);
                    L.WidgetsSplitterMarks[1] =
                        HorizontalMark((L.RightColumn.right + L.RecentTitle.right) / 2, y, thick, e);
                } else {
                    for (int i = 1; i <= 3; i++) {
                        int cx = L.WidgetsSplitter.left + Width(L.WidgetsSplitter) * i / 4;
                        L.WidgetsSplitterMarks[i - 1] = HorizontalMark(cx, y, thick, e);
                    }
                }
                L.Recent.top = std::min(L.Recent.bottom, L.WidgetsSplitterHit.bottom);
                // SplitterLayout adds the way dragged to this height, so it is the height after
                // all limits, not the one asked for.
                L.WidgetsHeight = wh;
            } else {
                // Widgets alone take the whole column, and there is no strip to drag.
                L.Widgets = L.Recent;
                L.Recent = {};
                L.WidgetsHeight = Height(L.Widgets);
            }
        }
    }

    // 14. Middle column.
    const int middleLeft = L.LeftSplitterHit.right;
    const int middleRight = rw > 0 ? L.RightSplitterHit.left : L.Inner.right;

    // 16. Bottom panel.
    const std::vector<std::wstring>& texts = slotTexts ? *slotTexts : inputs.slotTexts;
    // The texts of the entries, the plus and the footer labels below are all measured with this
    // font.
    measure.Use(PlvTheme::BaseFont(dpi));
    const int entryH = band - m(2) + m(4);
    int tileW = 0, tileH = 0;
    if (inputs.bottomIconView) {
        const PlvTabs::Tile tile = PlvTabs::TileMetrics(dpi, PlvTabs::TextHeight(dc));
        tileW = tile.width;
        tileH = tile.height;
    }
    // An empty place is as wide as a tile in icon view, so the places line up with the tiles.
    const int slotW = inputs.bottomIconView ? tileW : m(40);
    std::vector<Slot> slots;
    for (const std::wstring& text : texts) {
        Slot slot;
        if (text.empty()) {
            // The height stays 0 here and for a separator, so that place stretches both to their
            // row.
            slot.width = slotW;
        } else if (text.size() == 1 && text[0] == SeparatorMark) {
            slot.width = m(9);
            slot.separator = true;
        } else {
            slot.entry = true;
            bool icon = text[0] == IconMark;
            if (icon && inputs.bottomIconView) {
                slot.width = tileW;
                slot.height = tileH;
            } else {
                int textW = measure.Extent(icon ? text.substr(1) : text).cx;
                // A text of 50 becomes 70 with 10 on either side, and 90 with a small icon and its
                // gap.
                slot.width = textW + (icon ? m(4) + m(16) : 0) + 2 * m(10);
                slot.height = entryH;
            }
        }
        slots.push_back(slot);
    }
    const int availW = std::max(0, middleRight - middleLeft - 2 * F);
    const int plusW = 2 * m(10) + measure.Extent(L"+").cx;
    int x = 0, row = 0;
    int widest = plusW;
    for (Slot& slot : slots) {
        // A slot that does not fit starts a new row, unless it is the first in its row: one wider
        // than the panel then gets a row to itself and leaves no blank row above. With 300 to fill
        // and a gap of 4, slots of 140 stand at 0 and 144, and the third wraps.
        if (x > 0 && x + slot.width > availW) {
            row++;
            x = 0;
        }
        slot.x = x;
        slot.row = row;
        x += slot.width + F;
        widest = std::max(widest, slot.width);
    }
    if (x > 0 && x + plusW > availW) {
        row++;
        x = 0;
    }
    // Empty slots fill the last row up to the "+", so that every free place can take a drop. They
    // are counted in 64 bits and never outnumber what the width holds: at an absurd DPI the sums
    // of a loop test would wrap, and the loop would not end.
    const long long pitch = static_cast<long long>(slotW) + F;
    const long long room = static_cast<long long>(availW) - plusW - x;
    // With slots of 40, a gap of 4, availW 300, a plus of 30 and x at 144, the room is 126, which
    // holds 126 / 44 = 2 empty slots.
    const long long fillers =
        slotW > 0 && pitch > 0 && room >= pitch ? std::min(room, static_cast<long long>(availW)) / pitch : 0;
    for (long long i = 0; i < fillers; i++) {
        Slot filler;
        filler.width = slotW;
        filler.x = x;
        filler.row = row;
        slots.push_back(filler);
        x += slotW + F;
    }
    // The plus stands at the right end of the last row, but never over a slot: after those two
    // fillers x is 232, and the plus goes to 270.
    const int plusX = std::max(x, availW - plusW);
    const int rows = row + 1;
    L.BottomRows = rows;
    std::vector<int> rowH(rows, entryH), rowTop(rows, 0);
    // Text entries and tiles may share a row, which is as high as its tallest slot.
    for (const Slot& slot : slots)
        rowH[slot.row] = std::max(rowH[slot.row], slot.height);
    int sumRows = 0;
    for (int k = 0; k < rows; k++) {
        // Row k lies below the heights of the rows before it and k gaps: after a first row of 28
        // with a gap of 2, the second starts at 30.
        rowTop[k] = k * m(2) + sumRows;
        sumRows += rowH[k];
    }
    // Two rows of 28 with a gap of 4 around and 2 between need 8 + 56 + 2 = 66. The panel stops
    // growing where the programs above would have less than m(80) left.
    L.BottomHeight = std::max(0, std::min(contentH - m(80) - LineThickness, 2 * F + sumRows + (rows - 1) * m(2)));
    L.Bottom = {middleLeft, contentBottom - L.BottomHeight, middleRight, contentBottom};
    // The line joins the two splitter lines, so it reaches past the panel on both sides.
    L.BottomLine = {L.LeftSplitter.right, std::max(L.Inner.top, L.Bottom.top - LineThickness),
                    rw > 0 ? L.RightSplitter.left : middleRight, L.Bottom.top};
    L.Programs = {middleLeft, L.Inner.top, middleRight, L.BottomLine.top};
    L.ScrollVertically = inputs.scrollVertically;
    // The lock holds only while the programs scroll vertically; HitTest then turns off sizing by
    // the side edges.
    L.WidthLocked = inputs.scrollVertically && inputs.lockWidth;
    L.ProgramsList = L.Programs;
    if (L.ScrollVertically && rw == 0) {
        // The vertical scroll bar would run under the top-right resize mark.
        L.ProgramsList.top = std::max(L.ProgramsList.top,
                                      std::min(CornerRect(2, W, H, dpi).bottom, L.ProgramsList.bottom));
    }
    L.BottomArea = L.Bottom;
    // Turns a row and an x into a window rectangle, centred in the height of the row. It needs
    // Bottom, rowTop and rowH to be final.
    auto place = [&](int slotX, int slotRow, int w, int h) {
        if (h == 0)
            h = rowH[slotRow];
        int left = middleLeft + F + slotX;
        int top = L.Bottom.top + F + rowTop[slotRow] + (rowH[slotRow] - h) / 2;
        RECT rect = {left, top, left + w, top + h};
        // A slot that falls below the panel is neither drawn nor hit.
        if (rect.bottom > L.Bottom.bottom)
            rect = {};
        return rect;
    };
    for (const Slot& slot : slots) {
        RECT rect = place(slot.x, slot.row, slot.width, slot.height);
        // A slot with no room still adds its empty rectangle, so that positions in SlotRects match
        // those in the list of texts. An entry, a separator and an entry give SlotEntry 0, -1, 1.
        L.SlotRects.push_back(rect);
        L.SlotIsSeparator.push_back(slot.separator);
        if (slot.entry) {
            L.SlotEntry.push_back(static_cast<int>(L.EntryRects.size()));
            L.EntryRects.push_back(rect);
        } else {
            L.SlotEntry.push_back(-1);
        }
    }
    // It may come out empty when the last row is cut off; the keyboard then finds nothing to focus
    // in this panel.
    L.Plus = place(plusX, rows - 1, plusW, entryH);

    // 17. Footer buttons, after the search box, short of the bottom-right resize mark.
    const int footerRight = std::min(W - corner, static_cast<int>(L.Inner.right) - F);
    const int lead = buttons ? 3 * avgBase : 0;
    // The glyph sets the least width: a label of 40 gives 52 and no label gives 30, at a padding
    // of 6 and a glyph of 18.
    auto buttonWidth = [&](int labelWidth) { return std::max(labelWidth, m(18)) + 2 * m(6); };
    std::vector<int> labelWidths;
    int buttonsRun = 0; // lead + the whole labels' buttons with their gaps
    for (const FooterButton& button : inputs.footerButtons) {
        labelWidths.push_back(measure.Extent(button.label).cx);
        buttonsRun += buttonWidth(labelWidths.back()) + F;
    }
    if (buttons)
        buttonsRun += lead;
    const int searchRight = L.Search.right;
    // The labels as shown: whole when they fit beside the search box; else each is cut to one
    // common width, with "..." after at least two of its letters, or left out for the glyph alone,
    // so that no button is left out while its label can give way.
    std::vector<std::wstring> labels;
    for (const FooterButton& button : inputs.footerButtons)
        labels.push_back(button.label);
    // The width from the search box to the end of the last button when no label is wider than cap.
    // It starts one gap short because the last button needs none after it. With lead 18, a gap of
    // 4 and labels of 40 and 60, a cap of 50 gives 14 + 56 + 66 = 136.
    auto runFor = [&](int cap) {
        int run = lead - F;
        for (int labelWidth : labelWidths)
            run += buttonWidth(std::min(labelWidth, cap)) + F;
        return run;
    };
    const int footerRoom = footerRight - searchRight;
    int widestLabel = 0;
    for (int labelWidth : labelWidths)
        widestLabel = std::max(widestLabel, labelWidth);
    const bool labelsWhole = !buttons || runFor(widestLabel) <= footerRoom;
    if (!labelsWhole) {
        // When not even the glyphs alone fit, they are shown as such as far as they go.
        int cap = 0, over = widestLabel; // runFor(cap) fits, runFor(over) does not
        // Halves the range until the two values are neighbours. With a widest label of 60 and room
        // up to 45, it tries 30, 45, 52, 48 and 46 and ends with cap 45.
        while (runFor(0) <= footerRoom && over - cap > 1) {
            const int middle = cap + (over - cap) / 2;
            (runFor(middle) <= footerRoom ? cap : over) = middle;
        }
        for (size_t i = 0; i < labels.size(); i++) {
            // Labels within the common width stay whole; only the longer ones are cut.
            if (labelWidths[i] <= cap)
                continue;
            std::wstring cut;
            // Tries the longest cut first and goes down to two letters, so the first that fits
            // keeps the most text. A label of one or two letters has no cut and is dropped. Spaces
            // at the end go, so that the dots follow a letter.
            for (size_t n = labels[i].size(); n-- > 2 && cut.empty();) {
                std::wstring part = labels[i].substr(0, n);
                while (!part.empty() && part.back() == L' ')
                    part.pop_back();
                if (part.size() >= 2 && measure.Extent(part + L"...").cx <= cap)
                    cut = part + L"...";
            }
            labels[i] = cut;
            // The cut text is mostly narrower than cap, so the button takes its measured width.
            labelWidths[i] = cut.empty() ? 0 : static_cast<int>(measure.Extent(cut).cx);
        }
    }
    // The search box grows into the room whole labels leave, never into what cut ones gave up.
    if (labelsWhole) {
        const int sum = buttons ? runFor(widestLabel) : 0;
        int modeBox = inputs.modeBoxWidth ? inputs.modeBoxWidth(dc, dpi, m(12)) : ModeBoxLetters(dc, dpi, m(12));
        // Grows by the free room, but by no more than the box's own width less the mode box and a
        // gap. With a width of 250, a mode box of 40, footerRight 790, sum 300 and searchRight
        // 266, 224 is free and 206 is taken.
        L.SearchExtra = std::max(0, std::min(Width(L.Search) - F - modeBox, footerRight - sum - searchRight));
        L.Search.right += L.SearchExtra;
    }
    {
        int bx = L.Search.right + lead;
        int top = L.Footer.top + (footerH - buttonH) / 2;
        for (size_t i = 0; i < inputs.footerButtons.size(); i++) {
            const int w = buttonWidth(labelWidths[i]);
            RECT rect = {bx, top, bx + w, top + buttonH};
            // Not even the glyphs alone fit: the first button that does not ends the row, even if a
            // later one is narrower.
            if (rect.right > footerRight)
                break;
            // The three footer vectors grow together, so the index from FooterButtonAt fits each
            // of them.
            L.FooterButtons.push_back(rect);
            L.FooterActions.push_back(inputs.footerButtons[i].action);
            L.FooterLabels.push_back(labels[i]);
            bx += w + F;
        }
    }

    // True only when no label was cut, no button was left out and no due title was narrowed or
    // dropped.
    L.TextsWhole = labelsWhole && L.FooterButtons.size() == inputs.footerButtons.size() && titleWhole;

    // 18. What the middle column needs at least.
    L.MiddleMinWidth = std::max({2 * F + widest, std::max(F + Margin, corner) + searchRight - Margin + buttonsRun + F - middleLeft,
                                 m(80)});
    return L;
}

int MainLayout::WidthForProgramsColumn(int width, int height, int dpi, int leftWidthUser, int need,
                                       const std::vector<std::wstring>* slotTexts, int recentWidthUser)
{
    return WidthForProgramsColumn(width, height, dpi, leftWidthUser, need, slotTexts, recentWidthUser,
                                  ReadInputs(dpi, slotTexts == nullptr));
}

// Finds the window width at which the programs list is as wide as asked, by computing the layout
// and adding what is missing. A need of 0 or less leaves the width alone.
int MainLayout::WidthForProgramsColumn(int width, int height, int dpi, int leftWidthUser, int need,
                                       const std::vector<std::wstring>* slotTexts, int recentWidthUser,
                                       const Inputs& inputs)
{
    if (need <= 0)
        return width;
    // A new width can also change the side columns, so one correction may not be enough. The fixed
    // number of passes makes the loop end even when the limits keep the target out of reach.
    for (int pass = 0; pass < 4; pass++) {
        MainLayout layout = Compute(width, height, dpi, leftWidthUser, slotTexts, recentWidthUser, -1, inputs);
        int target = std::max(need, layout.MiddleMinWidth);
        int have = Width(layout.ProgramsList);
        if (have == target)
            break;
        // A list of 440 where 500 is wanted turns a width of 800 into 860; too wide a list shrinks
        // the window in the same way.
        width += target - have;
    }
    return width;
}

// The codes are those the hit test returns for these controls. An unknown one gives an empty
// rectangle, which is neither hit nor framed.
RECT MainLayout::ButtonRect(int kind, const MainLayout& layout)
{
    switch (kind) {
    case 11:
        return layout.Settings;
    case 12:
        return layout.Help;
    case 13:
        return layout.File;
    case 16:
        return layout.AddButton;
    case 17:
        return layout.LockButton;
    case 18:
        return layout.PowerButton;
    case 19:
        return layout.Pin;
    case 23:
        return layout.OnTop;
    case 20: {
        RECT tile = {};
        UnionRect(&tile, &layout.UserPicture, &layout.UserName);
        return tile;
    }
    case 22: {
        RECT all = {};
        for (const RECT& button : layout.FooterButtons) {
            RECT joined = {};
            // UnionRect ignores an empty rectangle, so the first pass yields the first button
            // itself, and without buttons the result stays empty.
            UnionRect(&joined, &all, &button);
            all = joined;
        }
        return all;
    }
    default:
        return {};
    }
}

RECT MainLayout::UserTileRect(const MainLayout& layout, int dpi)
{
    RECT name = layout.UserName;
    // Ends the name a gap before the column's edge, so the tile does not reach into the splitter:
    // with the edge at 270 and a gap of 4, at 266.
    name.right = std::min(name.right, layout.LeftColumn.right - PlvScreen::Scale(4, dpi));
    RECT tile = {};
    // UnionRect leaves out an empty name on its own.
    UnionRect(&tile, &layout.UserPicture, &name);
    return tile;
}

// The result is an index into FooterButtons, or -1 when the point is on none of them, as in the
// gaps between.
int MainLayout::FooterButtonAt(POINT point, const MainLayout& layout)
{
    for (size_t i = 0; i < layout.FooterButtons.size(); i++) {
        if (PtInRect(&layout.FooterButtons[i], point))
            return static_cast<int>(i);
    }
    return -1;
}
