// The settings window's commands of -test: its controls in either aspect, and the aspects' sizes.
#include "diagnostics/Commands.h"

#include "appearance/ui/SettingsWindow.h"
#include "base/Lang.h"
#include "base/Screen.h"
#include "integration/Power.h"
#include "programs/Custom.h"
#include "programs/ListSettings.h"

namespace PlvTest {

namespace {

// The point 0,0 lies on the primary monitor whatever the arrangement of the others, since Windows
// puts that monitor's top left corner there.
int PrimaryDpi()
{
    return static_cast<int>(PlvScreen::MonitorDpi(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY)));
}

RECT PrimaryWork()
{
    // GetMonitorInfoW needs the structure's size filled in beforehand. The other fields start at
    // zero, so a failed call gives an empty rectangle.
    MONITORINFO info = {sizeof(info)};
    GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
    return info.rcWork;
}

// Accepts 48 to 960, which is 50% to 1000% of the usual 96. The number may already be in dpi when
// the range refuses it, so callers leave on false instead of going on with their default.
[[nodiscard]] bool ParseDpi(const wchar_t* text, int& dpi)
{
    return ParseInt(text, dpi) && dpi >= 48 && dpi <= 960;
}

// The settings window's size follows its texts: it is measured in the language the menu shows it in
// rather than in the command line's English, which is put back for what is printed after.
class ChosenLanguageInUse {
public:
    ChosenLanguageInUse() { PlvLang::UseForTests(static_cast<unsigned>(PlvLang::ChosenLanguage())); }
    ~ChosenLanguageInUse() { PlvLang::ForceEnglish(); }
    // A copy would put English back when it is destroyed, while the first object is still in use;
    // hence no copying.
    ChosenLanguageInUse(const ChosenLanguageInUse&) = delete;
    ChosenLanguageInUse& operator=(const ChosenLanguageInUse&) = delete;
};

void PrintAspects(int workWidth, int workHeight, int dpi)
{
    // Must come before AspectSizes, and stays in force to the end of the function, so the aspects
    // below are also asked for in the chosen language.
    const ChosenLanguageInUse language;
    PlvSettings::AspectFit fit = PlvSettings::AspectSizes(workWidth, workHeight, dpi);
    Print("work=%dx%d dpi=%d narrow=%dx%d narrowfits=%d wide=%dx%d widefits=%d pick=%s lang=%s", workWidth,
          workHeight, dpi, fit.narrowWidth, fit.narrowHeight, fit.narrowFits ? 1 : 0, fit.wideWidth, fit.wideHeight,
          fit.wideFits ? 1 : 0, fit.pick ? "wide" : "narrow",
          Ascii(PlvLang::Info(static_cast<unsigned>(PlvLang::Current())).code).c_str());
    bool saved = false;
    // saved means something only when present is true, so the line below tests present first and
    // prints "none" without it.
    bool present = PlvSettings::ReadSettingsWide(saved);
    // opensat is worked out for the work area and DPI passed in, while opens is asked without
    // them; the two can differ when the command line gives a size of its own.
    Print("chosen=%s opens=%s opensat=%s", present ? (saved ? "wide" : "narrow") : "none",
          PlvSettings::ChooseAspect(nullptr) ? "wide" : "narrow",
          PlvSettings::AspectAt(workWidth, workHeight, dpi) ? "wide" : "narrow");
}

} // namespace

// Looks at the first word only; the words after it are judged by SettingsWindow, which answers
// wrong ones with Usage.
bool SettingsWindowWords(const Args& args)
{
    return !args.empty() && IsWord(args[0], L"window");
}

bool SettingsAspectWords(const Args& args)
{
    return !args.empty() && IsWord(args[0], L"aspect");
}

// Takes "window", then an optional DPI, then an optional "wide" or "narrow". It prints the
// controls from their records and the settings read here.
int SettingsWindow(Args& args)
{
    int dpi = PrimaryDpi();
    bool wide = PlvSettings::ChooseAspect(nullptr);
    size_t count = args.size();
    // The aspect word is taken off the end before the DPI is looked at: "window 144 wide" has
    // three words, count falls to 2 and args[1] is the 144. Requiring more than one word keeps
    // "window" itself from being taken.
    if (count > 1 && IsWord(args[count - 1], L"wide")) {
        wide = true;
        --count;
    } else if (count > 1 && IsWord(args[count - 1], L"narrow")) {
        wide = false;
        --count;
    }
    // With count at 1 no DPI was given and the primary monitor's stays.
    if (count > 2 || (count == 2 && !ParseDpi(args[1], dpi)))
        return Usage();

    PlvSettings::State state;
    bool hidden = false;
    int renamed = 0;
    {
        // The apartment is needed only for these readings, so it ends with the block; what they
        // found is kept in the variables declared outside.
        ComApartment apartment;
        state = PlvSettings::ReadState();
        hidden = !PlvCustom::ReadHidden().empty();
        renamed = static_cast<int>(PlvSettings::CollectRenamedNames().size());
    }
    // The state must name the aspect the controls are built for, which a word on the command line
    // may have changed.
    state.Wide = wide;

    // The same rows build the controls and are indexed in the loop below, so their order must not
    // change in between.
    std::vector<PlvSettings::PowerRow> powerRows = PlvSettings::OfferedPowerRows();
    PlvSettings::Controls controls = PlvSettings::BuildControls(wide, powerRows);
    // The rectangle starts at 0,0, so its right and bottom are the width and height in pixels.
    RECT size = PlvSettings::DialogUnitsToPixels({0, 0, controls.width, controls.height}, dpi);
    Print("window title=%s dpi=%d aspect=%s dlu=%d,%d px=%ld,%ld controls=%d",
          Ascii(PlvSettings::WindowTitle()).c_str(), dpi, wide ? "wide" : "narrow", controls.width, controls.height,
          size.right, size.bottom, static_cast<int>(controls.records.size()));
    for (const PlvSettings::ControlRecord& record : controls.records) {
        RECT px = PlvSettings::DialogUnitsToPixels({record.x, record.y, record.cx, record.cy}, dpi);
        PlvSettings::ControlInfo info = PlvSettings::ControlState(record.id, state, hidden, renamed, 0);
        // A power tick box shows whether its action has a button in the footer.
        size_t power = static_cast<size_t>(record.id - PlvSettings::IdPowerTickFirst);
        // An id below the first power id wraps to a huge index, and one past the rows gives an
        // index that is too large; both keep what ControlState said. With three rows, only
        // IdPowerTickFirst to IdPowerTickFirst + 2 get their tick from here.
        if (record.id >= PlvSettings::IdPowerTickFirst && power < powerRows.size())
            info.checked = PlvPower::IsFooterButton(powerRows[power].action) ? 1 : 0;
        Print("control id=%u kind=%s dlu=%d,%d,%d,%d px=%ld,%ld,%ld,%ld enabled=%d checked=%d text=%s shown=%s",
              static_cast<unsigned>(record.id), PlvSettings::ControlKind(record), record.x, record.y, record.cx,
              record.cy, px.left, px.top, px.right, px.bottom, info.enabled ? 1 : 0, info.checked,
              Ascii(record.text).c_str(), Ascii(info.text).c_str());
    }
    return 0;
}

// Three forms: "aspect" for the primary monitor, "aspect WIDTH HEIGHT [DPI]" for a size given, and
// "aspect set wide|narrow|auto", which saves the choice and then prints as the first form does.
int SettingsAspect(Args& args)
{
    if (args.size() >= 2 && IsWord(args[1], L"set")) {
        if (args.size() != 3)
            return Usage();
        bool ok = false;
        if (IsWord(args[2], L"wide") || IsWord(args[2], L"narrow")) {
            ok = PlvSettings::SetSettingsWide(IsWord(args[2], L"wide"));
        } else if (IsWord(args[2], L"auto")) {
            bool unused = false;
            // Clearing may report false when there was nothing to clear, so "auto" also counts as
            // done when no saved choice can be read afterwards.
            ok = PlvSettings::ClearSettingsWide() || !PlvSettings::ReadSettingsWide(unused);
        } else {
            return Usage();
        }
        Print("set=%s ok=%d", Ascii(args[2]).c_str(), ok ? 1 : 0);
        if (!ok)
            return 1;
        RECT work = PrimaryWork();
        PrintAspects(work.right - work.left, work.bottom - work.top, PrimaryDpi());
        return 0;
    }
    RECT work = PrimaryWork();
    // The monitor's own values go in first, and the arguments overwrite them: "aspect 1920 1040"
    // keeps the primary DPI, "aspect 1920 1040 144" replaces all three.
    int width = work.right - work.left, height = work.bottom - work.top, dpi = PrimaryDpi();
    if (args.size() == 3 || args.size() == 4) {
        if (!ParseInt(args[1], width) || !ParseInt(args[2], height) || width < 100 || height < 100)
            return Usage();
        if (args.size() == 4 && !ParseDpi(args[3], dpi))
            return Usage();
    } else if (args.size() != 1) {
        return Usage();
    }
    PrintAspects(width, height, dpi);
    return 0;
}

} // namespace PlvTest

namespace PlvTest {

// Wants exactly this one word, so NamesRenamed has no arguments left to look at.
bool NamesRenamedWords(const Args& args)
{
    return args.size() == 1 && IsWord(args[0], L"renamed");
}

int NamesRenamed(Args&)
{
    ComApartment apartment;
    std::vector<RenamedName> names = PlvSettings::CollectRenamedNames();
    for (const RenamedName& name : names)
        Print("name kind=%s now=%s where=%s original=%s key=%s path=%s row=%d", RenamedName::KindName(name.kind),
              Ascii(name.now).c_str(), Ascii(name.where).c_str(), Ascii(name.original).c_str(),
              Ascii(name.key).c_str(), Ascii(name.path).c_str(), name.row);
    // Printed after the list even when it is empty, so "renamed=0" tells that the command ran and
    // found nothing.
    Print("renamed=%d", static_cast<int>(names.size()));
    return 0;
}

} // namespace PlvTest
