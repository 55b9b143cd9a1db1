/*
 * Checks the translation tables against the English list. One test proves the list itself is whole
 * and free of duplicates; the other walks each table from index 1 and compares it with that list,
 * using two counting helpers to match the marks in a text and its translation.
 */
#include "base/Lang.h"
#include "base/lang/Tables.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string_view>

namespace {

// Counts matches that don't overlap, since each search resumes past the last match. The text
// looked for must not be empty, or the search would never move on.
size_t Count(std::wstring_view text, std::wstring_view what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::wstring_view::npos; at = text.find(what, at + what.size()))
        count++;
    return count;
}

// Accelerator marks: "&&" is a literal ampersand, not a mark.
size_t Accelerators(std::wstring_view text)
{
    size_t count = 0;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] != L'&')
            continue;
        // Skips both characters of a pair, so "&&&File" counts one mark: the third ampersand.
        if (i + 1 < text.size() && text[i + 1] == L'&') {
            i++;
            continue;
        }
        count++;
    }
    return count;
}

TEST(EnglishTexts, EveryTextIsListedOnce)
{
    // Texts are only ever added: a list shorter than the 751 it once held has lost some.
    ASSERT_GE(PlvLang::EnglishTextCount, 751u);
    // Views compare by characters, so equal texts at different addresses still count as a
    // duplicate.
    std::set<std::wstring_view> seen;
    for (size_t i = 0; i < PlvLang::EnglishTextCount; i++) {
        std::wstring_view text = PlvLang::EnglishTexts[i];
        EXPECT_FALSE(text.empty()) << i;
        EXPECT_TRUE(seen.insert(text).second) << "listed twice: " << i;
    }
}

// Stricter than the checks the program itself offers: every table holds exactly the English
// list, and a translation keeps the exact count of each placeholder, accelerator, tab and break.
TEST(LanguageTables, HoldExactlyTheEnglishListWithMatchingMarks)
{
    std::set<std::wstring_view> english(PlvLang::EnglishTexts, PlvLang::EnglishTexts + PlvLang::EnglishTextCount);
    for (unsigned index = 1; index < PlvLang::Count(); index++) {
        const PlvLang::LanguageInfo& info = PlvLang::Info(index);
        SCOPED_TRACE(testing::Message() << "language " << index);
        ASSERT_NE(info.pairs, nullptr);
        ASSERT_NE(info.pairs->english, nullptr) << "an empty table";
        std::map<std::wstring_view, int> held;
        // The table ends at the first pair whose English text is null.
        for (const PlvLang::Pair* pair = info.pairs; pair->english; pair++) {
            std::wstring_view en = pair->english;
            held[en]++;
            EXPECT_TRUE(english.count(en)) << "not an English text of the list: pair " << (pair - info.pairs);
            ASSERT_NE(pair->translation, nullptr);
            std::wstring_view tr = pair->translation;
            EXPECT_FALSE(tr.empty()) << "empty translation: pair " << (pair - info.pairs);
            // Counts are compared, not positions, so a translation may reorder its placeholders.
            for (const wchar_t* mark : {L"%1", L"%2", L"%3", L"\t", L"\n", L"\r"})
                EXPECT_EQ(Count(en, mark), Count(tr, mark)) << "pair " << (pair - info.pairs);
            EXPECT_EQ(Accelerators(en), Accelerators(tr)) << "pair " << (pair - info.pairs);
            if (Count(en, L"TAVIK Start Menu")) {
                EXPECT_TRUE(Count(tr, L"TAVIK Start Menu")) << "pair " << (pair - info.pairs);
            }
        }
        // Looking up an absent text inserts a zero, so a gap is reported as held 0 times. The
        // number printed is the place in the sorted set, not the index in EnglishTexts.
        for (std::wstring_view en : english)
            EXPECT_EQ(held[en], 1) << "held " << held[en] << " times: english text #"
                                   << std::distance(english.begin(), english.find(en));
        EXPECT_TRUE(PlvLang::CheckTranslations(index).empty());
    }
}

} // namespace
