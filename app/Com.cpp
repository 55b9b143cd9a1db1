/*
 * Enters and leaves the COM apartment; every successful CoInitializeEx, S_FALSE included, needs
 * its own CoUninitialize.
 */
#include "app/Com.h"

#include "app/Screen.h"

#include <objbase.h>

namespace PlvApp {

HRESULT InitCom()
{
    return CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
}

void UninitCom(HRESULT initResult)
{
    PlvScreen::ReleaseAutomationCache();
    if (SUCCEEDED(initResult))
        CoUninitialize();
}

} // namespace PlvApp
