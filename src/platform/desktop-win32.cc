/*
 * Tells whether the process's window station is visible, answering true when that cannot be found
 * out.
 */
#include <windows.h>

#include "platform/desktop-win32.h"

bool DesktopVisible() {
  USEROBJECTFLAGS flags;
  ZeroMemory(&flags, sizeof flags);
  HWINSTA station = GetProcessWindowStation();
  if (!station || !GetUserObjectInformationA(station, UOI_FLAGS, &flags, sizeof flags, nullptr)) return true;
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}
