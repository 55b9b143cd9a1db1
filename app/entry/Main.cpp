/*
 * Forwards the Windows entry point to PlvApp::WinMain, which reads the command line itself.
 */
#include "app/entry/Entry.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    return PlvApp::WinMain(instance);
}
