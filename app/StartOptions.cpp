/*
 * Sorts the words of a command line into a StartOptions in two stages. A branch-off word at
 * position 1 with a fitting count ends the parse at once; otherwise the loop reads the words as
 * flags in whatever order they come. The branches are tested first, so flags after "-test" are
 * never read.
 */
#include "app/StartOptions.h"

#include "base/Text.h"

namespace PlvApp {

StartOptions ParseStart(const std::vector<std::wstring>& arguments)
{
    StartOptions options;
    size_t count = arguments.size();
    auto is = [&](size_t index, const wchar_t* word) {
        return index < count && PlvText::EqualsNoCase(arguments[index], word);
    };

    if (count >= 2 && is(1, L"-test")) {
        options.branch = Branch::Test;
        return options;
    }
    if (count >= 3 && is(1, L"-setup")) {
        options.branch = Branch::Setup;
        return options;
    }
    if (count == 3 && is(1, L"-power")) {
        options.branch = Branch::Power;
        return options;
    }
    if (count == 2 && is(1, L"-hook")) {
        options.branch = Branch::Hook;
        return options;
    }

    for (size_t i = 1; i < count; i++) {
        if (is(i, L"-float"))
            options.floating = true;
        else if (is(i, L"-restarted"))
            options.restarted = true;
        else if (is(i, L"-deelevated"))
            options.deElevated = true;
        else if (!options.hasUnknown && !arguments[i].empty()) {
            // Later unknown words and empty ones are passed over, but flags after an unknown word
            // still count.
            options.hasUnknown = true;
            options.unknownSwitch = arguments[i];
        }
    }
    return options;
}

} // namespace PlvApp
