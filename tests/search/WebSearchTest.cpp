/*
 * Checks how text becomes a query URL, how engine indexes and names map to each other, and how the
 * saved engine and the search history are read from the registry. The first two tests only call
 * functions; the other two write real values under HKEY_CURRENT_USER, so they reset the program
 * key at their start and end. Raw registry writes let a test store an unknown engine name or an
 * odd history layout and see what the reader makes of it.
 */
#include "search/History.h"
#include "search/WebSearch.h"

#include "base/Registry.h"
#include "base/Settings.h"

#include "Support.h"

#include <gtest/gtest.h>

namespace {

TEST(WebSearch, QueriesAreEncodedAsUtf8WithPercentEscapes)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* encoded;
    };
    // The third literal is split before its e because a \x escape takes in all the hex digits that
    // follow. U+00FC becomes the two bytes C3 BC; the surrogate pair D83D DE00 is joined into
    // U+1F600 first and gives four bytes.
    const Case cases[] = {
        {L"  hello world  ", L"hello%20world"},
        {L"R&D + 50%", L"R%26D%20%2B%2050%25"},
        {L"Gr\x00FC\x00DF" L"e", L"Gr%C3%BC%C3%9Fe"},
        {L"a-b.c_d~e", L"a-b.c_d~e"},
        {L"a/b", L"a%2Fb"},
        {L"\t\n x \r\n", L"x"},
        {L"   ", L""},
        {L"", L""},
        {L"\xD83D\xDE00", L"%F0%9F%98%80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlvWebSearch::EncodeQuery(c.text), c.encoded) << testing::PrintToString(std::wstring(c.text));
    EXPECT_EQ(PlvWebSearch::QueryUrl(5, L"a b"), L"https://www.startpage.com/sp/search?query=a%20b");
    EXPECT_EQ(PlvWebSearch::QueryUrl(7, L"x"), L"https://search.yahoo.com/search?p=x");
    // Blank text gives no URL even for a valid engine, nor does an index outside 0 to 7.
    EXPECT_EQ(PlvWebSearch::QueryUrl(0, L"  "), L"");
    EXPECT_EQ(PlvWebSearch::QueryUrl(8, L"x"), L"");
    EXPECT_EQ(PlvWebSearch::QueryUrl(-1, L"x"), L"");
}

TEST(WebSearch, EngineTable)
{
    ASSERT_EQ(PlvWebSearch::EngineCount(), 8);
    const wchar_t* names[] = {L"Google", L"Bing", L"DuckDuckGo", L"Qwant", L"Ecosia", L"Startpage", L"Brave Search", L"Yahoo"};
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(PlvWebSearch::EngineName(i), names[i]);
        EXPECT_EQ(PlvWebSearch::EngineUrl(i).rfind(L"https://", 0), 0u);
        EXPECT_EQ(PlvWebSearch::EngineIndex(names[i]), i);
    }
    EXPECT_EQ(PlvWebSearch::EngineIndex(L"brave SEARCH"), 6);
    EXPECT_EQ(PlvWebSearch::EngineIndex(L"Brave"), -1);
    EXPECT_EQ(PlvWebSearch::EngineName(8), L"");
    EXPECT_EQ(PlvWebSearch::EngineUrl(-1), L"");
}

TEST(WebSearch, TheSavedEngine)
{
    PlvTestSupport::ResetProgramKey();
    // Starts true, so the check below passes only if the call itself writes false.
    bool wasSet = true;
    EXPECT_EQ(PlvWebSearch::CurrentEngine(&wasSet), 0);
    EXPECT_FALSE(wasSet);
    EXPECT_TRUE(PlvWebSearch::ForgetEngine()); // absent counts as done

    // The size is in bytes: ten letters and the closing NUL, two bytes each, make 22.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, PlvSettings::SettingsKey, L"SearchEngine", REG_SZ, L"duckduckgo",
                              22),
              ERROR_SUCCESS);
    EXPECT_EQ(PlvWebSearch::CurrentEngine(&wasSet), 2);
    EXPECT_TRUE(wasSet);
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, PlvSettings::SettingsKey, L"SearchEngine", REG_SZ, L"AltaVista", 20),
              ERROR_SUCCESS);
    // An unknown name falls back to engine 0 but still counts as set, because the value exists.
    EXPECT_EQ(PlvWebSearch::CurrentEngine(&wasSet), 0);
    EXPECT_TRUE(wasSet);

    ASSERT_TRUE(PlvWebSearch::SaveEngine(6));
    std::wstring stored;
    ASSERT_TRUE(PlvRegistry::ReadString(PlvSettings::SettingsKey, L"SearchEngine", stored));
    EXPECT_EQ(stored, L"Brave Search");
    EXPECT_EQ(PlvWebSearch::CurrentEngine(), 6);
    EXPECT_FALSE(PlvWebSearch::SaveEngine(8));
    EXPECT_EQ(PlvWebSearch::CurrentEngine(), 6);

    EXPECT_TRUE(PlvWebSearch::ForgetEngine());
    EXPECT_FALSE(PlvRegistry::ReadString(PlvSettings::SettingsKey, L"SearchEngine", stored));
    PlvTestSupport::ResetProgramKey();
}

// Stores exactly the characters given and adds no NUL, so callers spell out the terminators or
// leave them out on purpose.
void WriteHistory(const std::wstring& data, DWORD type = REG_MULTI_SZ)
{
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, PlvSettings::ProgramKey, L"SearchHistory", type, data.data(),
                              static_cast<DWORD>(data.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

TEST(SearchHistory, ReadsUpToTheFirstEmptyStringAndTenEntries)
{
    PlvTestSupport::ResetProgramKey();
    std::vector<std::wstring> history = {L"stale"};
    PlvSearch::ReadHistory(L"SearchHistory", history);
    EXPECT_TRUE(history.empty());

    // The explicit length 13 keeps the embedded NULs: 5 + 2 + 4 + 2.
    WriteHistory(std::wstring(L"alpha\0\0beta\0\0", 13));
    PlvSearch::ReadHistory(L"SearchHistory", history);
    EXPECT_EQ(history, std::vector<std::wstring>{L"alpha"});

    std::wstring twelve;
    for (int i = 1; i <= 12; i++)
        twelve += L"s" + std::to_wstring(i) + L'\0';
    WriteHistory(twelve + L'\0');
    PlvSearch::ReadHistory(L"SearchHistory", history);
    ASSERT_EQ(history.size(), 10u);
    EXPECT_EQ(history[9], L"s10");

    WriteHistory(std::wstring(L"unterminated", 12)); // no closing NULs at all
    PlvSearch::ReadHistory(L"SearchHistory", history);
    EXPECT_EQ(history, std::vector<std::wstring>{L"unterminated"});

    WriteHistory(std::wstring(L"notes\0", 6), REG_SZ);
    PlvSearch::ReadHistory(L"SearchHistory", history);
    EXPECT_TRUE(history.empty());

    WriteHistory(std::wstring(L"\0", 1));
    PlvSearch::ReadHistory(L"SearchHistory", history);
    EXPECT_TRUE(history.empty());
    PlvTestSupport::ResetProgramKey();
}

} // namespace
