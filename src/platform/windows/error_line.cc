#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/error_line.h"
#include "platform/windows/wide_text.h"

void WriteErrorLine(const std::string& line) {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (error != nullptr && error != INVALID_HANDLE_VALUE && GetConsoleMode(error, &mode)) {
    // The console shows its own code page, not the ANSI one: Unicode reads right in any.
    const std::string text = line + "\r\n";
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], size);
    DWORD written = 0;
    if (size > 0 && WriteConsoleW(error, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr)) return;
  }
  // Redirected, in the console's output code page, as cmd and the installers write theirs: one
  // log in one encoding, which a viewer (or PowerShell, which decodes by that page) reads
  // right. UTF-8 where that is the page, or where there is no console.
  const UINT page = GetConsoleOutputCP();
  std::string bytes = line;
  if (page != 0 && page != CP_UTF8) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), &wide[0], size);
    const int length =
        WideCharToMultiByte(page, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    if (length > 0) {
      bytes.assign(static_cast<std::size_t>(length), '\0');
      WideCharToMultiByte(page, 0, wide.data(), static_cast<int>(wide.size()), &bytes[0], length, nullptr, nullptr);
    }
  }
  std::fputs(bytes.c_str(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

// UTF-8, whatever the system's language: the line it goes into is written as Unicode.
std::string ErrorText(int error) {
  wchar_t* text = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string line = length > 0 && text != nullptr ? Narrow(std::wstring(text, length)) : "unknown error";
  LocalFree(text);
  // System texts end in CR/LF, sometimes after a blank; the line they go into has its own end.
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.pop_back();
  return line;
}
