// The power and session actions as the main window runs them: the question, the run with the
// menu hidden, the other-users question after a refusal, and the footer buttons' menu.
#include "app/MainWindow.h"

#include "app/BandMenus.h"
#include "app/MainSeams.h"
#include "base/App.h"
#include "base/Errors.h"
#include "base/Lang.h"
#include "base/Payloads.h"
#include "integration/Power.h"
#include "integration/Schedule.h"
#include "listview/ListWindow.h"
#include "listview/Popups.h"

#include <algorithm>

// Only the actions NeedsConfirmation picks out are asked about, with No as the default button; the
// others run at once. The first attempt is unforced, and its result can be dropped because
// DoPowerAction reports a failure itself.
void MainWindow::RunPower(int action, bool bootOptions)
{
    if (PlvPower::NeedsConfirmation(action)) {
        const std::wstring question = PlvLang::Translate(PlvPower::ConfirmText(action).c_str());
        if (PlvMainSeams::Box(hwnd, question, PlvApp::ProductName, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
            return;
    }
    (void)DoPowerAction(action, bootOptions, false);
}

// The signed-in users are read when the question is asked, not carried over from the refusal. Only
// Yes leads to the forced run.
void MainWindow::RunPowerForced(int action, bool bootOptions)
{
    const std::wstring warning = PlvPower::OthersSignedInWarning(action, PlvPower::OtherSignedInUsers());
    if (PlvMainSeams::Box(hwnd, warning, PlvApp::ProductName, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES)
        (void)DoPowerAction(action, bootOptions, true);
}

// Returns true only when RunAction gives 0. Any other code brings the window back and ends in
// either an error box or the posted question for a forced run.
bool MainWindow::DoPowerAction(int action, bool bootOptions, bool forced)
{
    const PlvPower::Capabilities record = PlvPower::ReadCapabilities();
    Hide();
    const DWORD error = PlvPower::RunAction(action, bootOptions, record, hwnd, forced);
    if (error == 0)
        return true;
    // The window comes back before the box or the question, which have it as their owner.
    if (floating) {
        ShowWindow(hwnd, SW_RESTORE);
        SetForegroundWindow(hwnd);
    } else {
        Show();
    }
    // A forced run that is refused always gets the error box, so a refusal cannot lead to the same
    // question again and again.
    if (forced || !PlvPower::OthersBlockedShutdown(action, error)) {
        const std::wstring name = PlvLang::Translate(PlvPower::ActionName(action).c_str());
        const std::wstring text = PlvLang::Format(L"Windows did not %1: %2.", name, PlvApp::ErrorText(error));
        PlvMainSeams::Box(hwnd, text, PlvApp::ProductName, MB_OK | MB_ICONWARNING);
    } else {
        // The action travels in WPARAM and bootOptions as 1 or 0 in LPARAM, the two values
        // RunPowerForced takes.
        PlvPayloads::PostCommand(hwnd, MsgRunPowerForced, static_cast<WPARAM>(action), bootOptions ? 1 : 0);
    }
    return false;
}

void MainWindow::FooterButtonMenu(int index, POINT screenPoint)
{
    const MainLayout layout = GetLayout();
    if (index < 0 || index >= static_cast<int>(layout.FooterActions.size()))
        return;
    // Copied before the menu opens: messages are still handled while it is up, so the index may no
    // longer mean the same button afterwards.
    const int action = layout.FooterActions[static_cast<size_t>(index)];
    PlvList::CancelAll();
    HMENU menu = PlvMenu::Build(PlvBandMenus::FooterEntries());
    if (!menu)
        return;
    // Holds the button's index while its menu is open and -1 otherwise; both changes are followed
    // by a repaint.
    menuFooterIndex = index;
    InvalidateRect(hwnd, nullptr, FALSE);
    // With TPM_RETURNCMD the chosen id is returned instead of sent as WM_COMMAND; 0, for a
    // dismissed menu, matches neither branch below.
    const int command = static_cast<int>(TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_BOTTOMALIGN | TPM_RIGHTBUTTON,
                                                          screenPoint.x, screenPoint.y, hwnd, nullptr));
    DestroyMenu(menu);
    menuFooterIndex = -1;
    // A TME_LEAVE request ends once the leave message is sent, so tracking is asked for again
    // after the menu.
    TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, hwnd, 0};
    trackingMouse = TrackMouseEvent(&track) != FALSE;
    SetHover(0, -1);
    InvalidateRect(hwnd, nullptr, FALSE);
    if (command == 1) {
        if (PlvMainSeams::TimerDialog(hwnd, action == PlvPower::ActionLock,
                                  action == PlvPower::ActionLock ? 0 : action))
            PlvSchedule::RefreshTaskList();
    } else if (command == 2) {
        // Taken off the buttons as they are stored now: those another running copy pinned
        // meanwhile stay, and show here too.
        std::vector<int> stored = PlvPower::ReadPowerButtons();
        // Removes every occurrence of the action; a stored list without it stays as it was.
        stored.erase(std::remove(stored.begin(), stored.end(), action), stored.end());
        PlvPower::ShowFooterButton(action, false);
        if (PlvPower::WritePowerButtons(stored))
            PlvPower::SetFooterButtons(stored);
        else
            MessageBoxW(hwnd,
                        PlvLang::Translate(
                            L"The power buttons could not be saved in the registry; they are shown until PLV closes."),
                        PlvApp::ProductName, MB_OK | MB_ICONWARNING);
        SetKeyZone(keyZone, -1);
        ApplyLayout();
        InvalidateRect(hwnd, nullptr, FALSE);
        PlvList::InvalidateAll();
    }
}

// Takes a client point and returns true when the click was used. A lock button without
// lockAvailable falls through to false.
bool MainWindow::FooterRightClick(POINT point)
{
    const int hit = HitAt(point);
    if (hit == HitPowerButton || (hit == HitLockButton && lockAvailable)) {
        const bool lock = hit == HitLockButton;
        PlvList::CancelAll();
        if (PlvMainSeams::TimerDialog(hwnd, lock, lock ? 0 : PlvPower::ActionShutDown))
            PlvSchedule::RefreshTaskList();
        return true;
    }
    if (hit != HitFooterButton)
        return false;
    const int index = FooterButtonIndex(point);
    if (index < 0)
        return false;
    POINT screen = point;
    ClientToScreen(hwnd, &screen);
    FooterButtonMenu(index, screen);
    return true;
}

void MainWindow::RefreshLockAvailable()
{
    const bool available = PlvPower::ReadLockAvailable();
    if (available == lockAvailable)
        return;
    lockAvailable = available;
    const RECT lock = GetLayout().LockButton;
    InvalidateRect(hwnd, &lock, FALSE);
}
