// -test schedule: the program's tasks for items, as the schedule dialog would make them.
#include "diagnostics/Commands.h"
#include "integration/Power.h"
#include "integration/Schedule.h"
#include "panels/LeftUser.h"

#include <cstdio>

namespace PlvTest {

namespace {

// Shared by Create and Describe, so describing an item with a given label prints the same name
// that creating it would use.
std::wstring TaskNameFor(const std::wstring& item, const std::wstring& label)
{
    return PlvSchedule::SafeTaskName(label, PlvLeftUser::RowForPath(item, false).name);
}

// The exit code follows the error text, not the result: a lookup that returns false but leaves
// error empty prints exists=0 and still exits with 0. The name is used as typed and does not pass
// through TaskNameFor.
int ExistsOrDelete(bool remove, const std::wstring& name)
{
    std::wstring error;
    const bool result = remove ? PlvSchedule::DeleteTask(name, error) : PlvSchedule::ReadTask(name, error);
    Print("%s=%d folder=%s name=%s error=%s", remove ? "deleted" : "exists", result ? 1 : 0,
          Ascii(PlvSchedule::TaskFolderName()).c_str(), Ascii(name).c_str(), Ascii(error).c_str());
    return error.empty() ? 0 : 1;
}

// Turns the item into a command, copies that into a task specification and registers it under the
// name from TaskNameFor. The time goes into the specification as text, with no check here.
int Create(const std::wstring& item, const std::wstring& time, const std::wstring& label)
{
    const PlvSchedule::TaskCommand command = PlvSchedule::CommandOf(item);
    PlvSchedule::TaskSpec spec;
    spec.kind = 2;
    spec.dayInterval = 1;
    spec.times = {time};
    spec.program = command.program;
    spec.arguments = command.arguments;
    spec.startIn = command.startIn;
    spec.loggedOnOnly = true;
    spec.account = PlvSchedule::CurrentAccount();
    // The task asks for the highest rights only when the item's command needs them.
    spec.highest = command.needsAdmin;
    // Holds the full item text, not the task's name. The active command prints the markers it
    // finds as item= lines.
    spec.marker = item;
    const std::wstring name = TaskNameFor(item, label);
    std::wstring error;
    bool created = false;
    // An item without a usable command never reaches CreateTask. The line below is printed all the
    // same, with created=0 and the reason in error, and the exit code is 1.
    if (command.ok)
        created = PlvSchedule::CreateTask(name, spec, error, true);
    else
        error = L"no command for this item";
    Print("created=%d name=%s user=%s what=%s error=%s", created ? 1 : 0, Ascii(name).c_str(),
          Ascii(spec.account).c_str(), Ascii(PlvSchedule::DescribeTriggers(spec)).c_str(), Ascii(error).c_str());
    return created ? 0 : 1;
}

// A dry run of Create: it shows the name, folder and command line but registers nothing. The
// fields are printed even with ok=0, so the exit code is what tells whether the item has a
// command.
int Describe(const std::wstring& item, const std::wstring& label)
{
    const PlvSchedule::TaskCommand command = PlvSchedule::CommandOf(item);
    Print("ok=%d name=%s folder=%s", command.ok ? 1 : 0, Ascii(TaskNameFor(item, label)).c_str(),
          Ascii(PlvSchedule::TaskFolderName()).c_str());
    Print("exe=%s", Ascii(command.program).c_str());
    Print("args=%s", Ascii(command.arguments).c_str());
    Print("startdir=%s", Ascii(command.startIn).c_str());
    Print("highest=%d", command.needsAdmin ? 1 : 0);
    Print("command=%s", Ascii(PlvSchedule::CommandLineText(command.program, command.arguments)).c_str());
    return command.ok ? 0 : 1;
}

} // namespace

// The first word counts as an action only together with its own number of arguments, and those
// tests come first. Whatever is left with one or two arguments is taken as an item and an optional
// label, so "C:\a.exe Daily" is described with the label Daily.
int Schedule(Args& args)
{
    const size_t count = args.size();
    if (count == 0)
        return Usage();
    // Lives until the function returns, so it covers every helper called below.
    ComApartment com;
    if (count == 1 && IsWord(args[0], L"active")) {
        std::wstring error;
        const std::vector<std::wstring> markers = PlvSchedule::ListTaskMarkers(error);
        Print("active=%d error=%s", static_cast<int>(markers.size()), Ascii(error).c_str());
        for (const std::wstring& marker : markers)
            Print("item=%s", Ascii(marker).c_str());
        // Markers that were read are listed even when an error came with them; the error alone
        // decides the exit code.
        return error.empty() ? 0 : 1;
    }
    if (count == 2 && (IsWord(args[0], L"exists") || IsWord(args[0], L"delete")))
        return ExistsOrDelete(IsWord(args[0], L"delete"), args[1]);
    if ((count == 3 || count == 4) && IsWord(args[0], L"create"))
        return Create(args[1], args[2], count == 4 ? args[3] : L"");
    if (count == 1 || count == 2)
        return Describe(args[0], count == 2 ? args[1] : L"");
    return Usage();
}

// -test timer: the Power and Lock timers the machine offers, and setting or clearing them.
int Timer(Args& args)
{
    const size_t count = args.size();
    if (count == 0)
        return Usage();
    const bool set = IsWord(args[0], L"set"), clear = IsWord(args[0], L"clear");
    // The kind is the second word after set or clear and the first word otherwise: "set lock ..."
    // and "lock" both give lock. The count test keeps a lone "set" from reading past the
    // arguments.
    const wchar_t* kind = set || clear ? (count > 1 ? args[1] : L"") : args[0];
    const bool lock = IsWord(kind, L"lock");
    if (!lock && !IsWord(kind, L"power"))
        return Usage();
    ComApartment com;
    // Both set and the plain listing work from this list, so a timer that this machine does not
    // offer cannot be set.
    const std::vector<PlvPower::TimerInfo> offered = PlvPower::AvailableTimers(lock, PlvPower::ReadCapabilities());
    std::wstring error;
    if (set) {
        if (count != 5)
            return Usage();
        const int action = PlvPower::ActionFromKeyword(args[2]);
        const PlvPower::TimerInfo* timer = nullptr;
        // Action 0 counts as no match, and timer then stays null and leads to the usage. The
        // pointer refers into offered, which therefore has to stay alive and unchanged until
        // ScheduleTimer is done.
        for (const PlvPower::TimerInfo& choice : offered) {
            if (action != 0 && choice.action == action)
                timer = &choice;
        }
        SYSTEMTIME when = {};
        unsigned short second = 0;
        // The date needs all three numbers, while the time needs only two: "2030-05-01" with
        // "07:30" passes and leaves the seconds at 0. The null test comes first, so nothing is
        // parsed for an unknown action.
        if (!timer ||
            swscanf(args[3], L"%hu-%hu-%hu", &when.wYear, &when.wMonth, &when.wDay) != 3 ||
            swscanf(args[4], L"%hu:%hu:%hu", &when.wHour, &when.wMinute, &second) < 2)
            return Usage();
        when.wSecond = second;
        const bool made = PlvPower::ScheduleTimer(*timer, when, error);
        Print("set=%d task=%s error=%s", made ? 1 : 0, Ascii(timer->taskName).c_str(), Ascii(error).c_str());
        return made ? 0 : 1;
    }
    if (clear) {
        // Takes only the kind, so this command cannot single out one timer of that kind.
        const bool cleared = PlvPower::RemoveTimers(lock, error);
        Print("cleared=%d error=%s", cleared ? 1 : 0, Ascii(error).c_str());
        return cleared ? 0 : 1;
    }
    for (const PlvPower::TimerInfo& timer : offered)
        Print("action name=%s label=%s task=%s run=%s %s", Ascii(PlvPower::ActionName(timer.action)).c_str(),
              Ascii(timer.label).c_str(), Ascii(timer.taskName).c_str(), Ascii(timer.program).c_str(),
              Ascii(timer.arguments).c_str());
    // ReadTimers fills error before the first line is printed, and the closing line reports it.
    // The exit code stays 0 even then.
    for (const PlvPower::PendingTimer& pending : PlvPower::ReadTimers(lock, error))
        Print("pending label=%s when=%s", Ascii(pending.label).c_str(), Ascii(pending.when).c_str());
    Print("marks=plv-timer:NAME error=%s", Ascii(error).c_str());
    return 0;
}

} // namespace PlvTest
