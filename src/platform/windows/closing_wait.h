#pragma once

// Which console input ends the wait after the closing line: a key pressed on purpose, one that
// types something (Enter, Escape, Space, Tab, Backspace, a letter) or a navigation or function
// key. Never a lone modifier or lock key, nor Print Screen: Alt+Tab, Alt+PrtScn (a screenshot
// of the line) or the Windows key must not close the window before the line is read; cmd's
// `pause` waits through them too. Nor a key's release, the mouse, focus or a resize.

#include <windows.h>

bool EndsClosingWait(const INPUT_RECORD& record);
