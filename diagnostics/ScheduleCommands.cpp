// -test schedule: the program's tasks for items, as the schedule dialog would make them.
#include "diagnostics/Commands.h"
#include "integration/Schedule.h"
#include "panels/LeftUser.h"

namespace PlvTest {

namespace {

std::wstring TaskNameFor(const std::wstring& item, const std::wstring& label)
{
    return PlvSchedule::SafeTaskName(label, PlvLeftUser::RowForPath(item, false).name);
}

int ExistsOrDelete(bool remove, const std::wstring& name)
{
    std::wstring error;
    const bool result = remove ? PlvSchedule::DeleteTask(name, error) : PlvSchedule::ReadTask(name, error);
    Print("%s=%d folder=%s name=%s error=%s", remove ? "deleted" : "exists", result ? 1 : 0,
          Ascii(PlvSchedule::TaskFolderName()).c_str(), Ascii(name).c_str(), Ascii(error).c_str());
    return error.empty() ? 0 : 1;
}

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
    spec.highest = command.needsAdmin;
    spec.marker = item;
    const std::wstring name = TaskNameFor(item, label);
    std::wstring error;
    bool created = false;
    if (command.ok)
        created = PlvSchedule::CreateTask(name, spec, error, true);
    else
        error = L"no command for this item";
    Print("created=%d name=%s user=%s what=%s error=%s", created ? 1 : 0, Ascii(name).c_str(),
          Ascii(spec.account).c_str(), Ascii(PlvSchedule::DescribeTriggers(spec)).c_str(), Ascii(error).c_str());
    return created ? 0 : 1;
}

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

int Schedule(Args& args)
{
    const size_t count = args.size();
    if (count == 0)
        return Usage();
    ComApartment com;
    if (count == 1 && IsWord(args[0], L"active")) {
        std::wstring error;
        const std::vector<std::wstring> markers = PlvSchedule::ListTaskMarkers(error);
        Print("active=%d error=%s", static_cast<int>(markers.size()), Ascii(error).c_str());
        for (const std::wstring& marker : markers)
            Print("item=%s", Ascii(marker).c_str());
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

} // namespace PlvTest
