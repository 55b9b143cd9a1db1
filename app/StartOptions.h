#pragma once
// What the command line asks of a start, decided before anything else happens.
#include <string>
#include <vector>

namespace PlvApp {

enum class Branch { None, Test, Setup, Power, Hook };

struct StartOptions {
    Branch branch = Branch::None;
    bool floating = false;
    bool restarted = false;
    bool deElevated = false;
    bool hasUnknown = false;
    std::wstring unknownSwitch; // the first word that is no switch of the menu
};

// Arguments as Windows split them, argument 0 being the program path. A branch-off word whose
// argument count does not fit ("-setup" alone, "-hook x") is no branch-off and counts as unknown.
StartOptions ParseStart(const std::vector<std::wstring>& arguments);

} // namespace PlvApp
