/*
 * Converts ANSI code page text to UTF-16 and reads environment variables as UTF-16 directly.
 */
#include "platform/wide_text-win32.h"

std::wstring Widen(const char* text) {
  const int size = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (size <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], size);
  // The -1 length makes `size` count the terminating NUL: "abc" gives 4, cut to 3.
  wide.resize(static_cast<std::size_t>(size - 1));
  return wide;
}

std::wstring ReadVariable(const wchar_t* name) {
  return ReadGrowing([name](wchar_t* b, DWORD n) { return GetEnvironmentVariableW(name, b, n); });
}
