#pragma once

// Within the Win32 layer: while an installer runs, Ctrl+C and Ctrl+Break in the console are
// for the installer, not for the tool. The hold begins just before the installer starts and
// ends when the next question is on screen, when the start fails, or where no question can be
// shown. Not when the wait returns: a console event pressed during the wait may reach the tool
// only after it (so it does under Wine). With no question after the last installer, the tool
// ends with the scan. Releasing twice is harmless.

// Called before an installer starts; the installer and its interpreter still get the events.
void HoldInterruptsForInstaller();

// Ctrl+C ends the tool again.
void ReleaseInterrupts();
