/*
 * Checks how access keys are read from texts marked with an ampersand and how two texts with the
 * same key are found. AddMenu turns a menu into named groups of texts, one for each level, and
 * TemplateTexts draws one list from a dialog template. SameKeys then compares the texts within one
 * such list through the key each marks, and answers with pairs of indexes into it. The cases go
 * from a single text to a list, then to whole menus and dialogs.
 */
#include "base/AccessKeys.h"

#include "base/dialogs/Dialogs.h"
#include "base/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<size_t, size_t>>;

TEST(AccessKeys, TheKeyIsTheUnitAfterTheFirstSingleAmpersandInEitherCase)
{
    const struct {
        const wchar_t* text;
        wchar_t key;
    } cases[] = {
        {L"&Close", L'C'},
        {L"C&lear", L'L'},
        {L"Move to the &left Panel", L'L'},
        {L"Fish && &Chips", L'C'},   // "&&" is a plain "&"
        {L"&&Only an ampersand", 0}, // and marks nothing
        {L"Ends with &", 0},
        {L"No key", 0},
        {L"", 0},
        {L"\u0417\u0430&\u0431\u043b\u043e\u043a\u0438\u0440\u043e\u0432\u0430\u0442\u044c", L'\u0411'},
        {L"Gr&\u00fcn", L'\u00dc'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlvAccessKeys::Key(c.text), c.key) << PlvText::Utf8(c.text);
}

TEST(AccessKeys, EveryPairOfTextsMarkingOneKeyIsFound)
{
    const struct {
        std::vector<std::wstring> texts;
        Pairs same;
    } cases[] = {
        // The calculator's menu as it once was: L clears instead of moving.
        {{L"C&lear", L"&Copy the Result", L"&Settings...", L"Move to the &Left Panel", L"Re&move"}, {{0, 3}}},
        // Three on one key give every pair; texts without a key never clash with each other.
        {{L"&Erneut lesen", L"No key", L"&Einstellungen", L"Also none", L"&entfernen"}, {{0, 2}, {0, 4}, {2, 4}}},
        {{L"&Open", L"&&Open", L"Op&en"}, {}},
        {{}, {}},
    };
    // Each pair has the lower index first, and case does not matter: "C&lear" at 0 and "Move to
    // the &Left Panel" at 3 both mark L, which gives {0, 3}.
    for (const auto& c : cases) {
        std::string all;
        for (const std::wstring& text : c.texts)
            all += PlvText::Utf8(text) + " | ";
        EXPECT_EQ(PlvAccessKeys::SameKeys(c.texts), c.same) << all;
    }
}

TEST(AccessKeys, EachLevelOfAMenuIsAGroupOfItsOwn)
{
    using namespace PlvMenu;
    const std::vector<Entry> entries = {
        Item(1, L"&Open"), Separator(),
        Submenu(L"&More", {Item(2, L"&Open Here"), Item(3, L"&Properties")}), Item(4, L"&Properties")};
    // The submenu's own text belongs to the level that shows it, the separator adds none, and the
    // outer level comes before the inner one.
    const std::vector<std::vector<std::wstring>> want = {{L"&Open", L"&More", L"&Properties"},
                                                         {L"&Open Here", L"&Properties"}};
    const std::vector<std::string> names = {"the menu", "the menu > More"};

    // From the entries, and from the pop-up menu Windows builds of them: the same groups.
    std::vector<PlvAccessKeys::Group> fromEntries, fromMenu;
    PlvAccessKeys::AddMenu(entries, "the menu", fromEntries);
    HMENU menu = Build(entries);
    ASSERT_TRUE(menu);
    PlvAccessKeys::AddMenu(menu, "the menu", fromMenu);
    // The groups hold strings of their own, so the menu can go before they are compared.
    DestroyMenu(menu);
    for (const auto* groups : {&fromEntries, &fromMenu}) {
        ASSERT_EQ(groups->size(), want.size());
        for (size_t i = 0; i < want.size(); i++) {
            EXPECT_EQ((*groups)[i].name, names[i]);
            EXPECT_EQ((*groups)[i].texts, want[i]);
            // "&Open" and "&Open Here" stand in different menus: no clash between levels.
            EXPECT_TRUE(PlvAccessKeys::SameKeys((*groups)[i].texts).empty());
        }
    }
}

TEST(AccessKeys, ADialogsTextsAreItsButtonsAndTheLabelsThatShowAKey)
{
    std::vector<WORD> t;
    // The 6 is the number of controls in the template and has to match the AddControl calls below.
    PlvDialogs::BeginTemplate(t, PlvDialogs::FixedStyle, 6, 200, 100, L"&Title is not a control");
    PlvDialogs::AddControl(t, SS_LEFT, 5, 5, 50, 10, 100, L"STATIC", L"&Name:");
    PlvDialogs::AddControl(t, PlvDialogs::EditStyle, 60, 5, 100, 12, 101, L"EDIT", L"&typed text");
    // With SS_NOPREFIX a static control draws the ampersand as it is, so this text marks no key
    // and is left out.
    PlvDialogs::AddControl(t, SS_LEFT | SS_NOPREFIX, 5, 20, 50, 10, 102, L"STATIC", L"&user's own text");
    PlvDialogs::AddControl(t, BS_AUTOCHECKBOX, 5, 35, 150, 10, 103, L"BUTTON", L"Show &numbers");
    PlvDialogs::AddControl(t, BS_DEFPUSHBUTTON, 90, 80, 50, 14, IDOK, L"BUTTON", L"OK");
    PlvDialogs::AddControl(t, WS_VSCROLL | CBS_DROPDOWNLIST, 60, 50, 100, 60, 104, L"COMBOBOX", L"");
    const std::vector<std::wstring> texts = PlvAccessKeys::TemplateTexts(t);
    // "OK" is listed without a key because it is a button's text; the edit field's text and the
    // empty combo box are not. "&Name:" and "Show &numbers" share N, hence the pair {0, 1}.
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"&Name:", L"Show &numbers", L"OK"}));
    EXPECT_EQ(PlvAccessKeys::SameKeys(texts), (Pairs{{0, 1}}));
}

} // namespace
