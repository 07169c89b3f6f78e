#pragma once

// What this Windows offers the process beyond the calls every supported version has: calls
// looked up at run time in a system DLL, so that the exe still loads where they are missing and
// falls back; and whether anyone sees its desktop.

#include <windows.h>

// The DLL by name (already loaded, or loaded now: start-up has limited the search to the
// system folder, and a manifest's side-by-side version is the one found), then the call; null
// where either is missing.
FARPROC FindSystemCall(const wchar_t* dll, const char* name);

template <typename Call>
Call FindSystemCall(const wchar_t* dll, const char* name) {
  return reinterpret_cast<Call>(reinterpret_cast<void*>(FindSystemCall(dll, name)));
}

// Whether anyone can see this process's windows: a service, session 0 or a task run while
// nobody is logged on has a window station that nobody sees, where a dialog, or a wait for a
// key, would wait for ever.
bool DesktopVisible();
