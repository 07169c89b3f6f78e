#include "platform/windows/closing_wait.h"

bool EndsClosingWait(const INPUT_RECORD& record) {
  if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) return false;
  const WORD key = record.Event.KeyEvent.wVirtualKeyCode;
  const wchar_t typed = record.Event.KeyEvent.uChar.UnicodeChar;
  // Ctrl+C reaches the wait as the console's event (InterruptsEndTheWait), not as a key.
  if (typed == 3) return false;
  if (typed != 0) return true;
  return (key >= VK_PRIOR && key <= VK_DOWN) || key == VK_INSERT || key == VK_DELETE || (key >= VK_F1 && key <= VK_F24);
}
