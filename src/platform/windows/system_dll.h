#pragma once

// Calls that not every supported Windows has, looked up at run time in a system DLL, so that
// the exe still loads where they are missing and falls back.

#include <windows.h>

// The DLL by name (already loaded, or loaded now: start-up has limited the search to the
// system folder, and a manifest's side-by-side version is the one found), then the call; null
// where either is missing.
FARPROC FindSystemCall(const wchar_t* dll, const char* name);

template <typename Call>
Call FindSystemCall(const wchar_t* dll, const char* name) {
  return reinterpret_cast<Call>(reinterpret_cast<void*>(FindSystemCall(dll, name)));
}
