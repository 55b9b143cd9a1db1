#include "listview/Shorten.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every character is 10 px wide, except '.' which is 2 px, so ".." is 4 px.
int CharWidth(wchar_t c)
{
    return c == L'.' ? 2 : 10;
}

PlvList::TextMeasurer FixedMeasurer()
{
    PlvList::TextMeasurer measurer;
    measurer.width = [](std::wstring_view text) {
        int width = 0;
        for (wchar_t c : text)
            width += CharWidth(c);
        return width;
    };
    measurer.fit = [](std::wstring_view text, int room) {
        size_t count = 0;
        int width = 0;
        while (count < text.size() && width + CharWidth(text[count]) <= room)
            width += CharWidth(text[count++]);
        return count;
    };
    return measurer;
}

struct ShortenCase {
    const wchar_t* name;
    int room;
    int offset;
    bool shortened;
    const wchar_t* head;
    const wchar_t* tail;
    bool atEnd;
};

TEST(ShortenName, CutsToTheFirstWordAndWhatFitsOfTheRest)
{
    const ShortenCase cases[] = {
        // Fits, or no room at all: the whole name.
        {L"Word", 40, 0, false, L"Word", L"", true},
        {L"Alpha Beta", 0, 0, false, L"Alpha Beta", L"", true},
        {L"Alpha Beta", -5, 3, false, L"Alpha Beta", L"", true},
        // Four words in a narrow room: the first word with "..", then what fits of the other three.
        {L"Alpha Beta Gamma Delta", 120, 0, true, L"Alpha..", L"Beta G", false},
        // The head never takes more than two thirds of the room: the word is cut further.
        {L"Extraordinary Name", 90, 0, true, L"Extra..", L"Nam", false},
        // No blank: no head, the name rolls as a whole.
        {L"Abcdefghijklmnop", 50, 0, true, L"", L"Abcde", false},
        {L"Abcdefghijklmnop", 50, 11, true, L"", L"lmnop", true},
        {L"Abcdefghijklmnop", 50, 99, true, L"", L"", true},
        {L"Abcdefghijklmnop", 50, -3, true, L"", L"Abcde", false},
        // A room too small for any word: nothing of the head, nothing of the rest.
        {L"Alpha Beta", 6, 0, true, L"", L"", false},
        // A leading blank leaves an empty word.
        {L" Leading words", 60, 0, true, L"", L"Leadin", false},
        // The roll reaches the end of the rest.
        {L"Alpha Beta Gamma", 120, 4, true, L"Alpha..", L" Gamma", true},
    };
    const PlvList::TextMeasurer measurer = FixedMeasurer();
    for (const ShortenCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + wcslen(c.name)) << " room " << c.room
                                        << " offset " << c.offset);
        PlvList::ShortName result = PlvList::ShortenText(measurer, c.name, c.room, c.offset);
        EXPECT_EQ(result.shortened, c.shortened);
        EXPECT_EQ(result.head, c.head);
        EXPECT_EQ(result.tail, c.tail);
        EXPECT_EQ(result.atEnd, c.atEnd);
    }
}

TEST(ShortenName, HugeRoomsAndOffsetsDoNotOverflow)
{
    const PlvList::TextMeasurer measurer = FixedMeasurer();
    PlvList::ShortName fits = PlvList::ShortenText(measurer, L"Alpha Beta", INT_MAX, INT_MAX);
    EXPECT_FALSE(fits.shortened);
    // A measurer that reports enormous widths: the head room is computed without wrapping round.
    PlvList::TextMeasurer wide = measurer;
    wide.width = [](std::wstring_view text) { return text.empty() ? 0 : INT_MAX; };
    PlvList::ShortName cut = PlvList::ShortenText(wide, L"Alpha Beta", INT_MAX - 1, INT_MAX);
    EXPECT_TRUE(cut.shortened);
    EXPECT_EQ(cut.head, L"");
    EXPECT_TRUE(cut.atEnd);
}

TEST(ShortenName, RealFontKeepsTheHeadWithinTwoThirds)
{
    HDC dc = GetDC(nullptr);
    ASSERT_NE(dc, nullptr);
    const PlvList::TextMeasurer measurer = PlvList::DcMeasurer(dc);
    const int room = measurer.width(L"Microsoft Visual");
    PlvList::ShortName result = PlvList::ShortenText(measurer, L"Microsoftish Visual Studio Installer", room, 0);
    EXPECT_TRUE(result.shortened);
    EXPECT_LE(measurer.width(result.head), room * 2 / 3);
    EXPECT_LE(measurer.width(result.head) + measurer.width(result.tail), room);
    ReleaseDC(nullptr, dc);
}

using PlvTestSupport::Lines;
using PlvTestSupport::RunPilvandor;

TEST(ShortenCommand, AWordThatFitsPrintsOneStep)
{
    auto run = RunPilvandor(L"-test shorten 10 96 Word");
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 0u);
    std::vector<std::string> lines = Lines(run.output);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("text=Word room=", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(" cut=0"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "step=0 shown=Word end=1");
}

TEST(ShortenCommand, ALongNameRollsToItsEnd)
{
    auto run = RunPilvandor(L"-test shorten 8 96 Alpha Bravo Charlie Delta Echo Foxtrot");
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 0u);
    std::vector<std::string> lines = Lines(run.output);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_NE(lines[0].find("text=Alpha Bravo Charlie Delta Echo Foxtrot "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(" cut=1"), std::string::npos) << lines[0];
    for (size_t i = 1; i < lines.size(); i++) {
        EXPECT_EQ(lines[i].rfind("step=" + std::to_string(i - 1) + " shown=", 0), 0u) << lines[i];
        const bool last = i + 1 == lines.size();
        EXPECT_EQ(lines[i].substr(lines[i].size() - 5), last ? "end=1" : "end=0") << lines[i];
    }
    // The last step shows the end of the name.
    EXPECT_NE(lines.back().find("trot end=1"), std::string::npos) << lines.back();
}

TEST(ShortenCommand, RefusesBadArguments)
{
    const wchar_t* bad[] = {
        L"-test shorten 0 96 Word",          L"-test shorten 10 47 Word",
        L"-test shorten 10 96",              L"-test shorten x 96 Word",
        L"-test shorten 10 96x Word",        L"-test shorten -4 96 Word",
        // Absurd counts: the room would not fit in a number, or no name is that wide.
        L"-test shorten 2147483647 96 Word", L"-test shorten 1000000 96 Word",
    };
    for (const wchar_t* arguments : bad) {
        SCOPED_TRACE(testing::Message() << std::string(arguments, arguments + wcslen(arguments)));
        auto run = RunPilvandor(arguments);
        ASSERT_TRUE(run.started);
        EXPECT_EQ(run.exitCode, 2u);
        EXPECT_EQ(run.output.find("text="), std::string::npos);
    }
}

} // namespace
