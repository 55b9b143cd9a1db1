// The language check's look at the sentences the program makes of parts: a part left in English inside
// a translated sentence is found, as the weather's reader phrase once stood inside its sentence, and
// none of the program's own sentences holds one in any language.
#include "diagnostics/ComposedTexts.h"

#include "base/Lang.h"

#include "Support.h"

#include <gtest/gtest.h>

using namespace PlvTestSupport;

namespace {

class ComposedTextsTest : public testing::Test {
protected:
    void SetUp() override { previous_ = PlvLang::Current(); }
    void TearDown() override { PlvLang::UseForTests(static_cast<unsigned>(previous_)); }
    int previous_ = 0;
};

// The reader's phrase handed on as it came, as it once was: in every translation the check names it.
TEST_F(ComposedTextsTest, APartLeftInEnglishIsFoundInEveryLanguage)
{
    auto composeAsBefore = [] {
        return std::vector<PlvTest::ComposedText>{
            {"the weather's reading", PlvLang::Format(L"MET Norway's answer was not understood: %1",
                                                      L"not a forecast (unreadable JSON).")}};
    };
    PlvLang::UseForTests(0);
    const std::vector<PlvTest::ComposedText> english = composeAsBefore();
    for (unsigned i = 1; i < PlvLang::Count(); i++) {
        PlvLang::UseForTests(i);
        const auto found = PlvTest::EnglishInside(english, composeAsBefore());
        ASSERT_EQ(found.size(), 1u) << Printable(PlvLang::Info(i).code);
        EXPECT_EQ(found[0].first, "the weather's reading");
        EXPECT_EQ(found[0].second, L"not a forecast (unreadable JSON") << Printable(PlvLang::Info(i).code);
    }
}

TEST_F(ComposedTextsTest, TheProgramsSentencesHoldNoEnglishInAnyLanguage)
{
    PlvLang::UseForTests(0);
    const std::vector<PlvTest::ComposedText> english = PlvTest::ComposedTexts();
    // The weather's failures, its reader's phrases, the word after a restore and a widget without room.
    ASSERT_GE(english.size(), 26u);
    for (const PlvTest::ComposedText& text : english)
        EXPECT_FALSE(text.text.empty()) << text.name;
    for (unsigned i = 1; i < PlvLang::Count(); i++) {
        PlvLang::UseForTests(i);
        const std::vector<PlvTest::ComposedText> translated = PlvTest::ComposedTexts();
        ASSERT_EQ(translated.size(), english.size());
        for (const auto& [name, fragment] : PlvTest::EnglishInside(english, translated))
            ADD_FAILURE() << Printable(PlvLang::Info(i).code) << " " << name << ": " << Printable(fragment);
    }
}

} // namespace
