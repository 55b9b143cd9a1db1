// -test commands of the remembered places: dialogs, places.
#include "diagnostics/Commands.h"

#include "base/Places.h"

#include <string>

namespace PlvTest {

// Without arguments it lists the known dialogs and what is saved for each. With fit and four
// numbers it tries the clamping on a made-up window, so no dialog has to be open.
int Dialogs(Args& args)
{
    if (args.empty()) {
        int count = 0;
        // The call also fills count, which bounds the loop below.
        const PlvPlaces::DialogName* table = PlvPlaces::DialogNameTable(count);
        Print("dialogs=%d", count);
        for (int i = 0; i < count; i++) {
            std::wstring key = PlvPlaces::DialogPlaceKey(table[i].name);
            int w = 0, h = 0, x = 0, y = 0;
            // Size and position are read separately, so either can be none while the other is
            // there.
            std::string size = PlvPlaces::ReadWH(key, w, h) ? std::to_string(w) + "," + std::to_string(h) : "none";
            std::string name = Ascii(table[i].name);
            if (PlvPlaces::ReadXY(key, x, y))
                Print("dialog=%s saved=%d,%d size=%s key=%s", name.c_str(), x, y, size.c_str(), Ascii(key).c_str());
            else
                Print("dialog=%s saved=none size=%s key=%s", name.c_str(), size.c_str(), Ascii(key).c_str());
        }
        return 0;
    }
    if (args.size() == 5 && IsWord(args[0], L"fit")) {
        int x = 0, y = 0, w = 0, h = 0;
        if (!ParseInt(args[1], x) || !ParseInt(args[2], y) || !ParseInt(args[3], w) || !ParseInt(args[4], h) ||
            w <= 0 || h <= 0)
            return Usage();
        POINT fit = PlvPlaces::ClampToWorkArea(x, y, w, h);
        // moved=1 when either coordinate changed: x=-50 coming back as 0 is enough.
        Print("fit=%ld,%ld moved=%d", fit.x, fit.y, fit.x != x || fit.y != y ? 1 : 0);
        return 0;
    }
    return Usage();
}

// Without arguments it only reports; adopt hands the old places to the current layout.
int Places(Args& args)
{
    // Read once up front, so the report and the adoption speak of the same screen layout.
    std::wstring layout = PlvPlaces::ScreenLayoutKey();
    if (args.empty()) {
        Print("layout=%s haslayout=%d", Ascii(layout).c_str(), PlvPlaces::LayoutHasPlaces(layout) ? 1 : 0);
        Print("old=%d oldfits=%d", PlvPlaces::HasOldPlaces() ? 1 : 0, PlvPlaces::OldPlacesFit() ? 1 : 0);
        std::vector<std::wstring> kept = PlvPlaces::ListLayouts();
        Print("layouts=%d", static_cast<int>(kept.size()));
        for (const std::wstring& name : kept)
            Print("kept=%s", Ascii(name).c_str());
        return 0;
    }
    if (args.size() == 1 && IsWord(args[0], L"adopt")) {
        int moved = 0;
        // The outcome is told by its name in the output; the exit code is 0 whatever it is.
        int result = PlvPlaces::AdoptOldPlaces(layout, &moved);
        Print("adopt=%s moved=%d layout=%s", PlvPlaces::AdoptResultName(result), moved, Ascii(layout).c_str());
        return 0;
    }
    return Usage();
}

} // namespace PlvTest
