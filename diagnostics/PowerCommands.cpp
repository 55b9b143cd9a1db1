// The Power menu, the forced calls and the footer's power buttons on the command line. Nothing
// here runs an action: each row only names the call it would make.
#include "base/Text.h"
#include "diagnostics/Commands.h"
#include "integration/Power.h"

namespace PlvTest {

namespace {

// Printed as tip= on the extra Shift line that DescribeMenu adds below the restart row.
const wchar_t RestartTip[] = L"Shift + click: restart to the advanced startup options (recovery, safe mode)";

// "name=0" or "name=1": the flag's position and value; false for any other shape or name.
bool ParseFlag(const wchar_t* argument, int& position, bool& value)
{
    const std::wstring text = argument;
    const size_t equals = text.find(L'=');
    // Exactly one character may follow the first equals sign: "x=1" has it at 1 and a size of 3,
    // while "x=10" and "x=" fail. The search result is tested first, so the sum and back() are not
    // reached for an empty text.
    if (equals == std::wstring::npos || equals + 2 != text.size() || (text.back() != L'0' && text.back() != L'1'))
        return false;
    const std::wstring name = text.substr(0, equals);
    for (int i = 0; i < PlvPower::CapabilityCount; i++) {
        const std::wstring known = PlvText::Wide(PlvPower::CapabilityName(i));
        // Upper and lower case are alike here. position and value are written only on a match, so
        // a false result leaves both as they were.
        if (PlvText::EqualsNoCase(name, known)) {
            position = i;
            value = text.back() == L'1';
            return true;
        }
    }
    return false;
}

// Line feeds become bars, which keeps a question of several lines on one output line.
std::string QuestionLine(const std::wstring& text)
{
    std::wstring line;
    for (wchar_t c : text)
        line += c == L'\n' ? L'|' : c;
    return Ascii(line);
}

// Names the users signed in besides this one, then describes the forced calls and the question
// that would be asked about those users. The list is read once, so the count, the names and the
// questions agree.
int Others(Args& args)
{
    if (args.size() != 1)
        return Usage();
    const std::vector<std::wstring> names = PlvPower::OtherSignedInUsers();
    Print("others=%d", static_cast<int>(names.size()));
    for (size_t i = 0; i < names.size(); i++)
        Print("other%d=%s", static_cast<int>(i + 1), Ascii(names[i]).c_str());
    const PlvPower::Capabilities record = PlvPower::ReadCapabilities();
    for (int action : {PlvPower::ActionRestart, PlvPower::ActionShutDown}) {
        // The second argument says whether Shift is held, the last one whether the call is forced.
        // Here it is the plain click, forced.
        const PlvPower::CallInfo call = PlvPower::DescribeCall(action, false, record, true);
        Print("%s forced call=%s flags=0x%lX refused1191=%d question=%s", Ascii(PlvPower::ActionName(action)).c_str(),
              Ascii(call.name).c_str(), call.flags,
              PlvPower::OthersBlockedShutdown(action, PlvPower::ShutdownUsersLoggedOn) ? 1 : 0,
              QuestionLine(PlvPower::OthersSignedInWarning(action, names)).c_str());
    }
    const PlvPower::CallInfo shift = PlvPower::DescribeCall(PlvPower::ActionRestart, true, record, true);
    // Asks about signing out with the same error code as the rows above, so the answers can be
    // compared by action.
    Print("restart.shift forced call=%s flags=0x%lX signout1191=%d", Ascii(shift.name).c_str(), shift.flags,
          PlvPower::OthersBlockedShutdown(PlvPower::ActionSignOut, PlvPower::ShutdownUsersLoggedOn) ? 1 : 0);
    return 0;
}

// Prints the flags, then each menu row with the call it stands for. The record is a copy because
// CapabilityAt gives write access to its fields; the caller's record stays untouched.
void DescribeMenu(PlvPower::Capabilities record)
{
    std::string state = "state";
    for (int i = 0; i < PlvPower::CapabilityCount; i++)
        state += std::string(" ") + PlvPower::CapabilityName(i) + "=" + (PlvPower::CapabilityAt(record, i) ? "1" : "0");
    Print("%s", state.c_str());
    Print("faststartup=%d lockallowed=%d", PlvPower::HybridShutdown(record) ? 1 : 0,
          PlvPower::LockAvailable(record) ? 1 : 0);
    const std::vector<PlvPower::MenuEntry> rows = PlvPower::MenuEntries(record);
    Print("rows=%d", static_cast<int>(rows.size()));
    for (size_t i = 0; i < rows.size(); i++) {
        const int n = static_cast<int>(i + 1);
        const int action = rows[i].action;
        // Action 0 is a dividing line. It has no call to describe, but it keeps its number, so the
        // row after it is counted on.
        if (action == 0) {
            Print("row%d=line", n);
            continue;
        }
        const PlvPower::CallInfo call = PlvPower::DescribeCall(action, false, record, false);
        // The printed id is 400 plus the action: action 3 would print id=403.
        Print("row%d=%s id=%d text=%s call=%s flags=0x%lX ask=%d", n, Ascii(PlvPower::ActionName(action)).c_str(),
              400 + action, Ascii(rows[i].label).c_str(), Ascii(call.name).c_str(), call.flags,
              PlvPower::NeedsConfirmation(action) ? 1 : 0);
        // Restart is the one row with a second line: the same action described once more with
        // Shift held, under the same row number.
        if (action == PlvPower::ActionRestart) {
            const PlvPower::CallInfo shift = PlvPower::DescribeCall(action, true, record, false);
            Print("row%d.shift call=%s flags=0x%lX tip=%s", n, Ascii(shift.name).c_str(), shift.flags,
                  Ascii(RestartTip).c_str());
        }
    }
}

} // namespace

// No argument describes this machine's menu. "rows" describes a made-up one from the flags given,
// which lets menus be checked that this machine would not show.
int Power(Args& args)
{
    if (args.empty()) {
        DescribeMenu(PlvPower::ReadCapabilities());
        return 0;
    }
    if (IsWord(args[0], L"others"))
        return Others(args);
    if (IsWord(args[0], L"pins")) {
        // Drops the word pins, so PowerPins finds its own form word at position 0.
        Args rest(args.begin() + 1, args.end());
        return PowerPins(rest);
    }
    if (!IsWord(args[0], L"rows"))
        return Usage();
    PlvPower::Capabilities record;
    // Clears each flag first, so one that is not named counts as 0 whatever this machine can do.
    for (int i = 0; i < PlvPower::CapabilityCount; i++)
        PlvPower::CapabilityAt(record, i) = false;
    // Set after the clearing, which could undo it, and before the arguments, which have the last
    // word.
    record.showSleepOption = true;
    for (size_t i = 1; i < args.size(); i++) {
        int position = 0;
        bool value = false;
        // One unknown flag ends the command before anything is printed. When a flag is given
        // twice, the later one stands.
        if (!ParseFlag(args[i], position, value))
            return Usage();
        PlvPower::CapabilityAt(record, position) = value;
    }
    DescribeMenu(record);
    return 0;
}

// "set" with keywords or "clear" changes the stored buttons first; the listing then follows in
// each form.
int PowerPins(Args& args)
{
    if (!args.empty()) {
        // Stays empty for clear, and storing an empty list is how the buttons are removed.
        std::vector<int> actions;
        if (args.size() >= 2 && IsWord(args[0], L"set")) {
            for (size_t i = 1; i < args.size(); i++) {
                const int action = PlvPower::ActionFromKeyword(args[i]);
                // All keywords are checked before anything is written, so a mistyped one leaves
                // the stored buttons as they were.
                if (action == 0)
                    return Usage();
                actions.push_back(action);
            }
        } else if (!(args.size() == 1 && IsWord(args[0], L"clear"))) {
            return Usage();
        }
        const bool saved = PlvPower::WritePowerButtons(actions);
        // Reads the buttons back instead of using actions, so the listing below reflects what is
        // stored even when the write failed. It has to come before IsFooterButton is asked.
        PlvPower::SetFooterButtons(PlvPower::ReadPowerButtons());
        Print("saved=%d", saved ? 1 : 0);
    }
    const std::vector<int> offered = PlvPower::AvailableActions();
    Print("offered=%d", static_cast<int>(offered.size()));
    for (size_t i = 0; i < offered.size(); i++) {
        const int action = offered[i];
        Print("row%d=%s glyph=%04X label=%s pinned=%d", static_cast<int>(i + 1),
              Ascii(PlvPower::ActionKeyword(action)).c_str(), static_cast<unsigned>(PlvPower::ActionGlyph(action)),
              Ascii(PlvPower::PlainActionLabel(action)).c_str(), PlvPower::IsFooterButton(action) ? 1 : 0);
    }
    // Collects the buttons the footer shows, with commas only between them; no button gives
    // "shown=" with nothing behind it.
    std::wstring shown;
    for (int action : PlvPower::ShownFooterButtons())
        shown += (shown.empty() ? L"" : L",") + PlvPower::ActionKeyword(action);
    Print("shown=%s", Ascii(shown).c_str());
    return 0;
}

} // namespace PlvTest
