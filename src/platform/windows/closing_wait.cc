#include "platform/windows/closing_wait.h"

bool EndsClosingWait(const INPUT_RECORD& record) {
  if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) return false;
  const WORD key = record.Event.KeyEvent.wVirtualKeyCode;
  const wchar_t typed = record.Event.KeyEvent.uChar.UnicodeChar;
  // Ctrl+C reaches the wait as the console's event (InterruptsEndTheWait), or, where processed
  // input is off, as this key: either closes the window.
  if (typed != 0) return true;
  return (key >= VK_PRIOR && key <= VK_DOWN) || key == VK_INSERT || key == VK_DELETE || (key >= VK_F1 && key <= VK_F24);
}

bool ShowsClosingLine(const ClosingConsole& console) {
  if (!console.ownConsole || !console.desktopVisible || !console.hasWindow) return false;
  const WORD show = console.show;
  if (console.toldHow && (show == SW_HIDE || show == SW_MINIMIZE || show == SW_SHOWMINIMIZED ||
                          show == SW_SHOWMINNOACTIVE || show == SW_FORCEMINIMIZE)) {
    return false;
  }
  return !console.iconic && console.visible;
}
