#include "base/App.h"

namespace PlvApp {

const UINT DragListMsg = RegisterWindowMessageW(L"commctrl_DragListMsg");

unsigned BuildNumber()
{
    return 197;
}

double VersionNumber()
{
    return 1.0;
}

const char* ReleaseText()
{
    return "TAVIK Start Menu 1.0 Built 197, December 4, 2026. Made by TAVIK for everyone who starts their day "
           "from the Start button.";
}

const char* PhaseText()
{
    return "";
}

UINT ShowMessageId()
{
    // A function-local static is initialised once even when two threads ask first at once.
    static const UINT id = RegisterWindowMessageW(L"TAVIK_Pilvandor_Show");
    return id;
}

} // namespace PlvApp
