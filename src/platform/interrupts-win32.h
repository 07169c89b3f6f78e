#pragma once

// Within the Win32 layer: while an installer runs, Ctrl+C and Ctrl+Break in the console are
// for the installer, not for the tool. The hold begins just before the installer starts and
// ends on every path after it: when the wait returns, when the start fails, where no question
// can be shown, and when the next question is on screen. Releasing twice is harmless.

// Called before an installer starts; the installer and its interpreter still get the events.
void HoldInterruptsForInstaller();

// Ctrl+C ends the tool again.
void ReleaseInterrupts();
