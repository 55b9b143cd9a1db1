/*
 * Routes each request to edit a widget's settings or a countdown through a replaceable function
 * pointer, which starts at a default that returns false and leaves the passed object untouched.
 */
#include "widgets/Kinds.h"

namespace PlvWidgets {

namespace {

bool NoSettingsDialog(HWND owner, int kind, Settings& settings)
{
    // The widgets' settings dialogs are not part of the program yet: every dialog is cancelled.
    (void)owner;
    (void)kind;
    (void)settings;
    return false;
}

bool NoCountdownDialog(HWND owner, bool newOne, Countdown& countdown)
{
    (void)owner;
    (void)newOne;
    (void)countdown;
    return false;
}

SettingsDialog settingsDialog = NoSettingsDialog;
CountdownDialog countdownDialog = NoCountdownDialog;

} // namespace

void SetSettingsDialog(SettingsDialog dialog)
{
    // A null dialog puts the cancelling default back, so the pointer is never null and
    // EditSettings can call it unchecked.
    settingsDialog = dialog ? dialog : NoSettingsDialog;
}

void SetCountdownDialog(CountdownDialog dialog)
{
    countdownDialog = dialog ? dialog : NoCountdownDialog;
}

bool EditSettings(HWND owner, int kind, Settings& settings)
{
    return settingsDialog(owner, kind, settings);
}

bool EditCountdown(HWND owner, bool newOne, Countdown& countdown)
{
    return countdownDialog(owner, newOne, countdown);
}

} // namespace PlvWidgets
