/*
 * Writes one line to standard error: as UTF-16 when that is a console, else as the bytes given.
 * GetConsoleMode succeeds only on a console handle, which is how a file or pipe is told apart. If
 * the conversion or the console write fails, the byte path still writes the line.
 */
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/error_line.h"

void WriteErrorLine(const std::string& line) {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (error != nullptr && error != INVALID_HANDLE_VALUE && GetConsoleMode(error, &mode)) {
    // The console shows its own code page, not the ANSI one: Unicode reads right in any.
    const std::string text = line + "\r\n";
    // This first call only measures. The length is passed explicitly, so no closing NUL is counted
    // or written.
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], size);
    DWORD written = 0;
    if (size > 0 && WriteConsoleW(error, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr)) return;
  }
  std::fputs(line.c_str(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}
