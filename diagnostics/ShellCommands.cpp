/*
 * Answers the commands for languages, help files, first run and elevation. A command checks its
 * words first, makes the change asked for, if any, and then prints the state read afresh from the
 * shared services, so the output shows what a change really left behind. LangListing and
 * HelpListing are given the outcome of a save and turn it into the last line and the exit code.
 * The language check is the one that switches the language of the running process, and it switches
 * back before its summary. Texts that may hold other letters go through EscapeText, while codes
 * and paths go through Ascii.
 */
#include "diagnostics/ShellCommands.h"

#include "app/FirstRun.h"
#include "app/Help.h"
#include "appearance/Backgrounds.h"
#include "base/Elevation.h"
#include "base/Lang.h"
#include "diagnostics/ComposedTexts.h"
#include "diagnostics/TextGroups.h"
#include "panels/Recent.h"
#include "programs/ListSettings.h"
#include "widgets/WidgetList.h"

#include <cstdio>

namespace PlvTest {

std::string EscapeText(std::wstring_view text)
{
    std::string out;
    for (wchar_t unit : text) {
        if (unit >= 32 && unit <= 126) {
            out += static_cast<char>(unit);
        } else {
            // An escape takes six characters and the closing zero, which fits in eight.
            char escaped[8];
            snprintf(escaped, sizeof(escaped), "\\u%04x", static_cast<unsigned>(unit));
            out += escaped;
        }
    }
    return out;
}

std::string LanguageCode(int index)
{
    if (index == -1)
        return "system";
    if (index < 0)
        return "-";
    // Only negative indices are sorted out above; the upper bound is left to the caller.
    return Ascii(PlvLang::Info(static_cast<unsigned>(index)).code);
}

namespace {

// The whole listing is printed even after a refused save; saved decides just the result line and
// the exit code, 0 or 1.
int LangListing(bool saved)
{
    int savedIndex = PlvLang::SavedLanguage();
    Print("saved=%s windows=%s languages=%u entries=%u", savedIndex < 0 ? "auto" : LanguageCode(savedIndex).c_str(),
          LanguageCode(PlvLang::SystemLanguage()).c_str(), PlvLang::Count(), PlvLang::PairCount(1));
    for (unsigned i = 0; i < PlvLang::Count(); i++) {
        const PlvLang::LanguageInfo& info = PlvLang::Info(i);
        Print("language %s id=0x%04X rtl=%d entries=%u name=%s", Ascii(info.code).c_str(), info.langId,
              info.rightToLeft ? 1 : 0, PlvLang::PairCount(i), EscapeText(info.nativeName).c_str());
    }
    Print("result=%s", saved ? "ok" : "refused");
    return saved ? 0 : 1;
}

// The texts of one menu or dialog that mark the same access key in the language: "access key X
// twice in <the menu or dialog>", with the English texts of both.
unsigned ReportSameKeys(const std::vector<PlvAccessKeys::Group>& groups, const std::vector<PlvAccessKeys::Group>& english,
                        const char* code)
{
    unsigned problems = 0;
    for (size_t g = 0; g < groups.size(); g++) {
        const std::vector<std::wstring>& texts = groups[g].texts;
        // The builders make the same items in every language; the English of an item is found by its place.
        const bool aligned = g < english.size() && english[g].texts.size() == texts.size();
        // first and second are positions in this group's texts, not the texts themselves, which is
        // what lets the English be looked up at the same places.
        for (const auto& [first, second] : PlvAccessKeys::SameKeys(texts)) {
            const std::wstring key(1, PlvAccessKeys::Key(texts[first]));
            // When the counts differ, the positions could point at the wrong English item or past
            // its end, so the translated texts are printed after en= instead.
            const auto& source = aligned ? english[g].texts : texts;
            Print("problem lang=%s what=access key %s twice in %s en=%s | %s", code, EscapeText(key).c_str(),
                  (aligned ? english[g] : groups[g]).name.c_str(), EscapeText(source[first]).c_str(),
                  EscapeText(source[second]).c_str());
            problems++;
        }
    }
    return problems;
}

// Checks one language, or every one when code is null or "all". Four kinds of finding are counted
// in problems: those of CheckTranslations, access keys marked twice, and English left inside
// composed sentences; any of them makes the exit code 1.
int LangCheck(const wchar_t* code)
{
    unsigned entries = 0, problems = 0;
    // Must be read before the first UseForTests, or the language to go back to would be lost.
    const int current = PlvLang::Current();
    PlvLang::UseForTests(0);
    // Both English sets are built while language 0 is in use, and they serve as the yardstick for
    // each language in the loop.
    const std::vector<PlvAccessKeys::Group> english = TextGroups();
    const std::vector<ComposedText> englishComposed = ComposedTexts();
    for (unsigned i = 0; i < PlvLang::Count(); i++) {
        const PlvLang::LanguageInfo& info = PlvLang::Info(i);
        if (code && !IsWord(code, L"all") && !IsWord(code, info.code))
            continue;
        for (const auto& [text, what] : PlvLang::CheckTranslations(i)) {
            Print("problem lang=%s what=%s en=%s", Ascii(info.code).c_str(), Ascii(what).c_str(),
                  EscapeText(text).c_str());
            problems++;
        }
        // The menus and dialogs are made again in the language, as the user sees them.
        PlvLang::UseForTests(i);
        // For English itself the set made above is used again. It is still checked, since two
        // English texts can mark the same key too.
        problems += ReportSameKeys(i == 0 ? english : TextGroups(), english, Ascii(info.code).c_str());
        // So are the sentences made of parts: a part that stayed English shows inside them.
        if (i != 0) {
            for (const auto& [name, fragment] : EnglishInside(englishComposed, ComposedTexts())) {
                Print("problem lang=%s what=English inside %s: %s", Ascii(info.code).c_str(), name.c_str(),
                      EscapeText(fragment).c_str());
                problems++;
            }
        }
        entries += PlvLang::PairCount(i);
    }
    // The loop has no early return, so this is reached whichever languages were checked.
    PlvLang::UseForTests(static_cast<unsigned>(current));
    Print("entries=%u problems=%u", entries, problems);
    return problems ? 1 : 0;
}

} // namespace

// The forms are no words for the listing, "check [CODE|all]", "text CODE ENGLISH" and "set
// CODE|auto"; anything else ends in Usage.
int Lang(Args& args)
{
    if (args.empty())
        return LangListing(true);
    if (IsWord(args[0], L"check") && args.size() <= 2)
        return LangCheck(args.size() == 2 ? args[1] : nullptr);
    if (IsWord(args[0], L"text") && args.size() == 3) {
        int index = PlvLang::IndexOfCode(args[1]);
        std::wstring text = index >= 0 ? PlvLang::TranslateInto(static_cast<unsigned>(index), args[2]) : L"";
        // found=0 stands both for an unknown code and for a text without a translation; the exit
        // code tells them apart, with 2 for the unknown code and 0 for the missing translation.
        Print("found=%d text=%s", text.empty() ? 0 : 1, EscapeText(text).c_str());
        return index >= 0 ? 0 : 2;
    }
    if (IsWord(args[0], L"set") && args.size() == 2) {
        // -1 asks for the automatic choice and is saved like any index, while -2 stands for a code
        // that is not known and must be stopped before SaveLanguage.
        int index = IsWord(args[1], L"auto") ? -1 : PlvLang::IndexOfCode(args[1]);
        if (index == -2)
            return Usage();
        return LangListing(PlvLang::SaveLanguage(index));
    }
    return Usage();
}

namespace {

// Prints a chm line for each language, present or not, but a pdf line only where the file exists.
// So with 20 languages and 3 manuals there are 20 chm lines, 3 pdf lines and pdfs=3.
int HelpListing(bool saved)
{
    unsigned count = PlvLang::Count();
    int present = 0;
    for (unsigned i = 0; i < count; i++) {
        int language = static_cast<int>(i);
        bool has = PlvHelp::HasChm(language);
        present += has ? 1 : 0;
        Print("chm %s present=%d opens=%s file=%s", LanguageCode(language).c_str(), has ? 1 : 0,
              LanguageCode(PlvHelp::ChmLanguage(language)).c_str(), Ascii(PlvHelp::ChmPath(language)).c_str());
    }
    int pdfs = 0;
    for (unsigned j = 0; j < count; j++) {
        std::wstring path = PlvHelp::PdfPath(static_cast<int>(j));
        if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
            continue;
        pdfs++;
        Print("pdf %s present=1 file=%s", LanguageCode(static_cast<int>(j)).c_str(), Ascii(path).c_str());
    }
    int savedLanguage = PlvHelp::SavedHelpLanguage();
    // system= asks ChmLanguage with -1, the automatic choice, while default= asks it with the
    // saved one; they agree when the saved choice is itself -1.
    Print("saved=%s windows=%s system=%s default=%s present=%d languages=%u", LanguageCode(savedLanguage).c_str(),
          LanguageCode(PlvLang::SystemLanguage()).c_str(), LanguageCode(PlvHelp::ChmLanguage(-1)).c_str(),
          LanguageCode(PlvHelp::ChmLanguage(savedLanguage)).c_str(), present, count);
    int manual = PlvHelp::ManualLanguage();
    // A negative manual means there is none, and "-" is printed without asking PdfPath for it.
    Print("pdfs=%d manual=%s manualfile=%s", pdfs, LanguageCode(manual).c_str(),
          manual >= 0 ? Ascii(PlvHelp::PdfPath(manual)).c_str() : "-");
    Print("result=%s", saved ? "ok" : "refused");
    return saved ? 0 : 1;
}

} // namespace

int HelpChm(Args& args)
{
    if (args.empty())
        return HelpListing(true);
    if (args.size() == 2 && IsWord(args[0], L"set")) {
        // "system" is the automatic choice here, where the Lang command says "auto"; -2 is again
        // the unknown code and is turned away before saving.
        int index = IsWord(args[1], L"system") ? PlvHelp::Automatic : PlvLang::IndexOfCode(args[1]);
        if (index == -2)
            return Usage();
        return HelpListing(PlvHelp::SaveHelpLanguage(index));
    }
    return Usage();
}

// "apply" writes the first-run defaults and then goes on into the listing, so one run shows both
// the result and the settings that came of it.
int FirstRun(Args& args)
{
    if (!args.empty()) {
        if (args.size() != 1 || !IsWord(args[0], L"apply"))
            return Usage();
        Print("apply=%s", PlvApp::FirstRunResultName(PlvApp::WriteFirstRunDefaults()));
    }
    // Asked after the writing, not before, so fresh=1 following "apply" means the program's key is
    // still absent.
    bool fresh = PlvApp::ProgramKeyAbsent();
    Print("fresh=%d enabled=%d", fresh ? 1 : 0, 1);
    // Without the key there are no saved choices to show, and the listing stops at this line with
    // 0.
    if (fresh)
        return 0;
    std::vector<PlvWidgets::ListEntry> widgets = PlvWidgets::ReadList();
    for (size_t i = 0; i < widgets.size(); i++)
        Print("widget %zu id=%s kind=%s place=%s", i, Ascii(widgets[i].id).c_str(),
              Ascii(PlvWidgets::KindName(widgets[i].kind)).c_str(), Ascii(PlvWidgets::SideName(widgets[i].side)).c_str());
    Print("widgets=%zu recentshown=%d recenticons=%d recentright=%d", widgets.size(), PlvRecent::IsShown() ? 1 : 0,
          PlvRecent::IsIconView() ? 1 : 0, PlvRecent::RightSide() ? 1 : 0);
    Print("distincthighlights=%d", PlvSettings::DistinctHighlights() ? 1 : 0);
    Print("background=%s widgetsbackground=%s", Ascii(PlvBackgrounds::ReadWindowSource()).c_str(),
          Ascii(PlvBackgrounds::ReadWidgetsSource()).c_str());
    return 0;
}

int Elevation(Args& args)
{
    if (args.size() > 1)
        return Usage();
    if (args.size() == 1) {
        int pid = 0;
        // 0 is turned away because the form without arguments passes it to ElevationType to ask
        // about this process itself. Clamping keeps an overlong number within the positive range
        // of an int.
        if (!ParseInt(args[0], pid) || pid < 1)
            return Usage();
        Print("pid=%d kind=%s", pid, PlvElevation::ElevationName(PlvElevation::ElevationType(static_cast<unsigned long>(pid))));
        return 0;
    }
    // Without a process id the line covers this process, the owner of the desktop's shell and
    // whether the first runs elevated over its own shell.
    int owner = PlvElevation::DesktopOwner();
    Print("kind=%s shell=%s candrop=%d", PlvElevation::ElevationName(PlvElevation::ElevationType(0)),
          PlvElevation::DesktopOwnerName(owner), PlvElevation::ElevatedOverOwnShell() ? 1 : 0);
    return 0;
}

} // namespace PlvTest
