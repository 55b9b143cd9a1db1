/*
 * Checks how texts are translated and filled in, how a language is chosen and saved, and how
 * translations are tested for mistakes. A language is an index into one table, with English at 0;
 * codes, Windows language identifiers and the saved registry value all lead to such an index.
 * Tests that depend on the current language force English first, and those that save one run
 * between two resets of the program key. The checkers at the end work on the texts passed to them,
 * so their cases need no real translation.
 */
#include "base/Lang.h"
#include "base/lang/Tables.h"

#include "base/Registry.h"

#include "Support.h"

#include <gtest/gtest.h>

using namespace PlvTestSupport;

namespace {

// Each row gets the same three arguments, used or not. Only %1 to %3 are filled, in any order and
// as often as they occur: "%1%2%1" with 1 and 99 gives "1991".
TEST(LangFormat, FillsPlaceholdersAndCopiesOtherPercents)
{
    PlvLang::ForceEnglish();
    struct Case {
        const wchar_t* text;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"Enter a number of days from %1 to %2.", L"Enter a number of days from 1 to 99."},
        {L"%1%2%1", L"1991"},
        {L"%2 and %2 again", L"99 and 99 again"},
        {L"%3", L"third"},
        {L"100%", L"100%"},
        {L"%4 %0 %x", L"%4 %0 %x"},
        {L"%%1", L"%1"},
        {L"no placeholder", L"no placeholder"},
        {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlvLang::Format(c.text, L"1", L"99", L"third"), c.expected);
}

// A name put into a text of a box or a title reorders nothing of the text around it.
TEST(LangFormat, ANamesBidirectionalControlsAreInert)
{
    PlvLang::ForceEnglish();
    // The override U+202E is closed by U+202C right behind it, so it spans nothing. The isolate
    // U+2066 below is closed by U+2069 in the same way, while the Hebrew letters, which are no
    // controls, get nothing added.
    EXPECT_EQ(PlvLang::Format(L"R&emove %1", L"\u202Eexe.evil"), L"R&emove \u202E\u202Cexe.evil");
    EXPECT_EQ(PlvLang::Format(L"%1 (%2)", L"a\u2066b", L"\u05e9\u05dc\u05d5\u05dd"),
              L"a\u2066\u2069b (\u05e9\u05dc\u05d5\u05dd)");
}

TEST(LangTranslate, EnglishGivesTheSamePointerBack)
{
    PlvLang::ForceEnglish();
    const wchar_t* text = L"A text that no table holds";
    // Both sides are pointers, so this compares addresses and not text: English costs no lookup
    // result or copy, and a null text stays null.
    EXPECT_EQ(PlvLang::Translate(text), text);
    EXPECT_EQ(PlvLang::Translate(nullptr), nullptr);
    EXPECT_EQ(PlvLang::Current(), 0);
}

TEST(LangTable, ThirtyFiveLanguagesWithTheirCodes)
{
    EXPECT_EQ(PlvLang::Count(), 35u);
    EXPECT_STREQ(PlvLang::Info(0).code, L"en");
    EXPECT_EQ(PlvLang::Info(0).pairs, nullptr);
    // An index past the table gives English and not a read out of bounds. PairCount answers 0 for
    // 35, the first index past the end.
    EXPECT_STREQ(PlvLang::Info(200).code, L"en");
    EXPECT_EQ(PlvLang::PairCount(0), 0u);
    EXPECT_EQ(PlvLang::PairCount(35), 0u);
    EXPECT_EQ(PlvLang::IndexOfCode(L"ZH-cn"), 4);
    EXPECT_EQ(PlvLang::IndexOfCode(L"sr-latn"), 27);
    // An unknown code gives -2, not the -1 that stands for no saved language.
    EXPECT_EQ(PlvLang::IndexOfCode(L"xx"), -2);
    // The flag is added up as a number. A sum of 2, with Arabic and Hebrew checked by index below,
    // means that no other language has it set.
    int rightToLeft = 0;
    for (unsigned i = 0; i < PlvLang::Count(); i++)
        rightToLeft += PlvLang::Info(i).rightToLeft;
    EXPECT_EQ(rightToLeft, 2);
    EXPECT_EQ(PlvLang::Info(2).rightToLeft, 1); // Arabic
    EXPECT_EQ(PlvLang::Info(14).rightToLeft, 1); // Hebrew
}

// The low ten bits of an identifier are the language and the bits above them the region. Often the
// language decides, as 0x2C0A gives Spanish. Chinese, Portuguese and the 0x1A shared by Croatian
// and Serbian need the region too: 0x081A is sr-Latn, 0x041A is hr. What the table does not know
// becomes English.
TEST(LangSystem, LanguageIdentifierRules)
{
    struct Case {
        LANGID id;
        const wchar_t* code;
    };
    const Case cases[] = {
        {0x0C04, L"zh-TW"}, {0x1004, L"zh-CN"}, {0x0804, L"zh-CN"}, {0x0404, L"zh-TW"},
        {0x081A, L"sr-Latn"}, {0x0C1A, L"sr-Latn"}, {0x101A, L"hr"}, {0x041A, L"hr"},
        {0x0816, L"pt-PT"}, {0x0416, L"pt-BR"}, {0x0807, L"de"}, {0x0809, L"en"},
        {0x0429, L"en"}, {0x2C0A, L"es"}, {0x0401, L"ar"}, {0x0000, L"en"},
    };
    for (const Case& c : cases) {
        int index = PlvLang::LanguageForLangId(c.id);
        EXPECT_STREQ(PlvLang::Info(static_cast<unsigned>(index)).code, c.code) << std::hex << c.id;
    }
}

// The language is saved under the program key, which is emptied on both sides so that each test
// starts with none saved.
class LangStore : public testing::Test {
protected:
    void SetUp() override { ResetProgramKey(); }
    void TearDown() override { ResetProgramKey(); }
};

TEST_F(LangStore, SaveReadAndRemoveTheLanguage)
{
    EXPECT_EQ(PlvLang::SavedLanguage(), -1);
    EXPECT_TRUE(PlvLang::SaveLanguage(-1)) << "no value and no key: nothing to remove";
    ASSERT_TRUE(PlvLang::SaveLanguage(12));
    EXPECT_EQ(PlvLang::SavedLanguage(), 12);
    // Written past SaveLanguage to get a spelling it would not be asked for. The size is in bytes
    // with the closing null: (5 + 1) * 2 = 12, and 6 for "xx" below.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\TAVIK\\Pilvandor\\Settings", L"Language", REG_SZ, L"PT-br",
                              12),
              ERROR_SUCCESS);
    EXPECT_EQ(PlvLang::SavedLanguage(), 23) << "codes are compared without regard to case";
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\TAVIK\\Pilvandor\\Settings", L"Language", REG_SZ, L"xx",
                              6),
              ERROR_SUCCESS);
    // A saved code that no language has counts as nothing saved, so the -2 of IndexOfCode does not
    // reach the caller.
    EXPECT_EQ(PlvLang::SavedLanguage(), -1);
    EXPECT_TRUE(PlvLang::SaveLanguage(-1));
    std::wstring text;
    // Saving -1 removes the value itself; reading -1 back would not show that, as an unknown code
    // reads the same.
    EXPECT_FALSE(PlvRegistry::ReadString(L"Software\\TAVIK\\Pilvandor\\Settings", L"Language", text));
}

// English left in a translated sentence is found as the translation writes it; names, numbers and a
// word or two in common are not English left behind.
TEST(LangCheck, FindsEnglishInsideATranslatedText)
{
    // Shared by three rows: two translations that left its end in English and one that translated
    // it all.
    const std::wstring unread = L"MET Norway's answer was not understood: not a forecast (unreadable JSON).";
    // The expected result is the run of English words as the translation writes it. Punctuation
    // inside the run stays and that at its ends goes, so "(unreadable JSON)." ends at "JSON". An
    // empty result means nothing was left behind.
    struct Case {
        std::wstring english;
        std::wstring translated;
        std::wstring found;
    } cases[] = {
        {unread, L"Die Antwort von MET Norway wurde nicht verstanden: not a forecast (unreadable JSON).",
         L"not a forecast (unreadable JSON"},
        {unread, L"MET Norway \u306E\u5FDC\u7B54\u3092\u89E3\u91C8\u3067\u304D\u307E\u305B\u3093: not a forecast (unreadable JSON).",
         L"not a forecast (unreadable JSON"},
        {unread, L"Die Antwort von MET Norway wurde nicht verstanden: keine Vorhersage (unlesbares JSON).", L""},
        {L"The secure connection to MET Norway failed (error 12037). The certificate received has expired or is not "
         L"valid yet: is this PC's clock right?",
         L"Die sichere Verbindung zu MET Norway ist fehlgeschlagen (Fehler 12037). is this PC's clock right?",
         L"is this PC's clock right"},
        // The longer of two runs.
        {L"one two three and four five six seven", L"four five six seven x one two three", L"four five six seven"},
        // Names and numbers are no English left behind; nor are two words.
        {L"TAVIK Start Menu could not restart (Windows error 5).",
         L"TAVIK Start Menu konnte nicht neu starten (Windows-Fehler 5).", L""},
        {L"MET Norway not reached (error 12157).", L"MET Norway nicht erreicht (Fehler 12157).", L""},
        {L"Open the file now", L"Ouvrir the file maintenant", L""},
        {L"Error 12157 at MET Norway", L"Error 12157 at MET Norway", L""}, // one small word only
        {L"", L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlvLang::EnglishInside(c.english, c.translated), c.found) << PlvTestSupport::Printable(c.translated);
}

TEST(LangCheck, ReportsEachProblemKind)
{
    // The null pair ends the table. Rows marked fine or accepted must give no problem. For the
    // accelerator, one "&" in English allows two in the translation but not three or none.
    const PlvLang::Pair table[] = {
        {L"&Close", L"&Fermer"},                  // fine
        {L"&Open", L"Ouvrir"},                    // accelerator lost
        {L"Save", L"&&Enregistrer"},              // accelerators added where English has none
        {L"&Run", L"&&&Ex\u00e9cuter"},            // more than one "&" too many
        {L"&Keep", L"&&Garder"},                   // one more is accepted
        {L"Copy %1 to %2", L"Copier %1"},         // placeholder lost
        {L"Name:\t%1", L"Nom : %1"},              // tab lost
        {L"One\nTwo", L"Un deux"},                // line break lost
        {L"Empty", L""},                          // no text
        {L"Null", nullptr},                       // no text
        {L"&Close", L"&Fermer"},                  // twice
        {nullptr, nullptr},
    };
    auto problems = PlvLang::CheckPairs(table);
    // In the order of the table, with the English text naming the row. The second "&Close" is the
    // one reported, so it comes last.
    std::vector<std::pair<std::wstring, std::wstring>> expected = {
        {L"&Open", L"not the same accelerator (&)"},
        {L"Save", L"not the same accelerator (&)"},
        {L"&Run", L"not the same accelerator (&)"},
        {L"Copy %1 to %2", L"not the same %N"},
        {L"Name:\t%1", L"not the same tabs"},
        {L"One\nTwo", L"not the same line breaks"},
        {L"Empty", L"no text"},
        {L"Null", L"no text"},
        {L"&Close", L"twice"},
    };
    // The whole list is compared, so a problem too many fails as surely as one missing.
    EXPECT_EQ(problems, expected);
    // English has no pairs to check and 99 lies past the table; both give an empty list.
    EXPECT_TRUE(PlvLang::CheckTranslations(0).empty());
    EXPECT_TRUE(PlvLang::CheckTranslations(99).empty());
}

} // namespace
