// The settingsfile command of -test: the settings written to a file, a file compared with them,
// and a file restored over them or merged into them.
#include "diagnostics/Commands.h"

#include "appearance/file/SettingsFile.h"

namespace PlvTest {

namespace {

// Prints the plan before anything is changed, so a check and a restore of the same file give the
// same kind of report. The first line holds the counts; the groups appear only there, while
// skipped lines, widgets and conflicts are listed one by one below it.
void PrintPlan(const PlvSettingsFile::SettingsMergePlan& plan, const std::vector<PlvSettingsFile::SettingValue>& file,
               const std::vector<std::wstring>& skipped)
{
    const size_t values = file.size();
    Print("values=%d skipped=%d add=%d lists=%d conflicts=%d groups=%d", static_cast<int>(values),
          static_cast<int>(skipped.size()), static_cast<int>(plan.toAdd.size()),
          static_cast<int>(plan.mergedLists.size()), static_cast<int>(plan.conflicts.size()),
          static_cast<int>(plan.groups.size()));
    for (const std::wstring& line : skipped)
        Print("skipped %s", Ascii(line).c_str());
    for (const std::wstring& line : PlvSettingsFile::GivenTwice(file))
        Print("twice %s", Ascii(line).c_str());
    Print("widgets pairs=%d new=%d", static_cast<int>(plan.widgetPairs.size()),
          static_cast<int>(plan.newWidgets.size()));
    for (const PlvSettingsFile::WidgetPair& pair : plan.widgetPairs)
        Print("widget pair file=%s here=%s", Ascii(pair.fileId).c_str(), Ascii(pair.currentId).c_str());
    for (const PlvSettingsFile::MergeWidget& widget : plan.newWidgets)
        Print("widget new kind=%s place=%s values=%d", Ascii(widget.kind).c_str(), Ascii(widget.side).c_str(),
              static_cast<int>(widget.values.size()));
    // Inside this loop file is the second half of the conflict and hides the parameter of the same
    // name.
    for (const auto& [now, file] : plan.conflicts)
        Print("conflict %s\\%s now=%s file=%s", Ascii(now.key).c_str(), Ascii(now.name).c_str(),
              Ascii(PlvSettingsFile::ValueText(now)).c_str(), Ascii(PlvSettingsFile::ValueText(file)).c_str());
}

} // namespace

int SettingsFile(Args& args)
{
    if (args.size() == 2 && IsWord(args[0], L"export")) {
        ComApartment com;
        std::wstring error;
        // The values count below comes from a fresh Collect, not from the file, so it is printed
        // even when the export is refused and error says why.
        bool ok = PlvSettingsFile::Export(args[1], error);
        Print("result=%s values=%d error=%s", ok ? "exported" : "refused",
              static_cast<int>(PlvSettingsFile::Collect().size()), Ascii(error).c_str());
        return ok ? 0 : 1;
    }
    bool check = args.size() == 2 && IsWord(args[0], L"check");
    // The size test comes first in each of these, so args[1] and args[2] are read only when they
    // exist. At most one of check, overwrite and merge can be true.
    bool restore = args.size() >= 3 && IsWord(args[0], L"restore");
    bool overwrite = restore && IsWord(args[1], L"overwrite");
    bool merge = restore && IsWord(args[1], L"merge");
    if (!check && !overwrite && !merge)
        return Usage();
    // "check FILE" has the path second; "restore overwrite FILE" and "restore merge FILE" have it
    // third.
    const std::wstring& path = check ? args[1] : args[2];
    std::wstring text, error;
    std::vector<PlvSettingsFile::SettingValue> values;
    std::vector<std::wstring> skipped;
    // Each step feeds the next: the text read is parsed, and the values parsed are tested for
    // their widgets. The chain stops at the first failure, so error is the message of the step
    // that failed, and no setting has been touched yet.
    if (!PlvSettingsFile::ReadFile(path, text, error) || !PlvSettingsFile::Parse(text, values, skipped, error) ||
        !PlvSettingsFile::WidgetsFit(values, error)) {
        Print("result=refused error=%s", Ascii(error).c_str());
        return 1;
    }
    // A change plans from the settings as they stand under the lock, after another change ends.
    PlvSettingsFile::ChangeLock lock;
    // A check changes nothing, so it goes on without taking the lock. The lock object stands
    // outside this block so that it lives on through the plan and the Restore or Merge made from
    // it.
    if (!check && !lock.Take(PlvSettingsFile::CommandChangeWaitMs, error)) {
        Print("result=refused error=%s", Ascii(error).c_str());
        return 1;
    }
    PlvSettingsFile::SettingsMergePlan plan = PlvSettingsFile::Differences(values);
    PrintPlan(plan, values, skipped);
    // A check ends here with 0 even when the plan holds conflicts or skipped lines; its result is
    // the printed plan.
    if (check)
        return 0;
    ComApartment com;
    std::wstring backup;
    bool ok = false;
    if (overwrite) {
        // What the window asks about first is refused unless the command says to go on.
        const size_t now = PlvSettingsFile::Collect().size();
        const bool anyway = args.size() >= 4 && IsWord(args[3], L"anyway");
        // The plan is already printed at this point but nothing has been written, so the command
        // can be given again with "anyway" as its fourth word.
        if (PlvSettingsFile::FarFewer(values.size(), now) && !anyway) {
            Print("result=refused error=The file holds %d settings; there are %d now.", static_cast<int>(values.size()),
                  static_cast<int>(now));
            return 1;
        }
        ok = PlvSettingsFile::Restore(values, backup, error);
    } else {
        bool takeAll = args.size() >= 4 && IsWord(args[3], L"take-all");
        // Merge gets one answer for each conflict, in the order of plan.conflicts, and here they
        // are all alike: three conflicts with "take-all" give three times true, without it three
        // times false. The vector's size must follow the plan's.
        ok = PlvSettingsFile::Merge(plan, std::vector<bool>(plan.conflicts.size(), takeAll), backup, error);
    }
    // Window places are fitted only after a change that went through; a refused one leaves them
    // alone.
    if (ok)
        PlvSettingsFile::FitWindowPlaces();
    Print("result=%s backup=%s error=%s", ok ? "restored" : "refused", Ascii(backup).c_str(), Ascii(error).c_str());
    return ok ? 0 : 1;
}

} // namespace PlvTest
