/*
 * Turns the feed settings and the feeds read so far into a column of text lines, paints them, and
 * opens links in the shell. FeedLines makes the list of titles, headlines, status texts and
 * blanks; PaintFeeds walks it from top to bottom, asks FeedLineHeight for each line's height and
 * registers the rows for headlines and the prompt. OpenLink passes a link through SafeLink first,
 * then to a replaceable shell function, and falls back to a replaceable message box when the shell
 * refuses.
 */
#include "widgets/ui/Kinds.h"

#include "base/Lang.h"
#include "base/Payloads.h"
#include "base/Text.h"

#include <shellapi.h>

#include <algorithm>

namespace PlvWidgets {

namespace {

INT_PTR ShellOpen(HWND window, const std::wstring& link)
{
    return reinterpret_cast<INT_PTR>(ShellExecuteW(window, nullptr, link.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
}

void ShowLinkBox(HWND window, const std::wstring& text)
{
    MessageBoxW(window, text.c_str(), L"TAVIK Start Menu", MB_ICONWARNING);
}

// Neither pointer is ever null: both start at the defaults, and the setters turn null back into
// them, so OpenLink calls them unchecked.
LinkShell linkShell = ShellOpen;
LinkBox linkBox = ShowLinkBox;

} // namespace

void SetLinkShell(LinkShell shell)
{
    linkShell = shell ? shell : ShellOpen;
}

void SetLinkBox(LinkBox box)
{
    linkBox = box ? box : ShowLinkBox;
}

std::wstring SafeLink(const std::wstring& link)
{
    if (!PlvText::StartsWithNoCase(link, L"https://") && !PlvText::StartsWithNoCase(link, L"http://"))
        return {};
    // A headline's link comes from a downloaded feed and reaches the browser's command line: a quote or a
    // space could add arguments there, and a control character has no place in an address at all.
    std::wstring safe;
    for (wchar_t unit : link) {
        if (unit < 0x20 || unit == 0x7F)
            return {};
        if (unit == L' ')
            safe += L"%20";
        else if (unit == L'"')
            safe += L"%22";
        else
            safe += unit;
    }
    return safe;
}

// A refused link does nothing, not even a message. The box shows the link as it was given, not its
// escaped form.
void OpenLink(HWND window, const std::wstring& link)
{
    const std::wstring safe = SafeLink(link);
    if (safe.empty())
        return;
    // ShellExecuteW reports success as a value above 32; anything lower is an error code.
    if (linkShell(window, safe) > 32) {
        PlvPayloads::PostCommand(window, MainMsgHideUnlessPinned);
        return;
    }
    linkBox(window, PlvLang::Format(L"The link could not be opened:\n\n%1", link));
}

std::wstring AddressHost(const std::wstring& address)
{
    const size_t scheme = address.size() < 3 ? std::wstring::npos : address.find(L"://");
    const size_t start = scheme == std::wstring::npos ? 0 : scheme + 3;
    const size_t end = address.find_first_of(L"/?#", start);
    return address.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

std::wstring FeedName(const std::wstring& address, const std::vector<std::wstring>& addresses)
{
    const std::wstring host = AddressHost(address);
    int sameHost = 0;
    bool listed = false;
    for (const std::wstring& other : addresses) {
        sameHost += AddressHost(other) == host ? 1 : 0;
        listed = listed || other == address;
    }
    // The address counts itself when it is listed, so one match is taken off. With a.org/x and
    // a.org/y both listed, the count is 2 - 1 = 1, and the longer name tells them apart.
    if (sameHost - (listed ? 1 : 0) == 0)
        return host;
    const size_t scheme = address.find(L"://");
    return scheme == std::wstring::npos ? address : address.substr(scheme + 3);
}

std::vector<FeedLine> FeedLines(const Live& live)
{
    const Settings& s = live.settings;
    const std::vector<std::wstring> addresses = FeedAddresses(s);
    std::vector<FeedLine> lines;
    for (size_t n = 0; n < addresses.size(); n++) {
        const int feed = static_cast<int>(n);
        // The feeds read may be fewer than the addresses; an address without data shows as being
        // read.
        const FeedData* data = n < live.feeds.size() ? &live.feeds[n] : nullptr;
        lines.push_back({FeedTitle, data && !data->title.empty() ? data->title : FeedName(addresses[n], addresses), 0,
                         feed});
        // What went wrong, or that the feed is on its way, stands under the headlines it still has.
        std::wstring status;
        if (!data || data->reading)
            status = PlvLang::Translate(L"Reading the feed...");
        else if (!data->error.empty())
            status = data->error;
        else if (data->headlines.empty())
            status = PlvLang::Translate(L"No headlines.");
        // A status takes one of the feed's lines, so each feed fills its title plus Headlines
        // lines. With Headlines 5, three headlines and an error, room is 4 and shown is 3:
        // headlines at 0 to 2, the status at 3, a blank at 4. Five headlines with an error lose
        // the last one to the status.
        const size_t room = static_cast<size_t>(std::max(0, s.Headlines - (status.empty() ? 0 : 1)));
        const size_t shown = data ? std::min(data->headlines.size(), room) : 0;
        for (int i = 0; i < s.Headlines; i++) {
            const size_t at = static_cast<size_t>(i);
            if (at < shown)
                lines.push_back({FeedHeadline, data->headlines[at].title, i, feed});
            else if (at == shown && !status.empty())
                lines.push_back({FeedStatus, status, i, feed});
            else
                lines.push_back({FeedEmpty, L"", i, feed});
        }
    }
    if (lines.empty())
        lines.push_back({FeedPrompt, PlvLang::Translate(L"No feed yet: right click > Settings... to add one."), 0, 0});
    return lines;
}

int FeedLineHeight(const Live& live, const FeedLine& line, bool follows, HDC dc, int width, int lineHeight, int dpi)
{
    switch (line.kind) {
    case FeedPrompt:
        return WrappedHeight(dc, line.text, width, lineHeight);
    case FeedStatus:
        // The feed's headline lines left below its cached ones are the status's room, more when its
        // lines need it.
        return std::max(std::max(1, static_cast<int>(live.settings.Headlines) - line.param1) * lineHeight,
                        WrappedHeight(dc, line.text, width - Px(8, dpi), lineHeight));
    // Blanks after a status take no height, because the status already counted their lines as its
    // own: at position 3 of 5 it claims two lines.
    case FeedEmpty:
        return follows ? 0 : lineHeight;
    default:
        return lineHeight;
    }
}

void PaintFeeds(Live& live, const RECT& body, PaintContext& context)
{
    const int lh = context.lineHeight;
    // Must equal the inset FeedLineHeight subtracts for a status, or the text would wrap at
    // another width than it was measured for.
    const int indent = Px(8, context.dpi);
    const int width = body.right - body.left;
    const UINT single = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
    int y = body.top;
    bool follows = false;
    for (const FeedLine& line : FeedLines(live)) {
        // A title leaves its own font selected, so the base font is restored before the next line
        // is measured and drawn.
        SelectObject(context.dc, context.baseFont);
        const int height = FeedLineHeight(live, line, follows, context.dc, width, lh, context.dpi);
        // Stays set through the blanks behind a status and drops at the next title.
        follows = line.kind == FeedStatus || (follows && line.kind == FeedEmpty);
        const RECT r = {body.left, y, body.right, y + lh};
        const RECT indented = {body.left + indent, y, body.right, y + lh};
        switch (line.kind) {
        case FeedPrompt: {
            const RECT prompt = {body.left, y, body.right, y + height};
            context.AddRow(prompt, RowSettingsPrompt, 0, 0);
            SetTextColor(context.dc, context.palette.DimText);
            (void)DrawWrapped(context.dc, line.text, prompt, lh);
            break;
        }
        case FeedTitle:
            SelectObject(context.dc, context.titleFont);
            SetTextColor(context.dc, context.palette.Text);
            DrawLine(context.dc, line.text, r, single);
            break;
        case FeedHeadline:
            context.AddRow(r, RowHeadline, line.param1, line.param2);
            SetTextColor(context.dc, context.palette.Text);
            DrawLine(context.dc, line.text, indented, single);
            break;
        case FeedStatus:
            SetTextColor(context.dc, context.palette.DimText);
            (void)DrawWrapped(context.dc, line.text, {indented.left, y, body.right, y + height}, lh);
            break;
        case FeedEmpty:
            break;
        }
        y += height;
    }
    context.y = y;
}

} // namespace PlvWidgets
