/*
 * Answers from the visible flag of the process's own window station.
 */
#include <windows.h>

#include "platform/windows/desktop.h"

bool DesktopVisible() {
  USEROBJECTFLAGS flags;
  ZeroMemory(&flags, sizeof flags);
  HWINSTA station = GetProcessWindowStation();
  // A station that cannot be had or queried counts as visible.
  if (!station || !GetUserObjectInformationA(station, UOI_FLAGS, &flags, sizeof flags, nullptr)) return true;
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}
