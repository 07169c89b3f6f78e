#pragma once

// Which console input ends the wait after the closing line: a key pressed on purpose, one that
// types something (Enter, Escape, Space, Tab, Backspace, a letter) or a navigation or function
// key; Ctrl+C too when it comes as a key (an installer left processed input off, as a crashed
// full-screen console program does). Never a lone modifier or lock key, nor Print Screen:
// Alt+Tab, Alt+PrtScn (a screenshot of the line) or the Windows key must not close the window
// before the line is read; cmd's `pause` waits through them too. Nor a key's release, the mouse,
// focus or a resize.

#include <windows.h>

bool EndsClosingWait(const INPUT_RECORD& record);

// What decides whether the closing line is written and waited on, looked at when it is due.
struct ClosingConsole {
  bool ownConsole = false;      // input and error are the console, and no other process shares it
  bool desktopVisible = false;  // someone can see this window station
  bool toldHow = false;         // the starter gave a show command
  WORD show = SW_SHOWNORMAL;    // that command
  bool hasWindow = false;       // the console has a window (not CREATE_NO_WINDOW)
  bool iconic = false;          // it is minimized now
  bool visible = false;         // it is visible now (an installer may have hidden it)
};

// Only where nobody else uses the console, the line can be seen there now and a key can be read
// from it: never for cmd's or PowerShell's console, a redirected input or error, a window its
// starter hid or minimized, or one an installer hid or minimized since.
bool ShowsClosingLine(const ClosingConsole& console);
