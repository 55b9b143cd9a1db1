#include "app/MainWindow.h"

#include "app/App.h"
#include "app/Log.h"

HWND MainWindow::FindRunning()
{
    return FindWindowW(ClassName, PlvApp::ProductName);
}

bool MainWindow::Create(HINSTANCE, bool floating)
{
    // The window itself arrives with the main-window work; until then a start ends as a window
    // that could not be created, after the entry has released what it took.
    PlvLog::Print("menu", "main window: not available in this build (%s)", floating ? "float" : "menu");
    window_ = nullptr;
    return false;
}
