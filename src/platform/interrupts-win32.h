#pragma once

// Within the Win32 layer: from an installer's start until the next question is on screen,
// Ctrl+C and Ctrl+Break in the console are for the installer, not for the tool. The end
// is the next question rather than the end of the wait because a console event pressed
// during the wait may reach the tool only as the wait returns (so it does under Wine).

// Called before an installer starts; the installer and its interpreter still get the events.
void HoldInterruptsForInstaller();

// Called once the next question is on screen: Ctrl+C ends the tool again.
void ReleaseInterrupts();
