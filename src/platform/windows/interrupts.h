#pragma once

// Within the Win32 layer, the one owner of the Ctrl+C hold: while an installer runs, Ctrl+C and
// Ctrl+Break in the console are for the installer, not for the tool. The installer's start
// begins the hold; it ends when the start fails, or at the next question: once the question is
// on screen, or when it returns without one (no desktop, no dialog). Not when the wait returns:
// a console event pressed during the wait may reach the tool only after it (so it does under
// Wine). With no question after the last installer, the tool ends with the scan.

// Called before an installer starts; the installer and its interpreter still get the events.
void HoldInterruptsForInstaller();

// Ctrl+C ends the tool again. Ending twice is harmless.
void EndInterruptHold();

// For the wait after the closing line: the hold an installer left ends, and Ctrl+C or
// Ctrl+Break sets the event returned (null where the handler could not be set, and then they
// end the tool as usual). The run is over: the tool still ends with its exit code 0.
HANDLE InterruptsEndTheWait();

// Held by a question for as long as it runs: ends the hold when the question is on screen
// (OnScreen), else when the question returns.
class InterruptHoldUntilQuestion {
 public:
  InterruptHoldUntilQuestion() = default;
  ~InterruptHoldUntilQuestion() { OnScreen(); }
  InterruptHoldUntilQuestion(const InterruptHoldUntilQuestion&) = delete;
  InterruptHoldUntilQuestion& operator=(const InterruptHoldUntilQuestion&) = delete;
  void OnScreen() { EndInterruptHold(); }
};
